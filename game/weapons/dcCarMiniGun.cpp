/*
 * Runs the chain gun from a single input, the trigger. Input sends a record when the button and
 * m_trigger disagree, and OnFire stores the new state. Update turns the trigger into spin, and
 * spin above kFiringSpin into bullets, casings, sound and muzzle flash. Render only draws the
 * rise, barrel angle and flash that Update left. The scatter of bullets and shells is rolled in
 * Update and is not part of the record.
 */
#include "game/weapons/dcCarMiniGun.h"

#include "engine/core/dcMathUtil.h"
#include "engine/core/dcMatrix.h"
#include "engine/render/dcMesh.h"
#include "game/vehicles/dcCar.h"
#include "game/vehicles/dcCarType.h"
#include "game/weapons/dcBullet.h"
#include "game/weapons/dcShellCasing.h"
#include "game/weapons/dcWeaponGive.h"
#include "game/weapons/dcWeaponPool.h"
#include "game/layer/dcGameLayer.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

constexpr float kGunTurn = 2.0f * std::numbers::pi_v<float>;
constexpr float kTurnsAtFullSpin = 25.0f;

// A quaternion holds the half angle: a turn of pi gives (0, 0, 1, 0).
dcQuaternion AboutZ(float angle)
{
    return {0.0f, 0.0f, std::sin(angle * 0.5f), std::cos(angle * 0.5f)};
}

} // namespace

DC_DEFINE_ENTITY(dcCarMiniGun, dcCarWeapon)

dcCarMiniGun::dcCarMiniGun()
    : m_activeVoice("Chain_Active.WAV", 100.0f, 250.0f),
      m_startVoice("Chain_Start.WAV", 500.0f, 2000.0f),
      m_fireVoice("Chain_Fire.WAV", 500.0f, 2000.0f),
      m_endVoice("Chain_End.WAV", 500.0f, 2000.0f)
{
    DC_MESSAGE(dcMsgMiniGunFire, OnFire);
    dcAcceptGunRecords();
    dcRegisterGunShutdown();
    SetHudIcon(dcString::FromChars("Hud_ChainGun.DCT"));
    LoadMesh();
    dcBullet::LoadResources();
    dcShellCasing::LoadResources();
}

dcCarMiniGun::~dcCarMiniGun() = default;

// May be called again at any time: it does nothing while a mesh is held or there is no world yet.
// The constructor, Attach and Render all call it, so a mesh dropped with the device comes back at
// the next draw.
void dcCarMiniGun::LoadMesh()
{
    dcWorld* world = dcGetWorld();
    if (m_mesh || !world)
        return;
    m_mesh = std::make_unique<dcMesh>(dcString::FromChars("Models\\Chaingun.DCM"));
    m_mesh->SetParent(world);
    m_flashVar = m_mesh->AddVar(dcString::FromChars("AlphaFader"), 0, 0);
}

void dcCarMiniGun::Attach(dcCar* car)
{
    if (car) {
        m_car = car;
        m_bulletsLeft = kBullets;
        m_trigger = false;
        m_rise = 0.0f;
        m_barrelAngle = 0.0f;
        m_spin = 0.0f;
        m_activeVoice.PlayOnceAt(car->GetPosition());
        LoadMesh();
    } else {
        m_fireVoice.StopAndRewind();
        // A gun taken off while firing would otherwise keep its sphere
        // stepping for good.
        ReleaseSphere();
        m_trigger = false;
        m_spin = 0.0f;
        dcWeaponPool<dcCarMiniGun>::GiveBack(this);
    }
    m_bulletDamage = 1.0f;
    m_typeCode = kMiniGun;
}

// Works from the held state, not from the press and release edges. SendFire also runs OnFire on
// this machine, which updates m_trigger at once, so a button held down sends one record and not
// one per call.
void dcCarMiniGun::Input(bool fireDown, bool, bool, bool)
{
    if (!m_car || m_car->health == 0.0f || m_bulletsLeft <= 0)
        return;
    if (fireDown && !m_trigger) {
        dcMiniGunFire record = {1};
        SendFire(dcMsgMiniGunFire, &record, sizeof(record));
    } else if (!fireDown && m_trigger) {
        dcMiniGunFire record = {0};
        SendFire(dcMsgMiniGunFire, &record, sizeof(record));
    }
}

