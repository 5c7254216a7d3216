// What the car and the car-type preview draw, watched through the car's
// mesh-draw hook: the preview's passes, lift and mesh choice, the door mesh
// at an opening, the shadow corners and the chase orientation.
#include "engine/render/dcMesh.h"
#include "game/vehicles/dcCarDraw.h"
#include "game/vehicles/dcCarType.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

// The preview test hooks mesh drawing so that each call lands as a Draw in one static list, then
// checks the list by mesh, matrix and pass. WatchDraws empties the list and sets the hook, so it
// has to exist before DrawPreview runs, and PreviewType supplies a car type with known numbers.
// The CarDraw tests need no hook: they pass literal values to free functions and compare what
// comes back.
struct Draw {
    dcMesh* mesh;
    dcMatrix world;
    int32_t pass;
};

// The hook lambda captures nothing, so the list has to be reachable without an object.
std::vector<Draw>& Draws()
{
    static std::vector<Draw> draws;
    return draws;
}

class WatchDraws {
public:
    WatchDraws()
    {
        Draws().clear();
        dcSetCarMeshDraw([](dcMesh* mesh, const dcMatrix& world, int32_t pass) {
            Draws().push_back({mesh, world, pass});
        });
    }
    ~WatchDraws() { dcSetCarMeshDraw(nullptr); }
};

std::unique_ptr<dcMesh> Mesh(const char* name)
{
    return std::make_unique<dcMesh>(dcString::FromChars(name));
}

std::unique_ptr<dcCarType> PreviewType(bool chassis, bool doors)
{
    auto type = std::make_unique<dcCarType>();
    if (chassis) {
        type->chassisMeshes.push_back(Mesh("chassis0"));
        type->chassisMeshes.push_back(Mesh("chassis1"));
    }
    if (doors) {
        type->doorMeshes.push_back(Mesh("door0"));
        type->doorMeshes.push_back(Mesh("door1"));
    }
    type->frontWheelMesh = Mesh("front");
    type->backWheelMesh = Mesh("back");
    // With the wheels at y -2 and a radius of 3, a wheel's foot lies 5 below the type's origin;
    // the lift height checked below depends on these numbers.
    type->wheelPos[0] = {5.0f, -2.0f, 8.0f};
    type->wheelPos[1] = {-5.0f, -2.0f, 8.0f};
    type->wheelPos[2] = {5.0f, -2.0f, -8.0f};
    type->wheelPos[3] = {-5.0f, -2.0f, -8.0f};
    type->collisionBox = {{0.0f, -1.0f, 0.0f}, {9.0f, 6.0f, 20.0f}};
    type->wheelRadius[0] = 3.0f;
    return type;
}

TEST(CarTypePreview, DrawsThirtyTwoPassesLiftedOntoItsWheels)
{
    const struct {
        bool chassis;
        bool doors;
        // Four wheels are drawn in each pass, plus one chassis and one door if the type has them:
        // 4 + 1 + 1 = 6, so 32 passes give 192 draws.
        int32_t perPass;
    } cases[] = {{true, true, 6}, {true, false, 5}, {false, true, 5}, {false, false, 4}};
    for (const auto& c : cases) {
        // Made anew for each case, so the count starts from zero and no mesh pointers from the
        // previous case's destroyed type remain.
        WatchDraws watch;
        auto type = PreviewType(c.chassis, c.doors);
        type->DrawPreview(nullptr, dcMatrixIdentity);
        ASSERT_EQ(Draws().size(), static_cast<size_t>(32 * c.perPass)) << c.chassis << c.doors;
        EXPECT_EQ(Draws().front().pass, 0);
        EXPECT_EQ(Draws().back().pass, 31);
        for (const Draw& d : Draws()) {
            // Testing c.chassis first keeps element 0 of an empty chassis list from being read.
            if (c.chassis && d.mesh == type->chassisMeshes[0].get()) {
                EXPECT_FLOAT_EQ(d.world(3, 1), 2.0f + 1.0f + 3.0f) << "lift height";
            }
            if (!type->chassisMeshes.empty()) {
                EXPECT_NE(d.mesh, type->chassisMeshes[1].get()) << "damage is not shown";
            }
            if (!type->doorMeshes.empty()) {
                EXPECT_NE(d.mesh, type->doorMeshes[1].get());
            }
        }
        // Wheel 1 stands at its place, turned half round.
        const Draw& w1 = Draws()[c.chassis ? 2 : 1];
        // The index assumes the chassis, if there is one, is drawn first and wheel 0 next; a door
        // must not come before the wheels.
        EXPECT_EQ(w1.mesh, type->frontWheelMesh.get());
        EXPECT_NEAR(w1.world(3, 0), -5.0f, 1e-4f);
        // A half turn about the upright axis gives cos 180 = -1 here.
        EXPECT_NEAR(w1.world(0, 0), -1.0f, 1e-4f);
    }
}

