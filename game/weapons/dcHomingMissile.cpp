/*
 * Flies pooled missiles that turn toward a target, or along their launch heading when they have
 * none. Spawn loads the shared mesh and sounds, takes a missile from the pool and launches it, and
 * each step steers, accelerates and moves it and lays its trail. A contact or the end of its life
 * makes it explode, which only marks it; the step that finds the mark releases it.
 */
#include "game/weapons/dcHomingMissile.h"

#include "engine/core/dcMatrix.h"
#include "engine/core/dcQuaternion.h"
#include "engine/files/dcFileSystem.h"
#include "engine/render/dcMesh.h"
#include "game/weapons/dcExplosion.h"
#include "game/weapons/dcWeaponPool.h"
#include "game/services/dcDamageMessage.h"
#include "game/layer/dcGameLayer.h"
#include "game/world/dcWorld.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>

namespace {

constexpr float kMissileExplosionStart = 5.0f;
constexpr float kMissileExplosionEnd = 300.0f;
constexpr float kMissileExplosionGrowth = 75000.0f;
constexpr float kFireCredit = 0.01f;
constexpr int32_t kMissileLateRenderPass = 1;

struct MissileShared {
    std::vector<dcHomingMissile*> active;
    std::unique_ptr<dcMesh> mesh;
    bool loaded = false;
    std::vector<dcString> sounds;
    int32_t explosions = 0;
};

MissileShared& Missiles()
{
    static auto* shared = new MissileShared;
    return *shared;
}

using MissilePool = dcWeaponPool<dcHomingMissile>;

} // namespace

dcHomingMissile::dcHomingMissile() : dcWeaponProjectile("Missile_Loop.WAV") {}

dcHomingMissile::~dcHomingMissile() = default;

// Loads once until Shutdown clears the flag, after which the next Spawn loads again.
void dcHomingMissile::LoadShared()
{
    MissileShared& shared = Missiles();
    if (shared.loaded)
        return;
    shared.loaded = true;
    shared.mesh = std::make_unique<dcMesh>(dcString::FromChars("Models\\HMissile.DCM"));
    if (dcWorld* world = dcGetWorld())
        shared.mesh->SetParent(world);
    shared.sounds.clear();
    for (const dcString& name : dcListFiles(dcString::FromChars("Audio\\Missile_Explosion*.WAV")))
        shared.sounds.push_back(name);
}

void dcHomingMissile::Shutdown()
{
    ReleaseAll();
    MissileShared& shared = Missiles();
    shared.mesh.reset();
    shared.loaded = false;
    shared.sounds.clear();
}

dcMesh* dcHomingMissile::Mesh()
{
    return Missiles().mesh.get();
}

const std::vector<dcHomingMissile*>& dcHomingMissile::Active()
{
    return Missiles().active;
}

const std::vector<dcHomingMissile*>& dcHomingMissile::Free()
{
    return MissilePool::Free();
}

dcHomingMissile* dcHomingMissile::Spawn(dcPhysicsGeom* owner, const dcVector3& position, const dcVector3& direction,
                                        const dcVector3& heading, float speed, dcPhysicsGeom* target)
{
    if (!dcGetWorld())
        return nullptr;
    LoadShared();
    dcHomingMissile* missile = MissilePool::Take();
    missile->SetRadius(RadiusOf(Mesh(), 0.25f));
    missile->m_target = dcWeaponTarget::Of(target);
    missile->m_life = kLife;
    // A failed launch goes straight back to the pool. Release would ignore it, since it isn't in
    // the active list yet.
    if (!missile->Launch(owner, position, direction, heading, speed)) {
        MissilePool::GiveBack(missile);
        return nullptr;
    }
    missile->Orient(true);
    Missiles().active.push_back(missile);
    return missile;
}

void dcHomingMissile::Release(dcHomingMissile* missile)
{
    MissileShared& shared = Missiles();
    auto it = std::find(shared.active.begin(), shared.active.end(), missile);
    // Only an active missile is released, so a second call can't put it in the pool twice.
    if (it == shared.active.end())
        return;
    missile->Land();
    missile->m_target.Clear();
    MissilePool::GiveBack(missile);
    shared.active.erase(std::find(shared.active.begin(), shared.active.end(), missile));
}

