// Answers the collision pass's questions about one geometry directly, in
// place of messages to the geometry's owner. Game objects that need fast or
// special collision (cars, probes, the world mesh) derive from it.
#pragma once

#include "engine/core/dcVector.h"
#include "engine/physics/dcPhysicsTypes.h"

#include <cstdint>

class dcCollisionHandler {
public:
    // Each question is asked only when its bit is set.
    enum : uint32_t {
        kCull = 1,
        kGeometryCollision = 2,
        kForceListener = 4,
        kContact = 8,
        kTriangle = 16, // also the ray-against-triangle question
        kTriangleArray = 32,
        kContactType = 128,
    };

    explicit dcCollisionHandler(uint32_t flags = 0) : m_flags(flags) {}
    virtual ~dcCollisionHandler() = default;

    // True rejects the triangle of a mesh against the other geometry.
    virtual bool OnTriangle(dcPhysicsGeom* geometry, dcPhysicsGeom* other, int32_t triangle);
    // True drops the pair.
    virtual bool Cull(dcPhysicsGeom* geometry, dcPhysicsGeom* other);
    // True abandons the pair (its remaining contacts too).
    virtual bool OnGeometryCollision(dcPhysicsGeom* geometry, dcPhysicsGeom* other);
    // True rejects the ray's hit on the triangle.
    virtual bool OnRayTriangle(dcPhysicsGeom* mesh, dcPhysicsGeom* ray, int32_t triangle, float u, float v);
    // All candidate triangles of the mesh against this handler's geometry.
    virtual void OnTriangleArray(dcPhysicsGeom* mesh, dcPhysicsGeom* other, const int32_t* triangles,
                                 int32_t count);
    // May adjust the contact; false drops it. The normal is as seen from
    // geometry.
    virtual bool OnContact(dcPhysicsGeom* geometry, dcPhysicsGeom* other, dcVector3& position,
                           dcVector3& normal, float& depth);
    // The object to be told this pair's contact forces after the step, or
    // none.
    virtual dcPhysicsJointForce* GetForceListener(dcPhysicsGeom* geometry, dcPhysicsGeom* other);
    // 1 keeps geometry's own body out of the contact.
    virtual int32_t GetContactType(dcPhysicsGeom* geometry, dcPhysicsGeom* other);

    uint32_t GetFlags() const { return m_flags; }
    void SetFlags(uint32_t flags) { m_flags = flags; }

protected:
    uint32_t m_flags;
};
