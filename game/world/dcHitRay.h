// The program-wide ray for sight and ground tests: the cars drop their
// shadow corners onto the city with it, the computer driver asks whether it
// sees its target. It only measures: every contact is dropped after the
// nearest one is noted.
#pragma once

#include "engine/core/dcVector.h"
#include "engine/physics/dcCollisionHandler.h"
#include "engine/physics/dcPhysicsShapes.h"

class dcPhysicsWorld;

class dcHitRay : public dcPhysicsRay, public dcCollisionHandler {
public:
    static constexpr float kNothing = 1e9f;

    dcHitRay();

    // The first thing of the city (no car, no dynamic object) along the
    // ray within length; writes its point.
    bool CastStatic(float length, dcVector3& point);
    // With a target: whether the target is the nearest thing along the ray.
    // Without one: whether anything lies on it. alsoDynamic adds the world
    // objects to the city.
    bool CanSeeTarget(bool alsoDynamic, float length);

    bool Cull(dcPhysicsGeom* geometry, dcPhysicsGeom* other) override;
    bool OnContact(dcPhysicsGeom* geometry, dcPhysicsGeom* other, dcVector3& position, dcVector3& normal,
                   float& depth) override;

    // Set by the caller before a test.
    dcPhysicsGeom* ignored = nullptr;
    dcPhysicsGeom* target = nullptr;
    // What the ray is collided with; the game layer's world when null.
    dcPhysicsWorld* physics = nullptr;
    dcPhysicsGeom* staticGeometry = nullptr;
    dcPhysicsGeom* dynamicSpace = nullptr;

    // The nearest contact of the last test.
    dcPhysicsGeom* nearest = nullptr;
    dcVector3 nearestPoint = {0.0f, 0.0f, 0.0f};
    dcVector3 nearestNormal = {0.0f, 0.0f, 0.0f};
    float nearestDistance = kNothing;

private:
    bool Begin(float length, dcPhysicsWorld*& world, dcPhysicsGeom*& statics, dcPhysicsGeom*& dynamics);
};

// The one hit ray of the program.
dcHitRay& dcGetHitRay();
