// The aiming ray of a homing weapon, along its car's nose: any vehicle or
// pedestrian it touches becomes the target for a quarter of a second. It
// never pushes anything and never takes its own car.
#pragma once

#include "engine/physics/dcCollisionHandler.h"
#include "engine/physics/dcPhysicsShapes.h"

#include <cstdint>

class dcEntity;
class dcScene;

// A geometry held across steps (a weapon's target, a projectile's owner)
// with the entity that owned it when it was taken, that entity's scene and
// id. A geometry goes with its entity, so once the entity has left its scene
// or been destroyed the target is let go rather than read.
struct dcWeaponTarget {
    dcPhysicsGeom* geometry = nullptr;
    dcEntity* entity = nullptr;
    dcScene* scene = nullptr;
    int32_t id = 0;

    // Reads the geometry's owner now, while the geometry is known to live.
    static dcWeaponTarget Of(dcPhysicsGeom* geometry);
    // The geometry while its owner is still in its scene under its id (a
    // geometry without an owner has nothing to outlive); null otherwise.
    dcPhysicsGeom* Get() const;
    // The owner while it is still in its scene under its id.
    dcEntity* Entity() const;
    void Clear() { *this = dcWeaponTarget(); }
    bool Is(const dcWeaponTarget& other) const { return geometry && geometry == other.geometry; }
};

class dcLockOnRay : public dcPhysicsRay, public dcCollisionHandler {
public:
    static constexpr float kHold = 0.25f;
    // Vehicles and pedestrians carry it.
    static constexpr uint32_t kTargetBit = 4;

    dcLockOnRay();

    // Ages the last touch; the target lapses after kHold seconds.
    void Update(float dt);

    bool Cull(dcPhysicsGeom* geometry, dcPhysicsGeom* other) override;
    dcPhysicsJointForce* GetForceListener(dcPhysicsGeom* geometry, dcPhysicsGeom* other) override;

    // The current target while its entity lives; none otherwise.
    dcPhysicsGeom* CurrentTarget() const { return current.Get(); }

    // The owning car's collision space (or its geometry).
    dcPhysicsGeom* ignored = nullptr;
    float sinceTouch = 0.0f;
    // The last geometry touched, as touched; read it through CurrentTarget.
    dcPhysicsGeom* target = nullptr;
    dcWeaponTarget current;
};
