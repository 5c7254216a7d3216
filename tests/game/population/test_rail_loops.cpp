// Rails from a world file whose first links go round on one spot (a node
// that is its own first link, two that are each other's): the file loads,
// the tram manager's spawn walks end, no train goes out there, the broken
// rail is logged once, and a tram car standing on it steps on.
#include "game/world/dcWorldFile.h"
#include "game/world/dcWorldLoadState.h"
#include "tests/game/population/TramKit.h"
#include "tests/game/world/WorldFileKit.h"
#include "tools/fixtures/DcwCity.h"
#include "tools/fixtures/LogCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

using traffictest::kStep;

class RailLoops : public tramtest::TramTest {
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
    // The test city with the broken rail, through all nine load steps.
    void LoadCity(fixtures::DcwRailLoop loop)
    {
        fixtures::DcwFile file = fixtures::MakeTestCity();
        fixtures::MakeRailLoop(file, loop);
        ASSERT_TRUE(dir.Write("Maps\\Test.DCW", file.Bytes()));
        World().SetFileName(gametest::S("Maps\\Test.DCW"));
        gametest::LoadDriver driver;
        driver.RunAll(World());
        ASSERT_TRUE(driver.Loaded());
    }

    dcTrams_S* manager = nullptr;
};

TEST_F(RailLoops, NoTrainGoesOutOnARailThatGoesRoundOnOneSpotAndOneLineSaysSo)
{
    const struct {
        const char* what;
        fixtures::DcwRailLoop loop;
    } cases[] = {
        {"a node that is its own first link", fixtures::DcwRailLoop::kOwnFirstLink},
        {"two nodes that are each other's first link", fixtures::DcwRailLoop::kEachOthersFirstLink},
    };
    WriteModels();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fixtures::LogCapture log(1);
        LoadCity(c.loop);
        ASSERT_EQ(World().StaticObjects().size(), 4u) << "the file loads";
        ASSERT_EQ(dcGetRailGraph().Count(), 3);
        // The rail nodes lie 3500 units from the player's car, inside the
        // ring the trams go out in.
        if (!mode.localPlayer)
            LocalPlayer({0.0f, 0.0f, -3400.0f});
        manager = new dcTrams_S;
        ASSERT_TRUE(Scene()->Add(manager));
        manager->density = 1.0f;
        manager->Populate();
        for (int32_t i = 0; i < 200; ++i) {
            rig->Simulate();
            manager->Update(kStep);
        }
        EXPECT_TRUE(manager->Active().empty());
        EXPECT_EQ(manager->Parked().size(), 9u);
        int32_t lines = 0;
        for (const std::string& line : log.Lines())
            lines += line.rfind("dcTrams: the rail from node ", 0) == 0 ? 1 : 0;
        EXPECT_EQ(lines, 1) << "once for the rail, not once per try";

        // A tram car put on the loop by hand steps on, circling the spot its
        // nodes stand on.
        dcTramObject_S* tram = PlaceTram(0);
        for (int32_t i = 0; i < 300; ++i) {
            TramSteps(1, {tram});
            const dcVector3 p = tram->GetPosition();
            ASSERT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z)) << "step " << i;
            ASSERT_LT((p - RailNode(0)->position).Length(), 200.0f) << "step " << i;
        }
        tram->Leave();

        Scene()->Remove(manager);
        delete manager;
        manager = nullptr;
    }
}

} // namespace
