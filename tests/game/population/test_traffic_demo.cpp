// The demo's traffic in the demo city: its types as the traffic reads them,
// the manager putting cars out on the city's roads around the player, and
// a traffic cab drawn on the headless device seen from straight above:
// its paint over its shadow, a wreck without shadow, the unit box once its
// query saw nothing.
#include "engine/core/dcEngineMessages.h"
#include "engine/files/dcFileSystem.h"
#include "engine/render/dcMeshData.h"
#include "game/population/dcTraffic.h"
#include "game/population/dcTrafficCar.h"
#include "game/vehicles/dcCarEffects.h"
#include "game/vehicles/dcCarShadow.h"
#include "game/vehicles/dcCar.h"
#include "game/world/dcTLGroup.h"
#include "tests/game/CollisionKit.h"
#include "tests/game/population/PedKit.h"
#include "tests/game/vehicles/DemoCarKit.h"
#include "tools/dcmkdata/DemoTraffic.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <string>
#include <utility>

namespace {

using gametest::S;

constexpr uint32_t kWhiteRgb = 0xffffffu;

class DemoTraffic : public gametest::DemoCityTest {};

TEST_F(DemoTraffic, TheDemoFleetHasItsShapesWithTheirMeshesAndLightsAtTheirLamps)
{
    const std::vector<std::string> names = dcDemoTrafficTypeNames();
    ASSERT_EQ(dcTrafficCarTypes().size(), names.size());
    std::set<std::pair<int32_t, int32_t>> shapes;
    for (size_t i = 0; i < names.size(); ++i) {
        SCOPED_TRACE(names[i]);
        const dcCarType& type = *dcTrafficCarTypes()[i];
        EXPECT_STREQ(type.fileName.c_str(), names[i].c_str());
        EXPECT_EQ(type.chassisMeshes.size(), 3u) << "three damage stages";
        EXPECT_EQ(type.lodMeshes.size(), 1u);
        EXPECT_NE(type.wreckMesh, nullptr);
        EXPECT_NE(type.frontWheelMesh, nullptr);
        EXPECT_FLOAT_EQ(type.wheelRadius[0], 4.0f);
        EXPECT_EQ(type.headLights.size(), 2u);
        EXPECT_EQ(type.tailLights.size(), 2u);
        EXPECT_GT(type.headLights[0].position.z, 0.0f) << "traffic drives along its +z";
        // Each light half a unit before its lamp at the body's end.
        const float front = type.meshBox.centre.z + type.meshBox.halfExtents.z;
        const float back = type.meshBox.centre.z - type.meshBox.halfExtents.z;
        EXPECT_NEAR(type.headLights[0].position.z, front + 0.5f, 0.3f);
        EXPECT_NEAR(type.tailLights[0].position.z, back - 0.5f, 0.3f);
        EXPECT_NEAR(type.collisionBox.centre.y - type.collisionBox.halfExtents.y, 0.0f, 1e-4f)
            << "the box stands on the ground under the wheels";
        EXPECT_EQ(type.heavy, names[i].rfind("TRUCK", 0) == 0);
        shapes.insert({static_cast<int32_t>(type.meshBox.halfExtents.y), static_cast<int32_t>(type.meshBox.halfExtents.z)});
    }
    EXPECT_GE(shapes.size(), 4u) << "saloons, hatchbacks, a van, a bus and a truck of their own sizes";
    for (const char* file : {"Audio\\Traffic\\Engine.WAV", "Audio\\Fire.WAV", "Textures\\halo_copred.DCT",
                             "Textures\\Halo02.DCT"})
        EXPECT_TRUE(dcFileExists(S(file))) << file;
    EXPECT_EQ(dcListFiles(S("Audio\\Traffic\\Horn*.WAV")).Count(), 2);
}

// From the middle of the city the ring 1500 to 2000 units out holds lanes
// of many streets.
TEST_F(DemoTraffic, TheCitysRoadsTakeCarsAroundAPlayerAtItsMiddle)
{
    gametest::CollisionRig rig(World());
    auto* car = new pedtest::TestCar;
    ASSERT_TRUE(Scene()->Add(car));
    dcPlayer player;
    player.SetCarId(car->GetInstanceId());
    game->Players().push_back(&player);
    auto* traffic = new dcTraffic_S;
    ASSERT_TRUE(Scene()->Add(traffic));
    traffic->density = 1.0f;
    traffic->Populate();
    ASSERT_EQ(traffic->Parked().size(), 129u);
    int32_t ringNodes = 0;
    for (const dcGraphNode& node : dcGetRoadGraph().Nodes()) {
        const float d = std::hypot(node.position.x, node.position.z);
        ringNodes += d > 1500.0f && d < 2000.0f ? 1 : 0;
    }
    EXPECT_GE(ringNodes, 4);
    for (int32_t i = 0; i < 750; ++i) {
        rig.Simulate();
        float dt = 1.0f / 75.0f;
        traffic->HandleMessage(dcMsgUpdate, &dt, sizeof(dt), 0);
    }
    EXPECT_GE(traffic->Active().size(), 8u) << "cars out on the roads within 10 s";
    // A car put out on a stop line takes its first node whatever the lamp
    // shows and may meet the cross traffic: a pair may be hit, no more.
    const auto driving = std::count_if(traffic->Active().begin(), traffic->Active().end(),
                                       [](const dcTrafficCar* t) { return t->state == dcTrafficCar::kDriving; });
    EXPECT_LE(static_cast<int64_t>(traffic->Active().size()) - driving, 2);
    game->Players().clear();
    ResetGame();
    Scene()->FlushDeletions();
    car->Destroy();
    Scene()->FlushDeletions();
}

// The city's traffic flows: with the lamps of every junction taking their
// turns, the cars out around a player at its middle turn at the junctions
// they come to, and over a minute and a half no car waits at a junction for
// longer than its whole cycle of lamps (three phases of green and amber).
// Cars in the inner lane turning right across the outer lane under the
// same green would stand in each other's way for good.
// A car standing in the queue behind a car that was hit (which stops where
// it is) is not waiting at a junction and is not counted: a car put out on
// a stop line drives on through its red, as the traffic's rules have it,
// and may meet the cross traffic.
TEST_F(DemoTraffic, TheCitysCarsTurnAtJunctionsAndNoneWaitsLongerThanTheLampsCycle)
{
    gametest::CollisionRig rig(World());
    auto* car = new pedtest::TestCar;
    ASSERT_TRUE(Scene()->Add(car));
    dcPlayer player;
    player.SetCarId(car->GetInstanceId());
    game->Players().push_back(&player);
    auto* traffic = new dcTraffic_S;
    ASSERT_TRUE(Scene()->Add(traffic));
    traffic->density = 1.0f;
    traffic->Populate();
    ASSERT_FALSE(State().trafficGroups.empty());
    const float cycle = 3.0f * (dcTLGroup::kGreenTime + dcTLGroup::kAmberEnd - dcTLGroup::kAmberStart);
    // Each car's place and heading a second ago, and how long it has stood.
    struct Seen {
        dcVector3 at;
        dcVector3 heading;
        float still = 0.0f;
    };
    std::map<const dcTrafficCar*, Seen> seen;
    int32_t turns = 0;
    float longest = 0.0f;
    constexpr int32_t kSteps = 75;
    for (int32_t second = 0; second < 90; ++second) {
        for (int32_t i = 0; i < kSteps; ++i) {
            rig.Simulate();
            float dt = 1.0f / kSteps;
            for (dcTLGroup* group : State().trafficGroups)
                group->Update(&dt);
            traffic->HandleMessage(dcMsgUpdate, &dt, sizeof(dt), 0);
        }
        std::vector<dcVector3> hit;
        for (const dcTrafficCar* t : traffic->Active())
            if (t->state != dcTrafficCar::kDriving)
                hit.push_back(t->GetPosition());
        std::map<const dcTrafficCar*, Seen> now;
        for (const dcTrafficCar* t : traffic->Active()) {
            if (t->state != dcTrafficCar::kDriving)
                continue;
            Seen next{t->GetPosition(), t->heading, 0.0f};
            const auto before = seen.find(t);
            // A car put out anew elsewhere starts afresh.
            const float moved = before == seen.end() ? 1e9f : (next.at - before->second.at).Length();
            if (moved < 2.0f * dcTrafficCar::kCruiseSpeed) {
                next.still = moved < 1.0f ? before->second.still + 1.0f : 0.0f;
                turns += dcVec3Dot(next.heading, before->second.heading) < 0.5f ? 1 : 0;
            }
            now[t] = next;
        }
        // The queue behind a hit car, however long: a standing car with a hit
        // car, or a car of that queue, a few lengths ahead of it.
        std::vector<const Seen*> queued;
        for (bool grew = true; grew;) {
            grew = false;
            for (const auto& entry : now) {
                const Seen& s = entry.second;
                if (s.still == 0.0f || std::find(queued.begin(), queued.end(), &s) != queued.end())
                    continue;
                const auto ahead = [&](const dcVector3& h) {
                    const dcVector3 to = h - s.at;
                    return to.Length() < 300.0f && dcVec3Dot(to, s.heading) > 0.0f;
                };
                if (std::any_of(hit.begin(), hit.end(), ahead) ||
                    std::any_of(queued.begin(), queued.end(), [&](const Seen* q) { return ahead(q->at); })) {
                    queued.push_back(&s);
                    grew = true;
                }
            }
        }
        for (const auto& entry : now)
            if (std::find(queued.begin(), queued.end(), &entry.second) == queued.end())
                longest = std::max(longest, entry.second.still);
        seen = std::move(now);
    }
    EXPECT_GE(turns, 10) << "cars that turned at a junction";
    // Counted in whole seconds, a car that starts a moment after the green.
    EXPECT_LE(longest, cycle + 2.0f) << "seconds a car stood still at a junction";
    game->Players().clear();
    ResetGame();
    Scene()->FlushDeletions();
    car->Destroy();
    Scene()->FlushDeletions();
}

class DemoTrafficPixels : public gametest::WorldFileTest {
protected:
    DemoTrafficPixels() : WorldFileTest(true) {}