void dcCarMiniGun::OnFire(dcMiniGunFire* record, int32_t size, int32_t)
{
    if (!record || size != static_cast<int32_t>(sizeof(dcMiniGunFire)))
        return;
    // A second pull while the trigger is already down is ignored, so the start sound does not
    // restart. Values other than 0 and 1 change nothing.
    if (record->trigger == 1 && !m_trigger) {
        if (m_car)
            m_startVoice.PlayOnceAt(m_car->GetPosition());
        m_trigger = true;
    } else if (record->trigger == 0) {
        m_trigger = false;
    }
}

void dcCarMiniGun::ReleaseSphere()
{
    dcBouncingSphere::Release(m_sphere);
    m_sphere = nullptr;
}

void dcCarMiniGun::Update(float dt)
{
    if (!m_car)
        return;
    // The gun takes one second to come fully out of the car.
    m_rise = std::min(m_rise + dt, 1.0f);
    if (m_car->health == 0.0f)
        m_trigger = false;
    const float old = m_spin;
    // Spin grows by one per second, so firing speed comes after 0.125 s and full speed after 1 s.
    // On release it loses a share of itself each step, falling from 1 to 0.125 in about half a
    // second. The cap on that share makes a step longer than 0.25 s land on zero instead of
    // overshooting.
    if (m_trigger)
        m_spin += dt;
    else
        m_spin += (0.0f - m_spin) * std::min(1.0f, 4.0f * dt);
    m_spin = std::clamp(m_spin, 0.0f, 1.0f);
    const dcVector3 carPosition = m_car->GetPosition();
    // Comparing the old spin with the new one finds the step that crosses the firing speed, so the
    // loop starts and stops once per burst. Both credits restart at zero, which lets the first
    // sphere and bullet go out as soon as the gun fires.
    if (old < kFiringSpin && m_spin >= kFiringSpin) {
        m_fireVoice.PlayLoopAt(carPosition, m_car->GetLinearVelocity());
        m_bulletCredit = 0.0f;
        m_shellCredit = 0.0f;
    } else if (old > kFiringSpin && m_spin <= kFiringSpin) {
        m_fireVoice.StopAndRewind();
        m_endVoice.PlayOnceAt(carPosition);
        ReleaseSphere();
    }
    if (m_spin > kFiringSpin) {
        // Credit is firing time scaled by spin, and each bullet costs kBulletEvery. From a credit
        // of -0.01, a step of 0.02 s at full spin brings it to 0.01 and fires two bullets, leaving
        // -0.01 again. At half spin the rate halves. The remainder carries over, so the rate does
        // not depend on the step length.
        m_bulletCredit += dt * m_spin;
        m_shellCredit += dt * m_spin;
        const dcQuaternion orientation = m_car->GetRotation();
        const dcMatrix rotation = dcQuatToMatrix(orientation);
        const dcCarType* type = m_car->GetCarType();
        const dcVector3 point = type ? type->chaingunPoint : dcVector3{0.0f, 0.0f, 0.0f};
        const dcVector3 muzzle = dcVec3TransformNormal(point, rotation) + carPosition;
        const dcVector3 forward = dcVec3TransformNormal({0.0f, 0.0f, -1.0f}, rotation);
        // Runs before the bullets so that their casings are given the newest sphere. At full spin
        // a sphere is replaced every quarter second, so about 25 casings share one.
        while (m_shellCredit >= 0.0f) {
            ReleaseSphere();
            const dcVector3 e = dcVec3Normalize({dcRandomFloat(-0.125f, 0.125f) + 0.5f,
                                                 dcRandomFloat(-0.125f, 0.125f) + 1.0f,
                                                 dcRandomFloat(-0.125f, 0.125f)});
            m_sphere = dcBouncingSphere::Spawn(muzzle, dcVec3TransformNormal(e, rotation) * 100.0f);
            m_shellCredit -= kSphereEvery;
        }
        dcPhysicsGeom* chassis = m_car->GetChassisGeometry();
        while (m_bulletCredit >= 0.0f) {
            // The scatter is added to the already rotated nose direction, so it lies along the
            // world's axes and not the car's.
            const dcVector3 d = dcVec3Normalize(forward
                                                + dcVector3{dcRandomFloat(-0.025f, 0.025f),
                                                            dcRandomFloat(-1.0f / 120.0f, 1.0f / 120.0f),
                                                            dcRandomFloat(-0.025f, 0.025f)});
            dcBullet::Spawn(chassis, muzzle, d, m_bulletDamage);
            // Shells leave up and to one side in car space: the base direction (0.5, 1, 0) is
            // jittered, normalised, turned with the car and given a speed of 100.
            const dcVector3 e = dcVec3Normalize({dcRandomFloat(-0.25f, 0.25f) + 0.5f,
                                                 dcRandomFloat(-0.25f, 0.25f) + 1.0f, dcRandomFloat(-0.25f, 0.25f)});
            const dcVector3 spin = {dcRandomFloat(-10.0f, 10.0f), dcRandomFloat(-10.0f, 10.0f),
                                    dcRandomFloat(-10.0f, 10.0f)};
            dcShellCasing::Spawn(muzzle, orientation, dcVec3TransformNormal(e, rotation) * 100.0f, spin, m_sphere);
            ++bulletsFired;
            ++shellsThrown;
            m_bulletCredit -= kBulletEvery;
            m_bulletsLeft = std::max(m_bulletsLeft - 1, 0);
        }
        m_flashTimer -= dt;
        if (m_flashTimer <= 0.0f) {
            m_flashOn = !m_flashOn;
            m_flashTimer = dcRandomFloat(0.025f, 0.075f);
        }
    }
    // 25 turns a second at full spin, and about three at the firing speed.
    m_barrelAngle += dt * kGunTurn * m_spin * kTurnsAtFullSpin;
    m_fireVoice.MoveTo(carPosition, m_car->GetLinearVelocity());
}

