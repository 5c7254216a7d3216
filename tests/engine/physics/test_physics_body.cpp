// Bodies and joints: conventions, mass, offsets, the wheel joint.
#include "engine/physics/dcCollisionHandler.h"
#include "engine/physics/dcPhysicsBody.h"
#include "engine/physics/dcPhysicsJoint.h"
#include "engine/physics/dcPhysicsShapes.h"
#include "engine/physics/dcPhysicsSpace.h"
#include "engine/physics/dcPhysicsWorld.h"
#include "tools/fixtures/LogCapture.h"

#include <gtest/gtest.h>

#include <ode/ode.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

constexpr float kDt = 1.0f / 75.0f;

void ExpectNear(const dcVector3& a, const dcVector3& b, float tolerance = 1e-5f)
{
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}

dcQuaternion AxisAngle(const dcVector3& axis, float angle)
{
    const float s = std::sin(angle * 0.5f);
    return {axis.x * s, axis.y * s, axis.z * s, std::cos(angle * 0.5f)};
}

TEST(PhysicsBody, StartsAsleepWithNothingSet)
{
    dcPhysicsWorld world;
    dcPhysicsBody body(&world);
    EXPECT_FALSE(body.IsEnabled());
    EXPECT_EQ(body.GetFlags(), 0u);
    EXPECT_EQ(body.GetSplit(), 0u);
    EXPECT_EQ(body.GetIdleTime(), 0.0f);
    EXPECT_EQ(body.GetGeom(), nullptr);
    EXPECT_TRUE(body.IsBody());
    EXPECT_EQ(world.GetBodyCount(), 1);
    EXPECT_EQ(world.GetHistoryCount(&body), 0);
    EXPECT_EQ(dcPhysicsBody::FromODE(body.GetODEBody()), &body);
    {
        dcPhysicsBody other(&world);
        EXPECT_EQ(world.GetBodyCount(), 2);
    }
    EXPECT_EQ(world.GetBodyCount(), 1);
}

TEST(PhysicsBody, QuaternionsAndTransformsFollowTheEngineConventions)
{
    dcPhysicsWorld world;
    dcPhysicsBody body(&world);
    body.SetPosition({1.0f, 2.0f, 3.0f});
    body.SetQuaternion({0.0f, 0.0f, 0.0f, 1.0f});
    const dcMatrix identity = body.GetTransform();
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 4; ++col)
            EXPECT_EQ(identity(row, col), row == col ? 1.0f : 0.0f);
    EXPECT_EQ(identity(3, 0), 1.0f);
    EXPECT_EQ(identity(3, 1), 2.0f);
    EXPECT_EQ(identity(3, 2), 3.0f);
    EXPECT_EQ(identity(3, 3), 1.0f);

    // The library keeps w first; the wrapper hands back x, y, z, w and the
    // same matrix the engine's own conversion makes.
    const dcQuaternion q = AxisAngle({0.0f, 1.0f, 0.0f}, 1.5707964f);
    body.SetQuaternion(q);
    const dReal* raw = dBodyGetQuaternion(body.GetODEBody());
    EXPECT_NEAR(raw[0], q.w, 1e-6);
    EXPECT_NEAR(raw[2], q.y, 1e-6);
    const dcQuaternion back = body.GetQuaternion();
    EXPECT_NEAR(back.y, q.y, 1e-6f);
    EXPECT_NEAR(back.w, q.w, 1e-6f);
    const dcMatrix m = body.GetTransform();
    const dcMatrix expected = dcQuatToMatrix(q);
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col)
            EXPECT_NEAR(m(row, col), expected(row, col), 1e-6f);
    // Row 0 is where the local x axis points: a quarter turn about y sends
    // it to -z.
    ExpectNear({m(0, 0), m(0, 1), m(0, 2)}, {0.0f, 0.0f, -1.0f}, 1e-6f);

    dcMatrix rotation = dcMatrixIdentity;
    rotation(3, 0) = 99.0f;
    body.GetRotation(rotation);
    EXPECT_EQ(rotation(3, 0), 99.0f) << "row 3 is left as it was";
    EXPECT_NEAR(rotation(0, 2), -1.0f, 1e-6f);

    // SetTransform takes a matrix GetTransform made.
    dcPhysicsBody copy(&world);
    copy.SetTransform(m);
    ExpectNear(copy.GetPosition(), {1.0f, 2.0f, 3.0f});
    const dcMatrix again = copy.GetTransform();
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(again.m[i], m.m[i], 1e-6f);
    copy.SetRotation(dcMatrixIdentity);
    EXPECT_NEAR(copy.GetQuaternion().w, 1.0f, 1e-6f);
    ExpectNear(copy.GetPosition(), {1.0f, 2.0f, 3.0f});
}

