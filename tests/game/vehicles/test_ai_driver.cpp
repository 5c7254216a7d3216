// The computer driver in a demo car on the demo city: where it aims on and
// off the road, the chase of a near target it cannot see, its steer for an
// aim behind or ahead, backing up after two slow seconds, the minigun's
// bursts, no controls without a road or a target, the game's stop flag, and
// two drivers chasing each other through the city's streets.
#include "engine/core/dcEngineMessages.h"
#include "engine/core/dcMatrix.h"
#include "engine/physics/dcPhysicsBody.h"
#include "engine/physics/dcPhysicsShapes.h"
#include "engine/physics/dcPhysicsWorld.h"
#include "engine/runtime/dcEngine.h"
#include "game/script/dcScriptMessages.h"
#include "game/vehicles/dcAIDriver.h"
#include "game/vehicles/dcCar.h"
#include "game/vehicles/dcCarNet.h"
#include "game/world/dcNodeGraph.h"
#include "game/layer/dcPlayer.h"
#include "tests/game/LayerKit.h"
#include "tests/game/vehicles/DemoCarKit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace {

using gametest::S;

constexpr float kAIStep = 1.0f / 75.0f;

// Something to chase: answers the target query with its place, speed and
// health, and with a box geometry when it has one (one outside the physics,
// which no ray ever sees).
class Quarry : public dcEntity {
    DC_DECLARE_ENTITY(Quarry);

public:
    Quarry()
    {
        DC_MESSAGE(dcMsgTargetMessage, OnTarget);
        DC_MESSAGE(dcMsgGameReset, OnGameReset);
    }
    void OnGameReset(void*) { Destroy(); }
    dcHandled OnTarget(dcTargetInfo* reply, int32_t size, int32_t)
    {
        if (!reply || size < static_cast<int32_t>(sizeof(dcTargetInfo)))
            return dcHandled::No;
        reply->geometry = box.get();
        reply->position = position;
        reply->velocity = velocity;
        reply->a = health;
        reply->b = 1000.0f;
        return dcHandled::Yes;
    }
    dcVector3 position = {0.0f, 0.0f, 0.0f};
    dcVector3 velocity = {0.0f, 0.0f, 0.0f};
    float health = 1000.0f;
    std::unique_ptr<dcPhysicsBox> box;
};
DC_DEFINE_ENTITY(Quarry, dcEntity)

// What the minigun is told, step by step.
struct MinigunLog {
    static MinigunLog& Get()
    {
        static MinigunLog log;
        return log;
    }
    std::vector<bool> fire;
};

class AIDriving : public gametest::DemoCityTest {
protected:
    void SetUp() override
    {
        DemoCityTest::SetUp();
        if (HasFatalFailure())
            return;
        game->SetGame(&mode);
        dcGetAIWeaponServices() = dcAIWeaponServices();
        MinigunLog::Get() = MinigunLog();
    }
    void TearDown() override
    {
        // A driver that went took its car with it; only those left are cleared.
        for (int32_t id : cars)
            if (auto* car = dynamic_cast<dcCar*>(Scene()->Find(id)))
                car->weapon = nullptr;
        game->SetGame(nullptr);
        dcGetAIWeaponServices() = dcAIWeaponServices();
        // The quarries left in the scene go with the game.
        ResetGame();
        Scene()->FlushDeletions();
        DemoCityTest::TearDown();
    }

