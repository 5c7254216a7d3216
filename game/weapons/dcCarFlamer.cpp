/*
 * Gives a car a limited number of flame bursts. A press leads to Fire, which spends a charge and
 * sends a record; OnFire, bound to that message, lights the flame, and Update keeps it on the car
 * while it burns. Attaching to a car refills the charges and clears the cooldown, so a weapon from
 * the pool starts full.
 */
#include "game/weapons/dcCarFlamer.h"

#include "game/vehicles/dcCar.h"
#include "game/weapons/dcWeaponGive.h"
#include "game/weapons/dcWeaponPool.h"

DC_DEFINE_ENTITY(dcCarFlamer, dcCarWeapon)

dcCarFlamer::dcCarFlamer() : m_activeVoice("Flamer_Active.WAV", 100.0f, 250.0f)
{
    DC_MESSAGE(dcMsgFlamerFire, OnFire);
    dcAcceptGunRecords();
    dcRegisterGunShutdown();
    SetHudIcon(dcString::FromChars("Hud_Flamer.DCT"));
}

dcCarFlamer::~dcCarFlamer() = default;

void dcCarFlamer::Attach(dcCar* car)
{
    if (car) {
        m_car = car;
        m_flame.Attach(car->GetChassisGeometry());
        m_charges = kCharges;
        m_cooldown = 0.0f;
        m_activeVoice.PlayOnceAt(car->GetPosition());
    } else {
        m_flame.Detach();
        dcWeaponPool<dcCarFlamer>::GiveBack(this);
    }
    m_typeCode = kFlamer;
}

void dcCarFlamer::Input(bool, bool firePressed, bool, bool)
{
    if (firePressed)
        Fire();
}

void dcCarFlamer::Fire()
{
    if (!m_car || m_charges <= 0 || m_car->health == 0.0f || m_cooldown > 0.0f)
        return;
    --m_charges;
    m_cooldown = kCooldown;
    if (m_flame.IsBurning())
        return;
    dcFlamerFire record = {0};
    SendFire(dcMsgFlamerFire, &record, sizeof(record));
}

void dcCarFlamer::OnFire(dcFlamerFire*, int32_t size, int32_t)
{
    // Only the size is checked and the contents are not read: the record's arrival is the whole
    // signal.
    if (size != static_cast<int32_t>(sizeof(dcFlamerFire)))
        return;
    // The first burst leaves from the car, not from wherever the flame last
    // burned (or the world's origin, for a new one).
    if (m_car && !m_flame.IsBurning())
        m_flame.Follow(m_car->GetPosition(), m_car->GetRotation(), m_car->GetLinearVelocity());
    m_flame.Light();
}

void dcCarFlamer::Update(float dt)
{
    // The cooldown may run below zero without harm, since Fire only asks whether it is still above
    // zero.
    m_cooldown -= dt;
    if (m_car && m_flame.IsBurning())
        m_flame.Follow(m_car->GetPosition(), m_car->GetRotation(), m_car->GetLinearVelocity());
}

void dcCarFlamer::Render(dcCamera*, int32_t) {}

float dcCarFlamer::AmmoFraction() const
{
    // Each charge counts for a fifth of the full bar, so three left give 0.6; this factor has to
    // change along with kCharges.
    return static_cast<float>(m_charges) * 0.2f;
}

void dcCarFlamer::ReleaseDeviceResources()
{
    dcCarWeapon::ReleaseDeviceResources();
    m_activeVoice.Release();
}

dcCarWeapon* dcGiveWeaponFlamer(dcCar* car)
{
    return dcGiveWeapon<dcCarFlamer>(car);
}