TEST(PhysicsBody, MassAndInertia)
{
    dcPhysicsWorld world;
    dcPhysicsBody body(&world);
    body.SetMass(12.0f);
    EXPECT_FLOAT_EQ(body.GetMass(), 12.0f);
    body.SetBoxInertia({0.5f, 1.0f, 1.5f});
    ExpectNear(body.GetInertiaDiagonal(), {13.0f, 10.0f, 5.0f}, 1e-4f);
    body.SetMass(10.0f);
    ExpectNear(body.GetInertiaDiagonal(), {13.0f, 10.0f, 5.0f}, 1e-4f); // the inertia stays
    body.SetSphereInertia(2.0f);
    ExpectNear(body.GetInertiaDiagonal(), {16.0f, 16.0f, 16.0f}, 1e-4f);

    body.SetCenterOfMass({0.0f, 0.0f, 0.0f});
    ExpectNear(body.GetCenterOfMass(), {0.0f, 0.0f, 0.0f});
    // The library stops the process on a centre off the body's origin; the
    // moved mass shows in the inertia about the origin instead:
    // diagonal + m (|c|^2 - c_i^2) with |c|^2 = 1.3125.
    body.SetCenterOfMass({0.25f, -0.5f, 1.0f});
    ExpectNear(body.GetCenterOfMass(), {0.25f, -0.5f, 1.0f});
    ExpectNear(body.GetInertiaDiagonal(), {28.5f, 26.625f, 19.125f}, 1e-3f);
    body.SetMass(10.0f);
    EXPECT_FLOAT_EQ(body.GetMass(), 10.0f);
    ExpectNear(body.GetCenterOfMass(), {0.25f, -0.5f, 1.0f});
    ExpectNear(body.GetInertiaDiagonal(), {28.5f, 26.625f, 19.125f}, 1e-3f);
    dMass record;
    dBodyGetMass(body.GetODEBody(), &record);
    EXPECT_NEAR(record.I[1], -10.0 * 0.25 * -0.5, 1e-4); // -m cx cy
    EXPECT_NEAR(record.I[6], -10.0 * -0.5 * 1.0, 1e-4);  // -m cy cz
    // Setting it again replaces the centre rather than adding to it.
    body.SetCenterOfMass({0.25f, -0.5f, 1.0f});
    ExpectNear(body.GetInertiaDiagonal(), {28.5f, 26.625f, 19.125f}, 1e-3f);
    body.SetCenterOfMass(dcVector3Zero);
    ExpectNear(body.GetInertiaDiagonal(), {16.0f, 16.0f, 16.0f}, 1e-3f);
    dBodyGetMass(body.GetODEBody(), &record);
    EXPECT_NEAR(record.I[1], 0.0, 1e-4);
    body.SetCenterOfMass({0.25f, -0.5f, 1.0f});
    body.Enable();
    body.AddForce({10.0f, 0.0f, 0.0f});
    world.Step(kDt);
    EXPECT_NEAR(body.GetLinearVel().x, kDt, 1e-5f);

    // Masses the library would stop the process on are refused.
    fixtures::LogCapture log(2);
    body.SetMass(0.0f);
    body.SetMass(-3.0f);
    body.SetMass(NAN);
    EXPECT_FLOAT_EQ(body.GetMass(), 10.0f);
    body.SetBoxInertia({0.0f, 0.0f, 0.0f});
    ExpectNear(body.GetInertiaDiagonal(), {28.5f, 26.625f, 19.125f}, 1e-3f);
    EXPECT_TRUE(log.Contains("dcPhysicsBody: Refused a mass that is not positive"));
}