    void SetUp() override
    {
        WorldFileTest::SetUp();
        if (HasFatalFailure() || IsSkipped())
            return;
        MountDemoData();
        // The meshes load onto the device; the layer loads its unit box when
        // made: after the package.
        dcMeshData::SetVideo(video.get());
        game.reset();
        game = std::make_unique<dcGameLayer>(video.get());
        World().SetCamera(&camera);
        World().GetRender().SetVertexFormat(video->CreateVertexFormat(gametest::kWorldElements, 3));
        dcPlayerCarTypes().clear();
        dcTrafficCarTypes().clear();
        World().SetFileName(S("Maps\\Test.DCW"));
        gametest::LoadDriver driver;
        driver.RunAll(World());
        ASSERT_TRUE(driver.Loaded());
        dcLoadCarTypes();
        dcMeshData::SetVideo(nullptr);
        dcInstallCarEffects();
        if (!dcCarShadow::Get())
            dcGetCarServices().makeShadow();
        ASSERT_NE(dcCarShadow::Get(), nullptr);
        const int32_t cab = dcTrafficCarTypeIndexByName(S("CABBY"), false);
        ASSERT_GE(cab, 0);
        car = new dcTrafficCar_S(dcTrafficCarTypes()[static_cast<size_t>(cab)].get());
        car->Place(&dcGetRoadGraph().Nodes()[0], 1, static_cast<int32_t>(Scene()->NextId()));
        // Straight above the car, looking down at it.
        camera.SetPosition(car->GetPosition() + dcVector3{0.0f, 600.0f, 0.0f});
        camera.SetOrientation({0.70710678f, 0.0f, 0.0f, 0.70710678f});
        camera.SetFarPlane(5000.0f);
        camera.SetFieldOfView(0.15f);
        camera.Update();
    }
    void TearDown() override
    {
        delete car;
        car = nullptr;
        if (game)
            Scene()->FlushDeletions();
        dcPlayerCarTypes().clear();
        dcTrafficCarTypes().clear();
        WorldFileTest::TearDown();
    }

