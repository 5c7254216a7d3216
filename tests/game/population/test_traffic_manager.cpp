// The simulating traffic manager over a road graph around stand-in players,
// its cars moved by the physics world's steps: the fleet and its TRUCK
// cars, the density's limit, the spawn ring of every player, cars on screen
// kept however far, and never a removal and a placement in one update.
#include "engine/core/dcEngineMessages.h"
#include "engine/core/dcScene.h"
#include "tests/game/population/TrafficKit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <set>
#include <vector>

namespace {

using traffictest::kStep;

class TrafficManager : public traffictest::TrafficTest {
protected:
    void SetUp() override
    {
        TrafficTest::SetUp();
        scale = 0.1f;
    }
    void TearDown() override
    {
        // The manager leaves with the game's reset, its cars with it.
        manager = nullptr;
        TrafficTest::TearDown();
    }

    // The manager in the game scene, its fleet made.
    void MakeManager(float density)
    {
        manager = new dcTraffic_S;
        ASSERT_TRUE(Scene()->Add(manager));
        manager->density = density;
        manager->Populate();
    }
    // One fixed step as the game runs it: the physics, then "dcUpdate".
    void Update(int32_t count = 1)
    {
        for (int32_t i = 0; i < count; ++i) {
            rig->Simulate();
            float dt = kStep;
            manager->HandleMessage(dcMsgUpdate, &dt, sizeof(dt), 0);
        }
    }
    // Loops of nodes on circles round the origin, each node linked to the
    // next of its circle.
    static void Circles(const std::vector<float>& radii, int32_t perCircle)
    {
        std::vector<dcVector3> points;
        for (float r : radii)
            for (int32_t i = 0; i < perCircle; ++i) {
                const float a = 6.2831853f * static_cast<float>(i) / static_cast<float>(perCircle);
                points.push_back({r * std::cos(a), 0.0f, r * std::sin(a)});
            }
        dcNodeGraph& g = dcGetRoadGraph();
        g.Resize(static_cast<int32_t>(points.size()));
        for (size_t i = 0; i < points.size(); ++i)
            g.Node(static_cast<int32_t>(i))->position = points[i];
        for (size_t c = 0; c < radii.size(); ++c)
            for (int32_t i = 0; i < perCircle; ++i)
                g.AddLink(static_cast<int32_t>(c) * perCircle + i,
                          static_cast<int32_t>(c) * perCircle + (i + 1) % perCircle);
    }