TEST(PhysicsBody, RotationsAndPositionsTheLibraryCannotTakeAreRefused)
{
    dcPhysicsWorld world;
    dcPhysicsBody body(&world);
    body.SetPosition({1.0f, 2.0f, 3.0f});
    fixtures::LogCapture log(2);
    body.SetQuaternion({0.0f, 0.0f, 0.0f, 0.0f});
    body.SetQuaternion({NAN, 0.0f, 0.0f, 1.0f});
    dcMatrix broken = dcMatrixIdentity;
    broken(1, 1) = NAN;
    body.SetRotation(broken);
    body.SetPosition({INFINITY, 0.0f, 0.0f});
    EXPECT_NEAR(body.GetQuaternion().w, 1.0f, 1e-6f);
    ExpectNear(body.GetPosition(), {1.0f, 2.0f, 3.0f});
    EXPECT_EQ(log.Lines().size(), 4u);
}

TEST(PhysicsBody, AnOffsetBodyPlacesItsReferencePoint)
{
    dcPhysicsWorld world;
    dcPhysicsOffsetBody body(&world);
    body.SetOffset({0.0f, -100.0f, 0.0f});
    body.SetPosition({0.0f, 0.0f, 0.0f});
    const dReal* p = dBodyGetPosition(body.GetODEBody());
    EXPECT_NEAR(p[1], -100.0, 1e-9);
    ExpectNear(body.GetPosition(), {0.0f, 0.0f, 0.0f});

    // Turned half around x, the offset points up.
    body.SetQuaternion(AxisAngle({1.0f, 0.0f, 0.0f}, 3.14159265f));
    body.SetPosition({5.0f, 0.0f, 0.0f});
    EXPECT_NEAR(dBodyGetPosition(body.GetODEBody())[1], 100.0, 1e-3);
    ExpectNear(body.GetPosition(), {5.0f, 0.0f, 0.0f}, 1e-3f);
    const dcMatrix m = body.GetTransform();
    EXPECT_NEAR(m(3, 0), 5.0f, 1e-3f);
    EXPECT_NEAR(m(3, 1), 0.0f, 1e-3f);

    // SetTransform hands its translation to the library body as it is.
    body.SetTransform(dcMatrixIdentity);
    EXPECT_NEAR(dBodyGetPosition(body.GetODEBody())[1], 0.0, 1e-9);
    ExpectNear(body.GetPosition(), {0.0f, 100.0f, 0.0f}, 1e-4f);
}

TEST(PhysicsBody, ForcesGravityAndGeometry)
{
    dcPhysicsWorld world;
    world.SetGravity({0.0f, -275.0f, 0.0f});
    ExpectNear(world.GetGravity(), {0.0f, -275.0f, 0.0f});
    dcPhysicsBody falling(&world);
    dcPhysicsBody floating(&world);
    falling.Enable();
    floating.Enable();
    floating.DisableGravity();
    dcPhysicsBox box({1.0f, 1.0f, 1.0f});
    floating.SetGeom(&box);
    EXPECT_EQ(box.GetBody(), &floating);
    floating.AddForce({75.0f, 0.0f, 0.0f});
    floating.AddRelTorque({0.0f, 0.0f, 0.0f});
    world.Step(kDt);
    EXPECT_NEAR(falling.GetLinearVel().y, -275.0f * kDt, 1e-3f);
    EXPECT_NEAR(floating.GetLinearVel().x, 75.0f * kDt, 1e-3f);
    EXPECT_EQ(floating.GetLinearVel().y, 0.0f);
    ExpectNear(box.GetPosition(), floating.GetPosition());

    // A geometry follows its body and moves it.
    box.SetPosition({0.0f, 50.0f, 0.0f});
    EXPECT_NEAR(floating.GetPosition().y, 50.0f, 1e-5f);
    floating.SetGeom(nullptr);
    EXPECT_EQ(box.GetBody(), nullptr);
    EXPECT_EQ(floating.GetGeom(), nullptr);

    // A geometry deleted before its body leaves the body without one.
    {
        dcPhysicsSphere sphere(1.0f);
        falling.SetGeom(&sphere);
    }
    EXPECT_EQ(falling.GetGeom(), nullptr);
}

