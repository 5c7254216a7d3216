/*
 * Carries a projectile from launch to landing. Launch records the shot, starts the loop voice and
 * joins a physics world's step and the world's render list, and Land undoes this. The sphere
 * follows the step listener in and out of the physics world through OnAdd and OnRemove. Trail,
 * Orient and MoveVoice read the direction and speed that Launch stored, so they belong after it.
 */
#include "game/weapons/dcWeaponProjectile.h"

#include "engine/core/dcMathUtil.h"
#include "engine/core/dcMatrix.h"
#include "engine/core/dcQuaternion.h"
#include "engine/physics/dcPhysicsBody.h"
#include "engine/render/dcMesh.h"
#include "game/layer/dcGameLayer.h"
#include "game/particles/dcParticle.h"
#include "game/world/dcWorld.h"

#include <cmath>

namespace {

constexpr float kTrailSpread = 0.1f;
constexpr float kTrailThrow = 25.0f;

} // namespace

dcWeaponParticles& dcGetWeaponParticles()
{
    static dcWeaponParticles particles;
    return particles;
}

dcWeaponProjectile::dcWeaponProjectile(const char* loopSound)
    : dcPhysicsSphere(1.0f), dcCollisionHandler(kCull | kContact), m_loop(loopSound, 100.0f, 250.0f)
{
    SetCategoryBits(kCategory);
    SetCollideBits(kCollide);
    dcPhysicsGeom::SetFlags(0x11);
    SetCollisionHandler(this);
}

dcWeaponProjectile::~dcWeaponProjectile()
{
    if (dcPhysicsWorld* world = dcPhysicsStepListener::GetWorld())
        world->RemoveStepListener(this);
    // Bases are destroyed in reverse order, so this object's handler part goes before its sphere
    // part. Unhooking it here keeps the sphere from pointing at a destroyed handler.
    SetCollisionHandler(nullptr);
}

void dcWeaponProjectile::OnAdd(dcPhysicsWorld* world)
{
    AddToWorld(world);
}

void dcWeaponProjectile::OnRemove(dcPhysicsWorld* world)
{
    // The geometry's world is asked for separately from the listener's, so a sphere that is in no
    // world or in another one is left alone.
    if (dcPhysicsGeom::GetWorld() == world)
        RemoveFromWorld(world);
}

bool dcWeaponProjectile::Launch(dcPhysicsGeom* owner, const dcVector3& position, const dcVector3& direction,
                                const dcVector3& heading, float speed)
{
    dcWorld* world = dcGetWorld();
    // Tested before anything is changed, so a failed launch leaves the projectile as it was.
    if (!world)
        return false;
    m_world = world;
    m_owner = dcWeaponTarget::Of(owner);
    SetPosition(position);
    m_direction = direction;
    m_heading = heading;
    m_speed = speed;
    // A pooled object still carries its last flight's values, hence the resets. m_life is not set
    // here.
    m_exploded = false;
    m_trailTimer = 0.0f;
    m_loop.PlayLoopAt(position, direction * speed);
    // It flies in its launcher's physics world (a client's car may have one
    // of its own), else in the game world's.
    const dcPhysicsBody* body = owner ? owner->GetBody() : nullptr;
    // The owner's geometry decides first and its body only when the geometry is in no world. A
    // null owner falls through to the game world's physics.
    dcPhysicsWorld* physics = owner && owner->GetWorld() ? owner->GetWorld() : body ? body->GetWorld() : nullptr;
    (physics ? *physics : world->GetPhysicsWorld()).AddStepListener(this);
    world->AddRenderable(this);
    return true;
}

float dcWeaponProjectile::RadiusOf(const dcMesh* mesh, float share)
{
    if (!mesh)
        return 1.0f;
    const dcVector3 h = mesh->GetHalfExtents();
    const float radius = h.Length() * share;
    // Half extents of (3, 4, 12) have length 13, so a share of 0.5 gives 6.5. The signs are tested
    // one by one because a negative extent would still give a positive length, and a NaN fails the
    // comparisons; both end at 1.
    return h.x >= 0.0f && h.y >= 0.0f && h.z >= 0.0f && radius > 0.0f && std::isfinite(radius) ? radius : 1.0f;
}

void dcWeaponProjectile::Land()
{
    m_loop.StopAndRewind();
    // A world already gone has cut its listeners loose, and its lists went
    // with it.
    if (dcPhysicsWorld* physics = dcPhysicsStepListener::GetWorld()) {
        physics->RemoveStepListener(this);
        if (m_world)
            m_world->RemoveRenderable(this);
    }
    // Cleared in either case, so the pooled object keeps no pointer to a world that may be gone
    // before its next launch.
    m_world = nullptr;
}

void dcWeaponProjectile::Trail(dcParticleEmitter* maker, const dcVector3& p)
{
    dcParticle* particle = maker ? maker->Spawn(2) : nullptr;
    if (!particle)
        return;
    particle->shaderIndex = 0;
    particle->position = p + m_direction * dcRandomFloat(0.0f, kTrailSpread);
    // Sideways speeds lie between -12.5 and 12.5 on x and z; the y speed runs from 0 to 25, so no
    // particle starts downwards.
    particle->velocity = {dcRandomFloat(-0.5f, 0.5f) * kTrailThrow, dcRandomFloat(0.0f, 1.0f) * kTrailThrow,
                          dcRandomFloat(-0.5f, 0.5f) * kTrailThrow};
    particle->colour[3] = 1.0f;
}

void dcWeaponProjectile::Orient(bool lookDirection)
{
    dcMatrix m = dcMatrixIdentity;
    // Either way the third row is the negated direction.
    if (lookDirection)
        dcMatrixLookDirection(m, -m_direction);
    else
        dcMatrixFromBackDirection(m, m_direction);
    SetRotation(dcQuatFromMatrix(m));
}

void dcWeaponProjectile::MoveVoice()
{
    m_loop.MoveTo(GetPosition(), m_direction * m_speed);
}