    // A demo car at the point facing -z (the way a car drives), under a
    // computer driver as the script makes one.
    dcAIDriver* Driven(const dcVector3& at, const dcQuaternion& facing = dcQuaternionIdentity)
    {
        auto* car = new dcCar_S(demo);
        EXPECT_TRUE(car->SpawnAt(0, at, facing, dcVector3Zero));
        cars.push_back(car->GetInstanceId());
        auto* driver = new dcAIDriver;
        EXPECT_TRUE(Scene()->Add(driver));
        driver->AssignCar(car);
        driver->mode = 0;
        return driver;
    }
    Quarry* AddQuarry(const dcVector3& at)
    {
        auto* q = new Quarry;
        q->position = at;
        EXPECT_TRUE(Scene()->Add(q));
        return q;
    }
    // Two nodes of the test's own graph, far along -z from the point and
    // offset sideways by x: the segment the driver follows.
    void Segment(dcAIDriver* driver, const dcVector3& at, float x)
    {
        own.Resize(2);
        own.Node(0)->position = at + dcVector3{x, 0.0f, 500.0f};
        own.Node(1)->position = at + dcVector3{x, 0.0f, -3000.0f};
        own.AddLink(0, 1);
        driver->currentNode = own.Node(0);
        driver->nextNode = own.Node(1);
    }
    // The steer input (the car keeps it negated).
    static float SteerInput(const dcCar& car) { return -car.steer; }
    // The steer the driver gives for an aim point: sqrt of half the side
    // part ahead, full lock by the side behind.
    static float ExpectedSteer(const dcCar& car, const dcVector3& aim)
    {
        const dcMatrix r = dcQuatToMatrix(car.GetRotation());
        const dcVector3 d = dcVec3Normalize(car.GetPosition() - aim);
        const float a = -(r(2, 0) * d.x + r(2, 1) * d.y + r(2, 2) * d.z);
        const float b = r(0, 0) * d.x + r(0, 1) * d.y + r(0, 2) * d.z;
        if (a > 0.0f)
            return b < 0.0f ? -1.0f : 1.0f;
        return (b < 0.0f ? -1.0f : 1.0f) * std::sqrt(std::fabs(0.5f * b));
    }
    // Fixed steps as the game runs them: the physics, then "dcUpdate" to
    // the scene.
    void Steps(int32_t count)
    {
        dcPhysicsWorld& physics = World().GetPhysicsWorld();
        for (int32_t i = 0; i < count; ++i) {
            physics.BeginStep();
            physics.Collide();
            physics.Step(kAIStep);
            float dt = kAIStep;
            Scene()->Broadcast(dcMsgUpdate, &dt, sizeof(dt), 0);
        }
    }

    layertest::TestGameMode mode;
    dcNodeGraph own;
    std::vector<int32_t> cars; // ids: a car may go with its driver
};

// More than 50 units off its segment the driver aims at the road ahead of
// the nearest road point (by its look-ahead, its speed); nearer, at the
// next node.
TEST_F(AIDriving, OffTheRoadItAimsAheadOfTheNearestRoadPoint)
{
    const struct {
        float offset;
        float speed;
        bool offRoad;
    } cases[] = {{100.0f, 200.0f, true}, {-80.0f, 300.0f, true}, {40.0f, 200.0f, false}, {-49.0f, 100.0f, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.offset);
        dcAIDriver* driver = Driven(Road(0));
        dcCar* car = driver->GetCar();
        const dcVector3 p = car->GetPosition();
        Segment(driver, p, c.offset);
        car->GetChassis()->SetLinearVel({0.0f, 0.0f, -c.speed});
        driver->assistTimer = 100.0f; // the assist would turn the car
        driver->Update(kAIStep);
        const dcVector3 aim = c.offRoad ? p + dcVector3{c.offset, 0.0f, -c.speed} : own.Node(1)->position;
        EXPECT_NEAR(SteerInput(*car), ExpectedSteer(*car, aim), 1e-3f);
        EXPECT_EQ(driver->chasing, 0);
        driver->Destroy();
        Scene()->FlushDeletions();
    }
}

