// The population on the demo city as the game loads it from the package:
// its types, its pavement ring around the start, its HOOKER points, a
// frightened walker running on the city's ground, and the end of a game.
#include "engine/core/dcEngineMessages.h"
#include "engine/files/dcPackageFileSystem.h"
#include "engine/physics/dcPhysicsShapes.h"
#include "engine/render/dcMesh.h"
#include "engine/render/dcMeshData.h"
#include "game/population/dcAmbientPed.h"
#include "game/population/dcPedType.h"
#include "game/population/dcPedestrians.h"
#include "game/vehicles/dcCar.h"
#include "game/vehicles/dcCarType.h"
#include "engine/core/dcMatrix.h"
#include "game/world/dcExpiringSphere.h"
#include "game/world/dcWorldLoadState.h"
#include "game/world/dcWorldMessages.h"
#include "game/world/dcWorldStep.h"
#include "tests/game/population/PedKit.h"
#include "tests/game/world/WorldFileKit.h"
#include "tests/DemoDataCache.h"
#include "tools/dcmkdata/DemoCityPlan.h"
#include "tools/dcmkdata/DemoPeds.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using gametest::S;


class DemoPeds : public gametest::WorldFileTest {
protected:
    void SetUp() override
    {
        WorldFileTest::SetUp();
        dcFreePedTypes();
        ASSERT_TRUE(dcTestDemoData(dir.Path()));
        dcMountFileSystem(new dcPackageFileSystem(S("Data.DCP")));
        World().SetFileName(S("Maps\\World.DCW"));
        gametest::LoadDriver driver;
        driver.RunAll(World());
        ASSERT_TRUE(driver.Loaded());
        ASSERT_TRUE(Scene()->Add(&car));
        player.SetCarId(car.GetInstanceId());
        game->Players().push_back(&player);
    }
    void TearDown() override
    {
        game->Players().clear();
        if (peds && peds->GetScene())
            Scene()->Remove(peds);
        delete peds;
        if (car.GetScene())
            Scene()->Remove(&car);
        dcFreePedTypes();
        WorldFileTest::TearDown();
    }
    dcPedestrians* Make(float density)
    {
        delete peds;
        peds = new dcPedestrians;
        peds->density = density;
        peds->SortTypesByKind();
        return peds;
    }
    pedtest::TestCar car;
    dcPlayer player;
    dcPedestrians* peds = nullptr;
};

TEST_F(DemoPeds, TheDemoTypesAndItsRingLetTheDensitysShareOut)
{
    ASSERT_EQ(dcPedTypes().size(), 0u);
    Make(0.0f);
    // The special passenger SP_ANNA is a type of the demo too: only the
    // single-player games keep it out of the crowd.
    // The walkers in their several clothes follow them.
    const std::vector<std::string> walkers = dcDemoWalkerFolders();
    ASSERT_EQ(dcPedTypes().size(), 2u + walkers.size());
    EXPECT_STREQ(dcPedTypes()[0]->name.c_str(), "HOOKER_A");
    EXPECT_EQ(dcPedTypes()[0]->kind, uint32_t(dcPedType::kStanding));
    EXPECT_STREQ(dcPedTypes()[1]->name.c_str(), "SP_ANNA");
    EXPECT_STREQ(dcPedTypes()[2]->name.c_str(), "WALKER");
    for (size_t i = 0; i < walkers.size(); ++i) {
        const dcPedType& type = *dcPedTypes()[2 + i];
        std::string folder = "PEDESTRIANS/" + std::string(type.name.c_str()) + "/";
        std::string wanted = walkers[i];
        for (char& c : wanted)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        EXPECT_EQ(folder, wanted);
        EXPECT_EQ(type.kind, uint32_t(dcPedType::kOrdinary)) << folder;
        EXPECT_EQ(type.sounds[dcPedType::kPraySound].size(), 1u) << folder;
        EXPECT_TRUE(type.GetClip(dcPedType::kWalk)) << folder;
        EXPECT_FALSE(type.body->GetData()->IsEmpty()) << folder;
    }
    EXPECT_TRUE(dcPedTypes()[0]->GetClip(dcPedType::kShow2));
    for (dcAmbientPed* p : peds->Idle())
        EXPECT_NE(p->GetType(), dcPedTypes()[0].get()) << "only ordinary types wander";

    struct Case {
        float density;
        int32_t most;
    } cases[] = {{1.0f, 64}, {0.5f, 32}, {0.0f, 0}};
    for (const Case& c : cases) {
        Make(c.density);
        for (int32_t step = 1; step <= 70; ++step) {
            peds->Step();
            ASSERT_EQ(static_cast<int32_t>(peds->Active().size()), std::min(step, c.most)) << c.density;
        }
        // Put out on a node of the ring, somewhere along its way to the
        // next node.
        for (dcAmbientPed* p : peds->Active()) {
            const dcVector3 at = p->GetPosition();
            const float d = std::sqrt(at.x * at.x + at.z * at.z);
            EXPECT_GT(d, 1500.0f - kDemoPavementStep);
            EXPECT_LT(d, 2000.0f + kDemoPavementStep);
        }
    }
}

