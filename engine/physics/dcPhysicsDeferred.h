// Changes that the physics library refuses while a collision pass holds its
// spaces locked (moving, attaching, adding, removing or destroying anything
// in a space). The wrappers queue them here during a pass; they are applied
// in request order when the outermost pass ends. Adding a geometry to a
// world, taking it out and destroying it are not replayed one by one: they
// combine into one entry per geometry, placed where it was first named, and
// that entry adds, then removes, then destroys. Used by the physics wrapper
// only.
#pragma once

#include "engine/physics/dcPhysicsTypes.h"

#include <cstdint>

struct dcPhysicsOp {
    enum Kind : int32_t {
        None,
        Geometry, // world (or none), geom, bits: kAdd, kRemove, kDestroy
        SpaceAdd,    // space, geom
        SpaceRemove, // space, geom
        GeomPosition,
        GeomQuaternion, // v: w, x, y, z
        GeomBody,       // body or none
        GeomCategory,   // bits
        GeomCollide,    // bits
        InnerPosition,  // geom is the transform
        InnerQuaternion,
        SphereRadius,
        BoxLengths,
        RaySet,    // v: start, direction
        RayLength, // v[0]
        BodyPosition,
        BodyQuaternion,
        BodyDestroy,
        Release, // release(data): memory the library read until now
    };

    // Bits of a Geometry entry, applied in this order.
    enum : uint32_t { kAdd = 1, kRemove = 2, kDestroy = 4 };

    Kind kind = None;
    dxGeom* geom = nullptr;
    dxBody* body = nullptr;
    dxSpace* space = nullptr;
    dcPhysicsWorld* world = nullptr;
    void (*release)(void*) = nullptr;
    void* data = nullptr;
    double v[6] = {};
    uint32_t bits = 0;
};

class dcPhysicsDeferred {
public:
    // A collision pass is running somewhere: spaces may be locked.
    static bool Locked() { return s_depth > 0; }
    static void Enter() { ++s_depth; }
    // Ends one pass; the outermost applies the queue.
    static void Leave();
    static void Push(const dcPhysicsOp& op);
    // Adds bits (kAdd, kRemove into the world; kDestroy) to the geometry's
    // entry, making one where the geometry has none yet.
    static void PushGeometry(dcPhysicsWorld* world, dxGeom* geom, uint32_t bits);
    // Applies the queue now; nothing while a pass runs.
    static void Apply();
    // Drops queued requests that name a world being deleted.
    static void ForgetWorld(dcPhysicsWorld* world);
    static int32_t Pending();

    // Counts deletions of geometry and body wrappers, so that the pass need
    // only look again at its wrappers when one was deleted meanwhile.
    static void NoteDeletion() { ++s_deletions; }
    static uint32_t Deletions() { return s_deletions; }

private:
    static void ApplyOne(const dcPhysicsOp& op);

    static int32_t s_depth;
    static uint32_t s_deletions;
};
