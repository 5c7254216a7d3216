/*
 * Flies pooled rockets from launch to explosion. Spawn loads the shared mesh and sounds, takes a
 * rocket from the pool, launches it and lists it as active. OnStep then moves it, bends its
 * direction and lays smoke. A contact or a spent life leads to Explode, which marks the rocket as
 * exploded, and the end of OnStep hands a marked rocket to Release. The mesh, sound list, active
 * list and counters sit in one record shared by every rocket.
 */
#include "game/weapons/dcRocketProjectile.h"

#include "engine/core/dcMathUtil.h"
#include "engine/core/dcMatrix.h"
#include "engine/core/dcQuaternion.h"
#include "engine/files/dcFileSystem.h"
#include "engine/physics/dcPhysicsWorld.h"
#include "engine/render/dcMesh.h"
#include "engine/runtime/dcEngine.h"
#include "engine/sound/dcAudioDevice.h"
#include "engine/sound/dcVolumeGroup.h"
#include "game/weapons/dcExplosion.h"
#include "game/weapons/dcWeaponPool.h"
#include "game/weapons/dcWeaponSounds.h"
#include "game/services/dcDamageMessage.h"
#include "game/services/dcFrontEndServices.h"
#include "game/layer/dcGameLayer.h"
#include "game/world/dcWorld.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>

namespace {

// Pedestrians' category bit: rockets fly through them.
constexpr uint32_t kPedestrianBit = 0x1000;
constexpr float kRocketExplosionStart = 5.0f;
constexpr float kRocketExplosionEnd = 200.0f;
constexpr float kRocketExplosionGrowth = 50000.0f;
constexpr float kSmokeCredit = 0.025f;
constexpr int32_t kRocketLateRenderPass = 1;

// The active pointers are in launch order. Shutdown empties the lists and drops the mesh but
// leaves both counters running.
struct RocketShared {
    std::vector<dcRocketProjectile*> active;
    std::unique_ptr<dcMesh> mesh;
    bool loaded = false;
    std::vector<dcString> sounds;
    int32_t explosions = 0;
    int32_t soundsPlayed = 0;
};

RocketShared& Rockets()
{
    // Made on first use and never deleted, so it stays valid for code that runs while the program
    // exits.
    static auto* shared = new RocketShared;
    return *shared;
}

using RocketPool = dcWeaponPool<dcRocketProjectile>;

} // namespace

dcRocketProjectile::dcRocketProjectile() : dcWeaponProjectile("Rocket_Loop.WAV") {}

dcRocketProjectile::~dcRocketProjectile() = default;

void dcRocketProjectile::LoadShared()
{
    RocketShared& shared = Rockets();
    if (shared.loaded)
        return;
    shared.loaded = true;
    shared.mesh = std::make_unique<dcMesh>(dcString::FromChars("Models\\Rocket.DCM"));
    if (dcWorld* world = dcGetWorld())
        shared.mesh->SetParent(world);
    shared.sounds.clear();
    for (const dcString& name : dcListFiles(dcString::FromChars("Audio\\Rocket_Explosion*.WAV")))
        shared.sounds.push_back(name);
}

void dcRocketProjectile::Shutdown()
{
    ReleaseAll();
    RocketShared& shared = Rockets();
    shared.mesh.reset();
    // Clearing the flag lets the next Spawn load the mesh and the sound list again.
    shared.loaded = false;
    shared.sounds.clear();
}

dcMesh* dcRocketProjectile::Mesh()
{
    return Rockets().mesh.get();
}

const std::vector<dcRocketProjectile*>& dcRocketProjectile::Active()
{
    return Rockets().active;
}

const std::vector<dcRocketProjectile*>& dcRocketProjectile::Free()
{
    return RocketPool::Free();
}

const std::vector<dcString>& dcRocketProjectile::SoundNames()
{
    return Rockets().sounds;
}

int32_t dcRocketProjectile::SoundsPlayed()
{
    return Rockets().soundsPlayed;
}

dcRocketProjectile* dcRocketProjectile::Spawn(dcPhysicsGeom* owner, const dcVector3& position,
                                              const dcVector3& direction, const dcVector3& heading, float speed,
                                              float wobblePhase)
{
    if (!dcGetWorld())
        return nullptr;
    LoadShared();
    dcRocketProjectile* rocket = RocketPool::Take();
    rocket->SetRadius(RadiusOf(Mesh(), 0.5f));
    rocket->m_phase = wobblePhase;
    // The half second either way that the record does not carry, from the
    // phase it does.
    const float share = std::isfinite(wobblePhase) ? wobblePhase - std::floor(wobblePhase) : 0.5f;
    // Phase 2.75 has share 0.75 and gives 5.25 s; a phase that is not finite takes share 0.5 and
    // gives exactly kLife.
    rocket->m_life = kLife + share - 0.5f;
    // A rocket that fails to launch goes back before it is listed, so the active list holds
    // launched rockets only.
    if (!rocket->Launch(owner, position, direction, heading, speed)) {
        RocketPool::GiveBack(rocket);
        return nullptr;
    }
    rocket->Orient(false);
    Rockets().active.push_back(rocket);
    return rocket;
}

