// The tram manager on a rail graph around a stand-in player: how many trains
// the density lets out, the distance between trains, trains taken out whole
// only when off screen and far, the index and the ids each train takes, and
// the trains that cannot be assembled; then the tram car in a real physics
// world: its loop, its sensor, what it pushes and the damage it ignores.
#include "engine/core/dcScene.h"
#include "engine/net/dcClientScene.h"
#include "engine/physics/dcCollisionHandler.h"
#include "engine/physics/dcPhysicsJoint.h"
#include "engine/physics/dcPhysicsBody.h"
#include "engine/physics/dcPhysicsShapes.h"
#include "engine/physics/dcPhysicsWorld.h"
#include "game/services/dcDamageMessage.h"
#include "tests/game/population/TramKit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <set>

namespace {

using traffictest::kStep;

// The manager with its train operations open to the test.
class OpenTrams : public dcTrams_S {
public:
    using dcTrams::AddTrain;
    using dcTrams::RemoveTrain;
};

class Trams : public tramtest::TramTest {
protected:
    void TearDown() override
    {
        if (manager) {
            Scene()->Remove(manager);
            delete manager;
            manager = nullptr;
        }
        TramTest::TearDown();
    }
    void MakeManager(float density)
    {
        manager = new OpenTrams;
        ASSERT_TRUE(Scene()->Add(manager));
        manager->density = density;
        manager->Populate();
    }
    void Update(int32_t count = 1)
    {
        for (int32_t i = 0; i < count; ++i)
            manager->Update(kStep);
    }
    // A rail loop of n nodes on a circle round the origin.
    static void Circle(float radius, int32_t n)
    {
        std::vector<dcVector3> points;
        for (int32_t i = 0; i < n; ++i) {
            const float a = 6.2831853f * static_cast<float>(i) / static_cast<float>(n);
            points.push_back({radius * std::cos(a), 0.0f, radius * std::sin(a)});
        }
        Rail(points, true);
    }
    dcAddTramRecord Record(int32_t node)
    {
        const int32_t id = static_cast<int32_t>(Scene()->NextId());
        Scene()->NextId();
        Scene()->NextId();
        return {0, node, id, 5};
    }

