// Geometries: shapes and their conversions, triangle meshes and their
// filters, spaces and the collision handler's default answers.
#include "engine/core/dcEntity.h"
#include "engine/physics/dcCollisionHandler.h"
#include "engine/physics/dcPhysicsBody.h"
#include "engine/physics/dcPhysicsMessages.h"
#include "engine/physics/dcPhysicsShapes.h"
#include "engine/physics/dcPhysicsSpace.h"
#include "engine/physics/dcPhysicsTriMesh.h"
#include "engine/physics/dcPhysicsWorld.h"
#include "tools/fixtures/LogCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <set>

namespace {

// Compares component by component with an absolute tolerance. A mismatch or a NaN fails the check
// but lets the test run on, so one call can report up to three lines.
void ExpectNear(const dcVector3& a, const dcVector3& b, float tolerance = 1e-5f)
{
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}

// A rotation of angle about a unit axis, {x, y, z, w}.
dcQuaternion AxisAngle(const dcVector3& axis, float angle)
{
    // The half angle is what a quaternion stores: 0.5 about y gives y = sin 0.25 = 0.2474 and w =
    // cos 0.25 = 0.9689. The result has unit length only if the axis has.
    const float s = std::sin(angle * 0.5f);
    return {axis.x * s, axis.y * s, axis.z * s, std::cos(angle * 0.5f)};
}

// Pins the numbering of corners and edges as well as the sizes, since a caller that walks the edge
// table depends on both.
TEST(PhysicsShapes, BoxReportsItsHalfExtentsAndCorners)
{
    dcPhysicsBox box({1.0f, 2.0f, 3.0f});
    ExpectNear(box.GetHalfExtents(), {1.0f, 2.0f, 3.0f});
    const dcVector3 position = {10.0f, 20.0f, 30.0f};
    const dcQuaternion rotation = AxisAngle({0.0f, 1.0f, 0.0f}, 0.5f);
    box.SetPosition(position);
    box.SetRotation(rotation);

    dcVector3 corners[8];
    int32_t edges[12][2];
    box.GetCorners(corners, edges);
    const dcMatrix r = dcQuatToMatrix(rotation);
    // Row k of the rotation matrix is where local axis k points in the world. Scaled by the half
    // extents 1, 2 and 3, the rows are the steps from the centre to the faces, so a corner is the
    // centre plus or minus each of them.
    const dcVector3 x = dcVector3{r(0, 0), r(0, 1), r(0, 2)} * 1.0f;
    const dcVector3 y = dcVector3{r(1, 0), r(1, 1), r(1, 2)} * 2.0f;
    const dcVector3 z = dcVector3{r(2, 0), r(2, 1), r(2, 2)} * 3.0f;
    // The four corners checked fix the sign pattern: 0 is all minus, 6 all plus, 1 plus on x only,
    // 7 minus on x only. The looser tolerance leaves room for float rounding on coordinates above
    // 30.
    ExpectNear(corners[6], position + x + y + z, 1e-4f);
    ExpectNear(corners[0], position - x - y - z, 1e-4f);
    ExpectNear(corners[1], position + x - y - z, 1e-4f);
    ExpectNear(corners[7], position - x + y + z, 1e-4f);
    // Edge 1 runs from corner 1 to 5 and edge 11, the last, from 7 to 4. The order of the two ends
    // is checked too.
    EXPECT_EQ(edges[1][0], 1);
    EXPECT_EQ(edges[1][1], 5);
    EXPECT_EQ(edges[11][0], 7);
    EXPECT_EQ(edges[11][1], 4);

    box.SetHalfExtents({0.5f, 0.25f, 4.0f});
    ExpectNear(box.GetHalfExtents(), {0.5f, 0.25f, 4.0f});
}

TEST(PhysicsShapes, RotationsAndTransformsFollowTheEngineConventions)
{
    dcPhysicsSphere sphere(1.0f);
    // The axis is normalised first, since AxisAngle would otherwise return a quaternion that is
    // not of unit length and the values read back could not match q.
    const dcQuaternion q = AxisAngle(dcVec3Normalize({1.0f, 2.0f, 3.0f}), 1.2f);
    sphere.SetRotation(q);
    sphere.SetPosition({4.0f, 5.0f, 6.0f});
    const dcQuaternion back = sphere.GetRotation();
    // q and -q are the same rotation.
    const float sign = back.w * q.w < 0.0f ? -1.0f : 1.0f;
    EXPECT_NEAR(back.x * sign, q.x, 1e-5f);
    EXPECT_NEAR(back.y * sign, q.y, 1e-5f);
    EXPECT_NEAR(back.z * sign, q.z, 1e-5f);
    EXPECT_NEAR(back.w * sign, q.w, 1e-5f);

    // The geometry's matrix must equal the engine's own conversion of the same quaternion:
    // rotation in the upper three rows, zeros in their last column, and the position in row 3.
    const dcMatrix expected = dcQuatToMatrix(q);
    const dcMatrix m = sphere.GetTransform();
    for (int row = 0; row < 3; ++row) {
        for (int col = 0; col < 3; ++col)
            EXPECT_NEAR(m(row, col), expected(row, col), 1e-5f) << row << "," << col;
        EXPECT_EQ(m(row, 3), 0.0f);
    }
    EXPECT_FLOAT_EQ(m(3, 0), 4.0f);
    EXPECT_FLOAT_EQ(m(3, 1), 5.0f);
    EXPECT_FLOAT_EQ(m(3, 2), 6.0f);
    EXPECT_FLOAT_EQ(m(3, 3), 1.0f);

    dcVector3 centre;
    dcVector3 half;
    // Bounds come back as a centre and half sizes, not as two corners. Turning a sphere does not
    // change them, so the half size stays at the radius, 1.
    sphere.GetBounds(centre, half);
    ExpectNear(centre, {4.0f, 5.0f, 6.0f});
    ExpectNear(half, {1.0f, 1.0f, 1.0f});
}

// With the second argument true the sphere is carried inside a transform geometry. Radius calls
// must reach the inner sphere, and the inner position must shift where it collides.
TEST(PhysicsShapes, AWrappedSphereActsOnItsInnerShape)
{
    dcPhysicsSphere sphere(2.0f, true);
    EXPECT_TRUE(sphere.GetFlags() & dcPhysicsGeom::kWrapped);
    EXPECT_FLOAT_EQ(sphere.GetRadius(), 2.0f);
    sphere.SetRadius(3.0f);
    EXPECT_FLOAT_EQ(sphere.GetRadius(), 3.0f);

    // The inner shape sits off the transform's origin and collides there.
    sphere.SetInnerPosition({10.0f, 0.0f, 0.0f});
    // The radii add up to 3 + 1 = 4. At x = 12.5 the probe is 2.5 from the inner centre at 10 and
    // touches. At 3.5 it is 6.5 away and misses, though it is within 4 of the transform's own
    // origin, so a sphere left at the origin would be caught here.
    dcPhysicsSphere probe(1.0f);
    probe.SetPosition({12.5f, 0.0f, 0.0f});
    EXPECT_TRUE(dcPhysicsCollideGeoms(nullptr, &sphere, &probe));
    probe.SetPosition({3.5f, 0.0f, 0.0f});
    EXPECT_FALSE(dcPhysicsCollideGeoms(nullptr, &sphere, &probe));
    // The library's handle must lead back to the wrapper object itself, also when the shape sits
    // inside a transform.
    EXPECT_EQ(dcPhysicsGeom::FromODE(sphere.GetODEGeom()), &sphere);
}

TEST(PhysicsShapes, RaysKeepStartAndDirection)
{
    dcPhysicsRay ray(50.0f);
    EXPECT_FLOAT_EQ(ray.GetLength(), 50.0f);
    // The direction is given with length 2 and read back with length 1: Set normalises it, and the
    // reach of the ray comes from its length alone.
    ray.Set({1.0f, 2.0f, 3.0f}, {0.0f, -2.0f, 0.0f});
    dcVector3 start;
    dcVector3 direction;
    ray.Get(start, direction);
    ExpectNear(start, {1.0f, 2.0f, 3.0f});
    ExpectNear(direction, {0.0f, -1.0f, 0.0f});
    ray.SetParams(true, true);

    // The ray starts at y = 2 and points down. With length 50 it crosses the plane y = 0; with
    // length 1 it ends at y = 1, above it.
    dcPhysicsPlane ground(0.0f, 1.0f, 0.0f, 0.0f);
    EXPECT_TRUE(dcPhysicsCollideGeoms(nullptr, &ray, &ground));
    ray.SetLength(1.0f);
    EXPECT_FALSE(dcPhysicsCollideGeoms(nullptr, &ray, &ground));
}

// A refused value must leave the last good one in place, so each shape is first given something
// valid and then values that are negative, not finite or zero.
TEST(PhysicsShapes, ValuesTheLibraryWouldStopOnAreRefused)
{
    fixtures::LogCapture log(2);
    // A radius refused in the constructor has no earlier value to fall back on, so the sphere ends
    // with radius 0.
    dcPhysicsSphere sphere(-1.0f);
    EXPECT_EQ(sphere.GetRadius(), 0.0f);
    sphere.SetRadius(2.0f);
    sphere.SetRadius(NAN);
    sphere.SetRadius(-3.0f);
    EXPECT_FLOAT_EQ(sphere.GetRadius(), 2.0f);

    dcPhysicsBox box({1.0f, -1.0f, INFINITY});
    box.SetHalfExtents({1.0f, 1.0f, 1.0f});
    box.SetHalfExtents({NAN, 1.0f, 1.0f});
    ExpectNear(box.GetHalfExtents(), {1.0f, 1.0f, 1.0f});
    box.SetPosition({NAN, 0.0f, 0.0f});
    // A quaternion of four zeros describes no rotation and cannot be normalised.
    box.SetRotation({0.0f, 0.0f, 0.0f, 0.0f});
    ExpectNear(box.GetPosition(), {0.0f, 0.0f, 0.0f});

    dcPhysicsRay ray(10.0f);
    ray.Set({0.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f});
    // A zero vector has no direction to normalise, so the ray must still point along +x
    // afterwards.
    ray.Set({0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f});
    ray.SetLength(-1.0f);
    dcVector3 start;
    dcVector3 direction;
    ray.Get(start, direction);
    ExpectNear(direction, {1.0f, 0.0f, 0.0f});

    // Planes and spaces have no place and no body.
    dcPhysicsPlane plane(0.0f, 0.0f, 0.0f, 1.0f);
    plane.SetPosition({1.0f, 2.0f, 3.0f});
    plane.SetRotation(dcQuaternionIdentity);
    dcPhysicsWorld world;
    dcPhysicsBody body(&world);
    // The body is not taken: GetBody stays null, since a plane cannot be moved by one.
    plane.SetBody(&body);
    EXPECT_EQ(plane.GetBody(), nullptr);
    dcPhysicsSpace space;
    space.SetPosition({1.0f, 2.0f, 3.0f});
    EXPECT_FALSE(log.Lines().empty());
}

// A mesh of two triangles over the square -10..10 in x and z at y = 0;
// triangle 0 holds the half where x < z, triangle 1 the half where x > z.
void FillSquare(dcPhysicsTriMesh& mesh)
{
    // Several tests depend on this layout: four vertices, two triangles, and the shared diagonal
    // from vertex 0 to vertex 2. Points such as (3, y, -3) therefore lie over triangle 1.
    mesh.Vertices().Add({-10.0f, 0.0f, -10.0f});
    mesh.Vertices().Add({10.0f, 0.0f, -10.0f});
    mesh.Vertices().Add({10.0f, 0.0f, 10.0f});
    mesh.Vertices().Add({-10.0f, 0.0f, 10.0f});
    // Both triangles are wound so that their normals point up: for {0, 3, 2} the edges (0, 0, 20)
    // and (20, 0, 20) have a cross product along +y. Swapping two indices would turn a face over.
    mesh.Triangles().Add({{0, 3, 2}, 0});
    mesh.Triangles().Add({{0, 2, 1}, 0});
}

TEST(PhysicsTriMesh, BuildsAndReportsItsTrianglesInWorldSpace)
{
    dcPhysicsTriMesh mesh;
    FillSquare(mesh);
    ASSERT_TRUE(mesh.Build());
    EXPECT_EQ(mesh.GetBuiltTriangleCount(), 2);
    mesh.SetPosition({0.0f, 5.0f, 0.0f});
    dcVector3 corners[3];
    // Corners come in the order of the triangle's indices, {0, 2, 1}, not in vertex order, and
    // carry the mesh's position: y = 0 becomes 5.
    ASSERT_TRUE(mesh.GetTriangle(1, corners));
    ExpectNear(corners[0], {-10.0f, 5.0f, -10.0f});
    ExpectNear(corners[1], {10.0f, 5.0f, 10.0f});
    ExpectNear(corners[2], {10.0f, 5.0f, -10.0f});
    // Valid indices run from 0 to the built count less one, so with two triangles both 2 and -1
    // are answered with false.
    EXPECT_FALSE(mesh.GetTriangle(2, corners));
    EXPECT_FALSE(mesh.GetTriangle(-1, corners));

    dcPhysicsSphere ball(1.0f);
    // The centre is 0.5 above the raised mesh and the radius is 1, so the ball reaches through the
    // surface.
    ball.SetPosition({3.0f, 5.5f, -3.0f});
    EXPECT_TRUE(dcPhysicsCollideGeoms(nullptr, &mesh, &ball));
}

// One way to break a good mesh: spoil edits the lists of a square that is already built, and line
// is the log text the refusal must contain.
struct BadMesh {
    const char* name;
    std::function<void(dcPhysicsTriMesh&)> spoil;
    const char* line;
};

class BadMeshes : public ::testing::TestWithParam<BadMesh> {};

// Runs once per BadMesh. The lists are checked before anything is replaced, so a refused build
// must leave the two old triangles in place and colliding.
TEST_P(BadMeshes, AreRefusedBeforeTheLibrarySeesThemAndTheOldMeshStays)
{
    dcPhysicsTriMesh mesh;
    FillSquare(mesh);
    ASSERT_TRUE(mesh.Build());
    GetParam().spoil(mesh);
    // Both ways of building must refuse the same lists. A new log capture is made for each, so the
    // second cannot pass on a line written by the first.
    for (const bool onWorker : {false, true}) {
        SCOPED_TRACE(onWorker ? "StartBuild" : "Build");
        fixtures::LogCapture log(1);
        EXPECT_FALSE(onWorker ? mesh.StartBuild() : mesh.Build());
        EXPECT_TRUE(log.Contains(GetParam().line)) << (log.Lines().empty() ? "" : log.Lines()[0]);
        // A refused StartBuild must not leave a build pending, or a later FinishBuild would have
        // something to wait for.
        EXPECT_FALSE(mesh.IsBuilding());
        EXPECT_EQ(mesh.GetBuiltTriangleCount(), 2);
    }
    dcPhysicsSphere ball(1.0f);
    ball.SetPosition({3.0f, 0.5f, -3.0f});
    EXPECT_TRUE(dcPhysicsCollideGeoms(nullptr, &mesh, &ball));
}

// The expected lines give the index of the first offender and the vertex count: an added third
// triangle is number 2, and vertex 4 of 4 is one past the end. With the vertices cleared both
// triangles are bad, and triangle 0 is the one named. The last function turns each case's name
// into the test's name, so names must be unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(
    Physics, BadMeshes,
    ::testing::Values(
        BadMesh{"IndexPastTheVertices", [](dcPhysicsTriMesh& m) { m.Triangles().Add({{0, 1, 4}, 0}); },
                "dcPhysicsTriMesh: Triangle 2 uses vertex 4 of 4"},
        BadMesh{"NegativeIndex", [](dcPhysicsTriMesh& m) { m.Triangles()[1].v[0] = -7; },
                "dcPhysicsTriMesh: Triangle 1 uses vertex -7 of 4"},
        BadMesh{"TrianglesWithoutVertices", [](dcPhysicsTriMesh& m) { m.Vertices().Clear(); },
                "dcPhysicsTriMesh: Triangle 0 uses vertex 0 of 0"},
        BadMesh{"NonFiniteVertex", [](dcPhysicsTriMesh& m) { m.Vertices()[2].y = NAN; },
                "dcPhysicsTriMesh: Vertex 2 is not finite"}),
    [](const ::testing::TestParamInfo<BadMesh>& info) { return info.param.name; });