// The city's pavements stand on their kerbs: every pedestrian put out there
// has the box the world sees standing on the pavement, as tall as a person
// next to the city's cars and buildings.
TEST_F(DemoPeds, ItsPedestriansStandOnTheGroundAtPersonSize)
{
    Make(1.0f);
    for (int32_t step = 0; step < 8; ++step)
        peds->Step();
    ASSERT_FALSE(peds->Active().empty());
    for (dcAmbientPed* p : peds->Active()) {
        ASSERT_NEAR(p->GetPosition().y, kDemoKerbHeight, 0.01f);
        dcVector3 centre;
        dcVector3 half;
        p->GetBox()->GetBounds(centre, half);
        EXPECT_NEAR(centre.y - half.y, kDemoKerbHeight, 1.0f) << "its soles";
        // 1.6 to 2 m (a unit is 0.1 m): a head above the cab's roof at 13.
        EXPECT_GE(2.0f * half.y, 16.0f);
        EXPECT_LE(2.0f * half.y, 20.0f);
    }
}

// A cab's look-ahead sphere beside a walker frightens it through the world's
// own collision pass; running off (falling freely, pushed out of the world's
// geometry) it keeps its feet on the city's ground for the next 2 s of world
// steps rather than sinking through it.
TEST_F(DemoPeds, AWalkerFrightenedByACabRunsOnTheGround)
{
    Make(0.0f);
    dcPedGraph& graph = dcGetPedGraph();
    dcPedNode* from = nullptr;
    for (int32_t i = 0; i < graph.Count() && !from; ++i)
        if (!graph.Node(i)->links.empty())
            from = graph.Node(i);
    ASSERT_TRUE(from);
    dcAmbientPed* walker = peds->Idle().front();
    walker->fromNode = from;
    walker->toNode = from->links.front();
    walker->lateralOffset = 5.0f;
    ASSERT_TRUE(Scene()->Add(walker));
    walker->SetState(dcSmartPed::kWalk);
    const float ground = from->position.y;
    ASSERT_NEAR(walker->GetPosition().y, ground, 0.01f);

    dcExpiringSphere lookAhead(&World().GetPhysicsWorld());
    lookAhead.SetCategoryBits(0x6010);
    lookAhead.SetCollideBits(0x1000);
    lookAhead.SetRadius(20.0f);
    dcWorldStep stages(World(), &game->UpdateGroup());
    const float dt = 1.0f / 75.0f;
    auto step = [&] {
        stages.Collide();
        stages.Step(dt);
        stages.Update(dt);
        Scene()->FlushDeletions();
    };
    int32_t steps = 0;
    while (walker->GetState() == dcSmartPed::kWalk && steps < 150) {
        lookAhead.SetPosition(walker->GetPosition() + dcVector3{0.0f, 10.0f, 10.0f});
        step();
        ++steps;
    }
    ASSERT_EQ(walker->GetState(), dcSmartPed::kRun) << "frightened within 2 s";
    ASSERT_TRUE(walker->gravity) << "it runs off falling freely";
    lookAhead.RemoveFromWorld(&World().GetPhysicsWorld());

    float lowest = walker->GetPosition().y;
    float highest = lowest;
    for (int32_t i = 0; i < 150; ++i) {
        step();
        lowest = std::min(lowest, walker->GetPosition().y);
        highest = std::max(highest, walker->GetPosition().y);
    }
    EXPECT_TRUE(walker->gravity);
    EXPECT_GT(lowest, ground - 2.0f) << "it sank " << ground - lowest << " units";
    EXPECT_LT(highest, ground + 2.0f);
    Scene()->Remove(walker);
}

TEST_F(DemoPeds, AHookerPointForLevelFiveStaysEmptyOnLevelZero)
{
    auto& hookers = State().hookers;
    ASSERT_EQ(hookers.size(), 2u);
    // The point names carry no level; the level is set as a game would.
    hookers[1]->level = 5;
    camera.SetPosition({0.0f, 50.0f, 0.0f});
    camera.Update();
    Make(0.0f);
    peds->level = 0;
    peds->Step();
    EXPECT_TRUE(peds->StandingAt(hookers[0].get()));
    EXPECT_EQ(peds->StandingAt(hookers[1].get()), nullptr);
    peds->level = 5;
    peds->Step();
    EXPECT_TRUE(peds->StandingAt(hookers[1].get()));
}

TEST_F(DemoPeds, AfterAGameResetNoneOfTheManagersPedestriansIsInTheScene)
{
    Make(1.0f);
    ASSERT_TRUE(Scene()->Add(peds));
    for (int32_t i = 0; i < 64; ++i)
        peds->Step();
    ASSERT_EQ(peds->Active().size(), 64u);
    Scene()->Broadcast(dcMsgGameReset, nullptr, 0, 0);
    Scene()->FlushDeletions();
    peds = nullptr;
    int32_t left = 0;
    for (int32_t id = 1; id < 400; ++id)
        if (dcEntity* e = Scene()->Find(id))
            left += dynamic_cast<dcSmartPed*>(e) != nullptr;
    EXPECT_EQ(left, 0);
}

