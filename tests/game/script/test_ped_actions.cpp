// The pedestrian node on the walker stand-in: what it makes and answers,
// its clip loaded once, what its end takes with it, and a game without
// pedestrian types.
#include "engine/core/dcScene.h"
#include "engine/files/dcPackageFileSystem.h"
#include "engine/render/dcSkeleton.h"
#include "game/modes/dcGameScript.h"
#include "game/population/dcPedType.h"
#include "game/population/dcScriptPed.h"
#include "game/script/dcActionTriggers.h"
#include "tests/game/GameTestKit.h"
#include "tests/game/script/ScriptTestKit.h"
#include "tests/DemoDataCache.h"
#include "tools/fixtures/LogCapture.h"

#include <gtest/gtest.h>

namespace {

using scripttest::Answerer;
using scripttest::FireLog;
using scripttest::Probe;

// Runs the script's pedestrian maker in a game layer. Each test starts with an empty type list,
// and only a test that calls MountDemo has demo files to fill it from.
class PedActions : public gametest::GameTest {
protected:
    void SetUp() override
    {
        GameTest::SetUp();
        dcInstallScriptHooks();
        // The list is global, so it is emptied here and in TearDown to keep one test's types out
        // of the next.
        dcPedTypes().clear();
    }
    void TearDown() override
    {
        // Entities go before the types, because a pedestrian points at its type, and before the
        // base class takes the game down.
        scripttest::DeleteAll(Scene());
        dcPedTypes().clear();
        GameTest::TearDown();
    }
    // Only makes the files reachable. The type list is filled later, by the time the maker has
    // fired. A failed assertion in here ends this helper, not the test that called it.
    void MountDemo()
    {
        ASSERT_TRUE(dcTestDemoData(dir.Path()));
        dcMountFileSystem(new dcPackageFileSystem(gametest::S("Data.DCP")));
    }
    template <typename T>
    T* Add(T* e)
    {
        return scripttest::AddTo(Scene(), e);
    }
    static void Fire(dcEntity* e, int32_t sender = 0) { scripttest::FireNode(e, sender); }
};

TEST_F(PedActions, AMakerFiredTwiceMakesTwoWalkersAndLoadsItsClipOnce)
{
    MountDemo();
    fixtures::LogCapture log(2);
    FireLog fired;
    auto* probe = Add(new Probe(&fired, "P"));
    // Two ids, so that taking the last one (78) can be told from taking the first.
    auto* point = Add(new Answerer({77, 78}));
    auto* maker = Add(new dcCreatePed);
    maker->pedType = gametest::S("Nobody");
    maker->animationName = gametest::S("Idle.DCA");
    maker->scriptState = 3;
    maker->position = {5.0f, 0.0f, 6.0f};
    maker->pathSource = point->GetInstanceId();
    maker->targets = {probe->GetInstanceId()};
    Fire(maker);
    // Holding the clip keeps it alive, so an equal pointer after the second firing means the same
    // clip and not a new one at a reused address.
    const std::shared_ptr<dcAnimation> clip = maker->GetAnimation();
    ASSERT_TRUE(clip);
    Fire(maker);
    EXPECT_EQ(maker->GetAnimation(), clip) << "loaded once";
    EXPECT_TRUE(log.Contains("Unable to find Ped: Nobody")) << "the first type stands in";
    EXPECT_EQ(fired.fired.size(), 2u);

    std::vector<int32_t> peds;
    // The maker answers with the ids of the pedestrians it has made, one for each firing.
    maker->HandleMessage(dcMsgGetTriggerTarget, &peds, 1, 0);
    ASSERT_EQ(peds.size(), 2u);
    for (int32_t id : peds) {
        auto* ped = dynamic_cast<dcScriptPed*>(Scene()->Find(id));
        ASSERT_TRUE(ped);
        EXPECT_EQ(ped->GetType(), dcPedTypes().front().get()) << "the first listed type stands in";
        EXPECT_FLOAT_EQ(ped->GetPosition().z, 6.0f);
        EXPECT_EQ(ped->targetId, 78) << "the last id of the path's answer";
        EXPECT_EQ(ped->scriptCode, 3);
        EXPECT_EQ(ped->GetState(), 6) << "code 3 selects state 6";
        EXPECT_EQ(ped->GetSkeleton()->GetCurrentAnimation(), clip.get());
    }

    // Its end takes its pedestrians with it.
    uint8_t byte = 0;
    // The pedestrians are looked up by id afterwards, since pointers to them would dangle. The
    // flush comes first so that no deletion is still waiting.
    maker->HandleMessage(dcMsgTriggerDestroy, &byte, 1, 0);
    Scene()->FlushDeletions();
    for (int32_t id : peds)
        EXPECT_EQ(Scene()->Find(id), nullptr);
}

// No pedestrian types: the maker makes nothing and says so; no first
// element of an empty list is taken.
TEST_F(PedActions, WithoutPedestrianTypesTheMakerMakesNothing)
{
    fixtures::LogCapture log(1);
    FireLog fired;
    auto* probe = Add(new Probe(&fired, "P"));
    auto* maker = Add(new dcCreatePed);
    maker->pedType = gametest::S("Walker");
    // The target shows that a firing that makes no pedestrian is not passed on either: the probe
    // stays silent, where the two successful firings above reached it twice.
    maker->targets = {probe->GetInstanceId()};
    Fire(maker);
    EXPECT_TRUE(maker->madePeds.empty());
    EXPECT_TRUE(fired.fired.empty());
    EXPECT_TRUE(log.Contains("No pedestrian types; no Ped Walker is made"));
}

} // namespace
