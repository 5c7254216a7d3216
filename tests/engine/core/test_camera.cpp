// The camera: matrices, frustum tests, projection to pixels and LOD distances.
#include "engine/core/dcCamera.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <set>
#include <tuple>
#include <utility>

namespace {

constexpr float kPi = std::numbers::pi_v<float>;
constexpr float kDegree = kPi / 180.0f;

::testing::AssertionResult VecNear(const dcVector3& a, const dcVector3& b, float tol = 1e-4f)
{
    // The tolerance holds per axis, not for the distance. A NaN fails every <= and so ends in the
    // failure branch.
    if (std::fabs(a.x - b.x) <= tol && std::fabs(a.y - b.y) <= tol && std::fabs(a.z - b.z) <= tol)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << a.x << ", " << a.y << ", " << a.z << ") vs ("
                                         << b.x << ", " << b.y << ", " << b.z << ")";
}

::testing::AssertionResult PixelNear(const dcVector2& a, float x, float y, float tol = 1e-2f)
{
    if (std::fabs(a.x - x) <= tol && std::fabs(a.y - y) <= tol)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << a.x << ", " << a.y << ") vs (" << x << ", " << y << ")";
}

// Asks the box test about a box with no extent. A box that only touches a plane counts as outside,
// so a point exactly on a plane does too; tests of a boundary step off it to either side.
bool PointVisible(const dcCamera& camera, const dcVector3& p)
{
    return camera.IsBoxVisible({p, {0, 0, 0}});
}

dcQuaternion RotationY(float angle)
{
    dcQuaternion q = dcQuaternionIdentity;
    dcQuatRotateY(q, angle);
    return q;
}

// A default camera on an 800 x 600 viewport, updated.
struct CameraTest : ::testing::Test {
    void SetUp() override
    {
        // Takes two corners, not an origin and a size. Update follows because the projection's
        // aspect ratio is made from the viewport.
        camera.SetViewport(0, 0, 800, 600);
        camera.Update();
    }
    dcCamera camera;
};

TEST_F(CameraTest, ResetDefaults)
{
    // Each setting checked below is first moved off its default, so one that Reset left alone
    // would show.
    camera.SetPosition({1, 2, 3});
    camera.SetOrientation(RotationY(1.0f));
    camera.SetScale({2, 2, 2});
    camera.SetNearPlane(5);
    camera.SetFarPlane(100);
    camera.SetFieldOfView(0.5f);
    ASSERT_TRUE(camera.SetOrthographic(10, 10));

    camera.Reset();
    EXPECT_FLOAT_EQ(camera.GetNearPlane(), 1.0f);
    EXPECT_FLOAT_EQ(camera.GetFarPlane(), 8192.0f);
    EXPECT_FLOAT_EQ(camera.GetFieldOfView(), 75.0f * kDegree);
    EXPECT_TRUE(VecNear(camera.GetPosition(), {0, 0, 0}));
    EXPECT_TRUE(VecNear(camera.GetScale(), {1, 1, 1}));
    const dcQuaternion& q = camera.GetOrientation();
    EXPECT_EQ(q.x, 0.0f);
    EXPECT_EQ(q.y, 0.0f);
    EXPECT_EQ(q.z, 0.0f);
    EXPECT_EQ(q.w, 1.0f);
    EXPECT_FALSE(camera.IsOrthographic());
}

TEST_F(CameraTest, LODDistancesFollowFarPlane)
{
    // The distances are fixed fractions of the far plane: 3/8, 1/3, 1/4, 1/6 and 1/8. With the
    // default 8192 the first is 8192 * 3 / 8 = 3072.
    const float expected[] = {3072.0f, 2730.6667f, 2048.0f, 1365.3333f, 1024.0f};
    for (int32_t i = 0; i < dcCamera::LODCount; ++i)
        EXPECT_NEAR(camera.GetLODDistance(i), expected[i], 1e-2f) << i;
    EXPECT_EQ(camera.GetLODDistance(-1), 0.0f);
    EXPECT_EQ(camera.GetLODDistance(5), 0.0f);

    // No Update comes in between, so the distances must follow the setter at once: 600 / 3 = 200
    // and 600 / 8 = 75.
    camera.SetFarPlane(600);
    EXPECT_FLOAT_EQ(camera.GetLODDistance(1), 200.0f);
    EXPECT_FLOAT_EQ(camera.GetLODDistance(4), 75.0f);
}

TEST_F(CameraTest, FieldOfViewIsClamped)
{
    struct Case {
        float in;
        float stored;
    };
    // The stored range is 1 to 150 degrees: 3.0 radians is about 172 degrees and comes back as
    // 150. NaN must land on the lower bound; a plain min/max clamp can let it through, since every
    // ordered comparison with NaN is false.
    const Case cases[] = {
        {0.0f, kDegree},
        {-1.0f, kDegree},
        {std::numeric_limits<float>::quiet_NaN(), kDegree},
        {kDegree, kDegree},
        {1.0f, 1.0f},
        {150.0f * kDegree, 150.0f * kDegree},
        {3.0f, 2.6179938f},
        {std::numeric_limits<float>::infinity(), 150.0f * kDegree},
    };
    for (const Case& c : cases) {
        camera.SetFieldOfView(c.in);
        EXPECT_FLOAT_EQ(camera.GetFieldOfView(), c.stored) << c.in;
    }
}

TEST_F(CameraTest, PerspectiveMatrixFor800x600)
{
    // The viewport's size matters, not where it sits.
    for (const dcIntRect& vp : {dcIntRect{0, 0, 800, 600}, dcIntRect{100, 50, 900, 650}}) {
        camera.SetViewport(vp.minX, vp.minY, vp.maxX, vp.maxY);
        camera.Update();
        const dcMatrix& p = camera.GetProjectionMatrix();
        const float ys = 1.0f / std::tan(37.5f * kDegree);
        // This is far / (far - near). View z = 1 gives depth q - q = 0 and z = 8192 gives (8192 *
        // q - q) / 8192 = 1, so depth runs from 0 to 1 between the planes.
        const float q = 8192.0f / 8191.0f;
        EXPECT_NEAR(p(0, 0), ys * 0.75f, 1e-5f);  // aspect 4:3
        EXPECT_NEAR(p(1, 1), ys, 1e-5f);
        EXPECT_NEAR(p(2, 2), q, 1e-6f);
        EXPECT_EQ(p(2, 3), 1.0f);
        EXPECT_NEAR(p(3, 2), -q, 1e-6f);
        EXPECT_EQ(p(3, 3), 0.0f);
        EXPECT_EQ(p(0, 1), 0.0f);
        EXPECT_EQ(p(3, 0), 0.0f);
    }
}

TEST(Camera, EmptyViewportStillGivesAFiniteProjection)
{
    // No viewport is set here. An aspect ratio of 0 / 0 would put a NaN in the matrix, and the
    // point straight ahead could no longer pass the plane tests.
    dcCamera camera;
    camera.Update();
    for (float e : camera.GetProjectionMatrix().m)
        EXPECT_TRUE(std::isfinite(e));
    EXPECT_TRUE(PointVisible(camera, {0, 0, -10}));
}

TEST_F(CameraTest, DefaultCameraLooksDownNegativeZ)
{
    EXPECT_TRUE(PixelNear(camera.ProjectPoint({0, 0, -10}), 400, 300));
    EXPECT_TRUE(PointVisible(camera, {0, 0, -10}));
    EXPECT_FALSE(PointVisible(camera, {0, 0, 10}));

    // Up is up on screen; the half turn puts world +X on the left.
    const dcVector2 up = camera.ProjectPoint({0, 1, -10});
    EXPECT_LT(up.y, 300.0f);
    EXPECT_NEAR(up.x, 400.0f, 1e-3f);
    EXPECT_LT(camera.ProjectPoint({1, 0, -10}).x, 400.0f);
}

TEST_F(CameraTest, ProjectPointIgnoresViewportOrigin)
{
    // All three are 800 x 600 and differ only in origin. Pixels count from the viewport's own
    // corner, so the middle of the second is still (400, 300), not (500, 350).
    const dcIntRect viewports[] = {{0, 0, 800, 600}, {100, 50, 900, 650}, {-30, 20, 770, 620}};
    for (const dcIntRect& vp : viewports) {
        camera.SetViewport(vp.minX, vp.minY, vp.maxX, vp.maxY);
        camera.Update();
        for (float distance : {1.5f, 10.0f, 5000.0f})
            EXPECT_TRUE(PixelNear(camera.ProjectPoint({0, 0, -distance}), 400, 300)) << vp.minX;
    }
}

TEST_F(CameraTest, ProjectPointReachesViewportEdges)
{
    // At the edge of the vertical field of view a point lands on the top
    // row; at the edge of the horizontal one, on the left or right column.
    const float halfHeight = 100.0f * std::tan(37.5f * kDegree);
    // At distance 100 the view reaches about 76.7 up and down and 76.7 * 4 / 3, about 102.3, to
    // each side. World +X is on the left, so +halfWidth lands on column 0.
    const float halfWidth = halfHeight * 800.0f / 600.0f;
    EXPECT_TRUE(PixelNear(camera.ProjectPoint({0, halfHeight, -100}), 400, 0));
    EXPECT_TRUE(PixelNear(camera.ProjectPoint({0, -halfHeight, -100}), 400, 600));
    EXPECT_TRUE(PixelNear(camera.ProjectPoint({halfWidth, 0, -100}), 0, 300));
    EXPECT_TRUE(PixelNear(camera.ProjectPoint({-halfWidth, 0, -100}), 800, 300));
}

TEST_F(CameraTest, ProjectPointInTheCameraPlaneStaysFinite)
{
    // Beside the eye view z is 0, and so is w; a bare divide would give infinity or NaN. The
    // result only has to be finite, no particular pixel is asked for.
    const dcVector2 p = camera.ProjectPoint({5, 0, 0});
    EXPECT_TRUE(std::isfinite(p.x));
    EXPECT_TRUE(std::isfinite(p.y));
}

TEST_F(CameraTest, OrientationAndPositionPlaceTheView)
{
    // The orientation is used as given (not inverted): a quarter turn about Y
    // turns the view from -Z to +X.
    camera.SetPosition({5, 0, 0});
    // The eye at x = 5 now looks along +X: x = 15 is 10 units ahead, x = -5 is 10 behind, and (5,
    // 0, -10), straight ahead before the turn, is square to the side.
    camera.SetOrientation(RotationY(kPi / 2));
    camera.Update();
    EXPECT_TRUE(PixelNear(camera.ProjectPoint({15, 0, 0}), 400, 300));
    EXPECT_TRUE(PointVisible(camera, {15, 0, 0}));
    EXPECT_FALSE(PointVisible(camera, {-5, 0, 0}));
    EXPECT_FALSE(PointVisible(camera, {5, 0, -10}));
}

TEST(CameraView, ScaleAppliesBeforeTranslation)
{
    const dcMatrix v = dcCameraViewMatrix({1, 0, 0}, dcQuaternionIdentity, {2, 2, 2});
    // (1, 0, 0) scaled to (2, 0, 0), moved to (1, 0, 0), half-turned to (-1, 0, 0).
    EXPECT_TRUE(VecNear(dcVec3TransformCoord({1, 0, 0}, v), {-1, 0, 0}));

    // The eye's own position must map to the origin under any orientation, which needs the
    // translation undone before the rotation.
    const dcMatrix unscaled = dcCameraViewMatrix({3, -2, 7}, RotationY(0.8f), {1, 1, 1});
    EXPECT_TRUE(VecNear(dcVec3TransformCoord({3, -2, 7}, unscaled), {0, 0, 0}));
}

TEST_F(CameraTest, PlanesComeInOrderPointingInward)
{
    // Default camera: view x is world -x, view z is world -z.
    const dcPlane& nearPlane = camera.GetFrustumPlane(dcCamera::PlaneNear);
    EXPECT_TRUE(VecNear(nearPlane.normal, {0, 0, -1}));
    // A plane holds the points whose dot product with the normal equals d; inside it is greater.
    // The near plane is at world z = -1, and -1 * -1 = 1.
    EXPECT_NEAR(nearPlane.d, 1.0f, 1e-4f);
    const dcPlane& farPlane = camera.GetFrustumPlane(dcCamera::PlaneFar);
    EXPECT_TRUE(VecNear(farPlane.normal, {0, 0, 1}));
    // The far plane comes from far / (far - near) stored in a float, so at
    // 8192 it is good to about a unit.
    EXPECT_NEAR(farPlane.d, -8192.0f, 2.0f);
    // View left is world +X, so the left plane's inward normal points to world -X.
    EXPECT_LT(camera.GetFrustumPlane(dcCamera::PlaneLeft).normal.x, -0.5f);
    EXPECT_GT(camera.GetFrustumPlane(dcCamera::PlaneRight).normal.x, 0.5f);
    EXPECT_LT(camera.GetFrustumPlane(dcCamera::PlaneTop).normal.y, -0.5f);
    EXPECT_GT(camera.GetFrustumPlane(dcCamera::PlaneBottom).normal.y, 0.5f);
    // Unit normals make the dot product minus d a distance in world units, comparable with a box's
    // extents.
    for (int32_t i = 0; i < dcCamera::PlaneCount; ++i)
        EXPECT_NEAR(camera.GetFrustumPlane(dcCamera::Plane(i)).normal.Length(), 1.0f, 1e-5f);
}

TEST_F(CameraTest, PointsJustInsideAndOutsideEachPlane)
{
    const float halfHeight = 100.0f * std::tan(37.5f * kDegree);
    const float halfWidth = halfHeight * 800.0f / 600.0f;
    struct Case {
        dcVector3 edge;  // a point on the frustum's boundary
        dcVector3 out;   // direction leaving the frustum there
        float step;      // how far to either side to test
    };
    // The near case takes z = -1.01 as visible and z = -0.99 as not. The far step is 4 because the
    // test above allows that plane an error of 2, which a smaller step could fall within.
    const Case cases[] = {
        {{0, 0, -1}, {0, 0, 1}, 0.01f},              // near
        {{0, 0, -8192}, {0, 0, -1}, 4.0f},           // far (see above)
        {{halfWidth, 0, -100}, {1, 0, 0}, 0.05f},    // screen left
        {{-halfWidth, 0, -100}, {-1, 0, 0}, 0.05f},  // screen right
        {{0, halfHeight, -100}, {0, 1, 0}, 0.05f},   // top
        {{0, -halfHeight, -100}, {0, -1, 0}, 0.05f}, // bottom
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.edge.x << ", " << c.edge.y << ", " << c.edge.z);
        EXPECT_TRUE(PointVisible(camera, c.edge - c.out * c.step));
        EXPECT_FALSE(PointVisible(camera, c.edge + c.out * c.step));
    }
}

