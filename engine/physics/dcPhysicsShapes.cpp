/*
 * Makes planes, spheres, boxes and rays as library geometries and changes their sizes afterwards.
 * A constructor replaces input it refuses, so there is still a geometry to hand to Adopt, while a
 * setter keeps the old state. Size setters and the ray's Set either queue a dcPhysicsOp when
 * MustDefer says so, or call the library at once and follow with TouchOuter. Getters read the
 * library directly, so a change still in the queue does not show in them.
 */
#include "engine/physics/dcPhysicsShapes.h"

#include "engine/core/dcLogger.h"
#include "engine/physics/dcPhysicsDeferred.h"

#include <ode/ode.h>

#include <cmath>

namespace {

// A size the library accepts: finite and not negative (it stops the process
// on a negative one).
bool UsableSize(float v)
{
    // The finite test is there for infinity, which would pass the comparison; NaN fails both. Zero
    // is accepted.
    return std::isfinite(v) && v >= 0.0f;
}

// Constructors carry on with the returned 0 in place of a refused size; SetRadius and SetLength
// call this only for its warning and drop the result.
float SafeSize(float v, const char* what)
{
    if (UsableSize(v))
        return v;
    dcLogger::Warning(dcGetLogger(), "dcPhysicsGeom: Refused %s %g", what, static_cast<double>(v));
    return 0.0f;
}

} // namespace

dcPhysicsPlane::dcPhysicsPlane(float a, float b, float c, float d)
{
    // A zero normal has no direction, and NaN needs its own tests because the comparison with 0
    // would be false for it.
    if (!std::isfinite(a) || !std::isfinite(b) || !std::isfinite(c) || !std::isfinite(d)
        || a * a + b * b + c * c <= 0.0f) {
        dcLogger::Warning(dcGetLogger(), "dcPhysicsPlane: Refused plane %g, %g, %g, %g; using y = 0",
                          static_cast<double>(a), static_cast<double>(b), static_cast<double>(c),
                          static_cast<double>(d));
        a = 0.0f;
        b = 1.0f;
        c = 0.0f;
        d = 0.0f;
    }
    Adopt(dCreatePlane(nullptr, a, b, c, d), false, false);
}

dcPhysicsSphere::dcPhysicsSphere(float radius, bool wrapped)
{
    Adopt(dCreateSphere(nullptr, SafeSize(radius, "radius")), wrapped, true);
}

float dcPhysicsSphere::GetRadius() const
{
    return static_cast<float>(dGeomSphereGetRadius(Shape()));
}

void dcPhysicsSphere::SetRadius(float radius)
{
    if (!UsableSize(radius)) {
        SafeSize(radius, "radius");
        return;
    }
    if (MustDefer()) {
        dcPhysicsOp op;
        op.kind = dcPhysicsOp::SphereRadius;
        op.geom = GetODEGeom();
        op.v[0] = radius;
        dcPhysicsDeferred::Push(op);
        return;
    }
    dGeomSphereSetRadius(Shape(), radius);
    TouchOuter();
}

dcPhysicsBox::dcPhysicsBox(const dcVector3& halfExtents, bool wrapped)
{
    // The library takes full side lengths, hence the doubling. Each component is checked by
    // itself: {1, -2, 3} gives lengths 2, 0 and 6.
    Adopt(dCreateBox(nullptr, 2.0f * SafeSize(halfExtents.x, "half extent"),
                     2.0f * SafeSize(halfExtents.y, "half extent"), 2.0f * SafeSize(halfExtents.z, "half extent")),
          wrapped, true);
}

// All or nothing, unlike the constructor: one bad component leaves all three old extents in place.
void dcPhysicsBox::SetHalfExtents(const dcVector3& halfExtents)
{
    if (!UsableSize(halfExtents.x) || !UsableSize(halfExtents.y) || !UsableSize(halfExtents.z)) {
        dcLogger::Warning(dcGetLogger(), "dcPhysicsGeom: Refused half extents %g, %g, %g",
                          static_cast<double>(halfExtents.x), static_cast<double>(halfExtents.y),
                          static_cast<double>(halfExtents.z));
        return;
    }
    if (MustDefer()) {
        dcPhysicsOp op;
        op.kind = dcPhysicsOp::BoxLengths;
        op.geom = GetODEGeom();
        op.v[0] = 2.0 * halfExtents.x;
        op.v[1] = 2.0 * halfExtents.y;
        op.v[2] = 2.0 * halfExtents.z;
        dcPhysicsDeferred::Push(op);
        return;
    }
    dGeomBoxSetLengths(Shape(), 2.0 * halfExtents.x, 2.0 * halfExtents.y, 2.0 * halfExtents.z);
    TouchOuter();
}

dcVector3 dcPhysicsBox::GetHalfExtents() const
{
    dVector3 lengths;
    dGeomBoxGetLengths(Shape(), lengths);
    return {static_cast<float>(lengths[0] * 0.5), static_cast<float>(lengths[1] * 0.5),
            static_cast<float>(lengths[2] * 0.5)};
}