    std::vector<uint32_t> Shoot() { return gametest::ShootCarsOverWhite(World(), *video, camera); }
    static uint32_t Rgb(const std::vector<uint32_t>& p, int32_t x, int32_t y)
    {
        return p[static_cast<size_t>(y * kSize + x)] & 0xffffffu;
    }
    // Blue well above red, green between: the traffic cab's sky blue, lit
    // or not (none of the player's cabs is blue).
    static int32_t Blue(const std::vector<uint32_t>& p)
    {
        int32_t n = 0;
        for (uint32_t c : p) {
            const int32_t r = static_cast<int32_t>((c >> 16) & 255u);
            const int32_t g = static_cast<int32_t>((c >> 8) & 255u);
            const int32_t b = static_cast<int32_t>(c & 255u);
            n += b > 40 && b > r + r / 2 + 20 && g > r + 10 && b > g ? 1 : 0;
        }
        return n;
    }

    dcTrafficCar_S* car = nullptr;
};

TEST_F(DemoTrafficPixels, AWholeCabShowsItsPaintOverItsShadowAndAWreckNeither)
{
    const std::vector<uint32_t> whole = Shoot();
    EXPECT_EQ(car->visible, 1);
    EXPECT_EQ(dcCarShadow::Get()->quadsDrawn, 1);
    EXPECT_GT(Blue(whole), 20) << "the cab's paint under the camera";
    EXPECT_NE(Rgb(whole, 32, 32), kWhiteRgb);
    EXPECT_EQ(Rgb(whole, 0, 0), kWhiteRgb) << "the ground away from it stays white";

    car->health = 0.0f;
    const std::vector<uint32_t> wreck = Shoot();
    EXPECT_EQ(dcCarShadow::Get()->quadsDrawn, 0) << "a wreck casts no shadow";
    EXPECT_NE(Rgb(wreck, 32, 32), kWhiteRgb) << "the wreck still draws";
    EXPECT_LT(Blue(wreck), 3) << "burnt, not painted";
}

TEST_F(DemoTrafficPixels, ACarWhoseQuerySawNothingDrawsTheUnitBox)
{
    ASSERT_NE(game->GetUnitBox(), nullptr);
    const std::vector<uint32_t> full = Shoot();
    car->OnQueryResult(true);
    const std::vector<uint32_t> box = Shoot();
    EXPECT_NE(Rgb(box, 32, 32), kWhiteRgb) << "its shadow stays";
    EXPECT_LT(Blue(box), 3) << "its test box leaves no picture";
    car->OnQueryResult(false);
    EXPECT_GT(Blue(Shoot()), 20) << "the next query that sees it brings the cab back";
}

} // namespace