TEST_F(CameraTest, BoxesAgainstTheFrustum)
{
    struct Case {
        dcBox box;
        bool visible;
        const char* what;
    };
    // At distance 100 the half width is about 102: 500 - 430 = 70 reaches inside it, 500 - 10 =
    // 490 does not. Likewise -9000 + 900 = -8100 comes back over the far plane and -9000 + 10 =
    // -8990 does not. The enclosing box has all its corners outside the frustum, so a test of
    // corners alone would lose it.
    const Case cases[] = {
        {{{0, 0, -50}, {1, 1, 1}}, true, "ahead"},
        {{{0, 0, 50}, {1, 1, 1}}, false, "behind"},
        {{{0, 0, 0.5f}, {10, 10, 0.49f}}, false, "behind, reaching almost to the eye"},
        {{{0, 0, 0}, {3, 3, 3}}, true, "around the eye, crossing the near plane"},
        {{{0, 0, 0}, {1e5f, 1e5f, 1e5f}}, true, "enclosing the whole frustum"},
        {{{0, 0, -9000}, {10, 10, 10}}, false, "beyond the far plane"},
        {{{0, 0, -9000}, {10, 10, 900}}, true, "straddling the far plane"},
        {{{500, 0, -100}, {10, 10, 10}}, false, "off to the side"},
        {{{500, 0, -100}, {430, 10, 10}}, true, "reaching in from the side"},
        {{{0, 300, -100}, {5, 5, 5}}, false, "above"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(camera.IsBoxVisible(c.box), c.visible) << c.what;
}

TEST(CameraFrustum, BoxTouchingAPlaneFromOutsideIsOutside)
{
    // Frusta whose planes come out exact in floats, so "touching" is exact:
    // a perspective near plane at z = 1 and an orthographic left plane at
    // x = -128.
    dcCamera perspective;
    perspective.SetViewport(0, 0, 800, 600);
    // The planes are built from an identity view, without the camera's half turn, so this one
    // looks along +Z. The projection comes first because UpdateFrustum is handed its matrix.
    perspective.UpdateProjection();
    perspective.UpdateFrustum(dcMatrixIdentity, perspective.GetProjectionMatrix());

    dcCamera ortho;
    ASSERT_TRUE(ortho.SetOrthographic(256, 128));
    ortho.UpdateProjection();
    ortho.UpdateFrustum(dcMatrixIdentity, ortho.GetProjectionMatrix());
    ASSERT_EQ(ortho.GetFrustumPlane(dcCamera::PlaneLeft).d, -128.0f);

    struct Case {
        const dcCamera* camera;
        dcBox box;
        bool visible;
    };
    // 0.5 + 0.5 = 1.0 only reaches the near plane and is rejected; 0.5 + 0.5001 crosses it and is
    // seen. On the left, -130 + 2 = -128 only touches, while -130 + 2.001 = -127.999 is inside.
    const Case cases[] = {
        {&perspective, {{0, 0, 0.5f}, {0.1f, 0.1f, 0.5f}}, false},
        {&perspective, {{0, 0, 0.5f}, {0.1f, 0.1f, 0.5001f}}, true},
        {&ortho, {{-130, 0, 10}, {2, 1, 1}}, false},
        {&ortho, {{-130, 0, 10}, {2.001f, 1, 1}}, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.camera->IsBoxVisible(c.box), c.visible) << c.box.centre.x << " " << c.box.halfExtents.z;
}

TEST(Camera, AnUpdatedCameraIsNeededToSeeAnything)
{
    // Cleared planes reject every box until the first update.
    dcCamera camera;
    // With normal and d zero the distance is 0, and the box test accepts only what lies beyond 0.
    EXPECT_FALSE(PointVisible(camera, {0, 0, -10}));
}

TEST_F(CameraTest, Orthographic)
{
    EXPECT_FALSE(camera.SetOrthographic(0, 10));
    EXPECT_FALSE(camera.SetOrthographic(10, -1));
    EXPECT_FALSE(camera.IsOrthographic());

    ASSERT_TRUE(camera.SetOrthographic(256, 128));
    camera.Update();
    const dcMatrix& p = camera.GetProjectionMatrix();
    EXPECT_FLOAT_EQ(p(0, 0), 2.0f / 256);
    EXPECT_FLOAT_EQ(p(1, 1), 2.0f / 128);
    // Orthographic depth is view z / far. It starts at the eye, not at the near plane, which is
    // why (3, 2) is 0.
    EXPECT_FLOAT_EQ(p(2, 2), 1.0f / 8192);
    EXPECT_EQ(p(3, 2), 0.0f);
    EXPECT_EQ(p(2, 3), 0.0f);
    EXPECT_EQ(p(3, 3), 1.0f);

    // Size does not shrink with distance; world -X is screen right.
    EXPECT_TRUE(PixelNear(camera.ProjectPoint({-64, 32, -10}), 600, 150));
    // 64 is half of the half width 128, so the column is 400 + 0.5 * 400 = 600; 32 is half of 64,
    // so the row is 300 - 0.5 * 300 = 150.
    EXPECT_TRUE(PixelNear(camera.ProjectPoint({-64, 32, -4000}), 600, 150));
    EXPECT_TRUE(PointVisible(camera, {-120, 0, -10}));
    EXPECT_FALSE(PointVisible(camera, {-130, 0, -10}));

    camera.SetPerspective();
    EXPECT_FALSE(camera.IsOrthographic());
}

TEST_F(CameraTest, GameCameraCanSupplyItsOwnView)
{
    const dcMatrix view = dcCameraViewMatrix({0, 0, 0}, RotationY(kPi), {1, 1, 1});
    // These three calls stand in for Update. The camera's own position and orientation stay at
    // their defaults, so the pixel check fails if ProjectPoint uses those instead of the given
    // view.
    camera.SetViewMatrix(view);
    camera.UpdateProjection();
    camera.UpdateFrustum(view, camera.GetProjectionMatrix());
    // A half turn from the default looks along +Z.
    EXPECT_TRUE(PointVisible(camera, {0, 0, 10}));
    EXPECT_FALSE(PointVisible(camera, {0, 0, -10}));
    EXPECT_TRUE(PixelNear(camera.ProjectPoint({0, 0, 10}), 400, 300));
}

TEST(CameraBox, CornersAndEdges)
{
    const dcBox box = {{1, 2, 3}, {0.5f, 1, 2}};
    dcVector3 corners[8];
    int32_t edges[24];
    dcBoxCornersAndEdges(box, corners, edges);

    // The box spans x 0.5 to 1.5, y 1 to 3 and z 1 to 5. Corner numbers are not one bit per axis:
    // corner 7 has the low x.
    EXPECT_TRUE(VecNear(corners[0], {0.5f, 1, 1}));
    EXPECT_TRUE(VecNear(corners[2], {1.5f, 3, 1}));
    EXPECT_TRUE(VecNear(corners[6], {1.5f, 3, 5}));
    EXPECT_TRUE(VecNear(corners[7], {0.5f, 3, 5}));
    std::set<dcVector3, bool (*)(const dcVector3&, const dcVector3&)> distinct(
        [](const dcVector3& a, const dcVector3& b) {
            return std::tie(a.x, a.y, a.z) < std::tie(b.x, b.y, b.z);
        });
    distinct.insert(corners, corners + 8);
    EXPECT_EQ(distinct.size(), 8u);

    // Twelve distinct edges, each along exactly one axis.
    std::set<std::pair<int32_t, int32_t>> seen;
    for (int32_t i = 0; i < 12; ++i) {
        const int32_t a = edges[2 * i], b = edges[2 * i + 1];
        // These are ASSERTs because a bad number would read past the corners array below.
        ASSERT_GE(a, 0);
        ASSERT_LT(a, 8);
        ASSERT_GE(b, 0);
        ASSERT_LT(b, 8);
        const dcVector3 d = corners[a] - corners[b];
        EXPECT_EQ((d.x != 0) + (d.y != 0) + (d.z != 0), 1) << a << "-" << b;
        // The lower number goes first, so an edge listed both ways counts once. A box has just
        // twelve edges, so twelve different ones are the full set.
        seen.insert({std::min(a, b), std::max(a, b)});
    }
    EXPECT_EQ(seen.size(), 12u);
}

}  // namespace