TEST(PhysicsTriMesh, EditingTheListsAfterBuildDoesNotReachTheLibrary)
{
    dcPhysicsTriMesh mesh;
    FillSquare(mesh);
    ASSERT_TRUE(mesh.Build());
    // Growing the lists moves them; the library keeps its own copy.
    for (int i = 0; i < 1000; ++i)
        mesh.Vertices().Add({1e6f, 1e6f, 1e6f});
    // Emptying the triangle list would leave nothing to hit if collisions read it. Edits count
    // only from the next build on.
    mesh.Triangles().Clear();
    dcPhysicsSphere ball(1.0f);
    ball.SetPosition({3.0f, 0.5f, -3.0f});
    EXPECT_TRUE(dcPhysicsCollideGeoms(nullptr, &mesh, &ball));
}

// Uneven ground of 2 x 60 x 60 triangles over -300..300 in x and z, its
// heights up to 8 either way.
void FillHills(dcPhysicsTriMesh& mesh)
{
    // 60 cells a side need 61 vertices a side, which makes 3721 vertices and 7200 triangles.
    constexpr int32_t kCells = 60;
    constexpr float kCell = 10.0f;
    for (int32_t i = 0; i <= kCells; ++i)
        for (int32_t j = 0; j <= kCells; ++j) {
            const float x = -300.0f + kCell * static_cast<float>(i);
            const float z = -300.0f + kCell * static_cast<float>(j);
            mesh.Vertices().Add({x, 8.0f * std::sin(x * 0.013f) * std::cos(z * 0.021f), z});
        }
    for (int32_t i = 0; i < kCells; ++i)
        for (int32_t j = 0; j < kCells; ++j) {
            // Vertices were added with z running fastest, so each step in x skips 61 of them. For
            // i = 1, j = 2, a is 63 and b, its neighbour one cell further in x, is 124; a + 1 and
            // b + 1 are the same two one cell further in z.
            const int32_t a = i * (kCells + 1) + j;
            const int32_t b = a + kCells + 1;
            // The cell is split along the diagonal from a to b + 1. Both halves are wound to face
            // up, as the triangles of FillSquare are.
            mesh.Triangles().Add({{a, a + 1, b + 1}, 0});
            mesh.Triangles().Add({{a, b + 1, b}, 0});
        }
}