// The demo cab along Main Street into a walker standing in its lane, at a
// crawl, at city speed and flat out, through the world's own collision pass:
// the walker is shoved ahead or aside, never deep inside the cab's body and
// never left behind it in its track.
TEST_F(DemoPeds, TheCabDrivingIntoAWalkerNeverPassesThroughIt)
{
    dcPlayerCarTypes().clear();
    dcTrafficCarTypes().clear();
    dcLoadCarTypes();
    dcCarType* demo = dcFindCarType(S("demo"));
    ASSERT_NE(demo, nullptr);
    Make(0.0f);
    dcAmbientPed* walker = peds->Idle().front();
    const dcBox body = demo->collisionBox;
    const float dt = 1.0f / 75.0f;
    dcWorldStep stages(World(), &game->UpdateGroup());
    // The run-up: a nudge at walking pace, a city speed, flat out.
    for (float runUp : {60.0f, 300.0f, 1500.0f}) {
        ASSERT_TRUE(Scene()->Add(walker));
        walker->SetState(dcSmartPed::kIdle);
        walker->SetFootPoint({-300.0f, 0.0f, -20.0f});
        walker->ClearPath();
        // Facing east in the eastbound lane, short of the walker by the run-up.
        const float s = std::sqrt(0.5f);
        auto* cab = new dcCar_S(demo);
        ASSERT_TRUE(cab->SpawnAt(0, {-300.0f - runUp, 0.0f, -20.0f}, {0.0f, -s, 0.0f, s}, dcVector3Zero));
        float deepest = -1e9f;
        float hit = 0.0f;
        for (int32_t i = 0; i < 12 * 75 && cab->GetPosition().x < -250.0f; ++i) {
            cab->SetThrottle(i < 75 ? 0.0f : (runUp < 100.0f ? 0.3f : 1.0f));
            // The walker steps into the cab's line as it comes: the cab
            // drifts a little across the lane on a long run.
            if (cab->GetPosition().x < -450.0f)
                walker->SetFootPoint({-300.0f, 0.0f, cab->GetPosition().z});
            float step = dt;
            cab->HandleMessage(dcMsgUpdate, &step, sizeof(step), 0);
            stages.Collide();
            stages.Step(dt);
            stages.Update(dt);
            Scene()->FlushDeletions();
            // The walker's middle in the cab's frame, against the cab's box.
            const dcMatrix r = dcQuatToMatrix(cab->GetRotation());
            dcVector3 centre;
            dcVector3 half;
            walker->GetBox()->GetBounds(centre, half);
            const dcVector3 d = centre - cab->GetPosition();
            const dcVector3 in = dcVector3{d.x * r(0, 0) + d.y * r(0, 1) + d.z * r(0, 2),
                                           d.x * r(1, 0) + d.y * r(1, 1) + d.z * r(1, 2),
                                           d.x * r(2, 0) + d.y * r(2, 1) + d.z * r(2, 2)} -
                                 body.centre;
            // How far the walker's middle lies inside the box (negative: outside).
            const float inside = std::min({body.halfExtents.x - std::fabs(in.x), body.halfExtents.y - std::fabs(in.y),
                                           body.halfExtents.z - std::fabs(in.z)});
            deepest = std::max(deepest, inside);
            if (hit == 0.0f && walker->GetPosition().x > -299.0f)
                hit = std::sqrt(dcVec3Dot(cab->GetLinearVelocity(), cab->GetLinearVelocity())) * 0.36f;
        }
        EXPECT_GT(cab->GetPosition().x, -250.0f) << runUp << ": the cab went past the walker's place";
        EXPECT_GT(hit, runUp < 100.0f ? 1.0f : 40.0f) << runUp << ": km/h when the walker was first moved";
        // A fast cab may close on it by a step's travel before the push.
        EXPECT_LT(deepest, 6.0f) << runUp << ": the walker's middle lay " << deepest << " units inside the cab";
        // Never left behind the cab in its track: it was shoved ahead or aside.
        const dcVector3 d = walker->GetPosition() - cab->GetPosition();
        const dcMatrix r = dcQuatToMatrix(cab->GetRotation());
        const float along = d.x * r(2, 0) + d.y * r(2, 1) + d.z * r(2, 2);
        const float across = d.x * r(0, 0) + d.y * r(0, 1) + d.z * r(0, 2);
        EXPECT_FALSE(along > body.halfExtents.z && std::fabs(across) < body.halfExtents.x)
            << runUp << ": the walker is behind the cab, " << across << " across its track";
        cab->Destroy();
        Scene()->Remove(walker);
        Scene()->FlushDeletions();
    }
    dcPlayerCarTypes().clear();
    dcTrafficCarTypes().clear();
}

} // namespace
