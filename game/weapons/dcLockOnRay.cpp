#include "game/weapons/dcLockOnRay.h"

#include "engine/core/dcEntity.h"
#include "engine/core/dcScene.h"
#include "engine/physics/dcPhysicsSpace.h"

dcWeaponTarget dcWeaponTarget::Of(dcPhysicsGeom* geometry)
{
    dcWeaponTarget t;
    t.geometry = geometry;
    t.entity = geometry ? geometry->GetOwner() : nullptr;
    t.scene = t.entity ? t.entity->GetScene() : nullptr;
    t.id = t.entity ? t.entity->GetInstanceId() : 0;
    return t;
}

dcEntity* dcWeaponTarget::Entity() const
{
    if (!entity || !scene || id == 0)
        return nullptr;
    return scene->Find(id) == entity ? entity : nullptr;
}

dcPhysicsGeom* dcWeaponTarget::Get() const
{
    if (!geometry)
        return nullptr;
    if (!entity)
        return geometry;
    return Entity() ? geometry : nullptr;
}

dcLockOnRay::dcLockOnRay() : dcPhysicsRay(5000.0f), dcCollisionHandler(kCull | kForceListener)
{
    SetParams(true, true);
    SetCategoryBits(16);
    SetCollideBits(7);
    dcPhysicsRay::SetFlags(0x11);
    SetCollisionHandler(this);
}

void dcLockOnRay::Update(float dt)
{
    sinceTouch += dt;
    if (sinceTouch > kHold) {
        target = nullptr;
        current.Clear();
    }
}

bool dcLockOnRay::Cull(dcPhysicsGeom*, dcPhysicsGeom* other)
{
    if (!ignored || !other)
        return false;
    if (other == ignored)
        return true;
    // A member of the car's own space is the car too.
    const auto* space = dynamic_cast<const dcPhysicsSpace*>(ignored);
    return space && space->Contains(other);
}

dcPhysicsJointForce* dcLockOnRay::GetForceListener(dcPhysicsGeom*, dcPhysicsGeom* other)
{
    if (other && (other->GetCategoryBits() & kTargetBit)) {
        target = other;
        current = dcWeaponTarget::Of(other);
        sinceTouch = 0.0f;
    }
    return nullptr;
}