// Builds the same hills both ways and then compares count, corners, touches and number of
// contacts, so a tree that differs in any of these shows up.
TEST(PhysicsTriMesh, ATreeMadeOnAWorkerCollidesAsOneMadeInOneCall)
{
    dcPhysicsTriMesh inOneCall;
    FillHills(inOneCall);
    ASSERT_TRUE(inOneCall.Build());

    // The worker's mesh had the square before: it collides as the square
    // until the new tree is put in place.
    dcPhysicsTriMesh onWorker;
    FillSquare(onWorker);
    ASSERT_TRUE(onWorker.Build());
    onWorker.Vertices().Clear();
    onWorker.Triangles().Clear();
    FillHills(onWorker);
    ASSERT_TRUE(onWorker.StartBuild());
    EXPECT_TRUE(onWorker.IsBuilding());
    // The count tells which tree is in use: 2 for the square, 7200 for the hills. StartBuild alone
    // must not change it.
    EXPECT_EQ(onWorker.GetBuiltTriangleCount(), 2);
    dcPhysicsSphere onTheSquare(1.0f);
    onTheSquare.SetPosition({3.0f, 0.5f, -3.0f});
    EXPECT_TRUE(dcPhysicsCollideGeoms(nullptr, &onWorker, &onTheSquare));
    // The swap happens in this call. Once it returns, no build is pending and the mesh answers
    // with the hills.
    ASSERT_TRUE(onWorker.FinishBuild(true));
    EXPECT_FALSE(onWorker.IsBuilding());
    ASSERT_EQ(onWorker.GetBuiltTriangleCount(), inOneCall.GetBuiltTriangleCount());

    // Samples 75 of the 7200 triangles. As 97 is odd, the samples alternate between the first and
    // the second triangle of a cell.
    for (int32_t t = 0; t < inOneCall.GetBuiltTriangleCount(); t += 97) {
        dcVector3 a[3];
        dcVector3 b[3];
        ASSERT_TRUE(inOneCall.GetTriangle(t, a));
        ASSERT_TRUE(onWorker.GetTriangle(t, b));
        for (int k = 0; k < 3; ++k)
            ExpectNear(b[k], a[k]);
    }

    // A geometry to try against both meshes. For a ray, at is where it starts; for the other
    // shapes it is the centre.
    struct Probe {
        const char* name;
        std::function<std::unique_ptr<dcPhysicsGeom>()> make;
        dcVector3 at;
        bool touches;
    };
    const auto sphere = [] { return std::make_unique<dcPhysicsSphere>(6.0f); };
    const auto box = [] { return std::make_unique<dcPhysicsBox>(dcVector3{12.0f, 3.0f, 5.0f}); };
    const auto ray = [] { return std::make_unique<dcPhysicsRay>(100.0f); };
    // The ground stays within 8 of y = 0 and 300 of the centre. The sphere of radius 6 at height
    // 40 reaches down only to 34, the one at x = 400 only to 394, and the ray runs from y = 50 to
    // -50.
    const Probe probes[] = {
        {"SphereOnAHill", sphere, {120.0f, 9.0f, 0.0f}, true},
        {"SphereInAHollow", sphere, {-120.0f, 3.0f, 75.0f}, true},
        {"SphereHighAbove", sphere, {0.0f, 40.0f, 0.0f}, false},
        {"SphereBeyondTheEdge", sphere, {400.0f, 0.0f, 0.0f}, false},
        {"BoxAcrossCells", box, {33.0f, 1.0f, -47.0f}, true},
        {"BoxSunkIn", box, {-250.0f, -1.0f, 250.0f}, true},
        {"RayDownOntoTheGround", ray, {17.0f, 50.0f, 23.0f}, true},
    };
    for (const Probe& p : probes) {
        SCOPED_TRACE(p.name);
        const std::unique_ptr<dcPhysicsGeom> other = p.make();
        // A ray is placed by its start and direction, so it cannot go through SetPosition like the
        // others.
        if (auto* r = dynamic_cast<dcPhysicsRay*>(other.get()))
            r->Set(p.at, {0.0f, -1.0f, 0.0f});
        else
            other->SetPosition(p.at);
        int32_t contacts[2] = {};
        bool touched[2] = {};
        dcPhysicsTriMesh* meshes[2] = {&inOneCall, &onWorker};
        for (int m = 0; m < 2; ++m) {
            // A new world for each mesh starts the contact count at zero, so the two numbers can
            // be compared directly.
            dcPhysicsWorld world;
            touched[m] = dcPhysicsCollideGeoms(&world, meshes[m], other.get());
            contacts[m] = world.GetStats().contacts;
        }
        EXPECT_EQ(touched[0], p.touches);
        EXPECT_EQ(touched[1], touched[0]);
        EXPECT_EQ(contacts[1], contacts[0]);
    }
}