// A target nearer than half the car's speed plus 100 is chased though no
// ray sees it; farther, unseen, it is not; one without a geometry always.
TEST_F(AIDriving, ATargetNearerThanHalfItsSpeedPlus100IsChasedUnseen)
{
    const struct {
        float speed;
        float distance;
        bool geometry;
        bool chased;
    } cases[] = {
        {200.0f, 190.0f, true, true},   {200.0f, 210.0f, true, false}, {0.0f, 95.0f, true, true},
        {0.0f, 105.0f, true, false},    {0.0f, 900.0f, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.speed << " " << c.distance);
        dcAIDriver* driver = Driven(Road(0));
        dcCar* car = driver->GetCar();
        const dcVector3 p = car->GetPosition();
        Segment(driver, p, 0.0f);
        Quarry* quarry = AddQuarry(p + dcVector3{c.distance, 0.0f, 0.0f});
        if (c.geometry)
            quarry->box = std::make_unique<dcPhysicsBox>(dcVector3{5.0f, 5.0f, 5.0f});
        driver->candidates = {quarry->GetInstanceId()};
        car->GetChassis()->SetLinearVel({0.0f, 0.0f, -c.speed});
        driver->assistTimer = 100.0f;
        driver->Update(kAIStep);
        EXPECT_EQ(driver->targetId, quarry->GetInstanceId());
        EXPECT_EQ(driver->chasing, c.chased ? 1 : 0);
        if (c.chased) {
            EXPECT_NEAR(SteerInput(*car), ExpectedSteer(*car, quarry->position), 1e-3f);
        }
        driver->Destroy();
        quarry->Destroy();
        Scene()->FlushDeletions();
    }
}

// With no segment the driver heads for its target: an aim behind gives full
// lock by the side it lies on (1 straight behind), an aim ahead the root of
// half its side part, and in reverse no steer.
TEST_F(AIDriving, AnAimBehindGivesFullLockAndOneAheadTheRootOfHalfItsSide)
{
    const struct {
        dcVector3 offset;
        int32_t gear;
        float steer;
    } cases[] = {
        {{100.0f, 0.0f, 300.0f}, 1, -1.0f},                            // behind, right
        {{-100.0f, 0.0f, 300.0f}, 1, 1.0f},                            // behind, left
        {{0.0f, 0.0f, 300.0f}, 1, 1.0f},                               // straight behind
        {{300.0f, 0.0f, -300.0f}, 1, -std::sqrt(0.5f * 0.70710678f)},  // ahead, right
        {{-100.0f, 0.0f, -1000.0f}, 1, std::sqrt(0.5f * 0.0995037f)}, // ahead, a little left
        {{0.0f, 0.0f, -300.0f}, 1, 0.0f},                              // straight ahead
        {{100.0f, 0.0f, 300.0f}, -1, 0.0f},                            // reversing
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.offset.x << " " << c.offset.z << " gear " << c.gear);
        dcAIDriver* driver = Driven(Road(0));
        dcCar* car = driver->GetCar();
        car->gear = c.gear;
        // The offset in the car's own axes.
        const dcVector3 offset = dcVec3TransformNormal(c.offset, dcQuatToMatrix(car->GetRotation()));
        Quarry* quarry = AddQuarry(car->GetPosition() + offset);
        quarry->position.y = car->GetPosition().y;
        driver->candidates = {quarry->GetInstanceId()};
        driver->currentNode = driver->nextNode = nullptr;
        driver->assistTimer = 100.0f;
        driver->Update(kAIStep);
        EXPECT_EQ(driver->chasing, 1);
        EXPECT_NEAR(SteerInput(*car), c.steer, 2e-3f);
        EXPECT_EQ(car->throttle, 1.0f) << "a chase is at full throttle";
        driver->Destroy();
        quarry->Destroy();
        Scene()->FlushDeletions();
    }
}