    OpenTrams* manager = nullptr;
};

TEST_F(Trams, TheDensityLetsOutAtMostThreeTrainsAndNoneAtZero)
{
    WriteModels();
    Circle(3500.0f, 64);
    LocalPlayer({0, 0, 0});
    const struct {
        float density;
        size_t cars;
    } cases[] = {{1.0f, 9}, {0.0f, 0}, {0.5f, 6}}; // out while more than (1 - density) x 9 are parked
    for (const auto& c : cases) {
        SCOPED_TRACE(c.density);
        MakeManager(c.density);
        ASSERT_EQ(manager->Parked().size(), 9u);
        for (int32_t i = 0; i < 200; ++i) {
            Update();
            ASSERT_LE(manager->Active().size(), 9u);
        }
        EXPECT_EQ(manager->Active().size(), c.cars);
        EXPECT_EQ(manager->Trains().size(), c.cars / 3);
        Scene()->Remove(manager);
        delete manager;
        manager = nullptr;
    }
}

// Without a player's car there is no ring to place a train in: none goes
// out (a search in no ring would take any node, anywhere in the city).
TEST_F(Trams, NoTrainGoesOutWhileNoPlayerHasACar)
{
    WriteModels();
    Rail({{0, 0, 0}, {0, 0, 500}, {500, 0, 500}, {500, 0, 0}}, true);
    game->Players().push_back(players.emplace_back(std::make_unique<dcPlayer>()).get());
    MakeManager(1.0f);
    for (int32_t i = 0; i < 20; ++i) {
        Update();
        ASSERT_TRUE(manager->Active().empty()) << "update " << i;
    }
    EXPECT_EQ(manager->Parked().size(), 9u);
}

// Rail nodes all within 800 units of each other let one train out; spread
// round a circle they let out three.
TEST_F(Trams, NoTrainStartsWithin800UnitsOfAnotherTramCar)
{
    WriteModels();
    LocalPlayer({0, 0, 0});
    const struct {
        const char* rail;
        float spread;
        size_t trains;
    } cases[] = {{"a square of 200 units", 200.0f, 1}, {"a square of 1500 units", 1500.0f, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rail);
        const float s = c.spread;
        Rail({{3100, 0, 0}, {3100, 0, s}, {3100 + s, 0, s}, {3100 + s, 0, 0}}, true);
        MakeManager(1.0f);
        Update(300);
        EXPECT_EQ(manager->Trains().size(), c.trains);
        // Whatever went out, each train started on a node 800 units or more
        // from the cars of every other.
        for (int32_t t : manager->Trains())
            for (const dcTramObject* a : manager->Active())
                for (const dcTramObject* b : manager->Active()) {
                    if (a->trainIndex == t && b->trainIndex != t) {
                        EXPECT_GT((a->GetPosition() - b->GetPosition()).Length(), 800.0f - 150.0f);
                    }
                }
        Scene()->Remove(manager);
        delete manager;
        manager = nullptr;
    }
}

// A train goes whole when it is off screen and 5000 units from every
// player; one car on screen keeps it, however far.
TEST_F(Trams, AFarTrainOffScreenGoesWholeAndOneVisibleCarKeepsIt)
{
    WriteModels();
    Circle(3500.0f, 64);
    dcPlayer* player = LocalPlayer({0, 0, 0});
    auto* car = static_cast<pedtest::TestCar*>(player->GetCar()->GetEntity());
    for (const bool oneSeen : {false, true}) {
        SCOPED_TRACE(oneSeen ? "one car seen" : "none seen");
        car->position = {0, 0, 0};
        MakeManager(1.0f);
        Update(200);
        ASSERT_EQ(manager->Active().size(), 9u);
        const int32_t kept = manager->Active()[4]->trainIndex;
        if (oneSeen)
            manager->Active()[4]->visible = 1;
        car->position = {30000, 0, 0};
        Update();
        EXPECT_EQ(manager->Active().size(), oneSeen ? 6u : 6u) << "one train per update";
        Update(5);
        EXPECT_EQ(manager->Active().size(), oneSeen ? 3u : 0u);
        for (const dcTramObject* tram : manager->Active())
            EXPECT_EQ(tram->trainIndex, kept);
        for (const dcTramObject* tram : manager->Parked())
            EXPECT_EQ(tram->GetScene(), nullptr);
        Scene()->Remove(manager);
        delete manager;
        manager = nullptr;
    }
}

// A new train takes the lowest index no running train has, so removing it
// takes no other train along.
TEST_F(Trams, ANewTrainTakesTheLowestFreeIndex)
{
    WriteModels();
    Circle(3500.0f, 64);
    LocalPlayer({0, 0, 0});
    MakeManager(1.0f);
    for (int32_t node : {0, 20, 40})
        ASSERT_TRUE(manager->AddTrain(Record(node)));
    EXPECT_EQ(manager->Trains(), (std::vector<int32_t>{0, 1, 2}));
    manager->RemoveTrain(0);
    ASSERT_TRUE(manager->AddTrain(Record(10)));
    std::vector<int32_t> trains = manager->Trains();
    std::sort(trains.begin(), trains.end());
    EXPECT_EQ(trains, (std::vector<int32_t>{0, 1, 2}));
    const int32_t newest = manager->Active().back()->trainIndex;
    manager->RemoveTrain(newest);
    EXPECT_EQ(manager->Active().size(), 6u) << "only the newest train left";
}

// Each car of a train enters the scene under its own id: the record's, + 1
// and + 2; the manager keeps the three ids from the scene.
TEST_F(Trams, TheThreeCarsOfATrainTakeThreeIds)
{
    WriteModels();
    Circle(3500.0f, 64);
    LocalPlayer({0, 0, 0});
    MakeManager(1.0f);
    Update(50);
    ASSERT_EQ(manager->Active().size(), 9u);
    std::set<int32_t> ids;
    for (size_t t = 0; t < 3; ++t) {
        const dcTramObject* first = manager->Active()[t * 3];
        for (int32_t k = 0; k < 3; ++k) {
            const dcTramObject* tram = manager->Active()[t * 3 + static_cast<size_t>(k)];
            EXPECT_EQ(tram->modelNumber, k + 1);
            EXPECT_EQ(tram->GetScene(), Scene());
            EXPECT_EQ(tram->GetInstanceId(), first->GetInstanceId() + k);
            EXPECT_EQ(Scene()->Find(tram->GetInstanceId()), tram);
            ids.insert(tram->GetInstanceId());
        }
    }
    EXPECT_EQ(ids.size(), 9u);
    EXPECT_GT(static_cast<int32_t>(Scene()->NextId()), *ids.rbegin());
}

// The cars stand one behind the other along the rail, 1.8 times their half
// length apart, model 1 nearest the start node, each looking along the rail.
TEST_F(Trams, ATrainStandsAlongTheRail)
{
    WriteModels();
    Rail({{0, 0, 0}, {0, 0, 50}, {0, 0, 3000}, {100, 0, 3000}}, true);
    LocalPlayer({0, 0, 0});
    MakeManager(1.0f);
    ASSERT_TRUE(manager->AddTrain(Record(0)));
    ASSERT_EQ(manager->Active().size(), 3u);
    const float gap = 1.8f * dcVector3{5.0f, 6.0f, 20.0f}.Length();
    for (int32_t k = 0; k < 3; ++k) {
        const dcTramObject* tram = manager->Active()[static_cast<size_t>(k)];
        EXPECT_EQ(tram->modelNumber, k + 1);
        const dcVector3 p = tram->GetPosition();
        EXPECT_NEAR(p.z, gap * static_cast<float>(k + 1), 1e-3f);
        EXPECT_NEAR(p.x, 0.0f, 1e-3f);
        EXPECT_EQ(tram->currentNode, RailNode(k == 0 ? 0 : 1));
        EXPECT_EQ(tram->nextNode, RailNode(k == 0 ? 1 : 2));
    }
}

// What cannot make a whole train makes none: a start node or a rail walk
// that runs into a node without links, a model file that is missing.
TEST_F(Trams, ATrainThatCannotBeAssembledIsNotPlaced)
{
    const struct {
        const char* what;
        std::vector<int32_t> models;
        int32_t node;
    } cases[] = {
        {"the start node has no links", {1, 2, 3}, 3},
        {"the walk meets a node without links", {1, 2, 3}, 2},
        {"the third model is missing", {1, 2}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        WriteModels(c.models);
        // 0 -> 1 -> 2 -> 3, node 3 the end of the line.
        Rail({{0, 0, 0}, {0, 0, 2000}, {0, 0, 2050}, {0, 0, 2060}}, false);
        LocalPlayer({0, 0, 0});
        MakeManager(1.0f);
        EXPECT_FALSE(manager->AddTrain(Record(c.node)));
        EXPECT_TRUE(manager->Active().empty());
        EXPECT_EQ(manager->Parked().size(), 9u);
        for (const dcTramObject* tram : manager->Parked())
            EXPECT_FALSE(tram->IsPlaced());
        Scene()->Remove(manager);
        delete manager;
        manager = nullptr;
        for (int32_t n : {1, 2, 3})
            std::filesystem::remove(dir.Path() + "/Models/Tram" + std::to_string(n) + ".dcm");
    }
}

// A host's add record reaches the client's mirror through the client
// scene's record check; its id and the two after it are the train's three
// ids, so an id within two of the largest is refused through the counted
// log and places nothing.
TEST_F(Trams, AClientRefusesATrainWhoseIdsPassTheLargestId)
{
    WriteModels();
    Circle(3500.0f, 64);
    LocalPlayer({0, 0, 0});
    constexpr int32_t kMirrorId = 40;
    const struct {
        int32_t instanceId;
        bool placed;
    } cases[] = {{0x7fffffff, false}, {0x7ffffffe, false}, {0x7ffffffd, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.instanceId);
        dcClientScene client;
        auto* mirror = new dcTrams_C;
        ASSERT_TRUE(client.AddWithId(mirror, kMirrorId));
        for (int32_t i = 0; i < dcTrams::kFleet; ++i) {
            dcCreateTramRecord create = {60 + i, i % 3};
            client.DispatchRecord(kMirrorId, dcMsgCreateTram, &create, sizeof(create));
        }
        ASSERT_EQ(mirror->Parked().size(), 9u);
        dcAddTramRecord add = {0, 0, c.instanceId, 7};
        client.DispatchRecord(kMirrorId, dcMsgAddTram, &add, sizeof(add));
        EXPECT_EQ(client.GetDroppedRecords(), c.placed ? 0 : 1);
        EXPECT_EQ(mirror->Active().size(), c.placed ? 3u : 0u);
        client.Remove(mirror);
        delete mirror;
    }
}

// ---- the tram car ----

class TramCar : public tramtest::TramTest {};

// At a node of several links a tram always takes the first, so it drives
// the same loop every time; a stopped node does not hold it.
TEST_F(TramCar, DrivesTheSameLoopEveryTimeAndIgnoresStoppedNodes)
{
    WriteModels();
    // 0 -> 1 -> {2, 3}; 2 -> 0; 3 -> 0: the loop 0, 1, 2.
    Rail({{0, 0, 0}, {0, 0, 400}, {400, 0, 400}, {-400, 0, 400}}, false);
    dcNodeGraph& rail = dcGetRailGraph();
    rail.AddLink(1, 3);
    rail.AddLink(2, 0);
    rail.AddLink(3, 0);
    rail.Node(1)->stop = 1;
    LocalPlayer({0, 0, 0});
    std::vector<std::vector<int32_t>> runs;
    for (int32_t run = 0; run < 2; ++run) {
        dcTramObject_S* tram = PlaceTram(0);
        std::vector<int32_t> visited = {rail.IndexOf(tram->currentNode)};
        for (int32_t i = 0; i < 75 * 40; ++i) {
            TramSteps(1, {tram});
            const int32_t at = rail.IndexOf(tram->currentNode);
            if (at != visited.back())
                visited.push_back(at);
        }
        runs.push_back(visited);
        tram->Leave();
    }
    ASSERT_GE(runs[0].size(), 6u);
    EXPECT_EQ(runs[0], runs[1]);
    for (size_t i = 0; i + 1 < runs[0].size(); ++i)
        EXPECT_EQ(rail.Node(runs[0][i])->links.front(), rail.Node(runs[0][i + 1]));
}

// Something its sensor meets within 45 degrees of its heading makes it
// brake for a second; beside or behind, nothing.
TEST_F(TramCar, TheSensorBrakesOnlyForWhatIsAhead)
{
    WriteModels();
    Rail({{0, 0, 0}, {0, 0, 3000}}, false);
    LocalPlayer({0, 0, 0});
    dcTramObject_S* tram = PlaceTram(0);
    const struct {
        const char* where;
        dcVector3 offset;
        bool brakes;
    } cases[] = {
        {"ahead", {0, 6, 45}, true},
        {"ahead and aside", {8, 6, 40}, true},
        {"beside", {12, 6, 0}, false},
        {"behind", {0, 6, -45}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.where);
        dcPhysicsBox other({5.0f, 5.0f, 5.0f});
        other.SetCategoryBits(0x200);
        other.SetCollideBits(0);
        other.SetPosition(tram->GetPosition() + c.offset);
        other.AddToWorld(&World().GetPhysicsWorld());
        tram->brakeTimer = -1.0f;
        dcPhysicsWorld& physics = World().GetPhysicsWorld();
        physics.BeginStep();
        physics.Collide();
        EXPECT_EQ(tram->brakeTimer == 1.0f, c.brakes) << tram->brakeTimer;
        physics.Step(kStep);
        other.RemoveFromWorld(&World().GetPhysicsWorld());
    }
    // The braking lasts the second, then the tram gathers speed again.
    tram->brakeTimer = 1.0f;
    TramSteps(70, {tram});
    EXPECT_LT(tram->speed, 10.0f);
    TramSteps(150, {tram});
    EXPECT_GT(tram->speed, 10.0f);
}

// An entity that keeps the damage it is sent and, as a force listener of
// its box, the squared force on its body of every contact joint the tram
// listens to as well.
class Victim : public dcCollisionHandler, public dcPhysicsJointForce, public dcEntity {
    DC_DECLARE_ENTITY(Victim);

public:
    explicit Victim(dcTramObject* tram) : dcCollisionHandler(kForceListener), m_tram(tram)
    {
        DC_MESSAGE(dcMsgDamage, OnDamage);
    }
    void OnDamage(dcDamageMessage* d) { taken.push_back(*d); }
    dcPhysicsJointForce* GetForceListener(dcPhysicsGeom*, dcPhysicsGeom*) override { return this; }
    void OnForce(dcPhysicsContactJoint* record, float dt, dcVector3& force1, dcVector3&, dcVector3&,
                 dcVector3&) override
    {
        const auto& listeners = record->GetForceListeners();
        if (std::find(listeners.begin(), listeners.end(), m_tram->GetReceiver()) == listeners.end())
            return;
        ++joints;
        if (m_tram->body->GetLinearVel().Length() >= 10.0f)
            squaredForceTimesStep += dcVec3Dot(force1, force1) * dt;
    }
    std::vector<dcDamageMessage> taken;
    float squaredForceTimesStep = 0.0f;
    int32_t joints = 0;

private:
    dcTramObject* m_tram;
};
DC_DEFINE_ENTITY(Victim, dcEntity)

// A tram moving at 10 units per second or more hurts the owner of a body it
// presses against by |F|^2 x step x 2e-10 for each contact joint, cause 12;
// a standing tram hurts nothing.
TEST_F(TramCar, PushingHurtsByTheSquaredForceOnlyWhileMoving)
{
    WriteModels();
    Rail({{0, 0, 0}, {0, 0, 3000}}, false);
    LocalPlayer({0, 0, 0});
    for (const bool moving : {true, false}) {
        SCOPED_TRACE(moving ? "moving" : "standing");
        dcTramObject_S* tram = PlaceTram(0);
        if (!moving) {
            tram->speed = 0.0f;
            tram->brakeTimer = 1000.0f;
            TramSteps(1, {tram});
        }
        Victim victim(tram);
        dcPhysicsBody* box = rig->DropBox(tram->GetPosition() + dcVector3{0.0f, 6.0f, 22.0f}, 0x200, &victim);
        box->GetGeom()->SetCollisionHandler(&victim);
        float taken = 0.0f;
        for (int32_t i = 0; i < 10; ++i) {
            const size_t before = victim.taken.size();
            TramSteps(1, {tram});
            for (size_t k = before; k < victim.taken.size(); ++k) {
                const dcDamageMessage& d = victim.taken[k];
                EXPECT_EQ(d.cause, dcDamageMessage::kCauseTram);
                EXPECT_EQ(d.damageClass, dcDamageMessage::kImpact);
                EXPECT_EQ(d.source, tram);
                taken += d.amount;
            }
        }
        if (moving) {
            const float expected = victim.squaredForceTimesStep * 2e-10f;
            EXPECT_GT(taken, 0.0f);
            EXPECT_NEAR(taken, expected, expected * 1e-3f);
        } else {
            EXPECT_TRUE(victim.taken.empty());
        }
        EXPECT_GT(victim.joints, 5);
        tram->Leave();
        rig->boxes.clear();
        rig->geometries.clear();
    }
}

// Damage of every class leaves a tram as it was.
TEST_F(TramCar, DamageChangesNothing)
{
    WriteModels();
    Rail({{0, 0, 0}, {0, 0, 3000}}, false);
    LocalPlayer({0, 0, 0});
    dcTramObject_S* tram = PlaceTram(0);
    TramSteps(10, {tram});
    const float speed = tram->speed;
    const dcVector3 at = tram->GetPosition();
    for (int32_t k : {dcDamageMessage::kFlame, dcDamageMessage::kExplosion, dcDamageMessage::kBullet,
                      dcDamageMessage::kImpact}) {
        dcSendDamage(tram, {nullptr, nullptr, 1e6f, k, dcDamageMessage::kCauseWorld});
        EXPECT_EQ(tram->health, 500.0f);
        EXPECT_EQ(tram->state, dcTramObject::kDriving);
        EXPECT_EQ(tram->speed, speed);
        EXPECT_EQ(tram->GetPosition().z, at.z);
        EXPECT_FALSE(tram->body->IsEnabled());
    }
}

// A car whose model file is missing says so and has nothing to place.
TEST_F(TramCar, AMissingModelLeavesACarWithoutBody)
{
    WriteModels({1});
    dcTramObject_S present(0);
    dcTramObject_S missing(1);
    EXPECT_TRUE(present.HasModel());
    EXPECT_FALSE(missing.HasModel());
    EXPECT_EQ(missing.body, nullptr);
    EXPECT_EQ(missing.modelNumber, 2);
}

} // namespace