TEST(PhysicsBody, ABodyNeverNamesAGeometryThatIsGoneOrRidesAnotherBody)
{
    // Deleted after the world: the library had already let go of the pair.
    auto* ball = new dcPhysicsSphere(1.0f);
    dcPhysicsBody* orphan = nullptr;
    {
        dcPhysicsWorld world;
        orphan = new dcPhysicsBody(&world);
        orphan->SetGeom(ball);
    }
    delete ball;
    EXPECT_EQ(orphan->GetGeom(), nullptr);
    delete orphan;

    // Moved to another body: the first one's deletion leaves it riding.
    dcPhysicsWorld world;
    auto* first = new dcPhysicsBody(&world);
    dcPhysicsBody second(&world);
    dcPhysicsBox box({1.0f, 1.0f, 1.0f});
    first->SetGeom(&box);
    second.SetGeom(&box);
    EXPECT_EQ(first->GetGeom(), nullptr);
    delete first;
    EXPECT_EQ(box.GetBody(), &second);
    EXPECT_EQ(second.GetGeom(), &box);
}

// A body whose chassis sits on a ground and a free sensor box, in a
// quadtree space as the game's; turns the sensor and the body together
// (shared) or one after the other, now or from the collision pass.
struct TurningCar : dcCollisionHandler {
    explicit TurningCar(bool turnsShared)
        : dcCollisionHandler(kCull), shared(turnsShared), ground(kGroundHalf), chassis(kChassisHalf),
          sensor(kSensorHalf)
    {
        world.CreateQuadTreeSpace({0.0f, 0.0f, 0.0f}, {100.0f, 100.0f, 100.0f}, 3);
        ground.SetPosition({0.0f, -1.0f, 0.0f});
        ground.AddToWorld(&world);
        body.SetGeom(&chassis);
        body.SetPosition({0.0f, 0.5f, 0.0f});
        body.Enable();
        chassis.AddToWorld(&world);
        chassis.SetCollisionHandler(this);
        sensor.SetPosition({0.0f, 0.5f, 3.0f});
        sensor.AddToWorld(&world);
        const dcQuaternion start = AxisAngle({0.0f, 1.0f, 0.0f}, 0.3f);
        sensor.SetRotation(start);
        body.SetQuaternion(start);
    }
    dcQuaternion Turn(const dcQuaternion& rotation)
    {
        if (shared)
            return sensor.SetRotationWith(body, rotation, kept ? &memo : nullptr);
        sensor.SetRotation(rotation);
        body.SetQuaternion(rotation);
        return body.GetQuaternion();
    }
    bool Cull(dcPhysicsGeom*, dcPhysicsGeom*) override
    {
        if (pending) {
            turned = Turn(*pending);
            pending = nullptr;
        }
        return false;
    }

    bool shared;
    bool kept = false;
    dcPhysicsGeom::TurnMemo memo;
    const dcQuaternion* pending = nullptr;
    dcQuaternion turned = dcQuaternionIdentity;
    static constexpr dcVector3 kGroundHalf = {50.0f, 1.0f, 50.0f};
    static constexpr dcVector3 kChassisHalf = {1.0f, 1.0f, 1.0f};
    static constexpr dcVector3 kSensorHalf = {1.0f, 1.0f, 2.0f};
    dcPhysicsWorld world;
    dcPhysicsBox ground;
    dcPhysicsBox chassis;
    dcPhysicsBox sensor;
    dcPhysicsBody body{&world};
};

// The two cars' last turns, the bodies' quaternions and matrices and the
// sensors' matrices are the same to the bit.
void ExpectTurnedAlike(const TurningCar& a, const TurningCar& b)
{
    EXPECT_EQ(std::memcmp(&a.turned, &b.turned, sizeof(dcQuaternion)), 0);
    EXPECT_EQ(std::memcmp(dBodyGetQuaternion(a.body.GetODEBody()), dBodyGetQuaternion(b.body.GetODEBody()),
                          sizeof(dQuaternion)),
              0);
    EXPECT_EQ(std::memcmp(dBodyGetRotation(a.body.GetODEBody()), dBodyGetRotation(b.body.GetODEBody()),
                          sizeof(dMatrix3)),
              0);
    EXPECT_EQ(std::memcmp(dGeomGetRotation(a.sensor.GetODEGeom()), dGeomGetRotation(b.sensor.GetODEGeom()),
                          sizeof(dMatrix3)),
              0);
}

