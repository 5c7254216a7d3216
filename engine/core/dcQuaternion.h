// Rotation quaternions {x, y, z, w} for orientations of cameras, bodies,
// bones and world objects, with their conversions to and from matrices.
#pragma once

#include "engine/core/dcMatrix.h"
#include "engine/core/dcVector.h"

// A rotation about the unit axis a by angle t is (a sin(t/2), cos(t/2)).
struct dcQuaternion {
    float x;
    float y;
    float z;
    float w;
};

inline constexpr dcQuaternion dcQuaternionIdentity = {0.0f, 0.0f, 0.0f, 1.0f};

// In place. A zero quaternion has no direction to keep and becomes the
// identity rather than NaN.
void dcQuatNormalize(dcQuaternion& q);

// The rotation a followed by b (the same order as the matrix product
// dcQuatToMatrix(a) x dcQuatToMatrix(b)).
dcQuaternion dcQuatMultiply(const dcQuaternion& a, const dcQuaternion& b);

// q = q followed by a rotation about axis by angle. The axis is used as
// given, not normalised.
void dcQuatRotateAxis(dcQuaternion& q, const dcVector3& axis, float angle);
void dcQuatRotateY(dcQuaternion& q, float angle);
void dcQuatRotateZ(dcQuaternion& q, float angle);
void dcQuatRotateNegX(dcQuaternion& q, float angle);

// Rotation matrix for row vectors, zero translation, element 15 = 1.
dcMatrix dcQuatToMatrix(const dcQuaternion& q);
// Writes the rotation of q into the upper 3x3 of m; the translation row and
// the fourth column stay.
void dcMatrixSetRotation(dcMatrix& m, const dcQuaternion& q);
// From the upper 3x3 of a rotation matrix; picks the numerically safe branch.
dcQuaternion dcQuatFromMatrix(const dcMatrix& m);

// Spherical interpolation along the shorter arc, t clamped to [0, 1], the
// result normalised.
dcQuaternion dcQuaternionSlerp(const dcQuaternion& a, const dcQuaternion& b, float t);