// Two slow seconds in all (a fast moment between does not reset them) put
// the car in reverse with fresh nodes; two seconds later it drives forward
// again, with fresh nodes again.
TEST_F(AIDriving, SlowForTwoSecondsItBacksUpForTwoThenDrivesOnWithFreshNodes)
{
    dcAIDriver* driver = Driven(Road(0));
    dcCar* car = driver->GetCar();
    driver->assistTimer = 1e6f;
    const auto stale = [&] {
        Segment(driver, car->GetPosition(), 3000.0f);
        return driver->currentNode;
    };
    auto run = [&](int32_t steps, float speed) {
        for (int32_t i = 0; i < steps; ++i) {
            car->GetChassis()->SetLinearVel({0.0f, 0.0f, -speed});
            driver->Update(kAIStep);
        }
    };
    dcGraphNode* old = stale();
    run(75, 0.0f);    // 1 s slow
    run(75, 300.0f);  // 1 s fast: the slow time stays
    run(70, 0.0f);    // 0.93 s slow: 1.93 s in all
    EXPECT_EQ(car->gear, 1);
    EXPECT_EQ(driver->currentNode, old);
    run(10, 0.0f);
    EXPECT_EQ(car->gear, -1);
    EXPECT_NE(driver->currentNode, old);
    EXPECT_EQ(dcGetRoadGraph().IndexOf(driver->currentNode),
              dcGetRoadGraph().FindNearestNode(car->GetPosition(), false, false));

    old = stale();
    run(140, 300.0f); // reversing counts every step, fast or slow
    EXPECT_EQ(car->gear, -1);
    run(15, 300.0f);
    EXPECT_EQ(car->gear, 1);
    EXPECT_NE(driver->currentNode, old);
    EXPECT_NE(driver->currentNode, nullptr);
}

