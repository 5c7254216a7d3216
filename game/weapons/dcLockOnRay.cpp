/*
 * Remembers the last target the ray touched: a touch reported through GetForceListener stores the
 * geometry and zeroes sinceTouch, which Update then counts up until the target lapses.
 */
#include "game/weapons/dcLockOnRay.h"

#include "engine/physics/dcPhysicsSpace.h"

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
    // A new touch restarts the clock, so steady contact holds the target; with dt 0.1 it lapses on
    // the third Update after the last touch (0.3 > 0.25).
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
