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

dcMatrix dcMatrixMultiply(const dcMatrix& a, const dcMatrix& b);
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
dcVector3 dcVec3TransformNormal(const dcVector3& v, const dcMatrix& m);
// Point: (v, 1) M, divided by the resulting w.
dcVector3 dcVec3TransformCoord(const dcVector3& v, const dcMatrix& m);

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
// world up. When f is vertical any horizontal right is taken.
void dcMatrixLookDirection(dcMatrix& m, const dcVector3& f);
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
