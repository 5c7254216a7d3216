/*
 * Gives a car one air strike, carried out in two steps. Fire picks the target point and the random
 * jitter and sends them as a record; OnFire, bound to that message, turns the record into falling
 * rockets. The random choices travel in the record, so those who carry it out get the same rocket
 * paths. Attaching to a car clears m_fired, which makes the strike available again.
 */
#include "game/weapons/dcCarAirStrike.h"

#include "engine/core/dcMathUtil.h"
#include "engine/physics/dcPhysicsBody.h"
#include "game/vehicles/dcCar.h"
#include "game/weapons/dcRocketProjectile.h"
#include "game/weapons/dcWeaponGive.h"

DC_DEFINE_ENTITY(dcCarAirStrike, dcCarWeapon)

dcCarAirStrike::dcCarAirStrike()
    : m_active("Airstrike_Active.WAV", 100.0f, 250.0f), m_start("Airstrike_Start.WAV", 500.0f, 2000.0f)
{
    DC_MESSAGE(dcMsgAirStrikeFire, OnFire);
    dcAcceptWeaponRecords();
    SetHudIcon(dcString::FromChars("Hud_Airstrike.DCT"));
    dcRocketProjectile::LoadShared();
}

dcCarAirStrike::~dcCarAirStrike() = default;

void dcCarAirStrike::Attach(dcCar* car)
{
    m_lock.Attach(car);
    if (car) {
        m_car = car;
        m_fired = false;
        if (!m_hudIcon)
            SetHudIcon(dcString::FromChars("Hud_Airstrike.DCT"));
        m_active.PlayOnceAt(car->GetPosition());
    } else {
        dcWeaponPool<dcCarAirStrike>::GiveBack(this);
    }
    m_typeCode = kAirStrike;
}

void dcCarAirStrike::Input(bool, bool firePressed, bool, bool secondFireDown)
{
    m_lock.Input(secondFireDown);
    if (firePressed)
        Fire();
}

void dcCarAirStrike::Update(float dt)
{
    // The wreck's strike is the simulating side's; a client carries out its
    // record.
    if (m_car && m_car->health == 0.0f && !m_fired && IsSimulating()) {
        Fire();
        // Fire can return early without setting the flag, when there is no geometry to aim at.
        // Setting it here stops the wreck from trying again on each update.
        m_fired = true;
    }
    if (m_car)
        m_lock.Update(*m_car, dt);
}

float dcCarAirStrike::AmmoFraction() const
{
    return m_fired ? 0.0f : 1.0f;
}

void dcCarAirStrike::Fire()
{
    if (!m_car)
        return;
    dcPhysicsGeom* target = m_lock.Locked();
    if (!target)
        target = m_car->GetChassisGeometry();
    if (!target)
        return;
    dcAirStrikeFireRecord record;
    record.target = target->GetPosition();
    // A target moving at 30 units a second along x is struck 60 units ahead of its present place;
    // one without a body is taken to stand still.
    if (const dcPhysicsBody* body = target->GetBody())
        record.target = record.target + body->GetLinearVel() * kLead;
    for (float& jitter : record.jitter)
        jitter = dcRandomFloat(-dcAirStrikeFireRecord::kJitter, dcAirStrikeFireRecord::kJitter);
    SendFire(dcMsgAirStrikeFire, &record, sizeof(record));
    m_fired = true;
}

void dcCarAirStrike::OnFire(dcAirStrikeFireRecord* record, int32_t size, int32_t)
{
    // The size must match exactly before any field is read, and a weapon without a car has nobody
    // to fire the rockets for.
    if (!record || size != static_cast<int32_t>(sizeof(*record)) || !m_car)
        return;
    // One strike: a client's copy carries out one record.
    if (m_fired && !IsSimulating())
        return;
    m_start.PlayOnceAt(record->target);
    m_fired = true;
    constexpr int32_t n = dcAirStrikeFireRecord::kRockets;
    for (int32_t i = 0; i < n; ++i) {
        // The staggered heights make the rockets land one after another: rocket 0 starts 1000
        // units up and rocket 3 at 1030.
        const dcVector3 position = record->target + dcVector3{0.0f, kHeight + kRise * static_cast<float>(i), 0.0f};
        // One jitter list serves both axes, read in a different order for z: of the fifteen
        // rockets, number 1 uses entry 1 for x and entry 7 for z. As 7 and 15 share no factor,
        // each entry is used once per axis; a new rocket count should keep that property.
        const dcVector3 direction = dcVec3Normalize({record->jitter[i], -1.0f, record->jitter[(7 * i) % n]});
        dcRocketProjectile::Spawn(m_car->GetChassisGeometry(), position, direction, direction, 0.0f, 0.0f);
    }
}

void dcCarAirStrike::Render(dcCamera* camera, int32_t pass)
{
    if (m_car && pass == dcWeaponLock::kSightPass)
        m_lock.RenderSight(*m_car, camera);
}

void dcCarAirStrike::ReleaseDeviceResources()
{
    dcCarWeapon::ReleaseDeviceResources();
    m_lock.ReleaseDeviceResources();
    m_active.Release();
    m_start.Release();
}

dcCarAirStrike* dcGiveAirStrike(dcCar* car)
{
    return dcGiveWeapon<dcCarAirStrike>(car);
}

dcCarWeapon* dcGiveWeaponAirStrike(dcCar* car)
{
    return dcGiveAirStrike(car);
}