void dcRocketProjectile::Release(dcRocketProjectile* rocket)
{
    RocketShared& shared = Rockets();
    auto it = std::find(shared.active.begin(), shared.active.end(), rocket);
    // A rocket that is not listed is left alone, so releasing the same one twice cannot put it in
    // the pool twice.
    if (it == shared.active.end())
        return;
    rocket->Land();
    RocketPool::GiveBack(rocket);
    shared.active.erase(std::find(shared.active.begin(), shared.active.end(), rocket));
}

void dcRocketProjectile::ReleaseAll()
{
    RocketShared& shared = Rockets();
    // Release erases from this same vector, so the loop takes the front each time instead of
    // iterating.
    while (!shared.active.empty())
        Release(shared.active.front());
}

void dcRocketProjectile::OnStep(dcPhysicsWorld*, float dt)
{
    const dcVector3 p = GetPosition();
    // Closes a fifth of the gap to the top speed per second: from 1000 toward 5000 with dt 0.05
    // the share is 0.01 and the gain 40. The clamp keeps a long step from overshooting.
    m_speed += std::clamp(0.2f * dt, 0.0f, 1.0f) * (kTopSpeed - m_speed);
    SetPosition(p + m_direction * (m_speed * dt));
    // The move above used the old direction; the turn shows from the next step on. From dt 0.25 up
    // the share is 1 and the direction becomes the heading at once.
    m_direction = dcVec3Lerp(m_direction, m_heading, std::clamp(4.0f * dt, 0.0f, 1.0f));

    m_phase += 10.0f * dt;
    const float a = m_phase;
    // The wobble grows with speed and reaches its cap of 2 at 500 units a second.
    const float amount = std::min(m_speed * 0.004f, 2.0f);
    m_direction.x += dt * amount * std::cos(4.8f * a) * std::sin(0.9f * a) * std::sin(a);
    if (m_life <= kVerticalWobbleLife)
        m_direction.y += dt * amount * (-std::cos(1.8f * a) * std::sin(1.9f * a) * std::sin(1.1f * a));
    m_direction.z += dt * amount * std::cos(0.8f * a) * std::sin(2.9f * a) * std::sin(3.2f * a);
    // The blend and the wobble both change the vector's length; at unit length again, m_speed
    // alone sets the distance flown.
    m_direction = dcVec3Normalize(m_direction);
    Orient(false);

    dcParticleEmitter* smoke = dcGetWeaponParticles().smoke;
    // The timer holds time owed to the trail, and each puff pays off 0.025 s: at 0.03 two puffs
    // are laid and -0.02 is carried over. They start at p, the position before this step's move.
    while (m_trailTimer >= 0.0f) {
        Trail(smoke, p);
        m_trailTimer -= kSmokeCredit;
    }
    m_trailTimer += dt;

    m_life -= dt;
    MoveVoice();
    if (m_life < 0.0f && !m_exploded)
        Explode(GetPosition());
    // Kept last, because the rocket belongs to the pool after this and its members must not be
    // touched.
    if (m_exploded)
        Release(this);
}

bool dcRocketProjectile::Cull(dcPhysicsGeom*, dcPhysicsGeom* other)
{
    return other && (other == m_owner.Get() || (other->GetCategoryBits() & kPedestrianBit) != 0);
}

bool dcRocketProjectile::OnContact(dcPhysicsGeom*, dcPhysicsGeom* other, dcVector3& position, dcVector3&, float&)
{
    // Further contacts before OnStep releases the rocket must not deal damage or explode again.
    if (m_exploded)
        return false;
    if (dcEntity* victim = other ? other->GetOwner() : nullptr)
        dcSendDamage(victim, {Source(), nullptr, kDamage, dcDamageMessage::kImpact, dcDamageMessage::kCauseRocket});
    Explode(position);
    return false;
}

void dcRocketProjectile::Explode(const dcVector3& position)
{
    RocketShared& shared = Rockets();
    dcString name = shared.sounds.empty()
                        ? dcString::FromChars("Rocket_Explosion.WAV")
                        : shared.sounds[static_cast<size_t>(std::rand()) % shared.sounds.size()];
    // The cooldown is shared by all rockets and must be below zero for a sound. An explosion
    // inside the gap is still spawned, only silently.
    const bool sound = dcRocketSoundCooldown < 0.0f;
    if (sound) {
        dcRocketSoundCooldown = kSoundGap;
        ++shared.soundsPlayed;
    }
    dcExplosion::Spawn(LiveOwner(), position, kRocketExplosionStart, kRocketExplosionEnd, kRocketExplosionGrowth, sound, name);
    // Only marked here, since Explode can run inside a contact callback; OnStep does the release.
    m_exploded = true;
    ++Rockets().explosions;
}

int32_t dcRocketProjectile::Explosions()
{
    return Rockets().explosions;
}

void dcRocketProjectile::Render(dcCamera*)
{
    if (dcMesh* mesh = Mesh()) {
        dcMatrix world = dcQuatToMatrix(GetRotation());
        dcMatrixTranslate(world, GetPosition());
        mesh->Draw(world, kRocketLateRenderPass);
    }
}
