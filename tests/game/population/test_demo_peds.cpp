// The population on the demo city as the game loads it from the package:
// its types, its pavement ring around the start, its HOOKER points, a
// frightened walker running on the city's ground, and the end of a game.
#include "engine/core/dcEngineMessages.h"
#include "engine/files/dcPackageFileSystem.h"
#include "engine/physics/dcPhysicsShapes.h"
#include "game/population/dcAmbientPed.h"
#include "game/population/dcPedestrians.h"
#include "game/world/dcExpiringSphere.h"
#include "game/world/dcWorldLoadState.h"
#include "game/world/dcWorldMessages.h"
#include "game/world/dcWorldStep.h"
#include "tests/game/population/PedKit.h"
#include "tests/game/world/WorldFileKit.h"
#include "tools/dcmkdata/DemoData.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

namespace {

using gametest::S;


class DemoPeds : public gametest::WorldFileTest {
protected:
    void SetUp() override
    {
        WorldFileTest::SetUp();
        dcFreePedTypes();
        ASSERT_TRUE(dcWriteDemoData(dir.Path()));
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
    ASSERT_EQ(dcPedTypes().size(), 3u);
    EXPECT_STREQ(dcPedTypes()[0]->name.c_str(), "HOOKER_A");
    EXPECT_EQ(dcPedTypes()[0]->kind, uint32_t(dcPedType::kStanding));
    EXPECT_STREQ(dcPedTypes()[1]->name.c_str(), "SP_ANNA");
    EXPECT_STREQ(dcPedTypes()[2]->name.c_str(), "WALKER");
    EXPECT_EQ(dcPedTypes()[2]->sounds[dcPedType::kPraySound].size(), 1u);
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
        for (dcAmbientPed* p : peds->Active()) {
            const dcVector3 at = p->GetPosition();
            const float d = std::sqrt(at.x * at.x + at.z * at.z);
            EXPECT_GT(d, 1400.0f);
            EXPECT_LT(d, 2100.0f);
        }
    }
}

// The city's pavement lies on its ground (height 0): every pedestrian put out
// there has the box the world sees standing on the ground, as tall as a
// person next to the city's cars and buildings.
TEST_F(DemoPeds, ItsPedestriansStandOnTheGroundAtPersonSize)
{
    Make(1.0f);
    for (int32_t step = 0; step < 8; ++step)
        peds->Step();
    ASSERT_FALSE(peds->Active().empty());
    for (dcAmbientPed* p : peds->Active()) {
        ASSERT_NEAR(p->GetPosition().y, 0.0f, 0.01f);
        dcVector3 centre;
        dcVector3 half;
        p->GetBox()->GetBounds(centre, half);
        EXPECT_NEAR(centre.y - half.y, 0.0f, 1.0f) << "its soles";
        EXPECT_GE(2.0f * half.y, 25.0f);
        EXPECT_LE(2.0f * half.y, 30.0f);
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

} // namespace
