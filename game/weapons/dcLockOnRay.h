// The aiming ray of a homing weapon, along its car's nose: any vehicle or
// pedestrian it touches becomes the target for a quarter of a second. It
// never pushes anything and never takes its own car.
#pragma once

#include "engine/physics/dcCollisionHandler.h"
#include "engine/physics/dcPhysicsShapes.h"
#include "game/weapons/dcWeaponTarget.h"

#include <cstdint>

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
