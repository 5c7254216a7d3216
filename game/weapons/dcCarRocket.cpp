/*
 * Fires rockets in salvos from the car type's mounts. Input checks ammunition and cooldown before
 * a normal shot, Update fires the last salvo of a wreck, and both end in FireSalvo, which sends
 * one record for the whole salvo. OnFire spawns a rocket per mount from that record and takes the
 * salvo off m_rockets. Since the count falls there and not at sending, the firing machine and the
 * receivers count the same way.
 */
#include "game/weapons/dcCarRocket.h"

#include "engine/core/dcMathUtil.h"
#include "engine/core/dcMatrix.h"
#include "engine/core/dcQuaternion.h"
#include "engine/physics/dcPhysicsBody.h"
#include "game/vehicles/dcCar.h"
#include "game/vehicles/dcCarDraw.h"
#include "game/weapons/dcRocketProjectile.h"
#include "game/weapons/dcWeaponGive.h"
#include "game/weapons/dcWeaponLock.h"

#include <algorithm>

DC_DEFINE_ENTITY(dcCarRocket, dcCarWeapon)

namespace {

// The car's rotation matrix and its speed.
dcMatrix CarRotation(const dcCar& car)
{
    return dcQuatToMatrix(car.GetRotation());
}

float CarSpeed(const dcCar& car)
{
    return car.GetLinearVelocity().Length();
}

} // namespace

dcCarRocket::dcCarRocket() : m_active("Rocket_Active.WAV", 100.0f, 250.0f), m_start("Rocket_Start.WAV", 500.0f, 2000.0f)
{
    DC_MESSAGE(dcMsgRocketFire, OnFire);
    dcAcceptWeaponRecords();
    SetHudIcon(dcString::FromChars("Hud_Rocket.DCT"));
    dcRocketProjectile::LoadShared();
}

dcCarRocket::~dcCarRocket() = default;

void dcCarRocket::Attach(dcCar* car)
{
    if (car) {
        m_car = car;
        // A weapon from the pool may come back empty or still cooling down, so both values are set
        // afresh.
        m_rockets = kRockets;
        m_cooldown = 0.0f;
        if (!m_hudIcon)
            SetHudIcon(dcString::FromChars("Hud_Rocket.DCT"));
        m_active.PlayOnceAt(car->GetPosition());
    } else {
        dcWeaponPool<dcCarRocket>::GiveBack(this);
    }
    m_typeCode = kRocket;
}

void dcCarRocket::Input(bool, bool firePressed, bool, bool)
{
    if (m_rockets > 0 && m_cooldown <= 0.0f && firePressed)
        Fire();
}

void dcCarRocket::Update(float dt)
{
    // The wreck's last salvo is the simulating side's to fire; a client
    // carries out its record.
    if (m_car && m_car->health == 0.0f && m_rockets > 0 && IsSimulating()) {
        // Elements 8 to 10 are the matrix's third row, the car's +z axis. It points to the rear,
        // and OnFire turns it round to get the heading.
        const dcMatrix r = CarRotation(*m_car);
        FireSalvo({r.m[8], r.m[9], r.m[10]});
        // OnFire has already taken eight rockets by now. With 16 at the start, eight would remain
        // and the wreck would fire again in the next step, so the rest are dropped.
        m_rockets = 0;
    }
    // Runs on below zero, which is why readiness is tested as zero or less.
    m_cooldown -= dt;
}

float dcCarRocket::AmmoFraction() const
{
    return static_cast<float>(std::max(m_rockets, 0)) / kRockets;
}

void dcCarRocket::Fire()
{
    if (!m_car)
        return;
    const dcMatrix r = CarRotation(*m_car);
    FireSalvo({r.m[8], r.m[9], r.m[10]});
}

void dcCarRocket::FireSalvo(const dcVector3& axis)
{
    if (!m_car)
        return;
    dcRocketFireRecord record;
    record.position = m_car->GetPosition();
    dcMatrix frame = dcMatrixIdentity;
    // The frame is built from the axis alone, so the car's roll about that axis is not carried
    // over. The mounts in OnFire are turned by this frame and not by the car's full rotation.
    dcMatrixLookDirection(frame, axis);
    record.rotation = dcQuatFromMatrix(frame);
    record.speed = CarSpeed(*m_car);
    // Rolled here and sent along, so that each machine gives rocket i the same phase.
    for (float& phase : record.phase)
        phase = dcRandomFloat(0.0f, 1.0f) * dcRocketFireRecord::kMaxPhase;
    SendFire(dcMsgRocketFire, &record, sizeof(record));
    m_cooldown = kCooldown;
}

void dcCarRocket::OnFire(dcRocketFireRecord* record, int32_t size, int32_t)
{
    if (!record || size != static_cast<int32_t>(sizeof(*record)) || !m_car)
        return;
    // A client's copy carries out no more salvos than it holds rockets.
    if (m_rockets <= 0 && !IsSimulating())
        return;
    const dcCarType* type = m_car->GetCarType();
    const dcMatrix m = dcQuatToMatrix(record->rotation);
    // The reverse of the axis given to FireSalvo. All the rockets share this heading, while each
    // leaves along its own mount's direction.
    const dcVector3 heading = {-m.m[8], -m.m[9], -m.m[10]};
    dcVector3 last = record->position;
    for (int32_t i = 0; i < dcRocketFireRecord::kSalvo; ++i) {
        // With no car type each rocket uses a default mount, but the salvo is still spawned and
        // counted.
        const dcCarMount mount = type ? type->rocketMounts[i] : dcCarMount{};
        last = record->position + dcVec3TransformNormal(mount.position, m);
        const dcVector3 direction = dcVec3TransformNormal(mount.direction, m);
        dcRocketProjectile::Spawn(m_car->GetChassisGeometry(), last, direction, heading, record->speed,
                                  record->phase[i]);
    }
    // One sound serves the whole salvo, placed at the last rocket's mount.
    m_start.PlayOnceAt(last);
    // 16 goes to 8 and then to 0; the floor keeps a smaller remainder from going negative.
    m_rockets = std::max(m_rockets - dcRocketFireRecord::kSalvo, 0);
    m_cooldown = kCooldown;
}

void dcCarRocket::Render(dcCamera*, int32_t pass)
{
    dcMesh* mesh = dcRocketProjectile::Mesh();
    // Rockets on the mounts vanish with a salvo and show again once the cooldown has run out, if
    // some are left.
    if (!m_car || !mesh || m_rockets <= 0 || m_cooldown > 0.0f)
        return;
    const dcCarType* type = m_car->GetCarType();
    if (!type)
        return;
    const dcMatrix r = CarRotation(*m_car);
    const dcVector3 at = m_car->GetPosition();
    for (const dcCarMount& mount : type->rocketMounts) {
        dcMatrix local = dcMatrixIdentity;
        dcMatrixFromBackDirection(local, mount.direction);
        dcMatrixTranslate(local, mount.position);
        // Mount first, then the car's rotation, then its position; in another order the rockets
        // would not stay on their mounts as the car turns.
        dcMatrix world = local * r;
        dcMatrixTranslate(world, at);
        dcDrawCarMesh(mesh, world, pass);
    }
}

void dcCarRocket::ReleaseDeviceResources()
{
    dcCarWeapon::ReleaseDeviceResources();
    m_active.Release();
    m_start.Release();
}

dcCarRocket* dcGiveRocketLauncher(dcCar* car)
{
    return dcGiveWeapon<dcCarRocket>(car);
}

dcCarWeapon* dcGiveWeaponRocket(dcCar* car)
{
    return dcGiveRocketLauncher(car);
}