    dcTraffic_S* manager = nullptr;
};

TEST_F(TrafficManager, TheFleetIsOneCarPerTruckTypeAndAHundredAndTwentyEightOfTheOthers)
{
    LoadTypes({"CABA", "VAN", "TRUCKX", "TRUCKY"});
    MakeManager(1.0f);
    ASSERT_EQ(manager->Parked().size(), 130u);
    EXPECT_EQ(manager->populated, 1);
    int32_t trucks = 0;
    int32_t cabs = 0;
    for (dcTrafficCar* car : manager->Parked()) {
        trucks += car->IsTruck() ? 1 : 0;
        cabs += car->GetType() == Type("CABA") ? 1 : 0;
    }
    EXPECT_EQ(trucks, 2) << "one of each TRUCK type and none drawn";
    // A cab is eight times as likely as the van: 128 x 8 / 9 on average.
    EXPECT_GT(cabs, 95);
    EXPECT_LT(cabs, 128);
    // A second start makes nothing more.
    manager->Populate();
    EXPECT_EQ(manager->Parked().size(), 130u);
}

// The load screen's start in slices: a call with no time to spare still
// makes a car, the fleet is done over many calls, and it is the fleet the
// one-call start makes from the same draws, car for car.
TEST_F(TrafficManager, AStartInSlicesMakesTheFleetTheOneCallStartMakes)
{
    LoadTypes({"CABA", "VAN", "TRUCKX", "TRUCKY"});
    std::srand(77);
    MakeManager(1.0f);
    std::vector<dcCarType*> whole;
    for (dcTrafficCar* car : manager->Parked())
        whole.push_back(car->GetType());

    auto* sliced = new dcTraffic_S;
    ASSERT_TRUE(Scene()->Add(sliced));
    std::srand(77);
    int32_t calls = 0;
    size_t lastCount = 0;
    while (!sliced->PopulateFor(0.0f) && calls < 1000) {
        ++calls;
        EXPECT_GT(sliced->Parked().size(), lastCount) << "a car each call";
        lastCount = sliced->Parked().size();
        EXPECT_EQ(sliced->populated, 0);
    }
    EXPECT_GT(calls, 100);
    EXPECT_EQ(sliced->populated, 1);
    std::vector<dcCarType*> inSlices;
    for (dcTrafficCar* car : sliced->Parked())
        inSlices.push_back(car->GetType());
    EXPECT_EQ(inSlices, whole);
    // Done is done: another call makes nothing more.
    EXPECT_TRUE(sliced->PopulateFor(0.0f));
    EXPECT_EQ(sliced->Parked().size(), whole.size());
}

// A slice of the start is a share of the fleet, not of the clock: the load
// screen's 8 ms make the same 16 cars at every call however busy the
// machine, so a load takes the same frames and the draws after it repeat.
TEST_F(TrafficManager, ASliceOfTheStartMakesTheSameCarsHoweverBusyTheMachine)
{
    LoadTypes({"CABA", "VAN", "TRUCKX", "TRUCKY"});
    auto* sliced = new dcTraffic_S;
    ASSERT_TRUE(Scene()->Add(sliced));
    const size_t perCall = static_cast<size_t>(0.008f / dcTraffic_S::kCarSeconds + 0.5f);
    ASSERT_EQ(perCall, 16u);
    std::vector<size_t> counts;
    for (int32_t calls = 0; calls < 1000; ++calls) {
        const bool done = sliced->PopulateFor(0.008f);
        counts.push_back(sliced->Parked().size());
        if (done)
            break;
    }
    std::vector<size_t> expected;
    for (size_t made = perCall; made <= 128; made += perCall)
        expected.push_back(2 + made);
    EXPECT_EQ(counts, expected) << "the trucks, then 16 drawn cars a call";
    EXPECT_EQ(sliced->populated, 1);
    // Nothing, not even NaN, makes a call make no car.
    auto* starved = new dcTraffic_S;
    ASSERT_TRUE(Scene()->Add(starved));
    for (float seconds : {0.0f, -1.0f, std::nanf("")}) {
        const size_t before = starved->Parked().size();
        starved->PopulateFor(seconds);
        EXPECT_EQ(starved->Parked().size(), before + (before == 0 ? 3 : 1)) << seconds;
    }
}

// A list of TRUCK types alone, or none at all, has nothing to draw the rest
// of the fleet from: the trucks alone, never a draw from an empty pool.
TEST_F(TrafficManager, AListOfTrucksAloneMakesOnlyTheTrucks)
{
    LoadTypes({"TRUCKX", "TRUCKY"});
    MakeManager(1.0f);
    ASSERT_EQ(manager->Parked().size(), 2u);
    for (dcTrafficCar* car : manager->Parked())
        EXPECT_TRUE(car->IsTruck());
    EXPECT_EQ(manager->populated, 1);
}

TEST_F(TrafficManager, AnEmptyListMakesNoFleet)
{
    LoadTypes({});
    MakeManager(1.0f);
    EXPECT_TRUE(manager->Parked().empty());
    EXPECT_EQ(manager->populated, 1);
    Update(10);
    EXPECT_TRUE(manager->Active().empty());
}

TEST_F(TrafficManager, DensityZeroLetsOutOnlyAsManyAsTheTrucksAndOneLetsOutTheWholeFleet)
{
    LoadTypes();
    Circles({1600.0f, 1750.0f, 1900.0f}, 120);
    AddPlayer({0.0f, 0.0f, 0.0f});
    const struct {
        float density;
        size_t out;
        int32_t updates;
    } cases[] = {{0.0f, 1u, 600}, {0.5f, 65u, 1500}, {1.0f, 129u, 3000}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.density);
        MakeManager(c.density);
        Update(c.updates);
        EXPECT_EQ(manager->Active().size(), c.out);
        EXPECT_EQ(manager->Active().size() + manager->Parked().size(), 129u);
        ResetGame();
        Scene()->FlushDeletions();
    }
}

TEST_F(TrafficManager, NothingMovesUntilPopulatedAndWithoutAPlayersCar)
{
    LoadTypes();
    Circles({1750.0f}, 60);
    manager = new dcTraffic_S;
    ASSERT_TRUE(Scene()->Add(manager));
    manager->density = 1.0f;
    Update(20);
    EXPECT_TRUE(manager->Parked().empty()) << "no fleet before the start";
    manager->Populate();
    Update(20);
    EXPECT_TRUE(manager->Active().empty()) << "no player, no ring";
    AddPlayer({0.0f, 0.0f, 0.0f});
    Update(20);
    EXPECT_FALSE(manager->Active().empty());
}