// Without a segment and without a target it sets no control at all: what
// the car held is cleared and nothing else is set. With the game's stop flag
// set it only brakes, target or not.
TEST_F(AIDriving, NoRoadAndNoTargetSetsNoControlAndTheStopFlagBrakes)
{
    const struct {
        const char* what;
        bool target;
        uint8_t stop;
        float brake;
    } cases[] = {{"nothing to follow", false, 0, 0.0f}, {"stopped", false, 1, 1.0f}, {"stopped, a target", true, 1, 1.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        dcAIDriver* driver = Driven(Road(0));
        dcCar* car = driver->GetCar();
        if (c.target) {
            Quarry* quarry = AddQuarry(car->GetPosition() + dcVector3{0.0f, 0.0f, -100.0f});
            driver->candidates = {quarry->GetInstanceId()};
        }
        driver->currentNode = driver->nextNode = nullptr;
        mode.stop = c.stop;
        car->throttle = car->steer = car->handbrake = 0.5f;
        car->brake = 0.25f;
        const dcQuaternion before = car->GetRotation();
        driver->Update(kAIStep);
        EXPECT_EQ(car->throttle, 0.0f);
        EXPECT_EQ(car->steer, 0.0f);
        EXPECT_EQ(car->handbrake, 0.0f);
        EXPECT_EQ(car->brake, c.brake);
        EXPECT_FALSE(car->GetBoost()->engaged);
        const dcQuaternion after = car->GetRotation();
        EXPECT_FLOAT_EQ(after.w, before.w) << "no turn assist either";
        EXPECT_FLOAT_EQ(after.y, before.y);
        mode.stop = 0;
        driver->Destroy();
        Scene()->FlushDeletions();
    }
}

// The minigun fires in bursts shorter than 3 s at a target ahead, each
// followed by 3 s of rest; the time is the engine's frame time.
TEST_F(AIDriving, TheMinigunFiresInBurstsUnderThreeSecondsWithThreeSecondsOfRest)
{
    dcAIWeaponServices& s = dcGetAIWeaponServices();
    s.typeCode = [](dcCarWeapon*) { return static_cast<int32_t>(dcAIDriver::kMinigun); };
    s.minigunInput = [](dcCarWeapon*, bool fire) { MinigunLog::Get().fire.push_back(fire); };
    dcAIDriver* driver = Driven(Road(0));
    dcCar* car = driver->GetCar();
    int32_t armed = 0;
    car->weapon = reinterpret_cast<dcCarWeapon*>(&armed);
    Quarry* quarry = AddQuarry(car->GetPosition() + dcVector3{0.0f, 0.0f, -400.0f});
    driver->candidates = {quarry->GetInstanceId()};
    driver->currentNode = driver->nextNode = nullptr;
    gametest::EngineFrames frames;
    for (int32_t i = 0; i < 400; ++i) { // 20 s of 50 ms frames
        frames.Frame(50);
        quarry->position = car->GetPosition() + dcVector3{0.0f, 0.0f, -400.0f};
        driver->assistTimer = 100.0f;
        driver->Update(0.05f);
    }
    const std::vector<bool>& fire = MinigunLog::Get().fire;
    ASSERT_EQ(fire.size(), 400u);
    // Runs of firing and of rest, in frames.
    std::vector<std::pair<bool, int32_t>> runs;
    for (bool f : fire) {
        if (runs.empty() || runs.back().first != f)
            runs.push_back({f, 0});
        ++runs.back().second;
    }
    int32_t bursts = 0;
    for (size_t i = 0; i < runs.size(); ++i) {
        // From the first firing frame to the last; the window's last run
        // may be cut short.
        const int32_t ms = (runs[i].second - 1) * 50;
        if (runs[i].first) {
            ++bursts;
            EXPECT_LT(ms, 3000) << "burst " << i;
            if (i + 1 < runs.size()) {
                EXPECT_GE(ms, 2800) << "burst " << i;
            }
        } else if (i > 0 && i + 1 < runs.size()) {
            EXPECT_NEAR(runs[i].second * 50, 3000, 100) << "rest " << i;
        }
    }
    EXPECT_GE(bursts, 3);
    // Out of range it holds its fire.
    MinigunLog::Get().fire.clear();
    quarry->position = car->GetPosition() + dcVector3{0.0f, 0.0f, -1600.0f};
    for (int32_t i = 0; i < 40; ++i) {
        frames.Frame(50);
        driver->Update(0.05f);
    }
    for (bool f : MinigunLog::Get().fire)
        EXPECT_FALSE(f);
}

// What each weapon is asked after 4 s of frames at a target placed about
// the car: the flamer within 300 units, grenades at a target behind while
// the car is fast (timed by the target's speed), missiles and rockets at a
// target within about 25 degrees ahead once 3 s have passed, then every 3 s;
// the air strike nothing; nothing beyond 1500 units.
struct Shots {
    static Shots& Get()
    {
        static Shots shots;
        return shots;
    }
    int32_t type = 0;
    int32_t flames = 0;
    std::vector<float> grenades;
    std::vector<dcPhysicsGeom*> missiles;
    int32_t rockets = 0;
};

TEST_F(AIDriving, EachWeaponFiresWhenItsTargetIsWhereItReaches)
{
    dcAIWeaponServices& s = dcGetAIWeaponServices();
    s.typeCode = [](dcCarWeapon*) { return Shots::Get().type; };
    s.fireFlamer = [](dcCarWeapon*) { ++Shots::Get().flames; };
    s.throwGrenade = [](dcCarWeapon*, float seconds) { Shots::Get().grenades.push_back(seconds); };
    s.fireMissile = [](dcCarWeapon*, dcPhysicsGeom* target) { Shots::Get().missiles.push_back(target); };
    s.fireRocket = [](dcCarWeapon*) { ++Shots::Get().rockets; };
    const struct {
        const char* what;
        int32_t type;
        dcVector3 offset; // in the car's axes; it drives toward -z
        float speed;      // its own, along -z
        int32_t shots;
    } cases[] = {
        {"flamer near", dcAIDriver::kFlamer, {0, 0, -250}, 0, 80},
        {"flamer far", dcAIDriver::kFlamer, {0, 0, -350}, 0, 0},
        {"grenades behind, fast", dcAIDriver::kGrenades, {0, 0, 400}, 200, 0}, // the first only after 10 s
        {"missile ahead", dcAIDriver::kMissile, {0, 0, -800}, 0, 1},
        {"missile aside", dcAIDriver::kMissile, {600, 0, -800}, 0, 0},
        {"rockets ahead", dcAIDriver::kRockets, {100, 0, -1000}, 0, 1},
        {"rockets out of range", dcAIDriver::kRockets, {0, 0, -1600}, 0, 0},
        {"air strike", dcAIDriver::kAirStrike, {0, 0, -200}, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Shots::Get() = Shots();
        Shots::Get().type = c.type;
        dcAIDriver* driver = Driven(Road(0));
        dcCar* car = driver->GetCar();
        int32_t armed = 0;
        car->weapon = reinterpret_cast<dcCarWeapon*>(&armed);
        const dcMatrix r = dcQuatToMatrix(car->GetRotation());
        Quarry* quarry = AddQuarry(car->GetPosition() + dcVec3TransformNormal(c.offset, r));
        quarry->box = std::make_unique<dcPhysicsBox>(dcVector3{5.0f, 5.0f, 5.0f});
        quarry->velocity = dcVec3TransformNormal({0.0f, 0.0f, -50.0f}, r);
        driver->candidates = {quarry->GetInstanceId()};
        driver->currentNode = driver->nextNode = nullptr;
        gametest::EngineFrames frames;
        for (int32_t i = 0; i < 80; ++i) { // 4 s
            frames.Frame(50);
            car->GetChassis()->SetLinearVel(dcVec3TransformNormal({0.0f, 0.0f, -c.speed}, r));
            driver->assistTimer = 100.0f;
            driver->Update(0.05f);
        }
        const Shots& shots = Shots::Get();
        const int32_t fired = shots.flames + static_cast<int32_t>(shots.grenades.size() + shots.missiles.size()) +
            shots.rockets;
        EXPECT_EQ(fired, c.shots);
        for (dcPhysicsGeom* target : shots.missiles)
            EXPECT_EQ(target, quarry->box.get()) << "locked on the target's geometry";
        car->weapon = nullptr;
        driver->Destroy();
        quarry->Destroy();
        Scene()->FlushDeletions();
    }
}

// Grenades go back at a target behind once 10 s have passed since the last,
// timed to land when the target gets there (1 to 10 s).
TEST_F(AIDriving, GrenadesAreThrownBackEveryTenSecondsTimedByTheTargetsSpeed)
{
    dcAIWeaponServices& s = dcGetAIWeaponServices();
    s.typeCode = [](dcCarWeapon*) { return static_cast<int32_t>(dcAIDriver::kGrenades); };
    s.throwGrenade = [](dcCarWeapon*, float seconds) { Shots::Get().grenades.push_back(seconds); };
    Shots::Get() = Shots();
    dcAIDriver* driver = Driven(Road(0));
    dcCar* car = driver->GetCar();
    int32_t armed = 0;
    car->weapon = reinterpret_cast<dcCarWeapon*>(&armed);
    const dcMatrix r = dcQuatToMatrix(car->GetRotation());
    Quarry* quarry = AddQuarry(car->GetPosition() + dcVec3TransformNormal({0.0f, 0.0f, 400.0f}, r));
    quarry->velocity = {0.0f, 0.0f, 100.0f};
    driver->candidates = {quarry->GetInstanceId()};
    driver->currentNode = driver->nextNode = nullptr;
    gametest::EngineFrames frames;
    for (int32_t i = 0; i < 500; ++i) { // 25 s
        frames.Frame(50);
        car->GetChassis()->SetLinearVel(dcVec3TransformNormal({0.0f, 0.0f, -200.0f}, r));
        driver->assistTimer = 100.0f;
        driver->Update(0.05f);
    }
    ASSERT_EQ(Shots::Get().grenades.size(), 2u);
    for (float seconds : Shots::Get().grenades)
        EXPECT_NEAR(seconds, 4.0f, 1e-3f);
    car->weapon = nullptr;
}

// A hard hit (above 400 units per second) pauses the turn assist for a
// second; a gentle one does not.
TEST_F(AIDriving, AHardHitPausesTheTurnAssist)
{
    for (const float speed : {450.0f, 300.0f}) {
        dcAIDriver* driver = Driven(Road(0));
        dcCar* car = driver->GetCar();
        driver->assistTimer = -1.0f;
        car->GetChassis()->SetLinearVel({0.0f, 0.0f, -speed});
        driver->OnCarHit(*car);
        EXPECT_EQ(driver->assistTimer, speed > 400.0f ? 1.0f : -1.0f);
        driver->Destroy();
        Scene()->FlushDeletions();
    }
}

// The chase asks the boost to start as the boost button does, and the
// boost runs only from what its store holds: with an empty store a car
// chasing a fast target on Main Street goes no faster in a second than one
// whose slow target asks for no boost; with a full store the boost runs.
TEST_F(AIDriving, AChaseBoostsOnlyFromWhatTheStoreHolds)
{
    const dcQuaternion east = {0.0f, 0.7071068f, 0.0f, 0.7071068f};
    const struct {
        const char* what;
        float store;
        float targetSpeed;
        bool runs;
    } cases[] = {{"a slow target asks for none", 0.0f, 0.0f, false},
                 {"a fast target, an empty store", 0.0f, 5000.0f, false},
                 {"a fast target, a full store", 1.0f, 5000.0f, true}};
    float slowTop = 0.0f;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        dcAIDriver* driver = Driven({-400.0f, 10.0f, -20.0f}, east);
        dcCar* car = driver->GetCar();
        // No road segment: it heads straight for the target, east along the street.
        driver->currentNode = driver->nextNode = nullptr;
        Quarry* quarry = AddQuarry(car->GetPosition() + dcVector3{3000.0f, 0.0f, 0.0f});
        quarry->velocity = {c.targetSpeed, 0.0f, 0.0f};
        driver->candidates = {quarry->GetInstanceId()};
        car->GetBoost()->amount = c.store;
        float top = 0.0f;
        for (int32_t i = 0; i < 75; ++i) {
            Steps(1);
            EXPECT_GE(car->GetBoost()->amount, 0.0f);
            top = std::max(top, car->GetChassis()->GetLinearVel().Length());
        }
        EXPECT_EQ(driver->chasing, 1);
        if (c.runs) {
            EXPECT_LT(car->GetBoost()->amount, c.store) << "the boost ran and spent from its store";
        } else {
            EXPECT_EQ(car->GetBoost()->amount, c.store);
            if (c.targetSpeed == 0.0f)
                slowTop = top;
            else
                EXPECT_LT(top, slowTop * 1.02f) << "no push from an empty store";
        }
        driver->Destroy();
        quarry->Destroy();
        Scene()->FlushDeletions();
    }
    EXPECT_GT(slowTop, 50.0f) << "the cars drove";
}

// Two computer drivers each with the other as its one candidate, on the
// demo city's streets: they find each other and close in.
TEST_F(AIDriving, TwoDriversChaseEachOtherThroughTheCity)
{
    const dcQuaternion east = {0.0f, 0.7071068f, 0.0f, 0.7071068f};
    const dcQuaternion west = {0.0f, -0.7071068f, 0.0f, 0.7071068f};
    dcAIDriver* a = Driven({-400.0f, 10.0f, -20.0f}, east);
    dcAIDriver* b = Driven({400.0f, 10.0f, 20.0f}, west);
    a->candidates = {b->GetCar()->GetInstanceId()};
    b->candidates = {a->GetCar()->GetInstanceId()};
    a->StartAtNearestNode();
    b->StartAtNearestNode();
    const float start = (a->GetCar()->GetPosition() - b->GetCar()->GetPosition()).Length();
    const dcVector3 fromA = a->GetCar()->GetPosition();
    const dcVector3 fromB = b->GetCar()->GetPosition();
    float nearest = start;
    for (int32_t i = 0; i < 75 * 10; ++i) {
        Steps(1);
        nearest = std::min(nearest, (a->GetCar()->GetPosition() - b->GetCar()->GetPosition()).Length());
    }
    EXPECT_EQ(a->targetId, b->GetCar()->GetInstanceId());
    EXPECT_EQ(b->targetId, a->GetCar()->GetInstanceId());
    EXPECT_LT(nearest, 100.0f) << "from " << start;
    EXPECT_GT((a->GetCar()->GetPosition() - fromA).Length(), 200.0f) << "both drove";
    EXPECT_GT((b->GetCar()->GetPosition() - fromB).Length(), 200.0f);
    for (dcAIDriver* d : {a, b}) {
        const dcVector3 p = d->GetCar()->GetPosition();
        EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
        EXPECT_GT(p.y, -50.0f) << "still on the city";
    }
}

} // namespace
