/*
 * Carries a homing missile on the car, feeds its target lock and launches it. Input passes the
 * second button to the lock and fires on a press, while Update fires for a wreck and then advances
 * the lock. Fire describes the launch in world space, with the target as an instance id, and
 * SendFire leads to OnFire, which spawns the missile. m_fired empties the ammo gauge, hides the
 * mounted missile and stops both a repeated wreck launch and a second record on a client.
 */
#include "game/weapons/dcCarMissile.h"

#include "engine/core/dcMatrix.h"
#include "engine/core/dcQuaternion.h"
#include "engine/core/dcScene.h"
#include "game/script/dcScriptMessages.h"
#include "game/vehicles/dcCar.h"
#include "game/vehicles/dcCarDraw.h"
#include "game/weapons/dcHomingMissile.h"
#include "game/weapons/dcWeaponGive.h"

DC_DEFINE_ENTITY(dcCarMissile, dcCarWeapon)

namespace {

// A unit vector, or the fallback for one a record left without length.
dcVector3 UnitOr(const dcVector3& v, const dcVector3& fallback)
{
    // The threshold keeps the division away from zero. A NaN length fails the comparison too and
    // so gives the fallback.
    const float length = v.Length();
    return length > 1e-6f ? v * (1.0f / length) : fallback;
}

} // namespace

dcCarMissile::dcCarMissile()
    : m_active("Missile_Active.wav", 100.0f, 250.0f), m_start("Missile_Start.WAV", 500.0f, 2000.0f)
{
    DC_MESSAGE(dcMsgMissileFire, OnFire);
    dcAcceptWeaponRecords();
    SetHudIcon(dcString::FromChars("Hud_Missile.DCT"));
    dcHomingMissile::LoadShared();
}

dcCarMissile::~dcCarMissile() = default;

void dcCarMissile::Attach(dcCar* car)
{
    // The lock is told of every change, including a null car when the weapon comes off.
    m_lock.Attach(car);
    if (car) {
        m_car = car;
        // The weapon comes from a pool, so the flag may be left over from its last car.
        m_fired = false;
        if (!m_hudIcon)
            SetHudIcon(dcString::FromChars("Hud_Missile.DCT"));
        m_active.PlayOnceAt(car->GetPosition());
    } else {
        dcWeaponPool<dcCarMissile>::GiveBack(this);
    }
    m_typeCode = kMissile;
}

void dcCarMissile::Input(bool, bool firePressed, bool, bool secondFireDown)
{
    m_lock.Input(secondFireDown);
    if (firePressed)
        Fire();
}

void dcCarMissile::Update(float dt)
{
    // The wreck's launch is the simulating side's; a client carries out its
    // record.
    if (m_car && m_car->health == 0.0f && !m_fired && IsSimulating())
        Fire();
    if (m_car)
        m_lock.Update(*m_car, dt);
}

float dcCarMissile::AmmoFraction() const
{
    return m_fired ? 0.0f : 1.0f;
}

void dcCarMissile::Fire()
{
    if (!m_car)
        return;
    const dcCarType* type = m_car->GetCarType();
    const dcMatrix r = dcQuatToMatrix(m_car->GetRotation());
    dcMissileFireRecord record;
    // The mount offset is in car space and must be turned with the car before it is added to the
    // position. Without a car type the missile starts at the car's own position.
    record.position = m_car->GetPosition() + (type ? dcVec3TransformNormal(type->missilePos, r) : dcVector3Zero);
    record.direction = type ? dcVec3TransformNormal(type->missileDir, r) : dcVector3Zero;
    // The nose is -z, and the -0.1 tips the heading about 5.7 degrees below it.
    record.heading = dcVec3TransformNormal(dcVec3Normalize({0.0f, -0.1f, -1.0f}), r);
    record.speed = m_car->GetLinearVelocity().Length();
    const dcEntity* target = m_lock.LockedTarget().Entity();
    // An id of 0 stands for no target, and OnFire then skips the lookup.
    record.target = target ? target->GetInstanceId() : 0;
    SendFire(dcMsgMissileFire, &record, sizeof(record));
    m_fired = true;
}

void dcCarMissile::OnFire(dcMissileFireRecord* record, int32_t size, int32_t)
{
    if (!record || size != static_cast<int32_t>(sizeof(*record)) || !m_car)
        return;
    // One missile: a client's copy carries out one record.
    if (m_fired && !IsSimulating())
        return;
    m_start.PlayOnceAt(record->position);
    m_fired = true;
    // Heading is settled first because direction falls back on it. That happens even for a local
    // shot when the car has no type, since Fire then writes a zero direction.
    const dcVector3 heading = UnitOr(record->heading, {0.0f, 0.0f, -1.0f});
    const dcVector3 direction = UnitOr(record->direction, heading);
    // The firing machine's lock; elsewhere the target the record names, as
    // this machine knows it.
    dcPhysicsGeom* target = m_lock.Locked();
    if (!target && record->target != 0 && !IsSimulating())
        if (dcScene* scene = GetScene())
            if (dcEntity* entity = scene->Find(record->target)) {
                // Stays null if the entity does not answer the message; the missile is then
                // spawned without a target, as it is when the id is not found.
                dcPhysicsGeom* geometry = nullptr;
                if (entity->HandleMessage(dcMsgGetGeometry, &geometry, sizeof(geometry), 0))
                    target = geometry;
            }
    dcHomingMissile::Spawn(m_car->GetChassisGeometry(), record->position, direction, heading, record->speed, target);
}

void dcCarMissile::Render(dcCamera* camera, int32_t pass)
{
    if (!m_car)
        return;
    const dcCarType* type = m_car->GetCarType();
    dcMesh* mesh = dcHomingMissile::Mesh();
    if (!m_fired && type && mesh) {
        // The mount's placement comes before the car's rotation so that it turns with the car; the
        // car's position comes last so that it is not itself rotated.
        dcMatrix local = dcMatrixIdentity;
        dcMatrixFromBackDirection(local, type->missileDir);
        dcMatrixTranslate(local, type->missilePos);
        dcMatrix world = local * dcQuatToMatrix(m_car->GetRotation());
        dcMatrixTranslate(world, m_car->GetPosition());
        dcDrawCarMesh(mesh, world, pass);
    }
    // The sight has a pass of its own and is still drawn after the missile has gone.
    if (pass == dcWeaponLock::kSightPass)
        m_lock.RenderSight(*m_car, camera);
}

void dcCarMissile::ReleaseDeviceResources()
{
    dcCarWeapon::ReleaseDeviceResources();
    m_lock.ReleaseDeviceResources();
    m_active.Release();
    m_start.Release();
}

dcCarMissile* dcGiveHomingMissile(dcCar* car)
{
    return dcGiveWeapon<dcCarMissile>(car);
}

dcCarWeapon* dcGiveWeaponMissile(dcCar* car)
{
    return dcGiveHomingMissile(car);
}
