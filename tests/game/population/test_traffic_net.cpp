// The traffic over the loopback network: a host manager and a client's
// mirror that stays equal to it, list by list, through the real scenes and
// their record checks; records naming a car or node that is not there are
// refused by the client's counted log; a host car's state goes out on its
// first step and then once a second; the client's car works a correction
// off at a share 10 x dt a step.
#include "engine/core/dcEngineMessages.h"
#include "engine/core/dcScene.h"
#include "tests/game/NetKit.h"
#include "tests/game/population/TrafficKit.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using traffictest::kStep;

class TrafficNet : public traffictest::TrafficTest {
protected:
    void SetUp() override
    {
        TrafficTest::SetUp();
        scale = 0.1f;
    }
    void TearDown() override
    {
        if (mirror) {
            kit.client.Remove(mirror);
            delete mirror;
            mirror = nullptr;
        }
        kit.Stop();
        TrafficTest::TearDown();
    }

    // Host and client with a manager each under the host's id; the host's
    // player at the origin amid a loop of nodes 1750 units out.
    void Connect()
    {
        ASSERT_TRUE(kit.Start(*game));
        LoadTypes();
        std::vector<dcVector3> ring;
        for (int32_t i = 0; i < 90; ++i) {
            const float a = 6.2831853f * static_cast<float>(i) / 90.0f;
            ring.push_back({1750.0f * std::cos(a), 0.0f, 1750.0f * std::sin(a)});
        }
        Road(ring, true);
        AddPlayer({0.0f, 0.0f, 0.0f});
        host = new dcTraffic_S;
        ASSERT_TRUE(kit.host->Add(host));
        host->density = 1.0f;
        mirror = new dcTraffic_C;
        mirror->physics = &kit.clientPhysics;
        ASSERT_TRUE(kit.client.AddWithId(mirror, host->GetInstanceId()));
    }
    void HostUpdates(int32_t count)
    {
        for (int32_t i = 0; i < count; ++i) {
            rig->Simulate();
            float dt = kStep;
            host->HandleMessage(dcMsgUpdate, &dt, sizeof(dt), 0);
            kit.Pump();
        }
    }
    // Both lists hold the same types in the same order, the active cars
    // under the same ids.
    ::testing::AssertionResult Equal()
    {
        auto same = [](const std::vector<dcTrafficCar*>& a, const std::vector<dcTrafficCar*>& b, bool ids) {
            if (a.size() != b.size())
                return false;
            for (size_t i = 0; i < a.size(); ++i)
                if (a[i]->GetType() != b[i]->GetType() || (ids && a[i]->GetInstanceId() != b[i]->GetInstanceId()))
                    return false;
            return true;
        };
        if (same(host->Parked(), mirror->Parked(), false) && same(host->Active(), mirror->Active(), true))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "host " << host->Active().size() << " out, "
                                             << host->Parked().size() << " parked; client "
                                             << mirror->Active().size() << " out, " << mirror->Parked().size()
                                             << " parked";
    }

    gametest::NetKit kit;
    dcTraffic_S* host = nullptr;
    dcTraffic_C* mirror = nullptr;
};

TEST_F(TrafficNet, TheClientsListsEqualTheHostsOverLoopback)
{
    Connect();
    host->Populate();
    ASSERT_EQ(host->Parked().size(), 129u);
    ASSERT_TRUE(kit.PumpUntil([&] { return mirror->Parked().size() == 129u; }));
    EXPECT_TRUE(Equal());

    HostUpdates(120);
    ASSERT_GT(host->Active().size(), 10u);
    ASSERT_TRUE(kit.PumpUntil([&] { return mirror->Active().size() == host->Active().size(); }));
    EXPECT_TRUE(Equal());
    for (dcTrafficCar* car : mirror->Active())
        EXPECT_EQ(kit.client.Find(car->GetInstanceId()), car) << "in the client's scene under the host's id";

    // The player drives off: the cars are taken back one a step.
    standIns[0]->position = {8000.0f, 0.0f, 0.0f};
    const size_t out = host->Active().size();
    HostUpdates(5);
    EXPECT_EQ(host->Active().size(), out - 5);
    ASSERT_TRUE(kit.PumpUntil([&] { return mirror->Active().size() == host->Active().size(); }));
    EXPECT_TRUE(Equal());
    EXPECT_EQ(kit.client.GetDroppedRecords(), 0);
}

// A parked or active index outside the client's lists, or a node outside
// its graph, is refused through the counted log and changes nothing.
TEST_F(TrafficNet, RecordsNamingNoCarOrNodeAreRefused)
{
    Connect();
    host->Populate();
    ASSERT_TRUE(kit.PumpUntil([&] { return mirror->Parked().size() == 129u; }));
    const int32_t id = host->GetInstanceId();
    const struct {
        const char* what;
        int32_t message;
        std::vector<int32_t> record;
    } cases[] = {
        {"parked index past the list", dcMsgAddCar, {129, 0, 50, 1}},
        {"negative parked index", dcMsgAddCar, {-1, 0, 50, 1}},
        {"node outside the graph", dcMsgAddCar, {0, 90, 50, 1}},
        {"parked index past any fleet", dcMsgAddCar, {100000, 0, 50, 1}},
        {"an id of the scene's own", dcMsgAddCar, {0, 0, 1, 1}},
        {"active index with none out", dcMsgDelCar, {0}},
        {"negative active index", dcMsgDelCar, {-3}},
    };
    int32_t dropped = kit.client.GetDroppedRecords();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        kit.host->Send(id, c.message, c.record.data(), static_cast<int32_t>(c.record.size() * 4), 0);
        ASSERT_TRUE(kit.PumpUntil([&] { return kit.client.GetDroppedRecords() > dropped; }));
        dropped = kit.client.GetDroppedRecords();
        EXPECT_EQ(mirror->Parked().size(), 129u);
        EXPECT_TRUE(mirror->Active().empty());
    }
    // A record of the wrong size never reaches the manager.
    const int32_t shortAdd[3] = {0, 0, 50};
    kit.host->Send(id, dcMsgAddCar, shortAdd, sizeof(shortAdd), 0);
    ASSERT_TRUE(kit.PumpUntil([&] { return kit.client.GetDroppedRecords() > dropped; }));
    EXPECT_TRUE(mirror->Active().empty());
}

