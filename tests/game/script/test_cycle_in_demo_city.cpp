// The 55-byte dump whose root is a random node naming itself, loaded with
// "LOADSCRIPT" into a game layer holding the demo city: the loader fires the
// root, the firing is cut at the bound with its log line, and the city runs
// on (steps, and a later script load).
#include "engine/core/dcEngineMessages.h"
#include "game/modes/dcGame.h"
#include "game/modes/dcGameScript.h"
#include "game/script/dcEntityDetector.h"
#include "game/script/dcPointTriggers.h"
#include "game/script/dcRelayTriggers.h"
#include "game/script/dcScriptDepth.h"
#include "game/script/dcScriptMessages.h"
#include "tests/game/vehicles/DemoCarKit.h"
#include "tools/fixtures/LogCapture.h"
#include "tools/fixtures/ScriptDumpWriter.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using gametest::S;

class CycleInDemoCity : public gametest::DemoCityTest {
protected:
    void SetUp() override
    {
        DemoCityTest::SetUp();
        if (HasFatalFailure())
            return;
        // No player cars: the demo script's car makers make nothing.
        dcPlayerCarTypes().clear();
        mode = std::make_unique<dcGame>();
        game->SetGame(mode.get());
        dcAddLoadScriptCommand(*game);
    }
    void TearDown() override
    {
        if (game) {
            // The script's nodes go as a script load ends them; volumes and
            // their detectors outlive that and go by hand.
            uint8_t byte = 0;
            Scene()->Broadcast(dcMsgTriggerDestroy, &byte, 1, 0);
            Scene()->FlushDeletions();
            std::vector<dcEntity*> left;
            for (const auto& [id, e] : Scene()->Entities())
                if (dynamic_cast<dcVolumeTrigger*>(e) || dynamic_cast<dcEntityDetector*>(e))
                    left.push_back(e);
            for (dcEntity* e : left)
                delete e;
            game->SetGame(nullptr);
        }
        mode.reset();
        DemoCityTest::TearDown();
    }

    int32_t CountOf(const char* className)
    {
        int32_t n = 0;
        for (const auto& [id, e] : Scene()->Entities())
            n += e->GetClassName() == className ? 1 : 0;
        return n;
    }

    std::unique_ptr<dcGame> mode;
};

TEST_F(CycleInDemoCity, ASelfTargetingRandomRootLogsTheBoundAndTheCityRunsOn)
{
    ASSERT_TRUE(dir.Write("Scripts\\Cycle.dcScript", fixtures::SelfTargetingRandomDump()));
    fixtures::LogCapture log(1);
    ASSERT_TRUE(game->ExecuteCommand(S("LOADSCRIPT"), S("Cycle")));
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_EQ(log.Lines()[0], "dcTrigger: firing nests deeper than 256, the rest of it is dropped");
    EXPECT_EQ(CountOf("dcRandomTrigger"), 1);
    EXPECT_FALSE(dcScriptDepth::Cut());

    // A second of world steps, then the demo's own script in its place.
    log.Clear();
    for (int32_t i = 0; i < 75; ++i)
        World().Update(&camera, 1.0f / 75.0f);
    ASSERT_TRUE(game->ExecuteCommand(S("LOADSCRIPT"), S("Demo")));
    Scene()->FlushDeletions();
    EXPECT_EQ(CountOf("dcRandomTrigger"), 1) << "the demo script's own";
    EXPECT_EQ(CountOf("dcStartTrigger"), 3);
    for (const std::string& line : log.Lines())
        EXPECT_EQ(line.find("nests deeper"), std::string::npos) << line;
}

} // namespace
