/*
 * CastStatic and CanSeeTarget both go through Begin, which clears the nearest hit and picks the
 * geometry; OnContact then narrows the hit during the collide calls. The ignored and target
 * settings outlive a test, so every user of the shared ray must set both.
 */
#include "game/world/dcHitRay.h"

#include "engine/physics/dcPhysicsWorld.h"
#include "game/world/dcWorld.h"
#include "game/world/dcWorldHost.h"

dcHitRay::dcHitRay() : dcPhysicsRay(50000.0f), dcCollisionHandler(kCull | kContact)
{
    SetCategoryBits(16);
    SetCollideBits(7);
    dcPhysicsRay::SetFlags(0x11);
    SetCollisionHandler(this);
}

bool dcHitRay::Cull(dcPhysicsGeom*, dcPhysicsGeom* other)
{
    return other == ignored;
}

bool dcHitRay::OnContact(dcPhysicsGeom*, dcPhysicsGeom* other, dcVector3& position, dcVector3& normal, float& depth)
{
    // Strictly less, so of two contacts at equal depth the first reported stays.
    if (depth < nearestDistance) {
        nearest = other;
        nearestPoint = position;
        nearestNormal = normal;
        nearestDistance = depth;
    }
    return false;
}

bool dcHitRay::Begin(float length, dcPhysicsWorld*& world, dcPhysicsGeom*& statics, dcPhysicsGeom*& dynamics)
{
    // The point and normal keep their old values here, so they mean something only when nearest is
    // set.
    nearest = nullptr;
    nearestDistance = kNothing;
    SetLength(length);
    SetParams(false, false);
    world = physics;
    statics = staticGeometry;
    dynamics = dynamicSpace;
    // A null physics replaces all three, even a staticGeometry the caller has set.
    if (!world) {
        dcWorldHost* host = dcGetWorldHost();
        if (!host)
            return false;
        dcWorld& w = host->GetWorld();
        world = &w.GetPhysicsWorld();
        statics = &w.GetCollision();
        dynamics = w.GetDynamicSpace();
    }
    return statics != nullptr;
}

bool dcHitRay::CastStatic(float length, dcVector3& point)
{
    dcPhysicsWorld* world = nullptr;
    dcPhysicsGeom* statics = nullptr;
    dcPhysicsGeom* dynamics = nullptr;
    if (!Begin(length, world, statics, dynamics))
        return false;
    dcPhysicsCollideGeoms(world, this, statics);
    if (nearestDistance >= kNothing)
        return false;
    point = nearestPoint;
    return true;
}

bool dcHitRay::CanSeeTarget(bool alsoDynamic, float length)
{
    dcPhysicsWorld* world = nullptr;
    dcPhysicsGeom* statics = nullptr;
    dcPhysicsGeom* dynamics = nullptr;
    if (!Begin(length, world, statics, dynamics))
        return false;
    dcPhysicsCollideGeoms(world, this, statics);
    if (alsoDynamic && dynamics)
        dcPhysicsCollideGeoms(world, this, dynamics);
    // The target is collided separately, after the city, so it competes on depth with what was
    // already found: a wall at 30 before a target at 50 stays nearest and the answer is false. A
    // ray that misses everything leaves nearest null, also false.
    if (target) {
        dcPhysicsCollideGeoms(world, this, target);
        return nearest == target;
    }
    return nearestDistance < kNothing;
}

dcHitRay& dcGetHitRay()
{
    static dcHitRay ray;
    return ray;
}