void dcPhysicsBox::GetCorners(dcVector3 corners[8], int32_t edges[12][2]) const
{
    // Corners 0 to 3 go round the -Z face and 4 to 7 repeat them on the +Z face, so k and k + 4
    // differ only in the sign of Z.
    static const int32_t kSigns[8][3] = {
        {-1, -1, -1}, {1, -1, -1}, {1, 1, -1}, {-1, 1, -1}, {-1, -1, 1}, {1, -1, 1}, {1, 1, 1}, {-1, 1, 1},
    };
    // The first four edges ring the -Y face, the next four the +Y face, and the last four join the
    // two along Y. The numbers depend on the order of kSigns, so the two tables must change
    // together.
    static const int32_t kEdges[12][2] = {
        {0, 1}, {1, 5}, {5, 4}, {4, 0}, {3, 2}, {2, 6}, {6, 7}, {7, 3}, {3, 0}, {2, 1}, {6, 5}, {7, 4},
    };
    const dcVector3 half = GetHalfExtents();
    const dcMatrix m = GetTransform();
    // The rows of the transform are the box's local axes in world space.
    const dcVector3 axes[3] = {
        dcVector3{m(0, 0), m(0, 1), m(0, 2)} * half.x,
        dcVector3{m(1, 0), m(1, 1), m(1, 2)} * half.y,
        dcVector3{m(2, 0), m(2, 1), m(2, 2)} * half.z,
    };
    const dcVector3 centre = {m(3, 0), m(3, 1), m(3, 2)};
    // With half extents {1, 2, 3}, no rotation and centre {10, 0, 0}, corner 1 has signs +, -, -
    // and lands on {11, -2, -3}.
    for (int k = 0; k < 8; ++k) {
        dcVector3 c = centre;
        for (int a = 0; a < 3; ++a)
            c += axes[a] * static_cast<float>(kSigns[k][a]);
        corners[k] = c;
    }
    for (int e = 0; e < 12; ++e) {
        edges[e][0] = kEdges[e][0];
        edges[e][1] = kEdges[e][1];
    }
}

dcPhysicsRay::dcPhysicsRay(float length, bool wrapped)
{
    Adopt(dCreateRay(nullptr, SafeSize(length, "ray length")), wrapped, true);
}

void dcPhysicsRay::SetParams(bool firstContact, bool backfaceCull)
{
    dGeomRaySetFirstContact(Shape(), firstContact ? 1 : 0);
    dGeomRaySetBackfaceCull(Shape(), backfaceCull ? 1 : 0);
}

void dcPhysicsRay::Set(const dcVector3& start, const dcVector3& direction)
{
    // NaN would slip through the length test below, as a comparison with NaN is false. That test
    // works on the squared length: a direction of length 1e-11 gives 1e-22 and is refused.
    const bool finite = std::isfinite(start.x) && std::isfinite(start.y) && std::isfinite(start.z)
        && std::isfinite(direction.x) && std::isfinite(direction.y) && std::isfinite(direction.z);
    // The library normalises the direction and stops the process on a zero one.
    if (!finite || direction.LengthSq() <= 1e-20f) {
        dcLogger::Warning(dcGetLogger(), "dcPhysicsRay: Refused start %g, %g, %g direction %g, %g, %g",
                          static_cast<double>(start.x), static_cast<double>(start.y), static_cast<double>(start.z),
                          static_cast<double>(direction.x), static_cast<double>(direction.y),
                          static_cast<double>(direction.z));
        return;
    }
    if (MustDefer()) {
        dcPhysicsOp op;
        op.kind = dcPhysicsOp::RaySet;
        op.geom = GetODEGeom();
        op.v[0] = start.x;
        op.v[1] = start.y;
        op.v[2] = start.z;
        op.v[3] = direction.x;
        op.v[4] = direction.y;
        op.v[5] = direction.z;
        dcPhysicsDeferred::Push(op);
        return;
    }
    dGeomRaySet(Shape(), start.x, start.y, start.z, direction.x, direction.y, direction.z);
    TouchOuter();
}

// The direction comes back as the library's unit vector, not as passed to Set: {0, 0, 5} returns
// as {0, 0, 1}.
void dcPhysicsRay::Get(dcVector3& start, dcVector3& direction) const
{
    dVector3 s;
    dVector3 d;
    dGeomRayGet(Shape(), s, d);
    start = {static_cast<float>(s[0]), static_cast<float>(s[1]), static_cast<float>(s[2])};
    direction = {static_cast<float>(d[0]), static_cast<float>(d[1]), static_cast<float>(d[2])};
}

// A refused length keeps the old one, whereas the constructor falls back to 0.
void dcPhysicsRay::SetLength(float length)
{
    if (!UsableSize(length)) {
        SafeSize(length, "ray length");
        return;
    }
    if (MustDefer()) {
        dcPhysicsOp op;
        op.kind = dcPhysicsOp::RayLength;
        op.geom = GetODEGeom();
        op.v[0] = length;
        dcPhysicsDeferred::Push(op);
        return;
    }
    dGeomRaySetLength(Shape(), length);
    TouchOuter();
}

float dcPhysicsRay::GetLength() const
{
    return static_cast<float>(dGeomRayGetLength(Shape()));
}