// A geometry turned with a body (as a traffic car turns its sensor with
// its body) ends as the geometry's own turn and then the body's leave
// them, to the bit: when the library builds the matrix once for both, when
// either refuses the rotation, and when a collision pass defers the turns.
TEST(PhysicsBody, AGeometryTurnedWithABodyEndsAsItsTurnAndTheBodysWouldLeaveThem)
{
    struct Case {
        const char* name;
        dcQuaternion rotation;
        bool duringPass;
    };
    const Case cases[] = {
        {"unit", AxisAngle({0.0f, 0.6f, 0.8f}, 0.7f), false},
        {"not unit", {0.3f, -1.2f, 2.5f, 0.9f}, false},
        {"small", {1e-5f, 2e-6f, 0.0f, 3e-6f}, false},
        {"zero", {0.0f, 0.0f, 0.0f, 0.0f}, false},
        {"not a number", {NAN, 0.0f, 0.0f, 1.0f}, false},
        {"during a pass", {0.3f, -1.2f, 2.5f, 0.9f}, true},
    };
    fixtures::LogCapture log(1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TurningCar shared(true);
        TurningCar apart(false);
        for (TurningCar* car : {&shared, &apart}) {
            if (c.duringPass) {
                car->pending = &c.rotation;
                car->world.Collide();
                EXPECT_EQ(car->pending, nullptr);
            } else {
                car->turned = car->Turn(c.rotation);
            }
        }
        ExpectTurnedAlike(shared, apart);
        const dcQuaternion a = shared.sensor.GetRotation();
        const dcQuaternion b = apart.sensor.GetRotation();
        EXPECT_EQ(std::memcmp(&a, &b, sizeof(a)), 0);
    }
}

// A car that keeps its last turn and is given the same rotation again ends
// as one that works it out anew, to the bit, also when the step, a turn of
// the body by its matrix or the sensor's own turn changed either meanwhile.
TEST(PhysicsBody, AKeptTurnGivenAgainEndsAsATurnWorkedOutAnew)
{
    TurningCar kept(true);
    kept.kept = true;
    TurningCar anew(true);
    const dcQuaternion r = {0.3f, -1.2f, 2.5f, 0.9f};
    const dcQuaternion other = AxisAngle({1.0f, 0.0f, 0.0f}, 0.4f);
    dMatrix3 tilted;
    dRFromAxisAndAngle(tilted, 0.0, 0.0, 1.0, 0.25);
    const std::pair<const char*, std::function<void(TurningCar&)>> meanwhile[] = {
        {"nothing", [](TurningCar&) {}},
        {"again nothing", [](TurningCar&) {}},
        {"a step turning the body",
         [](TurningCar& car) {
             car.body.SetAngularVel({0.0f, 2.0f, 0.0f});
             car.world.Step(1.0f / 75.0f);
         }},
        {"the body turned by its matrix", [&](TurningCar& car) { dBodySetRotation(car.body.GetODEBody(), tilted); }},
        {"the sensor's own turn", [&](TurningCar& car) { car.sensor.SetRotation(other); }},
        {"the body's own turn", [&](TurningCar& car) { car.body.SetQuaternion(other); }},
        {"nothing after all that", [](TurningCar&) {}},
    };
    for (const auto& [name, change] : meanwhile) {
        SCOPED_TRACE(name);
        for (TurningCar* car : {&kept, &anew}) {
            change(*car);
            car->turned = car->Turn(r);
        }
        ExpectTurnedAlike(kept, anew);
        // Both geometries are marked moved, as a turn marks them: the
        // space finds the same pairs in the same order.
        std::string pairs[2];
        int side = 0;
        for (TurningCar* car : {&kept, &anew}) {
            std::vector<std::pair<dxGeom*, dxGeom*>> found;
            dSpaceCollide(car->world.GetMainSpace()->GetODESpace(), &found, [](void* data, dxGeom* a, dxGeom* b) {
                static_cast<std::vector<std::pair<dxGeom*, dxGeom*>>*>(data)->emplace_back(a, b);
            });
            auto letter = [car](dxGeom* g) {
                return g == car->ground.GetODEGeom() ? 'g' : g == car->chassis.GetODEGeom() ? 'c' : 's';
            };
            for (const auto& [a, b] : found)
                pairs[side] += std::string{letter(a), letter(b), ' '};
            ++side;
        }
        EXPECT_FALSE(pairs[1].empty());
        EXPECT_EQ(pairs[0], pairs[1]);
    }
}

