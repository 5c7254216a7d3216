// The aiming ray of a homing weapon, along its car's nose: any vehicle or
// pedestrian it touches becomes the target for a quarter of a second. It
// never pushes anything and never takes its own car.
#pragma once

#include "engine/physics/dcCollisionHandler.h"
#include "engine/physics/dcPhysicsShapes.h"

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

    // The owning car's collision space (or its geometry).
    dcPhysicsGeom* ignored = nullptr;
    float sinceTouch = 0.0f;
    dcPhysicsGeom* target = nullptr;
};
