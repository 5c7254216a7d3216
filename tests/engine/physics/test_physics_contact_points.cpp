// Where the collision pass puts the contacts of a box against a wall of
// long triangles, as a city's building faces are made.
#include "engine/core/dcEntity.h"
#include "engine/core/dcMatrix.h"
#include "engine/physics/dcPhysicsBody.h"
#include "engine/physics/dcPhysicsMessages.h"
#include "engine/physics/dcPhysicsShapes.h"
#include "engine/physics/dcPhysicsTriMesh.h"
#include "engine/physics/dcPhysicsWorld.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// Keeps the position of every contact its geometry is told of.
class ContactPoints : public dcEntity {
    DC_DECLARE_ENTITY(ContactPoints);

public:
    ContactPoints() { DC_MESSAGE(dcMsgContact, OnContact); }
    std::vector<dcVector3> points;

private:
    void OnContact(dcContactMessage* m) { points.push_back(m->position); }
};
DC_DEFINE_ENTITY(ContactPoints, dcEntity)

// A box the size of a car's body brushing, at an angle, a wall 180 wide
// and 360 high whose face is two triangles: every contact lies on the box,
// none up the wall or under the ground.
TEST(PhysicsContactPoints, ABoxAgainstALongTriangleWallTouchesItWhereTheBoxIs)
{
    const float kHalf[3] = {9.0f, 4.25f, 22.0f};
    struct Case {
        float yaw;  // radians about y
        float roll; // radians about z
        float x;
    };
    // Either way round and along the wall; the wall's diagonal runs from
    // its bottom right to its top left.
    const Case cases[] = {{-0.1f, 0.0f, 0.0f}, {-0.35f, 0.0f, -46.0f}, {-0.5f, 0.05f, 45.0f},
                          {0.1f, 0.0f, 0.0f},  {0.35f, 0.0f, -46.0f},  {0.5f, -0.05f, 45.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "yaw " << c.yaw << " roll " << c.roll << " at x " << c.x);
        dcPhysicsWorld world;
        world.CreateQuadTreeSpace({0.0f, 0.0f, 0.0f}, {1000.0f, 1000.0f, 1000.0f}, 4);
        dcPhysicsTriMesh wall;
        wall.Vertices().Add({90.0f, 0.0f, 0.0f});
        wall.Vertices().Add({90.0f, 360.0f, 0.0f});
        wall.Vertices().Add({-90.0f, 360.0f, 0.0f});
        wall.Vertices().Add({-90.0f, 0.0f, 0.0f});
        // Facing -z, toward the box.
        wall.Triangles().Add({{0, 1, 2}, 0});
        wall.Triangles().Add({{0, 2, 3}, 0});
        wall.SetCategoryBits(1);
        wall.SetCollideBits(0);
        ASSERT_TRUE(wall.Build());
        wall.AddToWorld(&world);

        world.BeginStep();
        ContactPoints owner;
        dcPhysicsBox box({kHalf[0], kHalf[1], kHalf[2]});
        box.SetOwner(&owner);
        box.SetCategoryBits(4);
        box.SetCollideBits(1);
        // A moving body: resting geometries are not tested.
        dcPhysicsBody body(&world);
        body.SetGeom(&box);
        dcQuaternion turn = dcQuaternionIdentity;
        dcQuatRotateY(turn, c.yaw);
        dcQuaternion lean = dcQuaternionIdentity;
        dcQuatRotateZ(lean, c.roll);
        body.SetQuaternion(dcQuatMultiply(lean, turn));
        // Its nearest corner 1.5 units into the wall, its bottom 5.5 above
        // the ground.
        const dcMatrix r = dcQuatToMatrix(box.GetRotation());
        float reach = 0.0f;
        for (int32_t k = 0; k < 3; ++k)
            reach += std::fabs(r(k, 2)) * kHalf[k];
        const dcVector3 centre = {c.x, 9.75f, -(reach - 1.5f)};
        body.SetPosition(centre);
        body.Enable();
        box.AddToWorld(&world);

        world.Collide();
        ASSERT_FALSE(owner.points.empty());
        dcVector3 middle, half;
        box.GetBounds(middle, half);
        const dcVector3 low = middle - half;
        const dcVector3 high = middle + half;
        for (const dcVector3& p : owner.points) {
            EXPECT_GE(p.y, low.y - 0.01f) << "under the box";
            EXPECT_LE(p.y, high.y + 0.01f) << "up the wall above the box";
            EXPECT_GE(p.x, low.x - 0.01f);
            EXPECT_LE(p.x, high.x + 0.01f);
            EXPECT_GE(p.z, low.z - 0.01f);
            EXPECT_LE(p.z, high.z + 0.01f);
        }
    }
}

} // namespace