// At most one worker build counts at a time, and the latest request wins. The hills and the square
// have different triangle counts, so a count of 2 proves the dropped build was not put in place.
TEST(PhysicsTriMesh, ABuildOrANewStartDropsAPendingWorkerBuild)
{
    dcPhysicsTriMesh mesh;
    FillHills(mesh);
    ASSERT_TRUE(mesh.StartBuild());
    // The lists are changed straight after StartBuild, so the worker must not depend on them once
    // the start has returned.
    mesh.Vertices().Clear();
    mesh.Triangles().Clear();
    FillSquare(mesh);
    // The start over the square replaces the one over the hills.
    ASSERT_TRUE(mesh.StartBuild());
    ASSERT_TRUE(mesh.FinishBuild(true));
    EXPECT_EQ(mesh.GetBuiltTriangleCount(), 2);

    mesh.Vertices().Clear();
    mesh.Triangles().Clear();
    FillHills(mesh);
    ASSERT_TRUE(mesh.StartBuild());
    mesh.Vertices().Clear();
    mesh.Triangles().Clear();
    FillSquare(mesh);
    ASSERT_TRUE(mesh.Build());
    EXPECT_FALSE(mesh.IsBuilding());
    // With nothing pending, FinishBuild succeeds and changes nothing. The count is read again
    // after it, to show that the hills from the dropped start do not arrive late.
    EXPECT_TRUE(mesh.FinishBuild());
    EXPECT_EQ(mesh.GetBuiltTriangleCount(), 2);

    // A mesh that ends with a build pending waits for its worker.
    auto left = std::make_unique<dcPhysicsTriMesh>();
    FillHills(*left);
    ASSERT_TRUE(left->StartBuild());
    left.reset();
}

// Receives triangle questions for the mesh.
class MeshOwner : public dcEntity {
    DC_DECLARE_ENTITY(MeshOwner);

public:
    // Messages reach OnTriangle only through this registration, made in the constructor so it
    // holds before the owner is given to a geometry.
    MeshOwner() { DC_MESSAGE(dcMsgTriangleContact, OnTriangle); }
    // Triangle indices start at 0, so -1 matches none and the owner accepts whatever it is asked
    // about.
    int32_t rejected = -1;
    // A set, because the same triangle may be asked about more than once and the tests care only
    // about which ones were.
    std::set<int32_t> asked;

private:
    void OnTriangle(dcTriangleContactMessage* m)
    {
        // Recorded before the answer, so a rejected triangle still shows as asked. If accept is
        // left alone the triangle stays in.
        asked.insert(m->triangle);
        if (m->triangle == rejected)
            m->accept = 0;
    }
};
DC_DEFINE_ENTITY(MeshOwner, dcEntity)

class ContactCounter : public dcEntity {
    DC_DECLARE_ENTITY(ContactCounter);

public:
    ContactCounter() { DC_MESSAGE(dcMsgContact, OnContact); }
    int32_t contacts = 0;

private:
    void OnContact(dcContactMessage*) { ++contacts; }
};
DC_DEFINE_ENTITY(ContactCounter, dcEntity)

// The other geometry of an empty-mesh case: each sits right on the mesh's
// origin, where the library's stand-in for an empty mesh lies.
struct EmptyMeshCase {
    const char* name;
    // A factory rather than a geometry, so that the shape is made inside the test that uses it.
    std::function<std::unique_ptr<dcPhysicsGeom>()> make;
};

class EmptyMeshes : public ::testing::TestWithParam<EmptyMeshCase> {};