TEST(PhysicsJoint, ConnectsOnlyWhileActive)
{
    dcPhysicsWorld world;
    dcPhysicsBody chassis(&world);
    dcPhysicsBody wheel(&world);
    wheel.SetPosition({2.0f, 0.0f, 0.0f});
    dcPhysicsWheelJoint joint(&world);
    EXPECT_FALSE(joint.IsActive());
    joint.Attach(&chassis, &wheel);
    EXPECT_EQ(joint.GetBodyA(), &chassis);
    EXPECT_EQ(joint.GetBodyB(), &wheel);
    EXPECT_EQ(dJointGetBody(joint.GetODEJoint(), 0), nullptr);
    joint.Enable();
    EXPECT_TRUE(joint.IsActive());
    EXPECT_EQ(dJointGetBody(joint.GetODEJoint(), 0), chassis.GetODEBody());
    EXPECT_EQ(dJointGetBody(joint.GetODEJoint(), 1), wheel.GetODEBody());
    joint.Disable();
    joint.Disable();
    EXPECT_FALSE(joint.IsActive());
    EXPECT_EQ(dJointGetBody(joint.GetODEJoint(), 0), nullptr);
}

// A chassis with one wheel on a hinge-2, in free space.
struct Car {
    dcPhysicsWorld world;
    dcPhysicsBody chassis{&world};
    dcPhysicsBody wheel{&world};
    dcPhysicsWheelJoint joint{&world};

    Car()
    {
        chassis.SetMass(50.0f);
        chassis.SetBoxInertia({2.0f, 0.5f, 4.0f});
        wheel.SetPosition({2.0f, 0.0f, 0.0f});
        // Axes before the bodies: applied once the joint connects them.
        joint.SetSteerAxis({0.0f, 1.0f, 0.0f});
        joint.SetWheelAxis({1.0f, 0.0f, 0.0f});
        joint.SetAnchor({2.0f, 0.0f, 0.0f});
        joint.Enable();
        joint.Attach(&chassis, &wheel);
        chassis.Enable();
        wheel.Enable();
    }

    void Run(int steps)
    {
        for (int i = 0; i < steps; ++i)
            world.Step(kDt);
    }
};

TEST(PhysicsJoint, AWheelTurnsUnderItsMotorAndSteers)
{
    Car car;
    ExpectNear(car.joint.GetAnchor(), {2.0f, 0.0f, 0.0f});
    car.joint.SetMotor(10.0f, 1000.0f);
    car.Run(30);
    EXPECT_NEAR(car.joint.GetWheelRate(), 10.0f, 0.2f);
    EXPECT_NEAR(std::fabs(car.wheel.GetAngularVel().x), 10.0f, 0.5f);
    ExpectNear(car.wheel.GetPosition(), {2.0f, 0.0f, 0.0f}, 0.05f);

    for (int i = 0; i < 30; ++i) {
        car.wheel.AddTorque({0.0f, 20.0f, 0.0f});
        car.Run(1);
    }
    EXPECT_GT(std::fabs(car.joint.GetSteerAngle()), 0.2f);
    EXPECT_LE(std::fabs(car.joint.GetSteerAngle()), 2.3561945f + 0.05f);

    // Steered, the wheel keeps turning about its own axle.
    car.Run(10);
    EXPECT_NEAR(car.joint.GetWheelRate(), 10.0f, 0.5f);
}