void dcCarMiniGun::Render(dcCamera*, int32_t pass)
{
    if (!m_car)
        return;
    LoadMesh();
    if (!m_mesh)
        return;
    const dcMatrix rotation = dcQuatToMatrix(m_car->GetRotation());
    const dcCarType* type = m_car->GetCarType();
    const dcVector3 from = type ? type->chaingunPos : dcVector3{0.0f, 0.0f, 0.0f};
    const dcVector3 to = type ? type->chaingunPoint : dcVector3{0.0f, 0.0f, 0.0f};
    // The mesh slides in a straight line from chaingunPos to chaingunPoint; at a rise of 0.5 it
    // sits halfway.
    const dcVector3 at = dcVec3TransformNormal(from + (to - from) * m_rise, rotation) + m_car->GetPosition();
    dcMatrix world = rotation;
    world(3, 0) = at.x;
    world(3, 1) = at.y;
    world(3, 2) = at.z;
    world(3, 3) = 1.0f;
    // The node rotations must be set before Draw. The flame gets a new random roll at each call,
    // so the flash does not look the same twice running.
    for (dcMeshNode& node : m_mesh->GetNodes()) {
        if (node.name == "vulcan_rotate")
            node.rotation = AboutZ(m_barrelAngle);
        else if (node.name == "vulcan_flame")
            node.rotation = AboutZ(dcRandomFloat(0.0f, kGunTurn));
    }
    // m_flashOn keeps its last value when firing stops, so the spin has to be tested as well or
    // the flash could stay lit.
    m_mesh->SetVector(m_flashVar, m_spin > kFiringSpin && m_flashOn ? 1.0f : 0.0f);
    m_mesh->Draw(world, pass);
}

float dcCarMiniGun::AmmoFraction() const
{
    // The factor is one over kBullets and must change with it: 250 bullets left give 0.25.
    return static_cast<float>(m_bulletsLeft) * 0.001f;
}

void dcCarMiniGun::ReleaseDeviceResources()
{
    dcCarWeapon::ReleaseDeviceResources();
    m_mesh.reset();
    // The handle belongs to the mesh just dropped; LoadMesh fetches a new one with the next mesh.
    m_flashVar = -1;
    // The spheres went back with the layer's shells.
    m_sphere = nullptr;
    for (dcWeaponVoice* voice : {&m_activeVoice, &m_startVoice, &m_fireVoice, &m_endVoice})
        voice->Release();
}

dcCarWeapon* dcGiveWeaponMiniGun(dcCar* car)
{
    return dcGiveWeapon<dcCarMiniGun>(car);
}