// Goes through a mesh never built, then one built from empty lists, as first and as second
// argument, and at last with a world, owners and an awake body. In none of these may the pair
// touch.
TEST_P(EmptyMeshes, BuildAndTouchNothingWithOrWithoutAWorld)
{
    dcPhysicsTriMesh mesh;
    EXPECT_EQ(mesh.GetBuiltTriangleCount(), 0);
    const std::unique_ptr<dcPhysicsGeom> other = GetParam().make();
    EXPECT_FALSE(dcPhysicsCollideGeoms(nullptr, &mesh, other.get()));
    // Empty lists are a valid mesh of no triangles, not an error.
    EXPECT_TRUE(mesh.Build());
    EXPECT_EQ(mesh.GetBuiltTriangleCount(), 0);
    EXPECT_FALSE(dcPhysicsCollideGeoms(nullptr, &mesh, other.get()));
    EXPECT_FALSE(dcPhysicsCollideGeoms(nullptr, other.get(), &mesh));

    dcPhysicsWorld world;
    world.CreateQuadTreeSpace({0, 0, 0}, {100, 100, 100}, 3);
    dcPhysicsBody body(&world);
    body.Enable();
    // On an awake body and with an owner, the mesh has what a real contact would need, so the
    // zeros below come from the mesh being empty.
    mesh.SetBody(&body);
    ContactCounter owner;
    mesh.SetOwner(&owner);
    other->SetOwner(&owner);
    EXPECT_FALSE(dcPhysicsCollideGeoms(&world, &mesh, other.get()));
    EXPECT_EQ(owner.contacts, 0);
    EXPECT_EQ(world.GetUsedContactJoints(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Physics, EmptyMeshes,
    ::testing::Values(
        EmptyMeshCase{"Box", [] { return std::make_unique<dcPhysicsBox>(dcVector3{5.0f, 5.0f, 5.0f}); }},
        EmptyMeshCase{"Sphere", [] { return std::make_unique<dcPhysicsSphere>(5.0f); }},
        EmptyMeshCase{"Ray",
                      [] {
                          auto ray = std::make_unique<dcPhysicsRay>(100.0f);
                          // Starts at y = 50 and is 100 long, so it passes through the origin and
                          // ends at y = -50.
                          ray->Set({0.0f, 50.0f, 0.0f}, {0.0f, -1.0f, 0.0f});
                          return ray;
                      }},
        // Everything below the plane is inside it.
        EmptyMeshCase{"PlaneAbove", [] { return std::make_unique<dcPhysicsPlane>(0.0f, 1.0f, 0.0f, 5.0f); }},
        EmptyMeshCase{"EmptyMesh",
                      [] {
                          auto m = std::make_unique<dcPhysicsTriMesh>();
                          m->Build();
                          return m;
                      }},
        EmptyMeshCase{"OneTriangleThroughTheOrigin",
                      [] {
                          auto m = std::make_unique<dcPhysicsTriMesh>();
                          // The origin lies inside this triangle: at z = 0 it spans x from -5 to
                          // 5.
                          m->Vertices().Add({-10.0f, 0.0f, -10.0f});
                          m->Vertices().Add({0.0f, 0.0f, 10.0f});
                          m->Vertices().Add({10.0f, 0.0f, -10.0f});
                          m->Triangles().Add({{0, 1, 2}, 0});
                          m->Build();
                          return m;
                      }}),
    [](const ::testing::TestParamInfo<EmptyMeshCase>& info) { return info.param.name; });

// One triangle at y = 0 over x, z in -10..10.
void FillOneTriangle(dcPhysicsTriMesh& mesh)
{
    mesh.Vertices().Add({-10.0f, 0.0f, -10.0f});
    mesh.Vertices().Add({0.0f, 0.0f, 10.0f});
    mesh.Vertices().Add({10.0f, 0.0f, -10.0f});
    mesh.Triangles().Add({{0, 1, 2}, 0});
}

TEST(PhysicsTriMesh, ATriangleRejectedByItsOwnerLosesExactlyItsContacts)
{
    // The first round, with -1, rejects nothing and shows that both boxes do touch. Without it,
    // zero contacts in the second round would prove little.
    for (int32_t rejected : {-1, 1}) {
        dcPhysicsWorld world;
        world.CreateQuadTreeSpace({0, 0, 0}, {100, 100, 100}, 3);
        dcPhysicsTriMesh mesh;
        FillSquare(mesh);
        ASSERT_TRUE(mesh.Build());
        MeshOwner meshOwner;
        meshOwner.rejected = rejected;
        mesh.SetOwner(&meshOwner);
        mesh.AddToWorld(&world);

        // One box over each triangle.
        dcPhysicsBox onZero({1.0f, 1.0f, 1.0f});
        dcPhysicsBox onOne({1.0f, 1.0f, 1.0f});
        dcPhysicsBody bodyZero(&world);
        dcPhysicsBody bodyOne(&world);
        bodyZero.SetGeom(&onZero);
        bodyOne.SetGeom(&onOne);
        // The box covers x from -5 to -3 and z from 3 to 5, all on the side where x < z, so it
        // meets triangle 0 alone. Its bottom is at -0.1, just through the surface. The other box
        // mirrors it over triangle 1.
        bodyZero.SetPosition({-4.0f, 0.9f, 4.0f});
        bodyOne.SetPosition({4.0f, 0.9f, -4.0f});
        bodyZero.Enable();
        bodyOne.Enable();
        ContactCounter zero;
        ContactCounter one;
        onZero.SetOwner(&zero);
        onOne.SetOwner(&one);
        onZero.AddToWorld(&world);
        onOne.AddToWorld(&world);
        world.Collide();
        // Both triangles are asked about in both rounds: a rejection drops the contacts, not the
        // question.
        EXPECT_EQ(meshOwner.asked, (std::set<int32_t>{0, 1}));
        EXPECT_GT(zero.contacts, 0);
        if (rejected == 1)
            EXPECT_EQ(one.contacts, 0);
        else
            EXPECT_GT(one.contacts, 0);
        world.Step(1.0f / 75.0f);
    }
}

// Sets question bits without overriding the questions.
class DefaultHandler : public dcCollisionHandler {
public:
    // The flags choose which questions are asked, and the base class answers them. The tests below
    // show that it rejects triangles and culls pairs.
    explicit DefaultHandler(uint32_t flags) : dcCollisionHandler(flags) {}
};

// Rejects every ray hit.
class RayBlocker : public dcCollisionHandler {
public:
    RayBlocker() : dcCollisionHandler(kTriangle) {}
    // For handlers, true means reject, so false keeps the triangle. An owner's message works the
    // other way, with accept set to 0 to reject.
    bool OnTriangle(dcPhysicsGeom*, dcPhysicsGeom*, int32_t) override { return false; }
    // Asked once a ray has met a triangle that OnTriangle let through. Returning true drops the
    // hit, and the index is kept so a test can see which triangle it was.
    bool OnRayTriangle(dcPhysicsGeom*, dcPhysicsGeom*, int32_t triangle, float, float) override
    {
        lastTriangle = triangle;
        return true;
    }
    int32_t lastTriangle = -1;
};

TEST(PhysicsTriMesh, HandlerDefaultsRejectTrianglesAndRayHitsOnlyWhenAsked)
{
    dcPhysicsTriMesh mesh;
    FillSquare(mesh);
    ASSERT_TRUE(mesh.Build());
    dcPhysicsSphere ball(1.0f);
    ball.SetPosition({3.0f, 0.5f, -3.0f});
    dcPhysicsRay ray(100.0f);
    ray.Set({3.0f, 50.0f, -3.0f}, {0.0f, -1.0f, 0.0f});

    // The flag is set but nothing is overridden, so the default answer rejects each triangle and
    // the overlapping ball no longer touches.
    DefaultHandler rejectsAll(dcCollisionHandler::kTriangle);
    mesh.SetCollisionHandler(&rejectsAll);
    EXPECT_FALSE(dcPhysicsCollideGeoms(nullptr, &mesh, &ball));
    EXPECT_FALSE(dcPhysicsCollideGeoms(nullptr, &mesh, &ray)) << "rays are asked the triangle question too";

    // The other geometry's handler is asked too.
    DefaultHandler asksNothing(0);
    // A handler without the flag is not asked, so its default answer has no effect and the contact
    // is back.
    mesh.SetCollisionHandler(&asksNothing);
    EXPECT_TRUE(dcPhysicsCollideGeoms(nullptr, &mesh, &ball));
    // One side rejecting is enough: the mesh's own handler still has no objection.
    ball.SetCollisionHandler(&rejectsAll);
    EXPECT_FALSE(dcPhysicsCollideGeoms(nullptr, &mesh, &ball));

    ball.SetCollisionHandler(nullptr);
    mesh.SetCollisionHandler(&asksNothing);
    EXPECT_TRUE(dcPhysicsCollideGeoms(nullptr, &mesh, &ray));
    RayBlocker blocker;
    mesh.SetCollisionHandler(&blocker);
    EXPECT_FALSE(dcPhysicsCollideGeoms(nullptr, &mesh, &ray));
    // The ray comes down at x = 3, z = -3, where x > z, which is triangle 1.
    EXPECT_EQ(blocker.lastTriangle, 1);
    EXPECT_TRUE(dcPhysicsCollideGeoms(nullptr, &mesh, &ball)) << "only the ray's hit is rejected";
}

// Within one narrow-phase call the filter keeps its answer for a pair whose
// sides hear of no triangle; a side that starts listening is asked at the
// next call, and one that stops is no longer asked.
TEST(PhysicsTriMesh, APairThatAskedNoOneIsAskedAgainOnceASideListens)
{
    dcPhysicsWorld world;
    dcPhysicsTriMesh mesh;
    FillSquare(mesh);
    ASSERT_TRUE(mesh.Build());
    DefaultHandler asksNothing(0);
    mesh.SetCollisionHandler(&asksNothing);
    // Across the square's diagonal: both triangles are candidates.
    dcPhysicsBox box({4.0f, 4.0f, 4.0f});
    box.SetPosition({0.0f, 1.0f, 0.0f});
    // Two calls with no one listening, in both argument orders, give the filter the chance to
    // remember that there is no one to ask.
    EXPECT_TRUE(dcPhysicsCollideGeoms(&world, &mesh, &box));
    EXPECT_TRUE(dcPhysicsCollideGeoms(&world, &box, &mesh));

    MeshOwner owner;
    box.SetOwner(&owner);
    // The owner was set after those calls, so both triangles must be put to it now.
    EXPECT_TRUE(dcPhysicsCollideGeoms(&world, &mesh, &box));
    EXPECT_EQ(owner.asked, (std::set<int32_t>{0, 1}));

    DefaultHandler rejectsAll(dcCollisionHandler::kTriangle);
    box.SetCollisionHandler(&rejectsAll);
    EXPECT_FALSE(dcPhysicsCollideGeoms(&world, &mesh, &box));
    // With the handler and the owner both gone the box touches again. The next lines repeat the
    // change from the mesh's side.
    box.SetCollisionHandler(nullptr);
    box.SetOwner(nullptr);
    EXPECT_TRUE(dcPhysicsCollideGeoms(&world, &mesh, &box));
    mesh.SetCollisionHandler(&rejectsAll);
    EXPECT_FALSE(dcPhysicsCollideGeoms(&world, &mesh, &box));
    mesh.SetCollisionHandler(&asksNothing);

    // A second box between calls of the first: each pair is answered for
    // itself.
    dcPhysicsBox other({4.0f, 4.0f, 4.0f});
    // Same size and place as the first box, so only the handler tells the pairs apart. The calls
    // go first, other, first, so an answer carried from one pair to the next would be wrong.
    other.SetPosition({0.0f, 1.0f, 0.0f});
    other.SetCollisionHandler(&rejectsAll);
    EXPECT_TRUE(dcPhysicsCollideGeoms(&world, &mesh, &box));
    EXPECT_FALSE(dcPhysicsCollideGeoms(&world, &mesh, &other));
    EXPECT_TRUE(dcPhysicsCollideGeoms(&world, &mesh, &box));
}

TEST(PhysicsTriMesh, MeshesOfOneTriangleCollideAndOnlyTheirTriangleIsAskedAbout)
{
    // Two crossing single triangles: the library alone would crash here.
    dcPhysicsTriMesh flat;
    FillOneTriangle(flat);
    ASSERT_TRUE(flat.Build());
    dcPhysicsTriMesh upright;
    FillOneTriangle(upright);
    ASSERT_TRUE(upright.Build());
    // A quarter turn about x. The tip at z = 10 goes to y = -10 and the base to y = 10, so this
    // triangle passes through the flat one along z = 0, from x = -5 to 5.
    upright.SetRotation({0.70710677f, 0.0f, 0.0f, 0.70710677f});
    EXPECT_TRUE(dcPhysicsCollideGeoms(nullptr, &flat, &upright));

    MeshOwner owner;
    flat.SetOwner(&owner);
    // Collects the indices the mesh reports in bulk through the other side's handler, while the
    // owner above is asked about them one at a time.
    struct Lister : dcCollisionHandler {
        Lister() : dcCollisionHandler(kTriangleArray) {}
        void OnTriangleArray(dcPhysicsGeom*, dcPhysicsGeom*, const int32_t* triangles, int32_t count) override
        {
            for (int32_t i = 0; i < count; ++i)
                seen.insert(triangles[i]);
        }
        std::set<int32_t> seen;
    } lister;
    dcPhysicsSphere ball(12.0f);
    ball.SetCollisionHandler(&lister);
    ball.SetPosition({0.0f, 1.0f, 0.0f});
    EXPECT_TRUE(dcPhysicsCollideGeoms(nullptr, &flat, &ball));
    // The mesh has one triangle, so no index but 0 may reach the owner or the handler.
    EXPECT_EQ(owner.asked, (std::set<int32_t>{0}));
    EXPECT_EQ(lister.seen, (std::set<int32_t>{0}));

    dcPhysicsRay ray(100.0f);
    // At z = -5 the triangle spans x from -7.5 to 7.5, so a ray straight down at x = 0 hits well
    // inside it.
    ray.Set({0.0f, 50.0f, -5.0f}, {0.0f, -1.0f, 0.0f});
    EXPECT_TRUE(dcPhysicsCollideGeoms(nullptr, &flat, &ray));
}

TEST(PhysicsTriMesh, TheOtherHandlerGetsTheTriangleList)
{
    struct Lister : dcCollisionHandler {
        Lister() : dcCollisionHandler(kTriangleArray) {}
        // The mesh comes first in the arguments, even though the handler belongs to the box, so a
        // handler can tell which geometry the indices refer to.
        void OnTriangleArray(dcPhysicsGeom* m, dcPhysicsGeom*, const int32_t* triangles, int32_t count) override
        {
            mesh = m;
            for (int32_t i = 0; i < count; ++i)
                seen.insert(triangles[i]);
        }
        dcPhysicsGeom* mesh = nullptr;
        std::set<int32_t> seen;
    } lister;
    dcPhysicsTriMesh mesh;
    FillSquare(mesh);
    ASSERT_TRUE(mesh.Build());
    // Reaches 15 each way over a square of 10, so both triangles have to be in the list.
    dcPhysicsBox box({15.0f, 1.0f, 15.0f});
    box.SetCollisionHandler(&lister);
    dcPhysicsCollideGeoms(nullptr, &mesh, &box);
    EXPECT_EQ(lister.mesh, &mesh);
    EXPECT_EQ(lister.seen, (std::set<int32_t>{0, 1}));
}

TEST(PhysicsShapes, AHandlerThatCullsWithoutOverridingDropsEveryPair)
{
    dcPhysicsWorld world;
    world.CreateQuadTreeSpace({0, 0, 0}, {100, 100, 100}, 3);
    dcPhysicsBox ground({10.0f, 1.0f, 10.0f});
    ground.SetPosition({0.0f, -1.0f, 0.0f});
    ground.AddToWorld(&world);
    dcPhysicsSphere ball(1.0f);
    dcPhysicsBody body(&world);
    body.SetGeom(&ball);
    // The ground's top is at y = 0 and the ball reaches down to -0.1, so the pair makes contacts
    // until the handler is set.
    body.SetPosition({0.0f, 0.9f, 0.0f});
    body.Enable();
    ball.AddToWorld(&world);

    world.Collide();
    EXPECT_GT(world.GetUsedContactJoints(), 0);
    world.Step(1.0f / 75.0f);

    // The default answer to the cull question is to drop the pair, so asking for it without
    // overriding Cull silences the ground completely.
    DefaultHandler culls(dcCollisionHandler::kCull);
    ground.SetCollisionHandler(&culls);
    world.Collide();
    EXPECT_EQ(world.GetStats().narrowCalls, 1) << "counted before, not after";
    EXPECT_EQ(world.GetUsedContactJoints(), 0);
}

TEST(PhysicsSpaces, SpacesHoldGeometriesAndCollideThroughTheNarrowPhase)
{
    dcPhysicsWorld world;
    world.CreateQuadTreeSpace({0, 0, 0}, {100, 100, 100}, 3);
    // A space is itself a geometry: it can be added to the world and nested in the main space.
    dcPhysicsSpace group;
    EXPECT_TRUE(group.GetFlags() & dcPhysicsGeom::kSpace);
    dcPhysicsBox part({1.0f, 1.0f, 1.0f});
    part.SetPosition({0.0f, 0.0f, 0.0f});
    group.Add(&part);
    EXPECT_TRUE(group.Contains(&part));
    EXPECT_EQ(group.GetCount(), 1);
    group.AddToWorld(&world);
    // The group counts as one member of the main space; its own members are not counted there.
    EXPECT_EQ(world.GetMainSpace()->GetCount(), 1);

    dcPhysicsSphere ball(1.0f);
    dcPhysicsBody body(&world);
    body.SetGeom(&ball);
    // The box's top is at y = 1 and the ball's lowest point at 0.9, so they overlap by 0.1.
    body.SetPosition({0.0f, 1.9f, 0.0f});
    body.Enable();
    ball.AddToWorld(&world);
    world.Collide();
    EXPECT_GT(world.GetUsedContactJoints(), 0) << "the member of the space was reached";
    world.Step(1.0f / 75.0f);

    // The group stays in the main space but is now empty, so the ball has nothing left to meet.
    group.Remove(&part);
    EXPECT_EQ(group.GetCount(), 0);
    world.Collide();
    EXPECT_EQ(world.GetUsedContactJoints(), 0);
    world.Step(1.0f / 75.0f);
}

TEST(PhysicsSpaces, GeometriesAddedBeforeTheMainSpaceJoinItWhenItIsMade)
{
    dcPhysicsWorld world;
    dcPhysicsSphere early(1.0f);
    // There is no main space yet, so the sphere can only wait. It already reports its world, while
    // its place in the space comes later.
    early.AddToWorld(&world);
    EXPECT_EQ(early.GetWorld(), &world);
    dcPhysicsSphere gone(1.0f);
    gone.AddToWorld(&world);
    gone.RemoveFromWorld(&world);
    EXPECT_EQ(gone.GetWorld(), nullptr);
    {
        // Deleted while still waiting. The world has to forget it, or the new space would be
        // handed a geometry that no longer exists.
        dcPhysicsSphere deleted(1.0f);
        deleted.AddToWorld(&world);
    }
    fixtures::LogCapture log(2);
    dcPhysicsSpace* space = world.CreateQuadTreeSpace({0, 0, 0}, {100, 100, 100}, -2);
    ASSERT_NE(space, nullptr);
    EXPECT_TRUE(log.Contains("dcPhysicsSpace: Quadtree depth -2 clamped to 1"));
    // Only the early sphere joins: one of the others was removed and one deleted before the space
    // was made.
    EXPECT_EQ(space->GetCount(), 1);
    EXPECT_TRUE(space->Contains(&early));
    // While a main space exists a second request returns that one, whatever size is asked for.
    EXPECT_EQ(world.CreateQuadTreeSpace({0, 0, 0}, {1, 1, 1}, 2), space);
}

TEST(PhysicsSpaces, GeometriesOutliveTheirWorld)
{
    dcPhysicsSphere ball(1.0f);
    dcPhysicsBody* body = nullptr;
    {
        dcPhysicsWorld world;
        world.CreateQuadTreeSpace({0, 0, 0}, {100, 100, 100}, 3);
        ball.AddToWorld(&world);
        // On the heap so that it outlives the world, whose end must cut the links to both the body
        // and the ball.
        body = new dcPhysicsBody(&world);
        body->SetGeom(&ball);
    }
    EXPECT_EQ(ball.GetWorld(), nullptr);
    EXPECT_EQ(ball.GetBody(), nullptr);
    EXPECT_EQ(body->GetWorld(), nullptr);
    // Calls on a body without a world must do no harm; it simply stays disabled.
    body->SetPosition({1.0f, 2.0f, 3.0f});
    EXPECT_FALSE(body->IsEnabled());
    delete body;
    ball.SetPosition({1.0f, 0.0f, 0.0f});
    ExpectNear(ball.GetPosition(), {1.0f, 0.0f, 0.0f});
    // Free, it can join another world's main space.
    dcPhysicsWorld other;
    other.CreateQuadTreeSpace({0, 0, 0}, {10, 10, 10}, 2);
    ball.AddToWorld(&other);
    EXPECT_TRUE(other.GetMainSpace()->Contains(&ball));
    ball.RemoveFromWorld(&other);
}

// A ball of radius 1 on an awake body, in the world's main space.
struct Ball {
    // Members are built before these lines run, so the shape is attached first and then placed
    // through the body, which carries it along.
    Ball(dcPhysicsWorld& world, const dcVector3& at) : body(&world)
    {
        body.SetGeom(&ball);
        body.SetPosition(at);
        body.Enable();
        ball.AddToWorld(&world);
    }
    // Before the body, which goes first.
    dcPhysicsSphere ball{1.0f};
    dcPhysicsBody body;
};

// A ground box whose top face is at y = 0, in the world's main space.
struct Ground {
    explicit Ground(dcPhysicsWorld& world)
    {
        // The box is 1 high each way from its centre, so centring it at -1 puts the top at 0. It
        // has no body and does not move.
        box.SetPosition({0.0f, -1.0f, 0.0f});
        box.AddToWorld(&world);
    }
    dcPhysicsBox box{{50.0f, 1.0f, 50.0f}};
};

// A mesh rebuilt while it sits in a space (the city mesh of a world loaded
// over another): the space learns its new bounds, and the collision pass
// finds it where its new triangles lie, not where the old ones were.
TEST(PhysicsTriMesh, AMeshRebuiltInsideASpaceCollidesWhereItsNewTrianglesLie)
{
    struct Case {
        const char* name;
        bool inGroup; // in a simple space of its own, else in the main space
    };
    // In the second case the mesh sits one level deeper, so the change of bounds has to pass
    // through the group to the main space.
    for (const Case& c : {Case{"the main space", false}, Case{"a simple space", true}}) {
        SCOPED_TRACE(c.name);
        dcPhysicsWorld world;
        world.CreateQuadTreeSpace({0, 0, 0}, {1000, 1000, 1000}, 4);
        dcPhysicsSpace group;
        dcPhysicsTriMesh mesh;
        FillSquare(mesh);
        ASSERT_TRUE(mesh.Build());
        if (c.inGroup) {
            group.Add(&mesh);
            group.AddToWorld(&world);
        } else {
            mesh.AddToWorld(&world);
        }
        // The spaces take in the mesh's first bounds before it is rebuilt, so bounds that were not
        // refreshed would be noticed below.
        world.CleanSpace();
        world.Collide();
        world.Step(1.0f / 75.0f);

        // The same square, 500 units east and 40 up.
        for (dcVector3& v : mesh.Vertices()) {
            v.x += 500.0f;
            v.y += 40.0f;
        }
        // Moving the vertices alone changes nothing in collisions; the new place counts from this
        // build on.
        ASSERT_TRUE(mesh.Build());
        Ball ball(world, {0.0f, 100.0f, 0.0f});
        for (const dcVector3& at : {dcVector3{3.0f, 0.5f, -3.0f}, dcVector3{503.0f, 40.5f, -3.0f}}) {
            ball.body.SetPosition(at);
            world.Collide();
            // The comparison on the right is the expected answer: false at x = 3, where the old
            // square lay, and true at x = 503 over the new one.
            EXPECT_EQ(world.GetUsedContactJoints() > 0, at.x > 100.0f) << at.x;
            world.Step(1.0f / 75.0f);
        }
    }
}

// A world loaded over another starts from a new main space of its own size:
// the old one goes, the geometries that still belong to the physics world
// wait outside any space and join the next one, and those deleted meanwhile
// are forgotten.
TEST(PhysicsSpaces, TheMainSpaceCanBeDestroyedAndMadeAnewForAnotherWorld)
{
    // The order matters here: four geometries join, the space goes, one is deleted and one removed
    // while there is none, and then a new space with another box is made.
    dcPhysicsWorld world;
    {
        fixtures::LogCapture log(2);
        world.DestroyMainSpace();
        EXPECT_TRUE(log.Lines().empty()) << "nothing to destroy";
    }
    ASSERT_NE(world.CreateQuadTreeSpace({0, 0, 0}, {100, 50, 100}, 3), nullptr);
    dcVector3 centre;
    dcVector3 extents;
    ASSERT_TRUE(world.GetMainSpace()->GetQuadTreeBox(centre, extents));
    ExpectNear(extents, {100, 50, 100});
    dcPhysicsSpace simple;
    // A simple space has no box to report, so the call returns false.
    EXPECT_FALSE(simple.GetQuadTreeBox(centre, extents));

    Ground ground(world);
    auto gone = std::make_unique<dcPhysicsSphere>(1.0f);
    gone->AddToWorld(&world);
    dcPhysicsSphere freed(1.0f);
    freed.AddToWorld(&world);
    dcPhysicsSpace group;
    group.AddToWorld(&world);
    // The ground box, the two spheres and the group.
    ASSERT_EQ(world.GetMainSpace()->GetCount(), 4);

    world.DestroyMainSpace();
    EXPECT_EQ(world.GetMainSpace(), nullptr);
    EXPECT_EQ(ground.box.GetWorld(), &world) << "it still belongs to the physics world";
    gone.reset();
    freed.RemoveFromWorld(&world);
    // A collision pass without a main space is allowed and finds nothing.
    world.Collide();
    EXPECT_EQ(world.GetUsedContactJoints(), 0);

    dcPhysicsSpace* space = world.CreateQuadTreeSpace({500, 0, 0}, {2000, 80, 1000}, 4);
    ASSERT_NE(space, nullptr);
    ASSERT_TRUE(space->GetQuadTreeBox(centre, extents));
    ExpectNear(centre, {500, 0, 0});
    ExpectNear(extents, {2000, 80, 1000});
    EXPECT_EQ(space->GetCount(), 2) << "the ground and the group, not the deleted or the removed";
    EXPECT_TRUE(space->Contains(&ground.box));
    EXPECT_TRUE(space->Contains(&group));
    EXPECT_FALSE(space->Contains(&freed));

    // Checks that the ground not only is listed in the new space but collides there: the ball
    // overlaps its top by 0.1.
    Ball ball(world, {0.0f, 0.9f, 0.0f});
    world.Collide();
    EXPECT_GT(world.GetUsedContactJoints(), 0);
    world.Step(1.0f / 75.0f);
}

TEST(PhysicsSpaces, TheMainSpaceIsNotDestroyedDuringACollisionPass)
{
    dcPhysicsWorld world;
    dcPhysicsSpace* space = world.CreateQuadTreeSpace({0, 0, 0}, {100, 100, 100}, 3);
    Ground ground(world);
    Ball ball(world, {0.0f, 0.9f, 0.0f});
    // Asks for the main space to be destroyed from inside the cull question, while the pass is
    // still going through it. Returning false lets the pair go on to the narrow phase.
    struct Destroyer : dcCollisionHandler {
        dcPhysicsWorld* world = nullptr;
        Destroyer() { SetFlags(kCull); }
        bool Cull(dcPhysicsGeom*, dcPhysicsGeom*) override
        {
            world->DestroyMainSpace();
            return false;
        }
    } destroyer;
    destroyer.world = &world;
    ball.ball.SetCollisionHandler(&destroyer);
    fixtures::LogCapture log(1);
    world.Collide();
    EXPECT_TRUE(log.Contains("dcPhysicsWorld: Cannot destroy the main space during a collision pass"));
    // The refusal leaves the same space in place, and the contacts below show that the pass ran to
    // its end.
    EXPECT_EQ(world.GetMainSpace(), space);
    EXPECT_GT(world.GetUsedContactJoints(), 0);
    world.Step(1.0f / 75.0f);
}

} // namespace
