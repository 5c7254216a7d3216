// 4x4 float matrices in the renderer's convention, the transforms of vectors
// by them, the direction-to-matrix constructions and the 2x2 matrix.
#pragma once

#include "engine/core/dcVector.h"

#include <cstdint>

// Row-major; vectors are rows multiplied on the left (v' = v M), so A x B
// applies A first. The translation is the fourth row (elements 12, 13, 14)
// and element 15 is 1 for affine matrices. The world is left-handed.
struct dcMatrix {
    float m[16];

    constexpr float& operator()(int32_t row, int32_t column) { return m[row * 4 + column]; }
    constexpr float operator()(int32_t row, int32_t column) const { return m[row * 4 + column]; }
};

inline constexpr dcMatrix dcMatrixIdentity = {{
    1.0f, 0.0f, 0.0f, 0.0f,
    0.0f, 1.0f, 0.0f, 0.0f,
    0.0f, 0.0f, 1.0f, 0.0f,
    0.0f, 0.0f, 0.0f, 1.0f,
}};

// Inline, as the vector functions: the step multiplies and transforms often.
inline dcMatrix dcMatrixMultiply(const dcMatrix& a, const dcMatrix& b)
{
    // Written to a temporary so a caller may pass the same matrix as an
    // operand and the result.
    dcMatrix r;
    for (int32_t row = 0; row < 4; ++row) {
        for (int32_t col = 0; col < 4; ++col) {
            r(row, col) = a(row, 0) * b(0, col) + a(row, 1) * b(1, col) + a(row, 2) * b(2, col) +
                          a(row, 3) * b(3, col);
        }
    }
    return r;
}
// Rows become columns: matrices reach shader variables this way.
dcMatrix dcMatrixTranspose(const dcMatrix& m);
// Three rows of four floats: a rotation as shader constants take it.
struct dcMatrix3x4 {
    float m[12];
};
// The transposed upper 3x3 of m, the fourth float of each row 0.
dcMatrix3x4 dcMatrixTranspose3x3(const dcMatrix& m);
inline dcMatrix operator*(const dcMatrix& a, const dcMatrix& b)
{
    return dcMatrixMultiply(a, b);
}

// Direction: the upper 3x3 only, no translation.
inline dcVector3 dcVec3TransformNormal(const dcVector3& v, const dcMatrix& m)
{
    return {v.x * m(0, 0) + v.y * m(1, 0) + v.z * m(2, 0),
            v.x * m(0, 1) + v.y * m(1, 1) + v.z * m(2, 1),
            v.x * m(0, 2) + v.y * m(1, 2) + v.z * m(2, 2)};
}

// Point: (v, 1) M, divided by the resulting w.
inline dcVector3 dcVec3TransformCoord(const dcVector3& v, const dcMatrix& m)
{
    const dcVector3 r = {v.x * m(0, 0) + v.y * m(1, 0) + v.z * m(2, 0) + m(3, 0),
                         v.x * m(0, 1) + v.y * m(1, 1) + v.z * m(2, 1) + m(3, 1),
                         v.x * m(0, 2) + v.y * m(1, 2) + v.z * m(2, 2) + m(3, 2)};
    const float w = v.x * m(0, 3) + v.y * m(1, 3) + v.z * m(2, 3) + m(3, 3);
    // Affine matrices give w = 1; w = 0 has no finite point to divide to.
    if (w == 1.0f || w == 0.0f)
        return r;
    return dcVec3Scale(r, 1.0f / w);
}

// The axis-aligned box around the box's eight corners carried through m
// (as points, so with its translation).
dcBox dcTransformBox(const dcBox& box, const dcMatrix& m);

// Rotation about axis by angle (radians) with translation row t. The axis is
// used as given, so a non-unit axis also scales.
dcMatrix dcMatrixFromAxisAngle(const dcVector3& axis, float angle, const dcVector3& t);

// These post-multiply: the new transform applies after what m already does.
void dcMatrixTranslate(dcMatrix& m, const dcVector3& t);
void dcMatrixScale(dcMatrix& m, const dcVector3& s);
void dcMatrixRotateAxis(dcMatrix& m, const dcVector3& axis, float angle);

// The following write only the upper 3x3 of m and leave translation and the
// fourth column to the caller.

// Rows q, p, -n from dcOrthonormalBasis(n): a frame whose back is n.
void dcMatrixFromBackDirection(dcMatrix& m, const dcVector3& n);
// Rows right = normalize(up x f), u = f x right (not normalised), f, with
// world up. When f is vertical any horizontal right is taken. Inline: every
// traffic car and pedestrian turns by it each step.
inline void dcMatrixLookDirection(dcMatrix& m, const dcVector3& f)
{
    // Below this squared length the cross product is taken as vanished.
    constexpr float kParallelEpsilonSq = 1e-12f;
    dcVector3 right = dcVec3Cross(dcVector3Up, f);
    if (right.LengthSq() > kParallelEpsilonSq) {
        right = dcVec3Normalize(right);
    } else {
        dcVector3 q;
        dcOrthonormalBasis(f, right, q);
    }
    const dcVector3 up = dcVec3Cross(f, right);
    m(0, 0) = right.x;
    m(0, 1) = right.y;
    m(0, 2) = right.z;
    m(1, 0) = up.x;
    m(1, 1) = up.y;
    m(1, 2) = up.z;
    m(2, 0) = f.x;
    m(2, 1) = f.y;
    m(2, 2) = f.z;
}
// Rows r = normalize(h x z), s = z x r, z for a unit z and a hint h. When h
// is parallel to z any r perpendicular to z is taken.
void dcMatrixLookDirectionUp(dcMatrix& m, const dcVector3& z, const dcVector3& h);
// Rows r = normalize(up x d), up as given, f = normalize(r x up). When d is
// parallel to up any r perpendicular to up is taken.
void dcMatrixFromDirectionAndUp(dcMatrix& m, const dcVector3& d, const dcVector3& up);

// 2x2 matrix for 2D work (sprites, the map); row vectors as above.
struct dcMatrix2 {
    float m00;
    float m01;
    float m10;
    float m11;

    void SetIdentity();
    static dcVector2 Transform(const dcVector2& v, const dcMatrix2& m);
};
