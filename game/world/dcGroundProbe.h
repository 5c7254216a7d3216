// The probe that finds the ground under a lamp: a ray 100 units straight
// down, collided once with the city mesh, keeping the contact whose normal
// points most upward (so the road under a wall wins over the wall). The
// loader lays the light pools of street lights and traffic lamps where it
// lands.
#pragma once

#include "engine/core/dcMatrix.h"
#include "engine/core/dcVector.h"
#include "engine/physics/dcCollisionHandler.h"
#include "engine/physics/dcPhysicsShapes.h"

#include <cstdint>

class dcWorld;

class dcGroundProbe : public dcCollisionHandler {
public:
    static constexpr float kLength = 100.0f;
    // The pool floats this far above the ground along its normal.
    static constexpr float kLift = 1.6f;
    static constexpr uint32_t kCategory = 16;

    struct Result {
        bool hit;
        // The contact lifted along its normal.
        dcVector3 point;
        dcVector3 normal;
    };

    dcGroundProbe();

    // Casts the ray down from the point against the world's city mesh.
    Result Cast(dcWorld& world, const dcVector3& from);

    // The rotation that lays a pool on the ground of a hit: rows -t2, n and
    // t1, where (t1, t2) is the orthonormal basis of the normal n.
    static dcMatrix GroundRotation(const dcVector3& normal);

    // Keeps the contact whose normal points most upward; drops them all.
    bool OnContact(dcPhysicsGeom* geometry, dcPhysicsGeom* other, dcVector3& position, dcVector3& normal,
                   float& depth) override;

private:
    dcPhysicsRay m_ray;
    Result m_result = {false, {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}};
};
