// The simple collision shapes: plane, sphere, box and ray. Each is a
// dcPhysicsGeom made outside any space; sphere, box and ray may be wrapped
// in a transform (flag kWrapped) so that they sit off their body's centre.
#pragma once

#include "engine/physics/dcPhysicsGeom.h"

// The plane a x + b y + c z = d; it has no place and no body.
class dcPhysicsPlane : public dcPhysicsGeom {
public:
    dcPhysicsPlane(float a, float b, float c, float d);
};

class dcPhysicsSphere : public dcPhysicsGeom {
public:
    explicit dcPhysicsSphere(float radius, bool wrapped = false);

    float GetRadius() const;
    // Negative or non-finite radii are refused.
    void SetRadius(float radius);
};

class dcPhysicsBox : public dcPhysicsGeom {
public:
    explicit dcPhysicsBox(const dcVector3& halfExtents, bool wrapped = false);

    // Negative or non-finite extents are refused.
    void SetHalfExtents(const dcVector3& halfExtents);
    dcVector3 GetHalfExtents() const;
    // Corner k = position +- X +- Y +- Z with X, Y, Z the local axes scaled
    // by the half extents, signs for k = 0..7: ---, +--, ++-, -+-, --+, +-+,
    // +++, -++. Edges are pairs of corner numbers.
    void GetCorners(dcVector3 corners[8], int32_t edges[12][2]) const;
};

class dcPhysicsRay : public dcPhysicsGeom {
public:
    explicit dcPhysicsRay(float length, bool wrapped = false);

    // Stop at the first contact found; ignore back faces of meshes.
    void SetParams(bool firstContact, bool backfaceCull);
    // A zero or non-finite direction is refused.
    void Set(const dcVector3& start, const dcVector3& direction);
    void Get(dcVector3& start, dcVector3& direction) const;
    void SetLength(float length);
    float GetLength() const;
};