// An add record under an id the client's scene already holds (the
// manager's own, a car already out) is refused through the counted log
// before the car enters anything: it stays parked, out of the scene and
// out of the client's physics.
TEST_F(TrafficNet, AnAddRecordUnderATakenIdIsRefusedBeforeTheCarIsPlaced)
{
    Connect();
    host->Populate();
    ASSERT_TRUE(kit.PumpUntil([&] { return mirror->Parked().size() == 129u; }));
    const int32_t id = host->GetInstanceId();
    // One car out under an id of the host's choosing.
    const int32_t outId = 500;
    const int32_t first[4] = {0, 0, outId, 1};
    kit.host->Send(id, dcMsgAddCar, first, sizeof(first), 0);
    ASSERT_TRUE(kit.PumpUntil([&] { return mirror->Active().size() == 1u; }));
    ASSERT_EQ(kit.client.Find(outId), mirror->Active()[0]);
    const struct {
        const char* what;
        int32_t instanceId;
    } cases[] = {
        {"the manager's own id", id},
        {"the id of a car already out", outId},
    };
    int32_t dropped = kit.client.GetDroppedRecords();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        dcTrafficCar* next = mirror->Parked()[3];
        const int32_t record[4] = {3, 5, c.instanceId, 1};
        kit.host->Send(id, dcMsgAddCar, record, sizeof(record), 0);
        ASSERT_TRUE(kit.PumpUntil([&] { return kit.client.GetDroppedRecords() > dropped; }));
        EXPECT_EQ(kit.client.GetDroppedRecords(), dropped + 1);
        dropped = kit.client.GetDroppedRecords();
        EXPECT_EQ(mirror->Active().size(), 1u);
        EXPECT_EQ(mirror->Parked().size(), 128u);
        EXPECT_EQ(mirror->Parked()[3], next);
        EXPECT_EQ(next->GetScene(), nullptr);
        EXPECT_EQ(next->GetWorld(), nullptr) << "not in the client's physics";
    }
    // One step of the client's physics steps only the car that is out.
    kit.Step(kStep, false, true);
    EXPECT_EQ(kit.clientPhysics.GetStats().stepListeners, 1);
}

// The host car's first record goes out on its first step, the next a
// second later.
TEST_F(TrafficNet, AHostCarSendsItsStateOnItsFirstStepThenOnceASecond)
{
    Connect();
    nettest::Probe probe;
    dcTrafficCar_S* car = PlaceCar("CABA", 0);
    ASSERT_TRUE(kit.client.AddWithId(&probe, car->GetInstanceId()));
    auto records = [&] {
        int32_t n = 0;
        for (const auto& r : probe.got)
            n += r.id == dcMsgTrafficCarData && r.size == 72 ? 1 : 0;
        return n;
    };
    rig->Simulate();
    ASSERT_TRUE(kit.PumpUntil([&] { return records() == 1; }));
    for (int32_t i = 0; i < 70; ++i)
        rig->Simulate();
    kit.Pump();
    EXPECT_EQ(records(), 1);
    for (int32_t i = 0; i < 10; ++i)
        rig->Simulate();
    ASSERT_TRUE(kit.PumpUntil([&] { return records() == 2; }));
    kit.client.Remove(&probe);
}

// A correction 30 units off is worked off at a share 10 x dt of what is
// left, one step at a time.
TEST_F(TrafficNet, TheClientsCarBlendsTowardTheHostsRecord)
{
    LoadTypes();
    Road({{0, 0, 0}, {0, 0, 2000}});
    auto* car = new dcTrafficCar_C(Type("CABA"));
    cars.push_back(car);
    car->Place(Node(0), 1, static_cast<int32_t>(Scene()->NextId()));
    const dcVector3 start = car->GetPosition();
    dcTrafficCarDataRecord record{};
    record.position = start + dcVector3{30.0f, 0.0f, 0.0f};
    record.rotation = car->GetRotation();
    record.health = 400.0f;
    // Hit: it no longer drives, so only the blend moves it.
    record.state = dcTrafficCar::kHit;
    record.currentNode = 0;
    record.nextNode = 1;
    ASSERT_TRUE(car->HandleMessage(dcMsgTrafficCarData, &record, sizeof(record), 0));
    EXPECT_FLOAT_EQ(car->GetPosition().x, start.x) << "not at once";
    float left = 30.0f;
    for (int32_t i = 0; i < 3; ++i) {
        Steps(1);
        left -= left * 10.0f * kStep;
        EXPECT_NEAR(car->GetPosition().x, start.x + 30.0f - left, 1e-3f) << "step " << i;
    }
    EXPECT_FLOAT_EQ(car->health, 400.0f);
    EXPECT_EQ(car->state, dcTrafficCar::kHit);
    EXPECT_EQ(car->nextNode, Node(1));
}

} // namespace
