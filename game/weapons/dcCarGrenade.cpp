/*
 * Turns a hold of the fire button into a throw of three grenades. Input starts and ends the hold,
 * Update times it and throws at the limit, and both go through Throw, which writes a world-space
 * record and passes it to SendFire. The message brings that record to OnFire, which spawns the
 * grenades. Scatter and fuse are rolled in Throw and travel in the record, so OnFire adds no
 * chance of its own.
 */
#include "game/weapons/dcCarGrenade.h"

#include "engine/core/dcMathUtil.h"
#include "engine/core/dcMatrix.h"
#include "engine/net/dcClientScene.h"
#include "engine/physics/dcPhysicsSpace.h"
#include "game/vehicles/dcCar.h"
#include "game/vehicles/dcCarType.h"
#include "game/weapons/dcGrenadeProjectile.h"
#include "game/weapons/dcWeaponGive.h"
#include "game/weapons/dcWeaponPool.h"

#include <algorithm>

DC_DEFINE_ENTITY(dcCarGrenade, dcCarWeapon)

dcCarGrenade::dcCarGrenade()
    : m_activeVoice("Grenade_Active.WAV", 100.0f, 250.0f), m_fireVoice("GrenadeFire.WAV", 100.0f, 250.0f)
{
    DC_MESSAGE(dcMsgGrenadeFire, OnFire);
    dcAcceptGunRecords();
    dcRegisterGunShutdown();
    SetHudIcon(dcString::FromChars("Hud_Grenade.DCT"));
}

dcCarGrenade::~dcCarGrenade() = default;

void dcCarGrenade::Attach(dcCar* car)
{
    if (car) {
        m_car = car;
        m_throwsLeft = kThrows;
        m_recordsCarried = 0;
        m_charging = false;
        m_holdTime = 0.0f;
        m_activeVoice.PlayOnceAt(car->GetPosition());
    } else {
        // A hold still running when the weapon comes off must end here, or Update would go on
        // timing it.
        m_charging = false;
        dcWeaponPool<dcCarGrenade>::GiveBack(this);
    }
    m_damageFactor = 1.0f;
    m_typeCode = kGrenade;
}

void dcCarGrenade::Input(bool, bool firePressed, bool fireReleased, bool)
{
    if (m_throwsLeft <= 0)
        return;
    if (firePressed) {
        m_charging = true;
        m_holdTime = 0.0f;
    }
    if (m_charging && fireReleased) {
        // The floor is applied on both sides of the jitter. A tap of 0.3 s counts as 1 s and gives
        // a fuse of 1 to 1.25 s; a hold of 3 s gives 2.75 to 3.25 s.
        m_holdTime = std::max(m_holdTime, 1.0f);
        Throw(std::max(m_holdTime + dcRandomFloat(-0.25f, 0.25f), 1.0f));
    }
}

void dcCarGrenade::Update(float dt)
{
    if (!m_charging)
        return;
    m_holdTime += dt;
    if (m_holdTime > kLongestHold)
        Throw(kLongestHold);
}

void dcCarGrenade::Throw(float power)
{
    if (m_throwsLeft <= 0 || !m_car)
        return;
    const dcMatrix rotation = dcQuatToMatrix(m_car->GetRotation());
    const dcCarType* type = m_car->GetCarType();
    const dcVector3 mount = type ? type->grenadePos : dcVector3{0.0f, 0.0f, 0.0f};
    dcGrenadeFire record = {};
    record.origin = dcVec3TransformNormal(mount, rotation) + m_car->GetPosition();
    const dcVector3 carVelocity = m_car->GetLinearVelocity();
    for (dcGrenadeFire::Grenade& g : record.grenades) {
        // Car space, with +z to the rear. Normalising first makes the horizontal speed 150
        // whatever the angle: a side roll of 3 gives about (142, 47). The lift of 26 to 50 is set
        // afterwards, so it does not change that speed.
        dcVector3 v = dcVec3Normalize({dcRandomFloat(-3.0f, 3.0f), 0.0f, 1.0f});
        v.x *= 150.0f;
        v.z *= 150.0f;
        v.y = 25.0f + dcRandomFloat(1.0f, 25.0f);
        g.velocity = dcVec3TransformNormal(v, rotation) + carVelocity;
        g.fuse = power;
    }
    SendFire(dcMsgGrenadeFire, &record, sizeof(record));
    --m_throwsLeft;
    m_charging = false;
}

void dcCarGrenade::OnFire(dcGrenadeFire* record, int32_t size, int32_t)
{
    if (!record || size != static_cast<int32_t>(sizeof(dcGrenadeFire)))
        return;
    // Throws are counted where they are thrown; a client's copy carries out
    // no more records than a full launcher throws.
    if (!IsSimulating()) {
        // The count starts again at each Attach to a car, so a refilled launcher may carry out
        // nine more records.
        if (m_recordsCarried >= kThrows) {
            if (auto* scene = dynamic_cast<dcClientScene*>(GetScene()))
                scene->RefuseRecord(dcMsgGrenadeFire, "the launcher has thrown all it holds");
            return;
        }
        ++m_recordsCarried;
    }
    m_fireVoice.PlayOnceAt(record->origin);
    const dcWeaponTarget owner = m_car ? dcWeaponTarget::Of(m_car->GetSpace(), m_car) : dcWeaponTarget();
    for (const dcGrenadeFire::Grenade& g : record->grenades)
        dcGrenadeProjectile::Spawn(owner, record->origin, g.velocity, g.fuse, m_damageFactor);
}

void dcCarGrenade::Render(dcCamera*, int32_t) {}

float dcCarGrenade::AmmoFraction() const
{
    return static_cast<float>(m_throwsLeft) / static_cast<float>(kThrows);
}

void dcCarGrenade::ReleaseDeviceResources()
{
    dcCarWeapon::ReleaseDeviceResources();
    m_activeVoice.Release();
    m_fireVoice.Release();
}

dcCarWeapon* dcGiveWeaponGrenade(dcCar* car)
{
    return dcGiveWeapon<dcCarGrenade>(car);
}
