// Vectors, quaternions, matrices and the small numeric helpers.
#include "engine/core/dcColor.h"
#include "engine/core/dcMathUtil.h"
#include "engine/core/dcMatrix.h"
#include "engine/core/dcQuaternion.h"
#include "engine/core/dcVector.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <numbers>

namespace {

constexpr float kPi = std::numbers::pi_v<float>;
// Absolute tolerance applied to each component, so it suits values near 1; tests with more
// rounding pass their own.
constexpr float kTol = 1e-5f;

::testing::AssertionResult VecNear(const dcVector3& a, const dcVector3& b, float tol = kTol)
{
    // Written as "within tolerance" so that a NaN component, for which every comparison is false,
    // ends in the failure branch.
    if (std::fabs(a.x - b.x) <= tol && std::fabs(a.y - b.y) <= tol && std::fabs(a.z - b.z) <= tol)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << a.x << ", " << a.y << ", " << a.z << ") vs ("
                                         << b.x << ", " << b.y << ", " << b.z << ")";
}

::testing::AssertionResult QuatNear(const dcQuaternion& a, const dcQuaternion& b, float tol = kTol)
{
    if (std::fabs(a.x - b.x) <= tol && std::fabs(a.y - b.y) <= tol && std::fabs(a.z - b.z) <= tol &&
        std::fabs(a.w - b.w) <= tol)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << a.x << ", " << a.y << ", " << a.z << ", " << a.w
                                         << ") vs (" << b.x << ", " << b.y << ", " << b.z << ", "
                                         << b.w << ")";
}

// q and -q are the same rotation.
::testing::AssertionResult SameRotation(const dcQuaternion& a, const dcQuaternion& b, float tol = kTol)
{
    if (QuatNear(a, b, tol))
        return ::testing::AssertionSuccess();
    // The second attempt compares against -b, so a failure message prints b with its signs
    // flipped.
    return QuatNear(a, {-b.x, -b.y, -b.z, -b.w}, tol);
}

::testing::AssertionResult MatrixNear(const dcMatrix& a, const dcMatrix& b, float tol = kTol)
{
    for (int i = 0; i < 16; ++i) {
        if (std::fabs(a.m[i] - b.m[i]) > tol)
            return ::testing::AssertionFailure() << "element " << i << ": " << a.m[i] << " vs " << b.m[i];
    }
    return ::testing::AssertionSuccess();
}

// Takes the first three columns of a row. With row vectors, rows 0 to 2 are the images of the x, y
// and z axes.
dcVector3 Row(const dcMatrix& m, int r)
{
    return {m(r, 0), m(r, 1), m(r, 2)};
}

// Upper 3x3 is a proper rotation: orthonormal rows, determinant +1.
::testing::AssertionResult IsRotation(const dcMatrix& m, float tol = 1e-5f)
{
    const dcVector3 r0 = Row(m, 0), r1 = Row(m, 1), r2 = Row(m, 2);
    // Each entry is a residual that is zero for a rotation: three lengths less 1, three pairwise
    // dot products, and the triple product less 1. A mirrored frame passes the first six but has
    // determinant -1, so its last residual is -2.
    const float checks[] = {r0.Length() - 1, r1.Length() - 1, r2.Length() - 1, dcVec3Dot(r0, r1),
                            dcVec3Dot(r0, r2), dcVec3Dot(r1, r2),
                            dcVec3Dot(r0, dcVec3Cross(r1, r2)) - 1};
    for (float c : checks) {
        // The negated comparison makes a NaN residual fail; "greater than tol" would let it
        // through.
        if (!(std::fabs(c) <= tol))
            return ::testing::AssertionFailure() << "not a rotation, residual " << c;
    }
    return ::testing::AssertionSuccess();
}

// Builds the reference rotation for the quaternion tests. The axis is normalised here because
// dcQuatRotateAxis uses its length as given, and a longer axis would yield a quaternion that is
// not of unit length.
dcQuaternion AxisAngle(dcVector3 axis, float angle)
{
    dcQuaternion q = dcQuaternionIdentity;
    dcQuatRotateAxis(q, dcVec3Normalize(axis), angle);
    return q;
}

// The axis may have any non-zero length, since AxisAngle normalises it; the angle is in radians.
struct AxisAngleCase {
    dcVector3 axis;
    float angle;
};

// Covers the trace branch and, near a half turn, each diagonal branch.
const AxisAngleCase kRotations[] = {
    {{0, 1, 0}, 0.0f},        {{1, 0, 0}, 0.3f},        {{0, 1, 0}, 1.2f},
    {{0, 0, 1}, -2.0f},       {{1, 2, 3}, 2.5f},        {{1, 0, 0}, kPi},
    {{0, 1, 0}, kPi},         {{0, 0, 1}, kPi},         {{1, 0.1f, 0.1f}, 3.0f},
    {{0.1f, 1, -0.2f}, 3.0f}, {{-0.2f, 0.1f, 1}, 3.0f}, {{1, 1, 0}, kPi},
    {{-3, 1, 2}, -2.9f},
};

// ---------------------------------------------------------------- vectors

TEST(Vector, ArithmeticAndLength)
{
    dcVector3 a = {3, 4, 12};
    // 9 + 16 + 144 = 169, whose root is exactly 13.
    EXPECT_FLOAT_EQ(a.LengthSq(), 169.0f);
    EXPECT_FLOAT_EQ(a.Length(), 13.0f);
    // Changes a in place, so the checks below start from {4, 5, 13}.
    dcVec3AddTo(a, {1, 1, 1});
    EXPECT_TRUE(VecNear(a, {4, 5, 13}));
    EXPECT_TRUE(VecNear(dcVec3Sub(a, {1, 2, 3}), {3, 3, 10}));
    EXPECT_TRUE(VecNear(dcVec3Scale(a, -2), {-8, -10, -26}));
    EXPECT_TRUE(VecNear(dcVec3Div(a, 4), {1, 1.25f, 3.25f}));
    EXPECT_TRUE(VecNear(dcVec3Negate(a), {-4, -5, -13}));
    // The usual formula; handedness only decides how the result is drawn.
    EXPECT_TRUE(VecNear(dcVec3Cross({1, 0, 0}, {0, 1, 0}), {0, 0, 1}));
}

TEST(Vector, NormalizeKeepsZeroFinite)
{
    EXPECT_TRUE(VecNear(dcVec3Normalize({0, 3, 4}), {0, 0.6f, 0.8f}));
    // The free function hands a zero vector back as zero, unlike the member Normalize, which turns
    // it into {0, 0, 1}. Callers of the two see different results for the same input.
    EXPECT_TRUE(VecNear(dcVec3Normalize(dcVector3Zero), dcVector3Zero));
}

TEST(Vector, NormalizeInPlaceTurnsZeroToForward)
{
    dcVector3 v = {0, 3, 4};
    v.Normalize();
    EXPECT_TRUE(VecNear(v, {0, 0.6f, 0.8f}));
    v = dcVector3Zero;
    v.Normalize();
    EXPECT_TRUE(VecNear(v, {0, 0, 1}));
}

TEST(Vector, AddAndTransformAPointWithTheTranslationRow)
{
    EXPECT_TRUE(VecNear(dcVector3::Add({1, 2, 3}, {4, 5, 6}), {5, 7, 9}));
    // A quarter turn about y plus a move. The origin is unaffected by the turn, so transforming it
    // shows the translation row alone.
    const dcMatrix quarter = dcMatrixFromAxisAngle({0, 1, 0}, kPi / 2, {10, 20, 30});
    EXPECT_TRUE(VecNear(dcVector3::Transform({1, 0, 0}, quarter), dcVec3TransformCoord({1, 0, 0}, quarter)));
    EXPECT_TRUE(VecNear(dcVector3::Transform(dcVector3Zero, quarter), {10, 20, 30}));
}

TEST(Vector, LerpClampsItsFactor)
{
    const dcVector3 a = {2, -2, 0}, b = {4, 2, 8};
    // At t = 0.25 the x component is 2 + 0.25 * 2 = 2.5 and the y component -2 + 0.25 * 4 = -1.
    // Factors outside 0 to 1 must give an end point and not extrapolate.
    const struct {
        float t;
        dcVector3 expected;
    } cases[] = {{-1, a}, {0, a}, {0.25f, {2.5f, -1, 2}}, {1, b}, {3, b}};
    for (const auto& c : cases)
        EXPECT_TRUE(VecNear(dcVec3Lerp(a, b, c.t), c.expected)) << c.t;
}

TEST(Vector, ToIntTruncatesTowardZeroAndSaturates)
{
    struct Case {
        dcVector2 in;
        dcIntVector2 out;
    };
    const float inf = std::numeric_limits<float>::infinity();
    // Infinities and 3e10 do not fit in 32 bits, and NaN has no integer value. A plain cast of
    // these is undefined in C++, so the expected limits and the zero for NaN pin down defined
    // results.
    const Case cases[] = {
        {{1.9f, -1.9f}, {1, -1}},
        {{-0.5f, 0.5f}, {0, 0}},
        {{799.99f, 600.0f}, {799, 600}},
        {{inf, -inf}, {INT32_MAX, INT32_MIN}},
        {{std::nanf(""), 3e10f}, {0, INT32_MAX}},
    };
    for (const Case& c : cases) {
        const dcIntVector2 r = c.in.ToInt();
        EXPECT_EQ(r.x, c.out.x) << c.in.x;
        EXPECT_EQ(r.y, c.out.y) << c.in.y;
    }
}

TEST(Shapes, RectFromFloatsTruncatesEachValueTowardZero)
{
    struct Case {
        float x0, y0, x1, y1;
        dcIntRect out;
    };
    // Negative values tell truncation from flooring: -0.5 gives 0 and -1.9 gives -1. The second
    // case also ends with minX 0 above maxX -10, which shows that the corners are converted as
    // given and not sorted.
    const Case cases[] = {
        {0.9f, 1.5f, 799.99f, 600.0f, {0, 1, 799, 600}},
        {-0.5f, -1.9f, -10.2f, 3.99f, {0, -1, -10, 3}},
        {std::nanf(""), 3e10f, -3e10f, 2.0f, {0, INT32_MAX, INT32_MIN, 2}},
    };
    for (const Case& c : cases) {
        const dcIntRect r = dcRectFromFloats(c.x0, c.y0, c.x1, c.y1);
        EXPECT_EQ(r.minX, c.out.minX);
        EXPECT_EQ(r.minY, c.out.minY);
        EXPECT_EQ(r.maxX, c.out.maxX);
        EXPECT_EQ(r.maxY, c.out.maxY);
    }
}

TEST(Matrix, Transpose3x3TakesTheRotationRowsAsColumnsAndZeroesTheFourth)
{
    dcMatrix m;
    for (int32_t i = 0; i < 16; ++i)
        m.m[i] = static_cast<float>(i + 1);
    // Elements count from 1 in row order, so the first source row is 1, 2, 3, 4. The first result
    // row takes 1, 5, 9 from the first column and a zero where the translation value 13 would
    // otherwise land.
    const dcMatrix3x4 t = dcMatrixTranspose3x3(m);
    const float expected[12] = {1, 5, 9, 0, 2, 6, 10, 0, 3, 7, 11, 0};
    for (int32_t i = 0; i < 12; ++i)
        EXPECT_EQ(t.m[i], expected[i]) << i;
}

TEST(Vector, TransformNormalIgnoresTranslationCoordDoesNot)
{
    const dcMatrix m = dcMatrixFromAxisAngle({0, 1, 0}, kPi / 2, {10, 20, 30});
    // The quarter turn takes +x to -z. As a direction it stays {0, 0, -1}; as a point it also gets
    // the translation, so z becomes 30 - 1 = 29.
    EXPECT_TRUE(VecNear(dcVec3TransformNormal({1, 0, 0}, m), {0, 0, -1}));
    EXPECT_TRUE(VecNear(dcVec3TransformCoord({1, 0, 0}, m), {10, 20, 29}));
}

TEST(Shapes, PointInRectExcludesMaximumEdges)
{
    const dcRect rect = dcIntRectToFloat({10, 20, 30, 40});
    EXPECT_FLOAT_EQ(rect.minX, 10);
    EXPECT_FLOAT_EQ(rect.maxY, 40);
    struct Case {
        dcVector2 p;
        bool inside;
    };
    // Minimum edges count as inside and maximum edges as outside, so two rectangles sharing an
    // edge do not both claim a point on it.
    const Case cases[] = {
        {{10, 20}, true},    // top-left corner
        {{10, 30}, true},    // left edge
        {{20, 20}, true},    // top edge
        {{20, 30}, true},    // middle
        {{30, 30}, false},   // right edge
        {{20, 40}, false},   // bottom edge
        {{29.99f, 39.99f}, true},
        {{9.99f, 30}, false},
        {{20, 19.99f}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(dcPointInRect(rect, c.p), c.inside) << c.p.x << ", " << c.p.y;
}

TEST(Shapes, SphereIncludesSurface)
{
    const dcSphere sphere = {{1, 2, 3}, 2};
    // The point lies exactly 2 from the centre, equal to the radius, so the comparison must
    // include equality. The last check, at 2.01, is just outside.
    EXPECT_TRUE(dcSphereContainsPoint(sphere, {3, 2, 3}));
    EXPECT_TRUE(dcSphereContainsPoint(sphere, {1, 0, 3}));
    EXPECT_TRUE(dcSphereContainsPoint(sphere, {1, 2, 3}));
    EXPECT_FALSE(dcSphereContainsPoint(sphere, {3.01f, 2, 3}));
}

TEST(Shapes, PlaneFromPointNormal)
{
    const dcPlane plane = dcPlaneFromPointNormal({5, 7, -2}, {0, 1, 0});
    // d is the dot product of point and normal, here 7 * 1, so points on the plane satisfy
    // dot(normal, p) = d. The opposite sign convention would give -7.
    EXPECT_FLOAT_EQ(plane.d, 7.0f);
    EXPECT_TRUE(VecNear(plane.normal, {0, 1, 0}));
}

TEST(Vector, OrthonormalBasisInBothBranches)
{
    // Both sides of |n.z| = 0.7071 and every axis, either sign.
    const dcVector3 normals[] = {
        {0, 0, 1},   {0, 0, -1},    {1, 0, 0},     {-1, 0, 0},  {0, 1, 0},  {0, -1, 0},
        {1, 1, 1},   {-1, 2, -3},   {0.3f, 0, 1},  {0, -0.2f, -1}, {0.70f, 0, 0.72f},
        {0.72f, 0, 0.70f}, {0.5f, -0.5f, 0.70710677f}, {2, -1, 0.1f},
    };
    for (const dcVector3& raw : normals) {
        // The inputs are normalised first because a basis around n can have unit length and right
        // angles only relative to a unit n. The checks test those properties, not fixed vectors,
        // as many bases fit one normal.
        const dcVector3 n = dcVec3Normalize(raw);
        SCOPED_TRACE(::testing::Message() << "n = " << n.x << ", " << n.y << ", " << n.z);
        dcVector3 p, q;
        dcOrthonormalBasis(n, p, q);
        EXPECT_NEAR(p.Length(), 1.0f, kTol);
        EXPECT_NEAR(q.Length(), 1.0f, kTol);
        EXPECT_NEAR(dcVec3Dot(p, n), 0.0f, kTol);
        EXPECT_NEAR(dcVec3Dot(q, n), 0.0f, kTol);
        EXPECT_NEAR(dcVec3Dot(p, q), 0.0f, kTol);
        // Right-handed triple: frames built from it are proper rotations.
        EXPECT_TRUE(VecNear(q, dcVec3Cross(n, p)));
    }
}

// ------------------------------------------------------------- quaternions

TEST(Quaternion, RotateAxisIdentityAboutY)
{
    dcQuaternion q = dcQuaternionIdentity;
    // The quaternion stores the sine and cosine of half the angle, so a quarter turn gives sin and
    // cos of pi / 4, both about 0.7071.
    dcQuatRotateAxis(q, {0, 1, 0}, kPi / 2);
    EXPECT_TRUE(QuatNear(q, {0, 0.70710678f, 0, 0.70710678f}));
}

TEST(Quaternion, AxisHelpersTurnTheWayTheMatricesDo)
{
    // Pins the handedness every user relies on: row vector times matrix.
    struct Case {
        // The three helpers share one signature, which lets a single loop turn each input by a
        // quarter turn through the matrix route.
        void (*rotate)(dcQuaternion&, float);
        dcVector3 in;
        dcVector3 out;
    };
    const Case cases[] = {
        {dcQuatRotateY, {1, 0, 0}, {0, 0, -1}},
        {dcQuatRotateZ, {1, 0, 0}, {0, 1, 0}},
        {dcQuatRotateNegX, {0, 1, 0}, {0, 0, -1}},
    };
    for (const Case& c : cases) {
        dcQuaternion q = dcQuaternionIdentity;
        c.rotate(q, kPi / 2);
        // For the third case, a positive turn about x would take +y to +z; the negative one must
        // give -z.
        EXPECT_TRUE(VecNear(dcVec3TransformNormal(c.in, dcQuatToMatrix(q)), c.out));
    }
}

TEST(Quaternion, RotateAxisUsesTheAxisUnnormalised)
{
    dcQuaternion q = dcQuaternionIdentity;
    dcQuatRotateAxis(q, {0, 2, 0}, kPi / 2);
    // The axis length scales only the vector part: y doubles while w keeps the cosine. The result
    // is not a unit quaternion, so a caller wanting a pure rotation has to pass a unit axis.
    EXPECT_TRUE(QuatNear(q, {0, 2 * 0.70710678f, 0, 0.70710678f}));
}

TEST(Quaternion, NormalizeAndZero)
{
    // The length is 5, which gives 0.6 and 0.8.
    dcQuaternion q = {0, 3, 0, 4};
    dcQuatNormalize(q);
    EXPECT_TRUE(QuatNear(q, {0, 0.6f, 0, 0.8f}));
    // A zero quaternion has no direction to keep. Identity is a usable rotation, where dividing by
    // its length would spread NaN.
    dcQuaternion zero = {0, 0, 0, 0};
    dcQuatNormalize(zero);
    EXPECT_TRUE(QuatNear(zero, dcQuaternionIdentity));
}

TEST(Quaternion, FromMatrixIdentityAndHalfTurnAboutY)
{
    EXPECT_TRUE(QuatNear(dcQuatFromMatrix(dcMatrixIdentity), dcQuaternionIdentity));

    // m00 = m22 = -1: negative trace, solved through the y component.
    dcMatrix halfTurn = dcMatrixIdentity;
    // The diagonal is -1, 1, -1, so the trace is -1 and w comes out as 0. The y term is half the
    // root of 1 + 1 + 1 + 1, which is 1.
    halfTurn(0, 0) = -1;
    halfTurn(2, 2) = -1;
    EXPECT_TRUE(QuatNear(dcQuatFromMatrix(halfTurn), {0, 1, 0, 0}));
}

TEST(Quaternion, SetRotationKeepsTranslationAndFourthColumn)
{
    dcMatrix m = dcMatrixIdentity;
    // Gives each element a distinct value, so a stray write outside the rotation part shows up at
    // its own position.
    for (int32_t i = 0; i < 16; ++i)
        m.m[i] = static_cast<float>(i + 1);
    const dcQuaternion q = {0.0f, 0.6f, 0.0f, 0.8f};
    dcMatrixSetRotation(m, q);
    const dcMatrix r = dcQuatToMatrix(q);
    for (int32_t row = 0; row < 4; ++row)
        for (int32_t column = 0; column < 4; ++column) {
            // Inside the upper 3x3 the rotation is expected, elsewhere the starting number. Row 3,
            // column 0, for instance, must still hold 3 * 4 + 0 + 1 = 13.
            const float want = row < 3 && column < 3 ? r(row, column) : static_cast<float>(row * 4 + column + 1);
            EXPECT_FLOAT_EQ(m(row, column), want) << row << " " << column;
        }
}

TEST(Quaternion, MatrixRoundTrip)
{
    for (const AxisAngleCase& c : kRotations) {
        SCOPED_TRACE(::testing::Message() << "axis " << c.axis.x << ", " << c.axis.y << ", "
                                          << c.axis.z << " angle " << c.angle);
        const dcQuaternion q = AxisAngle(c.axis, c.angle);
        const dcMatrix m = dcQuatToMatrix(q);
        EXPECT_TRUE(IsRotation(m));
        EXPECT_FLOAT_EQ(m.m[15], 1.0f);
        EXPECT_EQ(m.m[12], 0.0f);
        // Extraction may return either sign of the quaternion, so the comparison accepts both. The
        // tolerance is wider because the error of two conversions adds up.
        EXPECT_TRUE(SameRotation(dcQuatFromMatrix(m), q, 1e-4f));
    }
}

TEST(Quaternion, MultiplyMatchesMatrixComposition)
{
    for (const AxisAngleCase& a : kRotations) {
        // Three right-hand factors with differing axes are enough to expose a swapped product,
        // since rotations about different axes generally do not commute.
        for (const AxisAngleCase& b : {kRotations[2], kRotations[4], kRotations[9]}) {
            const dcQuaternion qa = AxisAngle(a.axis, a.angle);
            const dcQuaternion qb = AxisAngle(b.axis, b.angle);
            // Fixes the order of the quaternion product: qa is applied first and qb second, as in
            // the row-vector matrix product.
            EXPECT_TRUE(MatrixNear(dcQuatToMatrix(dcQuatMultiply(qa, qb)),
                                   dcQuatToMatrix(qa) * dcQuatToMatrix(qb)));
        }
    }
}

TEST(Quaternion, SlerpClampsAndNormalises)
{
    const dcQuaternion a = AxisAngle({0, 1, 0}, 0.2f);
    const dcQuaternion b = AxisAngle({1, 1, 0}, 1.0f);
    // Twice as long as b but the same rotation, so returning the end point unchanged at t = 1
    // would fail the comparison with b.
    const dcQuaternion b2 = {2 * b.x, 2 * b.y, 2 * b.z, 2 * b.w};
    // A factor of 2 is held to 1 and, below, -1 is held to 0, so the result stops at an end of the
    // arc.
    EXPECT_TRUE(QuatNear(dcQuaternionSlerp(a, b2, 2.0f), b));
    EXPECT_TRUE(QuatNear(dcQuaternionSlerp(a, b2, 1.0f), b));
    EXPECT_TRUE(QuatNear(dcQuaternionSlerp(a, b, -1.0f), a));
}

TEST(Quaternion, SlerpFollowsTheArc)
{
    // A wide arc, where a straight blend would drift visibly off the
    // constant-speed angle away from the midpoint.
    const dcQuaternion a = dcQuaternionIdentity;
    const dcQuaternion b = AxisAngle({0, 1, 0}, 2.5f);
    for (float t : {0.25f, 0.5f, 0.75f}) {
        // Constant speed means the angle grows in proportion to t: at 0.25 it is 0.625 radians.
        // The midpoint alone would not show a difference from a normalised straight blend.
        EXPECT_TRUE(QuatNear(dcQuaternionSlerp(a, b, t), AxisAngle({0, 1, 0}, 2.5f * t))) << t;
    }
}

TEST(Quaternion, SlerpTakesTheShortArc)
{
    // -b is the same rotation as b; the path must not go the long way round.
    const dcQuaternion a = dcQuaternionIdentity;
    const dcQuaternion b = AxisAngle({0, 0, 1}, 1.0f);
    // The dot product of a and negB is -cos(0.5), which is negative. One end must be negated
    // before blending to reach 0.5 radians about z by the short way.
    const dcQuaternion negB = {-b.x, -b.y, -b.z, -b.w};
    EXPECT_TRUE(SameRotation(dcQuaternionSlerp(a, negB, 0.5f), AxisAngle({0, 0, 1}, 0.5f)));
}

TEST(Quaternion, SlerpOfNearlyEqualRotationsStaysFinite)
{
    const dcQuaternion a = AxisAngle({1, 0, 0}, 0.5f);
    const dcQuaternion b = AxisAngle({1, 0, 0}, 0.5f + 1e-5f);
    // The first pass uses identical ends and the second ends only 1e-5 radians apart. In both the
    // sine of the arc is zero or nearly so, and weights divided by it would be NaN or inaccurate.
    for (const dcQuaternion& end : {a, b}) {
        const dcQuaternion r = dcQuaternionSlerp(a, end, 0.5f);
        EXPECT_TRUE(QuatNear(r, AxisAngle({1, 0, 0}, 0.5f), 1e-4f));
        // Checks unit length separately, with the tighter tolerance, as the comparison above
        // allows a larger error.
        EXPECT_NEAR(r.x * r.x + r.y * r.y + r.z * r.z + r.w * r.w, 1.0f, kTol);
    }
}

// ---------------------------------------------------------------- matrices

TEST(Matrix, ProductComposesTransformsInOrder)
{
    const dcMatrix a = dcMatrixFromAxisAngle(dcVec3Normalize({1, 2, 3}), 0.7f, {1, -2, 3});
    dcMatrix b = dcMatrixFromAxisAngle({0, 0, 1}, -1.1f, {4, 5, -6});
    dcMatrixScale(b, {2, 3, 0.5f});
    const dcVector3 v = {0.5f, -1.5f, 2.0f};
    // Applying a and then b must equal applying a * b once. With turns, moves and an uneven scale
    // in play, the reversed product would send v elsewhere.
    EXPECT_TRUE(VecNear(dcVec3TransformCoord(dcVec3TransformCoord(v, a), b), dcVec3TransformCoord(v, a * b)));
    EXPECT_TRUE(MatrixNear(a * dcMatrixIdentity, a));
    EXPECT_TRUE(MatrixNear(dcMatrixIdentity * b, b));
}

TEST(Matrix, BuildersPostMultiply)
{
    // Scale, then move, then turn: each call applies after the previous ones.
    dcMatrix m = dcMatrixIdentity;
    dcMatrixScale(m, {2, 2, 2});
    dcMatrixTranslate(m, {1, 0, 0});
    dcMatrixRotateAxis(m, {0, 1, 0}, kPi / 2);
    // x goes from 1 to 2 by the scale and to 3 by the move, then the turn takes +x to -z. Turning
    // before moving would leave x at 1 and z at -2.
    EXPECT_TRUE(VecNear(dcVec3TransformCoord({1, 0, 0}, m), {0, 0, -3}));
}

TEST(Matrix, FromAxisAngleSetsTranslationRow)
{
    const dcMatrix m = dcMatrixFromAxisAngle({0, 0, 1}, kPi / 2, {7, 8, 9});
    EXPECT_TRUE(VecNear({m.m[12], m.m[13], m.m[14]}, {7, 8, 9}));
    EXPECT_FLOAT_EQ(m.m[15], 1.0f);
    // The turn about z takes +x to +y, and adding {7, 8, 9} gives {7, 9, 9}.
    EXPECT_TRUE(VecNear(dcVec3TransformCoord({1, 0, 0}, m), {7, 9, 9}));
}

// The direction builders write the upper 3x3 only.
void ExpectOuterUntouched(const dcMatrix& m)
{
    // These indices are the fourth column and the translation row. The comparison is exact because
    // elements left alone cannot pick up rounding.
    for (int i : {3, 7, 11, 12, 13, 14, 15})
        EXPECT_EQ(m.m[i], 42.0f) << "element " << i;
}

// Fills a matrix with a value that no rotation element can have, so both missing and extra writes
// by a builder become visible.
dcMatrix Sentinel()
{
    dcMatrix m;
    for (float& e : m.m)
        e = 42.0f;
    return m;
}

const dcVector3 kDirections[] = {
    {0, 0, 1}, {0, 0, -1}, {1, 0, 0}, {-1, 0, 0}, {1, 1, 1}, {-2, 0.5f, 1}, {0.3f, -4, 0.1f},
    {0, 1, 0}, {0, -1, 0},  // vertical: the cross with world up vanishes
};

TEST(Matrix, FromBackDirection)
{
    for (const dcVector3& raw : kDirections) {
        const dcVector3 n = dcVec3Normalize(raw);
        dcMatrix m = Sentinel();
        dcMatrixFromBackDirection(m, n);
        dcVector3 p, q;
        dcOrthonormalBasis(n, p, q);
        // The rows are q, p and -n. Because q = n x p, this order has determinant +1; swapping the
        // first two rows would make it a mirror image.
        EXPECT_TRUE(VecNear(Row(m, 0), q));
        EXPECT_TRUE(VecNear(Row(m, 1), p));
        EXPECT_TRUE(VecNear(Row(m, 2), dcVec3Negate(n)));
        EXPECT_TRUE(IsRotation(m));
        ExpectOuterUntouched(m);
    }
}

TEST(Matrix, LookDirection)
{
    dcMatrix ahead = Sentinel();
    // Looking along +z must give the identity axes, which fixes the sign of right and up before
    // the general loop.
    dcMatrixLookDirection(ahead, {0, 0, 1});
    EXPECT_TRUE(VecNear(Row(ahead, 0), {1, 0, 0}));
    EXPECT_TRUE(VecNear(Row(ahead, 1), {0, 1, 0}));

    for (const dcVector3& raw : kDirections) {
        const dcVector3 f = dcVec3Normalize(raw);
        SCOPED_TRACE(::testing::Message() << "f = " << f.x << ", " << f.y << ", " << f.z);
        dcMatrix m = Sentinel();
        dcMatrixLookDirection(m, f);
        EXPECT_TRUE(VecNear(Row(m, 2), f));
        // This is the y component of the right row. It must be zero for vertical directions as
        // well, where right cannot come from a cross product with world up.
        EXPECT_NEAR(m(0, 1), 0.0f, kTol);  // right stays level
        EXPECT_TRUE(IsRotation(m));
        ExpectOuterUntouched(m);
    }
}

TEST(Matrix, LookDirectionUp)
{
    // Some hints are parallel to a direction, such as {1, 0, 0} with {-1, 0, 0}. Then h x z is
    // zero, and the builder still has to deliver a full rotation.
    const dcVector3 hints[] = {{0, 1, 0}, {1, 0, 0}, {0.2f, 0.3f, -1}};
    for (const dcVector3& raw : kDirections) {
        for (const dcVector3& h : hints) {
            const dcVector3 z = dcVec3Normalize(raw);
            SCOPED_TRACE(::testing::Message() << "z = " << z.x << ", " << z.y << ", " << z.z
                                              << " h = " << h.x << ", " << h.y << ", " << h.z);
            dcMatrix m = Sentinel();
            dcMatrixLookDirectionUp(m, z, h);
            EXPECT_TRUE(VecNear(Row(m, 2), z));
            EXPECT_NEAR(dcVec3Dot(Row(m, 0), h), 0.0f, kTol);  // r = h x z is perpendicular to h
            EXPECT_TRUE(IsRotation(m));
            ExpectOuterUntouched(m);
        }
    }
}

TEST(Matrix, FromDirectionAndUp)
{
    dcMatrix east = Sentinel();
    dcMatrixFromDirectionAndUp(east, {1, 0, 0}, {0, 1, 0});
    // Right is up x direction: {0, 1, 0} x {1, 0, 0} = {0, 0, -1}.
    EXPECT_TRUE(VecNear(Row(east, 0), {0, 0, -1}));
    EXPECT_TRUE(VecNear(Row(east, 1), {0, 1, 0}));
    EXPECT_TRUE(VecNear(Row(east, 2), {1, 0, 0}));
    ExpectOuterUntouched(east);

    // A tilted direction is flattened onto the plane of up, kept pointing
    // the same way.
    for (const dcVector3& d : kDirections) {
        SCOPED_TRACE(::testing::Message() << "d = " << d.x << ", " << d.y << ", " << d.z);
        dcMatrix m = Sentinel();
        dcMatrixFromDirectionAndUp(m, d, {0, 1, 0});
        EXPECT_TRUE(VecNear(Row(m, 1), {0, 1, 0}));
        // A vertical direction leaves nothing once flattened, so there is no heading to compare.
        // The up row and the rotation check still apply to it.
        if (d.x != 0 || d.z != 0) {
            EXPECT_GT(dcVec3Dot(Row(m, 2), d), 0.0f);
        }
        EXPECT_TRUE(IsRotation(m));
    }
}

TEST(Matrix, TransformBoxBoundsTheTurnedCorners)
{
    const dcBox box = {{1, 2, 3}, {4, 5, 6}};
    // A half turn about y mirrors x and z of the centre and keeps the sizes.
    dcMatrix half = dcMatrixFromAxisAngle({0, 1, 0}, kPi, dcVector3Zero);
    dcBox turned = dcTransformBox(box, half);
    EXPECT_TRUE(VecNear(turned.centre, {-1, 2, -3}));
    EXPECT_TRUE(VecNear(turned.halfExtents, {4, 5, 6}));
    // A quarter turn swaps x and z extents; the translation row moves it.
    dcMatrix quarter = dcMatrixFromAxisAngle({0, 1, 0}, kPi / 2, {10, 0, 0});
    // Each new half extent sums the old ones weighted by the absolute matrix elements, so sizes
    // stay positive whichever way the axes turn. Here 4, 5, 6 becomes 6, 5, 4.
    turned = dcTransformBox(box, quarter);
    EXPECT_TRUE(VecNear(turned.halfExtents, {6, 5, 4}));
    EXPECT_TRUE(VecNear(turned.centre, dcVec3TransformCoord(box.centre, quarter)));
    // An eighth turn: every corner inside, one corner on each face.
    dcMatrix eighth = dcMatrixFromAxisAngle({0, 1, 0}, kPi / 4, dcVector3Zero);
    // Both x and z extents become (4 + 6) * 0.7071, about 7.07, while y stays 5.
    turned = dcTransformBox(box, eighth);
    float most[3] = {-1e9f, -1e9f, -1e9f};
    for (int32_t i = 0; i < 8; ++i) {
        // The three low bits of i choose the sign on each axis, so eight values cover the corners.
        // For i = 5 the corner is {1 + 4, 2 - 5, 3 + 6} = {5, -3, 9}.
        const dcVector3 corner = {box.centre.x + ((i & 1) ? 4.0f : -4.0f), box.centre.y + ((i & 2) ? 5.0f : -5.0f),
                                  box.centre.z + ((i & 4) ? 6.0f : -6.0f)};
        const dcVector3 p = dcVec3TransformCoord(corner, eighth);
        const float d[3] = {p.x - turned.centre.x, p.y - turned.centre.y, p.z - turned.centre.z};
        const float h[3] = {turned.halfExtents.x, turned.halfExtents.y, turned.halfExtents.z};
        for (int32_t c = 0; c < 3; ++c) {
            EXPECT_LE(std::fabs(d[c]), h[c] + kTol);
            most[c] = std::max(most[c], std::fabs(d[c]));
        }
    }
    // The bound above would accept a box that is too large. Requiring the farthest corner to reach
    // the extent on x and z, the axes mixed by the turn, proves the fit is tight.
    EXPECT_NEAR(most[0], turned.halfExtents.x, kTol);
    EXPECT_NEAR(most[2], turned.halfExtents.z, kTol);
}

TEST(Matrix2, IdentityAndRowVectorTransform)
{
    // Starts from 9 in each element so that one skipped by SetIdentity would distort the result.
    dcMatrix2 m = {9, 9, 9, 9};
    m.SetIdentity();
    const dcVector2 same = dcMatrix2::Transform({3, -4}, m);
    EXPECT_FLOAT_EQ(same.x, 3);
    EXPECT_FLOAT_EQ(same.y, -4);
    const dcVector2 r = dcMatrix2::Transform({1, 2}, {1, 2, 3, 4});
    EXPECT_FLOAT_EQ(r.x, 7);   // 1 * m00 + 2 * m10
    EXPECT_FLOAT_EQ(r.y, 10);  // 1 * m01 + 2 * m11
}

// ----------------------------------------------------------------- helpers

TEST(MathUtil, LerpClampsItsFactor)
{
    struct Case {
        float t;
        float expected;
    };
    const Case cases[] = {{-1, 2}, {0, 2}, {0.25f, 2.5f}, {1, 4}, {1.5f, 4}};
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(dcLerp(2, 4, c.t), c.expected) << c.t;
}

TEST(MathUtil, MinAndClamp)
{
    EXPECT_EQ(dcMin(3, -2), -2);
    EXPECT_EQ(dcClamp(-5, 0, 10), 0);
    EXPECT_EQ(dcClamp(15, 0, 10), 10);
    EXPECT_FLOAT_EQ(dcClamp(0.5f, 0.0f, 1.0f), 0.5f);
}

TEST(MathUtil, RandomFloatStaysInRange)
{
    // A fixed seed makes the sequence repeat from run to run with the same C library.
    std::srand(1234);
    for (int i = 0; i < 100; ++i)
        EXPECT_EQ(dcRandomFloat(1, 1), 1.0f);
    float lo = 1e9f, hi = -1e9f;
    // The limits checked at the end leave margins of 0.01 in a width of 5, or one draw in 500.
    // About 40 of 20000 even draws should land in each.
    for (int i = 0; i < 20000; ++i) {
        const float v = dcRandomFloat(-2, 3);
        lo = std::fmin(lo, v);
        hi = std::fmax(hi, v);
    }
    EXPECT_GE(lo, -2.0f);
    EXPECT_LE(hi, 3.0f);
    // Spread over the whole range, not bunched at one end.
    EXPECT_LT(lo, -1.99f);
    EXPECT_GT(hi, 2.99f);
}

TEST(MathUtil, DeleteAndNullGoesThroughTheVirtualDestructor)
{
    struct Base {
        virtual ~Base() = default;
    };
    struct Derived : Base {
        // Keeps a pointer to the caller's counter, as the object itself is gone when the count is
        // read.
        explicit Derived(int* count) : deleted(count) {}
        ~Derived() override { ++*deleted; }
        int* deleted;
    };
    int deleted = 0;
    Base* object = new Derived(&deleted);
    // Takes the address of the pointer so it can clear it after the delete. The pointer has the
    // base type, so the count rises only if destruction is virtual.
    dcDeleteAndNull(&object);
    EXPECT_EQ(deleted, 1);
    EXPECT_EQ(object, nullptr);
    dcDeleteAndNull(&object);  // null is left alone
    EXPECT_EQ(deleted, 1);
}

TEST(Color, FromBytes)
{
    // Colour bytes are divided by 255, so 51 gives 0.2; alpha is already a fraction and passes
    // through unscaled.
    const dcColor c = dcColor::FromBytes(255, 0, 51, 0.5f);
    EXPECT_FLOAT_EQ(c.r, 1.0f);
    EXPECT_FLOAT_EQ(c.g, 0.0f);
    EXPECT_FLOAT_EQ(c.b, 0.2f);
    EXPECT_FLOAT_EQ(c.a, 0.5f);
}

}  // namespace
