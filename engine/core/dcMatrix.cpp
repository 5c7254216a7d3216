/*
 * Builds and combines transforms for row vectors, and carries points and boxes through them. The
 * editing functions make a separate matrix and multiply it on the right, so their order matters.
 * The frame builders derive perpendicular rows with cross products, switch to an arbitrary
 * perpendicular when their two directions are nearly parallel, and store the result through
 * SetRows.
 */
#include "engine/core/dcMatrix.h"

#include "engine/core/dcQuaternion.h"

#include <cmath>

dcVector3 dcVector3::Transform(const dcVector3& point, const dcMatrix& m)
{
    // No division by w here, unlike dcVec3TransformCoord; the two agree when m is affine.
    return {point.x * m(0, 0) + point.y * m(1, 0) + point.z * m(2, 0) + m(3, 0),
            point.x * m(0, 1) + point.y * m(1, 1) + point.z * m(2, 1) + m(3, 1),
            point.x * m(0, 2) + point.y * m(1, 2) + point.z * m(2, 2) + m(3, 2)};
}

dcBox dcTransformBox(const dcBox& box, const dcMatrix& m)
{
    // The centre moves as a point; each new half extent is the sum of the
    // old ones along that axis, weighted by the absolute rotation.
    dcBox out;
    out.centre = dcVec3TransformCoord(box.centre, m);
    const dcVector3& h = box.halfExtents;
    float e[3];
    // Half extents (1, 2, 3) turned 90 degrees about z become (2, 1, 3). Without the absolute
    // values, terms of opposite sign would cancel and the box would come out too small.
    for (int32_t c = 0; c < 3; ++c)
        e[c] = std::fabs(h.x * m(0, c)) + std::fabs(h.y * m(1, c)) + std::fabs(h.z * m(2, c));
    out.halfExtents = {e[0], e[1], e[2]};
    return out;
}

dcMatrix dcMatrixFromAxisAngle(const dcVector3& axis, float angle, const dcVector3& t)
{
    // A quaternion holds the half angle: 180 degrees about unit z gives (0, 0, 1, 0).
    const float s = std::sin(angle * 0.5f);
    dcMatrix m = dcQuatToMatrix({axis.x * s, axis.y * s, axis.z * s, std::cos(angle * 0.5f)});
    m(3, 0) = t.x;
    m(3, 1) = t.y;
    m(3, 2) = t.z;
    return m;
}

void dcMatrixTranslate(dcMatrix& m, const dcVector3& t)
{
    dcMatrix translation = dcMatrixIdentity;
    translation(3, 0) = t.x;
    translation(3, 1) = t.y;
    translation(3, 2) = t.z;
    m = m * translation;
}

void dcMatrixScale(dcMatrix& m, const dcVector3& s)
{
    dcMatrix scale = dcMatrixIdentity;
    scale(0, 0) = s.x;
    scale(1, 1) = s.y;
    scale(2, 2) = s.z;
    // The translation already in m is scaled too: an x offset of 10 with s.x = 2 becomes 20.
    m = m * scale;
}

void dcMatrixRotateAxis(dcMatrix& m, const dcVector3& axis, float angle)
{
    // Turns about the origin, so a translation already in m swings round with it.
    m = m * dcMatrixFromAxisAngle(axis, angle, dcVector3Zero);
}

static void SetRows(dcMatrix& m, const dcVector3& r0, const dcVector3& r1, const dcVector3& r2)
{
    const dcVector3* rows[3] = {&r0, &r1, &r2};
    for (int32_t i = 0; i < 3; ++i) {
        m(i, 0) = rows[i]->x;
        m(i, 1) = rows[i]->y;
        m(i, 2) = rows[i]->z;
    }
}

// Unit vector perpendicular to v, for the degenerate cases where a cross
// product with the reference direction vanishes.
static dcVector3 AnyPerpendicular(const dcVector3& v)
{
    dcVector3 p;
    dcVector3 q;
    dcOrthonormalBasis(v, p, q);
    return p;
}

// Below this squared length a cross product is treated as vanished.
static constexpr float kParallelEpsilonSq = 1e-12f;

void dcMatrixFromBackDirection(dcMatrix& m, const dcVector3& n)
{
    dcVector3 p;
    dcVector3 q;
    dcOrthonormalBasis(n, p, q);
    SetRows(m, q, p, dcVec3Negate(n));
}

void dcMatrixLookDirectionUp(dcMatrix& m, const dcVector3& z, const dcVector3& h)
{
    dcVector3 r = dcVec3Cross(h, z);
    // Tested before normalising, since a vanished product has no usable direction.
    r = r.LengthSq() > kParallelEpsilonSq ? dcVec3Normalize(r) : AnyPerpendicular(z);
    // z is stored as given and only the hint bends. z and r are perpendicular unit vectors, so
    // their product needs no normalising.
    SetRows(m, r, dcVec3Cross(z, r), z);
}

void dcMatrixFromDirectionAndUp(dcMatrix& m, const dcVector3& d, const dcVector3& up)
{
    dcVector3 r = dcVec3Cross(up, d);
    r = r.LengthSq() > kParallelEpsilonSq ? dcVec3Normalize(r) : AnyPerpendicular(up);
    // Here up stays exact and d bends: with up (0, 1, 0), d = (0, 1, 1) gives r = (1, 0, 0) and a
    // third row of (0, 0, 1).
    SetRows(m, r, up, dcVec3Normalize(dcVec3Cross(r, up)));
}

void dcMatrix2::SetIdentity()
{
    m00 = 1.0f;
    m01 = 0.0f;
    m10 = 0.0f;
    m11 = 1.0f;
}

dcVector2 dcMatrix2::Transform(const dcVector2& v, const dcMatrix2& m)
{
    return {v.x * m.m00 + v.y * m.m10, v.x * m.m01 + v.y * m.m11};
}

dcMatrix dcMatrixTranspose(const dcMatrix& m)
{
    dcMatrix t;
    for (int32_t r = 0; r < 4; ++r)
        for (int32_t c = 0; c < 4; ++c)
            t(r, c) = m(c, r);
    return t;
}

dcMatrix3x4 dcMatrixTranspose3x3(const dcMatrix& m)
{
    // Zeroing first supplies the fourth float of each row, which the loops never write.
    dcMatrix3x4 t = {};
    for (int32_t r = 0; r < 3; ++r)
        for (int32_t c = 0; c < 3; ++c)
            t.m[r * 4 + c] = m(c, r);
    return t;
}
