// Rotation quaternions {x, y, z, w} for orientations of cameras, bodies,
// bones and world objects, with their conversions to and from matrices.
#pragma once

#include "engine/core/dcMathUtil.h"
#include "engine/core/dcMatrix.h"
#include "engine/core/dcVector.h"

#include <cmath>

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
inline void dcQuatNormalize(dcQuaternion& q)
{
    const float lengthSq = q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w;
    if (lengthSq <= 0.0f) {
        q = dcQuaternionIdentity;
        return;
    }
    const float inv = 1.0f / std::sqrt(lengthSq);
    q.x *= inv;
    q.y *= inv;
    q.z *= inv;
    q.w *= inv;
}

// The rotation a followed by b (the same order as the matrix product
// dcQuatToMatrix(a) x dcQuatToMatrix(b)).
inline dcQuaternion dcQuatMultiply(const dcQuaternion& a, const dcQuaternion& b)
{
    return {b.w * a.x + a.w * b.x + a.z * b.y - a.y * b.z,
            b.w * a.y + a.w * b.y + a.x * b.z - a.z * b.x,
            b.w * a.z + a.w * b.z + a.y * b.x - a.x * b.y,
            b.w * a.w - a.x * b.x - a.y * b.y - a.z * b.z};
}

// q = q followed by a rotation about axis by angle. The axis is used as
// given, not normalised.
void dcQuatRotateAxis(dcQuaternion& q, const dcVector3& axis, float angle);
void dcQuatRotateY(dcQuaternion& q, float angle);
void dcQuatRotateZ(dcQuaternion& q, float angle);
void dcQuatRotateNegX(dcQuaternion& q, float angle);

// Rotation matrix for row vectors, zero translation, element 15 = 1.
inline dcMatrix dcQuatToMatrix(const dcQuaternion& q)
{
    const float xx = q.x * q.x, yy = q.y * q.y, zz = q.z * q.z;
    const float xy = q.x * q.y, xz = q.x * q.z, yz = q.y * q.z;
    const float wx = q.w * q.x, wy = q.w * q.y, wz = q.w * q.z;
    return {{
        1.0f - 2.0f * (yy + zz), 2.0f * (xy + wz), 2.0f * (xz - wy), 0.0f,
        2.0f * (xy - wz), 1.0f - 2.0f * (xx + zz), 2.0f * (yz + wx), 0.0f,
        2.0f * (xz + wy), 2.0f * (yz - wx), 1.0f - 2.0f * (xx + yy), 0.0f,
        0.0f, 0.0f, 0.0f, 1.0f,
    }};
}
// Writes the rotation of q into the upper 3x3 of m; the translation row and
// the fourth column stay.
inline void dcMatrixSetRotation(dcMatrix& m, const dcQuaternion& q)
{
    const dcMatrix r = dcQuatToMatrix(q);
    for (int32_t row = 0; row < 3; ++row)
        for (int32_t column = 0; column < 3; ++column)
            m(row, column) = r(row, column);
}
// From the upper 3x3 of a rotation matrix; picks the numerically safe branch.
inline dcQuaternion dcQuatFromMatrix(const dcMatrix& m)
{
    const float m00 = m(0, 0), m01 = m(0, 1), m02 = m(0, 2);
    const float m10 = m(1, 0), m11 = m(1, 1), m12 = m(1, 2);
    const float m20 = m(2, 0), m21 = m(2, 1), m22 = m(2, 2);
    dcQuaternion q;

    const float trace = m00 + m11 + m22;
    if (trace >= 0.0f) {
        float s = std::sqrt(trace + 1.0f);
        q.w = s * 0.5f;
        s = 0.5f / s;
        q.x = s * (m12 - m21);
        q.y = s * (m20 - m02);
        q.z = s * (m01 - m10);
        return q;
    }

    // Otherwise solve for the component of the largest diagonal element, so
    // the square root never sees a small or negative argument.
    int32_t branch;
    if (m11 > m00)
        branch = m22 > m11 ? 2 : 1;
    else
        branch = m22 > m00 ? 2 : 0;

    if (branch == 0) {
        float s = std::sqrt(m00 - (m11 + m22) + 1.0f);
        q.x = s * 0.5f;
        s = 0.5f / s;
        q.y = s * (m10 + m01);
        q.z = s * (m20 + m02);
        q.w = s * (m12 - m21);
    } else if (branch == 1) {
        float s = std::sqrt(m11 - (m22 + m00) + 1.0f);
        q.y = s * 0.5f;
        s = 0.5f / s;
        q.z = s * (m21 + m12);
        q.x = s * (m10 + m01);
        q.w = s * (m20 - m02);
    } else {
        float s = std::sqrt(m22 - (m11 + m00) + 1.0f);
        q.z = s * 0.5f;
        s = 0.5f / s;
        q.x = s * (m20 + m02);
        q.y = s * (m21 + m12);
        q.w = s * (m01 - m10);
    }
    return q;
}

// Spherical interpolation along the shorter arc, t clamped to [0, 1], the
// result normalised. Inline: the cars and pedestrians turn by it each step.
inline dcQuaternion dcQuaternionSlerp(const dcQuaternion& a, const dcQuaternion& b, float t)
{
    t = dcClamp(t, 0.0f, 1.0f);

    // q and -q are the same rotation; flip b so the path takes the short way.
    dcQuaternion end = b;
    float cosAngle = a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
    if (cosAngle < 0.0f) {
        cosAngle = -cosAngle;
        end = {-b.x, -b.y, -b.z, -b.w};
    }

    float wa;
    float wb;
    if (cosAngle < 0.9999f) {
        const float angle = std::acos(cosAngle);
        const float invSin = 1.0f / std::sin(angle);
        wa = std::sin((1.0f - t) * angle) * invSin;
        wb = std::sin(t * angle) * invSin;
    } else {
        // Nearly parallel: sin(angle) is too small to divide by, and the
        // straight blend is indistinguishable from the arc here.
        wa = 1.0f - t;
        wb = t;
    }

    dcQuaternion r = {wa * a.x + wb * end.x, wa * a.y + wb * end.y, wa * a.z + wb * end.z,
                      wa * a.w + wb * end.w};
    dcQuatNormalize(r);
    return r;
}