TEST(CarDraw, DoorMeshFollowsTheOpening)
{
    // An opening past 1 stays on the last mesh (7.0 of 3 meshes gives 2), a part opening picks a
    // lower one, and a type with no door meshes gives -1.
    const struct {
        int32_t count;
        float door;
        int32_t mesh;
    } cases[] = {{3, 0.0f, 0}, {3, 1.0f, 2}, {3, 0.5f, 1}, {3, 0.2f, 0}, {1, 0.7f, 0}, {0, 0.5f, -1}, {3, 7.0f, 2}};
    for (const auto& c : cases)
        EXPECT_EQ(dcCarDoorMesh(c.count, c.door), c.mesh) << c.count << " " << c.door;
}

TEST(CarDraw, ShadowCornersSitOutsideTheCollisionBox)
{
    const dcBox box = {{1.0f, 0.0f, 0.0f}, {9.0f, 6.0f, 20.0f}};
    // The box centre counts: on x its faces are at 1 + 9 = 10 and 1 - 9 = -8, and the corner goes
    // 2 beyond the face on the wheel's side. The height is the wheel's own.
    const struct {
        dcVector3 wheel;
        dcVector3 corner;
    } cases[] = {
        {{5.0f, -4.0f, 8.0f}, {10.0f + 2.0f, -4.0f, 20.0f + 2.0f}},
        {{-5.0f, -4.0f, -8.0f}, {-8.0f - 2.0f, -4.0f, -20.0f - 2.0f}},
    };
    for (const auto& c : cases) {
        const dcVector3 got = dcCarShadowCorner(c.wheel, box);
        EXPECT_NEAR(got.x, c.corner.x, 1e-4f);
        EXPECT_NEAR(got.y, c.corner.y, 1e-4f);
        EXPECT_NEAR(got.z, c.corner.z, 1e-4f);
    }
}

TEST(CarDraw, ChaseOrientationIsTheCarsOwnBelowASquaredSpeedOf20000)
{
    dcQuaternion car = dcQuaternionIdentity;
    dcQuatRotateY(car, 0.7f);
    // 50² + 100² = 12500, below the limit; the sideways run further down has 300² = 90000.
    const dcQuaternion slow = dcCarChaseRotation(car, {50.0f, 0.0f, -100.0f}, false);
    const float dot = slow.x * car.x + slow.y * car.y + slow.z * car.z + slow.w * car.w;
    // A quaternion and its negative are the same rotation, so the dot product's sign is dropped.
    EXPECT_NEAR(std::fabs(dot), 1.0f, 1e-4f);

    const dcQuaternion fast = dcCarChaseRotation(car, {300.0f, 0.0f, 0.0f}, false);
    const float fastDot = fast.x * car.x + fast.y * car.y + fast.z * car.z + fast.w * car.w;
    // The dot product is the cosine of half the angle, so below 0.999 means a turn of more than
    // about 5 degrees.
    EXPECT_LT(std::fabs(fastDot), 0.999f) << "fast sideways motion turns the view";
}

} // namespace