// With two players the cars come out only where both rings overlap, and a
// car stays while it is within 2500 units of either.
TEST_F(TrafficManager, SpawnNodesLieInsideTheRingOfEveryPlayer)
{
    LoadTypes();
    // A grid of short roads over the whole neighbourhood, each node linked
    // to a neighbour 40 units on.
    std::vector<dcVector3> points;
    for (float x = -2400.0f; x <= 3400.0f; x += 100.0f)
        for (float z = -2400.0f; z <= 2400.0f; z += 100.0f) {
            points.push_back({x, 0.0f, z});
            points.push_back({x + 40.0f, 0.0f, z});
        }
    dcNodeGraph& g = dcGetRoadGraph();
    g.Resize(static_cast<int32_t>(points.size()));
    for (size_t i = 0; i < points.size(); ++i)
        g.Node(static_cast<int32_t>(i))->position = points[i];
    for (int32_t i = 0; i + 1 < g.Count(); i += 2)
        g.AddLink(i, i + 1);
    const dcVector3 a = {0.0f, 0.0f, 0.0f};
    const dcVector3 b = {1000.0f, 0.0f, 0.0f};
    AddPlayer(a);
    AddPlayer(b);
    MakeManager(1.0f);
    Update(200);
    ASSERT_GT(manager->Active().size(), 20u);
    auto xz = [](const dcVector3& p, const dcVector3& q) { return std::hypot(p.x - q.x, p.z - q.z); };
    for (int32_t i = 0; i < g.Count(); ++i) {
        if (g.Node(i)->occupancy == 0)
            continue;
        const dcVector3 p = g.Node(i)->position;
        EXPECT_TRUE(xz(p, a) > 1500.0f && xz(p, a) < 2000.0f && xz(p, b) > 1500.0f && xz(p, b) < 2000.0f)
            << "a car came out at (" << p.x << ", " << p.z << ")";
    }
    // Every car is within 2500 units of a player: none has gone.
    const size_t out = manager->Active().size();
    standIns[1]->position = {-20000.0f, 0.0f, 0.0f};
    Update(1);
    EXPECT_EQ(manager->Active().size(), out) << "the first player keeps them all (or adds one)";
}

TEST_F(TrafficManager, ACarOnScreenIsNeverTakenBackHoweverFarAndOneUpdateNeverBothTakesAndPlaces)
{
    LoadTypes();
    Circles({1750.0f}, 60);
    AddPlayer({0.0f, 0.0f, 0.0f});
    MakeManager(1.0f);
    Update(40);
    const size_t out = manager->Active().size();
    ASSERT_GE(out, 3u);
    dcTrafficCar* seen = manager->Active()[0];
    for (dcTrafficCar* car : manager->Active())
        car->visible = car == seen ? 1 : 0;
    // The player goes far away: every unseen car is now out of reach, and
    // the new ring has nodes again only where the player went.
    standIns[0]->position = {9000.0f, 0.0f, 0.0f};
    const size_t parked = manager->Parked().size();
    Update(1);
    EXPECT_EQ(manager->Active().size(), out - 1) << "one car a step";
    EXPECT_EQ(manager->Parked().size(), parked + 1);
    Update(static_cast<int32_t>(out));
    ASSERT_EQ(manager->Active().size(), 1u);
    EXPECT_EQ(manager->Active()[0], seen) << "the car on screen stays";
    seen->visible = 0;
    Update(1);
    EXPECT_TRUE(manager->Active().empty());

    // Back home, with one car far off and unseen: the update that takes it
    // back places none, the next places one.
    standIns[0]->position = {0.0f, 0.0f, 0.0f};
    Update(10);
    ASSERT_FALSE(manager->Active().empty());
    dcTrafficCar* straggler = manager->Active()[0];
    straggler->SetPosition({0.0f, 0.0f, 6000.0f});
    const size_t before = manager->Active().size();
    Update(1);
    EXPECT_EQ(manager->Active().size(), before - 1);
    EXPECT_FALSE(straggler->IsActive());
    Update(1);
    EXPECT_EQ(manager->Active().size(), before);
}

// A node without links takes no car, and neither does a place the probe
// finds taken.
TEST_F(TrafficManager, APlacementNeedsALinkAndAFreePlace)
{
    LoadTypes();
    Road({{0, 0, 1750}, {0, 0, 1800}, {400, 0, 1750}});
    dcGetRoadGraph().Node(1)->links.clear();
    dcGetRoadGraph().Node(2)->links.clear();
    dcGetRoadGraph().AddLink(2, 1);
    MakeManager(1.0f);
    const int32_t id = static_cast<int32_t>(Scene()->NextId());
    EXPECT_FALSE(manager->TryPlace({0, 1, id, 7})) << "no links";
    ASSERT_TRUE(manager->TryPlace({0, 0, id, 7}));
    EXPECT_EQ(manager->Active().size(), 1u);
    EXPECT_FALSE(manager->TryPlace({0, 0, id + 1, 7})) << "taken: " << manager->overlapCount;
    EXPECT_GT(manager->overlapCount, 0);
    EXPECT_TRUE(manager->TryPlace({0, 2, id + 1, 7})) << "400 units off is free";
    EXPECT_EQ(manager->Active()[0]->GetInstanceId(), id);
}

} // namespace
