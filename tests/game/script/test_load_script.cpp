// "LOADSCRIPT Demo" in a game layer: the demo data's script comes out of the
// package as its nineteen nodes, the roots are fired, a second load leaves
// one set (besides the volume and its detectors, which outlive a reload),
// and the factory list is built once.
#include "engine/core/dcEngineMessages.h"
#include "engine/core/dcScene.h"
#include "engine/files/dcDirectoryFileSystem.h"
#include "engine/files/dcPackageFileSystem.h"
#include "game/modes/dcGame.h"
#include "game/modes/dcGameScript.h"
#include "game/script/dcPointTriggers.h"
#include "game/script/dcRelayTriggers.h"
#include "game/script/dcScreenTriggers.h"
#include "game/script/dcStateTriggers.h"
#include "game/script/dcTriggerFactory.h"
#include "game/layer/dcGameLayer.h"
#include "tests/game/script/ScriptTestKit.h"
#include "tests/DemoDataCache.h"
#include "tools/fixtures/LogCapture.h"
#include "tools/fixtures/WorkDir.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

namespace {

dcString S(const std::string& s) { return dcString::FromChars(s.c_str()); }

class LoadScript : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dcTestDemoData(dir.Path()));
        dcMountFileSystem(new dcDirectoryFileSystem);
        dcMountFileSystem(new dcPackageFileSystem(S("Data.DCP")));
        layer = std::make_unique<dcGameLayer>(nullptr);
        layer->SetGame(&game);
        dcAddLoadScriptCommand(*layer);
    }
    void TearDown() override
    {
        // The game scene does not own what is left in it.
        uint8_t byte = 0;
        layer->GetScene()->Broadcast(dcMsgTriggerDestroy, &byte, 1, 0);
        scripttest::DeleteAll(layer->GetScene());
        layer->SetGame(nullptr);
        layer.reset();
    }

    // Entities of the scene by class name.
    std::map<std::string, int32_t> Classes() const
    {
        std::map<std::string, int32_t> n;
        for (const auto& [id, e] : layer->GetScene()->Entities())
            ++n[e->GetClassName().c_str()];
        return n;
    }

    fixtures::WorkDir dir;
    dcGame game;
    std::unique_ptr<dcGameLayer> layer;
};

TEST_F(LoadScript, TheDemoScriptsNodesEnterTheSceneAndTheRootIsFired)
{
    fixtures::LogCapture capture(3);
    ASSERT_TRUE(layer->ExecuteCommand(S("LOADSCRIPT"), S("Demo")));
    // The volume placed its detector at once; without player car types the
    // car makers (the cut-scene's and the player's) made nothing.
    const std::map<std::string, int32_t> expected = {
        {"dcStartTrigger", 3},      {"dcTimeTrigger", 2},   {"dcCountTrigger", 1},   {"dcRandomTrigger", 1},
        {"dcKeyTrigger", 1},        {"dcDelayTrigger", 1},  {"dcCutSceneBars", 1},   {"dcCreateCamera", 2},
        {"dcResetTrigger", 1},      {"dcScreenImage", 1},   {"dcCreateTextMessage", 1}, {"dcCreateSound", 2},
        {"dcCreateCar", 2},         {"dcCreateAIDriver", 1}, {"dcCreateHumanDriver", 1}, {"dcTriggerTarget", 1}, {"dcVolumeTrigger", 1},
        {"dcEnterEvent", 1},        {"dcEntityDetector", 1}};
    EXPECT_EQ(Classes(), expected);
    EXPECT_TRUE(capture.Contains("No player car types; no car Demo is made"));
    for (const auto& [id, e] : layer->GetScene()->Entities()) {
        if (auto* bars = dynamic_cast<dcCutSceneBars*>(e)) {
            EXPECT_TRUE(bars->shown);
        }
        if (auto* title = dynamic_cast<dcScreenImage*>(e)) {
            EXPECT_STREQ(title->textureName.c_str(), "Title.DCT");
            EXPECT_FLOAT_EQ(title->time, 0.0f) << "fading in";
        }
    }

    // The start node ran the timer and armed the key on H.
    dcTimeTrigger* timer = nullptr;
    dcKeyTrigger* key = nullptr;
    for (const auto& [id, e] : layer->GetScene()->Entities()) {
        timer = timer ? timer : dynamic_cast<dcTimeTrigger*>(e);
        key = key ? key : dynamic_cast<dcKeyTrigger*>(e);
    }
    ASSERT_NE(timer, nullptr);
    ASSERT_NE(key, nullptr);
    EXPECT_FLOAT_EQ(timer->remaining, 5.0f);
    EXPECT_TRUE(key->armed);
    EXPECT_EQ(key->codes, std::vector<int32_t>{35});

    capture.Clear();
    layer->GetScene()->DumpEntities();
    for (const auto& [name, n] : expected)
        EXPECT_TRUE(capture.Contains(std::string("EntityType: Name = ") + name)) << name;
    EXPECT_TRUE(capture.Contains("^1EntityDump list (25 entities active)"));
}

TEST_F(LoadScript, LoadingTwiceLeavesOneSetAndBuildsTheFactoryOnce)
{
    ASSERT_TRUE(layer->ExecuteCommand(S("LOADSCRIPT"), S("Demo")));
    const std::vector<const dcTriggerCreator*> first = dcTriggerFactory::List();
    ASSERT_EQ(first.size(), 28u);
    ASSERT_TRUE(layer->ExecuteCommand(S("LOADSCRIPT"), S("Demo")));
    EXPECT_EQ(dcTriggerFactory::List(), first);
    // The new 24 nodes and their detector, and the first load's volume with
    // its detector.
    EXPECT_EQ(layer->GetScene()->Count(), 27);
    EXPECT_EQ(Classes()["dcVolumeTrigger"], 2);
    EXPECT_EQ(Classes()["dcEntityDetector"], 2);
    EXPECT_EQ(Classes()["dcTimeTrigger"], 2);
    EXPECT_EQ(layer->GetScene()->PendingCount(), 0);
}

TEST_F(LoadScript, AMissingScriptStillEndsTheOldNodes)
{
    ASSERT_TRUE(layer->ExecuteCommand(S("LOADSCRIPT"), S("Demo")));
    ASSERT_EQ(layer->GetScene()->Count(), 25);
    fixtures::LogCapture capture(1);
    ASSERT_TRUE(layer->ExecuteCommand(S("LOADSCRIPT"), S("Nowhere")));
    // Only the volume and its detector stay.
    EXPECT_EQ(layer->GetScene()->Count(), 2);
    EXPECT_TRUE(capture.Lines().empty());
}

TEST_F(LoadScript, WithoutAGameTheCommandSaysSo)
{
    layer->SetGame(nullptr);
    fixtures::LogCapture capture(1);
    ASSERT_TRUE(layer->ExecuteCommand(S("LOADSCRIPT"), S("Demo")));
    EXPECT_TRUE(capture.Contains("LOADSCRIPT: no game is running"));
    EXPECT_EQ(layer->GetScene()->Count(), 0);
}

} // namespace