TEST(PhysicsJoint, LockedSteeringCannotTurn)
{
    Car car;
    car.joint.LockSteering();
    for (int i = 0; i < 30; ++i) {
        car.wheel.AddTorque({0.0f, 20.0f, 0.0f});
        car.Run(1);
    }
    EXPECT_NEAR(car.joint.GetSteerAngle(), 0.0f, 0.02f);
}

TEST(PhysicsJoint, WheelJointsSurviveWhatTheLibraryWouldStopOn)
{
    fixtures::LogCapture log(2);
    dcPhysicsWorld world;
    dcPhysicsBody chassis(&world);
    dcPhysicsWheelJoint joint(&world);
    // Unconnected: nothing to ask the library.
    EXPECT_EQ(joint.GetSteerAngle(), 0.0f);
    joint.SetMotor(1.0f, 1.0f);
    // A hinge-2 on one body.
    joint.Attach(&chassis, nullptr);
    joint.Enable();
    EXPECT_TRUE(log.Contains("dcPhysicsWheelJoint: A wheel joint needs two bodies"));
    EXPECT_EQ(dJointGetBody(joint.GetODEJoint(), 0), nullptr);
    // Parallel and zero axes.
    dcPhysicsBody wheel(&world);
    wheel.SetPosition({2.0f, 0.0f, 0.0f});
    joint.Attach(&chassis, &wheel);
    joint.SetSteerAxis({1.0f, 0.0f, 0.0f});
    joint.SetWheelAxis({0.0f, 0.0f, 0.0f});
    joint.SetAnchor({NAN, 0.0f, 0.0f});
    chassis.Enable();
    world.Step(kDt);
    joint.SetWheelAxis({0.0f, 0.0f, 1.0f});
    world.Step(kDt);
    // The wheel goes first: the joint lets go of it.
    {
        dcPhysicsBody spare(&world);
        joint.Attach(&chassis, &spare);
    }
    EXPECT_EQ(joint.GetBodyB(), nullptr);
    world.Step(kDt);
}

TEST(PhysicsJoint, JointsAndBodiesOutliveTheirWorld)
{
    auto* world = new dcPhysicsWorld;
    dcPhysicsBody a(world);
    dcPhysicsBody b(world);
    dcPhysicsWheelJoint joint(world);
    joint.Attach(&a, &b);
    joint.Enable();
    delete world;
    EXPECT_EQ(joint.GetWorld(), nullptr);
    EXPECT_EQ(joint.GetSteerAngle(), 0.0f);
    joint.Disable();
    a.SetLinearVel({1.0f, 0.0f, 0.0f});
    EXPECT_EQ(a.GetWorld(), nullptr);
}

} // namespace

// A mass moved far below the body makes it hard to roll or pitch, while a
// turn about the vertical through it is as easy as before.
TEST(PhysicsBody, AMassMovedBelowResistsTipping)
{
    struct Case {
        dcVector3 centre;
        dcVector3 turnRate; // per unit torque about x, y and z, one step
    };
    // Box of 100 with half extents 9, 5, 22: diagonal 16966.7, 18833.3, 3533.3.
    const Case cases[] = {
        {dcVector3Zero, {1.0f / 16966.7f, 1.0f / 18833.3f, 1.0f / 3533.3f}},
        {{0.0f, -100.0f, 0.0f}, {1.0f / 1016966.7f, 1.0f / 18833.3f, 1.0f / 1003533.3f}},
    };
    for (const Case& c : cases) {
        for (int axis = 0; axis < 3; ++axis) {
            dcPhysicsWorld world;
            world.SetGravity(dcVector3Zero);
            dcPhysicsBody body(&world);
            body.SetMass(100.0f);
            body.SetBoxInertia({9.0f, 5.0f, 22.0f});
            body.SetCenterOfMass(c.centre);
            body.Enable();
            dcVector3 torque = dcVector3Zero;
            (&torque.x)[axis] = 1000.0f;
            body.AddTorque(torque);
            world.Step(kDt);
            const float want = (&c.turnRate.x)[axis] * 1000.0f * kDt;
            const dcVector3 turn = body.GetAngularVel();
            EXPECT_NEAR((&turn.x)[axis], want, want * 1e-3f) << "centre y " << c.centre.y << ", axis " << axis;
        }
    }
}