void dcHomingMissile::ReleaseAll()
{
    MissileShared& shared = Missiles();
    while (!shared.active.empty())
        Release(shared.active.front());
}

void dcHomingMissile::OnStep(dcPhysicsWorld*, float dt)
{
    const dcVector3 p = GetPosition();
    dcVector3 desired = m_heading;
    float t = 2.0f * dt;
    if (dcPhysicsGeom* target = m_target.Get()) {
        const dcVector3 d = target->GetPosition() - p;
        // Steering grows stronger close to the target: 1 from 750 units outward, 2 at 500 and
        // nearly 4 at the target itself.
        const float gain = std::max((1000.0f - d.Length()) * 0.004f, 1.0f);
        desired = dcVec3Normalize(d);
        // The share of the turn made this step. At 500 units distance, speed 500 and a step of
        // 0.02 it is 0.02 * 2 * 500 * 0.004 = 0.08.
        t = dt * gain * m_speed * 0.004f;
    } else if (m_target.geometry) {
        // Its entity has gone: fly on without it.
        m_target.Clear();
    }
    // The clamp keeps a long step from turning past the wanted direction.
    m_direction = dcVec3Normalize(dcVec3Lerp(m_direction, desired, std::clamp(t, 0.0f, 1.0f)));
    // Closes a fifth of the gap to top speed per second, so the missile gains less the faster it
    // flies.
    m_speed += std::clamp(0.2f * dt, 0.0f, 1.0f) * (kTopSpeed - m_speed);
    SetPosition(p + m_direction * (m_speed * dt));
    Orient(true);

    dcParticleEmitter* fire = dcGetWeaponParticles().fire;
    // Puffs are laid at p, where the missile was before this move, so they trail behind it. A
    // timer of 0.025 gives three puffs and leaves -0.005 for later.
    while (m_trailTimer >= 0.0f) {
        Trail(fire, p);
        m_trailTimer -= kFireCredit;
    }
    m_life -= dt;
    m_trailTimer += dt;
    MoveVoice();
    if (m_life < 0.0f && !m_exploded)
        Explode(GetPosition());
    // Release waits until here so that a contact doesn't take the missile out of the world during
    // the collision pass that reported it. The missile is then back in the pool, so nothing may
    // follow.
    if (m_exploded)
        Release(this);
}

bool dcHomingMissile::Cull(dcPhysicsGeom*, dcPhysicsGeom* other)
{
    // The null check comes first because Get() is null once the owner has gone, and two nulls
    // would compare equal.
    return other && other == m_owner.Get();
}

bool dcHomingMissile::OnContact(dcPhysicsGeom*, dcPhysicsGeom* other, dcVector3& position, dcVector3&, float&)
{
    // Several contacts can be reported before the next step; only the first does damage and
    // explodes.
    if (m_exploded)
        return false;
    if (dcEntity* victim = other ? other->GetOwner() : nullptr)
        dcSendDamage(victim, {Source(), nullptr, kDamage, dcDamageMessage::kImpact, dcDamageMessage::kCauseMissile});
    Explode(position);
    return false;
}

void dcHomingMissile::Explode(const dcVector3& position)
{
    const MissileShared& shared = Missiles();
    const dcString name = shared.sounds.empty()
                              ? dcString::FromChars("Missile_Explosion.WAV")
                              : shared.sounds[static_cast<size_t>(std::rand()) % shared.sounds.size()];
    dcExplosion::Spawn(LiveOwner(), position, kMissileExplosionStart, kMissileExplosionEnd, kMissileExplosionGrowth, true, name);
    m_exploded = true;
    ++Missiles().explosions;
}

int32_t dcHomingMissile::Explosions()
{
    return Missiles().explosions;
}

void dcHomingMissile::Render(dcCamera*)
{
    if (dcMesh* mesh = Mesh()) {
        dcMatrix world = dcQuatToMatrix(GetRotation());
        // The position is set after the rotation matrix is made, so the mesh turns about its own
        // origin.
        dcMatrixTranslate(world, GetPosition());
        mesh->Draw(world, kMissileLateRenderPass);
    }
}
