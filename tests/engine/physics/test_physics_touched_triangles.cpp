// The owners of a mesh hear only of triangles the other geometry reaches:
// the library offers a sphere triangles far out of its reach, and a street
// named by the last triangle heard of would be a street nowhere near. With
// nobody to hear of triangles, the pass makes the same contacts.
#include "engine/core/dcEntity.h"
#include "engine/physics/dcPhysicsMessages.h"
#include "engine/physics/dcPhysicsShapes.h"
#include "engine/physics/dcPhysicsTriMesh.h"
#include "engine/physics/dcPhysicsWorld.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <set>

namespace {

// Records the rectangle (the triangle's fourth int) of every triangle asked
// about, accepting them all.
class RectangleOwner : public dcEntity {
    DC_DECLARE_ENTITY(RectangleOwner);

public:
    explicit RectangleOwner(dcPhysicsTriMesh* mesh) : m_mesh(mesh) { DC_MESSAGE(dcMsgTriangleContact, OnTriangle); }
    std::set<int32_t> asked;

private:
    void OnTriangle(dcTriangleContactMessage* m)
    {
        if (m->triangle >= 0 && m->triangle < m_mesh->Triangles().Count())
            asked.insert(m_mesh->Triangles()[m->triangle].unused);
    }
    dcPhysicsTriMesh* m_mesh;
};
DC_DEFINE_ENTITY(RectangleOwner, dcEntity)

enum Rectangle : int32_t { kGround = 0, kLongStreet = 1, kCrossStreet = 2 };

// Two triangles over (x0, z0)-(x1, z1) at y = 0, tagged with the rectangle.
void AddRectangle(dcPhysicsTriMesh& mesh, float x0, float z0, float x1, float z1, int32_t tag)
{
    const int32_t first = mesh.Vertices().Count();
    mesh.Vertices().Add({x0, 0.0f, z0});
    mesh.Vertices().Add({x0, 0.0f, z1});
    mesh.Vertices().Add({x1, 0.0f, z1});
    mesh.Vertices().Add({x1, 0.0f, z0});
    mesh.Triangles().Add({{first, first + 1, first + 2}, tag});
    mesh.Triangles().Add({{first, first + 2, first + 3}, tag});
}

// Ground 4000 wide, crossed at the origin by two streets 80 wide and 4000
// long: long thin triangles, all at the same height.
bool BuildCrossedStreets(dcPhysicsTriMesh& mesh)
{
    AddRectangle(mesh, -2000.0f, -2000.0f, 2000.0f, 2000.0f, kGround);
    AddRectangle(mesh, -2000.0f, -40.0f, 2000.0f, 40.0f, kLongStreet);
    AddRectangle(mesh, -40.0f, -2000.0f, 40.0f, 2000.0f, kCrossStreet);
    return mesh.Build();
}

struct TouchCase {
    const char* name;
    std::function<std::unique_ptr<dcPhysicsGeom>()> make;
    dcVector3 at;
    std::set<int32_t> touched;
};

std::unique_ptr<dcPhysicsGeom> Sphere() { return std::make_unique<dcPhysicsSphere>(100.0f); }
std::unique_ptr<dcPhysicsGeom> Box() { return std::make_unique<dcPhysicsBox>(dcVector3{2.0f, 1.0f, 4.0f}); }

TEST(PhysicsTouchedTriangles, OwnersHearOnlyOfTrianglesTheGeometryReaches)
{
    dcPhysicsTriMesh mesh;
    ASSERT_TRUE(BuildCrossedStreets(mesh));
    RectangleOwner owner(&mesh);
    mesh.SetOwner(&owner);

    const TouchCase cases[] = {
        {"SphereOnTheLongStreet", Sphere, {-500.0f, 5.0f, 0.0f}, {kGround, kLongStreet}},
        {"SphereFarEastOnTheLongStreet", Sphere, {1500.0f, 5.0f, 0.0f}, {kGround, kLongStreet}},
        {"SphereOnTheCrossStreet", Sphere, {0.0f, 5.0f, -900.0f}, {kGround, kCrossStreet}},
        {"SphereReachingBothStreets", Sphere, {-100.0f, 5.0f, 100.0f}, {kGround, kLongStreet, kCrossStreet}},
        {"SphereOnTheGroundOnly", Sphere, {-500.0f, 5.0f, 300.0f}, {kGround}},
        {"SphereGrazing", Sphere, {-500.0f, 99.9f, 0.0f}, {kGround, kLongStreet}},
        {"SphereAboveItAll", Sphere, {-500.0f, 150.0f, 0.0f}, {}},
        {"BoxOnTheLongStreet", Box, {-500.0f, 0.5f, 0.0f}, {kGround, kLongStreet}},
        {"BoxOnTheCrossStreet", Box, {0.0f, 0.5f, 1000.0f}, {kGround, kCrossStreet}},
    };
    for (const TouchCase& c : cases) {
        SCOPED_TRACE(c.name);
        owner.asked.clear();
        const std::unique_ptr<dcPhysicsGeom> other = c.make();
        other->SetPosition(c.at);
        dcPhysicsWorld world;
        const bool touched = dcPhysicsCollideGeoms(&world, &mesh, other.get());
        EXPECT_EQ(owner.asked, c.touched);
        // Keeping far triangles from the owners loses no contact.
        EXPECT_EQ(touched, !c.touched.empty());
    }
}

TEST(PhysicsTouchedTriangles, WithNobodyToHearOfTrianglesThePassMakesTheSameContacts)
{
    dcPhysicsTriMesh mesh;
    ASSERT_TRUE(BuildCrossedStreets(mesh));
    RectangleOwner owner(&mesh);
    struct Case {
        const char* name;
        std::function<std::unique_ptr<dcPhysicsGeom>()> make;
        dcVector3 at;
    };
    const Case cases[] = {
        {"SphereReachingBothStreets", Sphere, {-100.0f, 5.0f, 100.0f}},
        {"SphereGrazing", Sphere, {-500.0f, 99.9f, 0.0f}},
        {"SphereAboveItAll", Sphere, {-500.0f, 150.0f, 0.0f}},
        {"BoxOnTheCrossStreet", Box, {0.0f, 0.5f, 1000.0f}},
        {"BoxSunkIn", Box, {300.0f, -0.2f, 20.0f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::unique_ptr<dcPhysicsGeom> other = c.make();
        other->SetPosition(c.at);
        int32_t contacts[2] = {};
        bool touched[2] = {};
        for (int32_t heard = 0; heard < 2; ++heard) {
            mesh.SetOwner(heard ? &owner : nullptr);
            owner.asked.clear();
            dcPhysicsWorld world;
            touched[heard] = dcPhysicsCollideGeoms(&world, &mesh, other.get());
            contacts[heard] = world.GetStats().contacts;
        }
        mesh.SetOwner(nullptr);
        EXPECT_EQ(touched[0], touched[1]);
        EXPECT_EQ(contacts[0], contacts[1]);
        EXPECT_EQ(contacts[1] > 0, touched[1]);
    }
}

} // namespace
