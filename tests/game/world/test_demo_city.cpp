// The demo data's city, read from the package through the nine load steps
// as the game reads it: nothing is refused, every name makes what the city
// is built for, the cell file reaches every object, and a frame of its
// passes shows the ground, streets and buildings.
#include "game/world/dcAmbientSound.h"
#include "game/world/dcDecoObject.h"
#include "game/world/dcGroundProbe.h"
#include "game/world/dcNodeGraph.h"
#include "game/world/dcPedGraph.h"
#include "game/world/dcStreetLight.h"
#include "game/world/dcTLGroup.h"
#include "tests/game/world/WorldFileKit.h"
#include "tools/fixtures/LogCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

namespace {

using gametest::S;

class DemoCity : public gametest::WorldFileTest {
protected:
    DemoCity() : WorldFileTest(true) {}
    void SetUp() override
    {
        WorldFileTest::SetUp();
        if (IsSkipped())
            return;
        MountDemoData();
        if (HasFatalFailure())
            return;
    }
};

TEST_F(DemoCity, LoadsWholeAndMakesWhatItsNamesSay)
{
    for (const char* name : {"Maps\\World.DCW", "Maps\\Test.DCW"}) {
        SCOPED_TRACE(name);
        fixtures::LogCapture log(1);
        World().SetFileName(S(name));
        gametest::LoadDriver driver;
        driver.RunAll(World());
        for (const std::string& line : log.Lines())
            EXPECT_EQ(line.find("Maps\\"), std::string::npos) << line;

        ASSERT_EQ(World().StaticObjects().size(), 16u);
        EXPECT_STREQ(World().StaticObjects()[1].name.c_str(), "Main Street");
        EXPECT_STREQ(World().StaticObjects()[2].name.c_str(), "Harbour Lane");
        for (size_t wall = 11; wall < 15; ++wall)
            EXPECT_TRUE(World().StaticObjects()[wall].IsHidden()) << "the wall along an edge";
        EXPECT_STREQ(World().StaticObjects()[15].name.c_str(), "Canal Street");
        ASSERT_EQ(State().trafficGroups.size(), 1u);
        dcTLGroup* junction = State().trafficGroups[0];
        ASSERT_EQ(junction->PhaseCount(), 2);
        EXPECT_EQ(junction->Phase(0).size(), 2u);
        EXPECT_EQ(junction->Phase(1).size(), 2u);
        ASSERT_EQ(State().streetLights.size(), 12u);
        for (dcStreetLight* light : State().streetLights)
            EXPECT_TRUE(light->HasPool());
        int32_t decorations = 0;
        int32_t sounds = 0;
        for (const auto& e : State().made) {
            decorations += dynamic_cast<dcDecoObject*>(e.get()) ? 1 : 0;
            sounds += dynamic_cast<dcAmbientSound*>(e.get()) ? 1 : 0;
        }
        EXPECT_EQ(decorations, 2);
        EXPECT_EQ(sounds, 4) << "two sounds and two music spots";
        EXPECT_EQ(State().hookers.size(), 2u);
        EXPECT_EQ(State().terrorists.size(), 1u);
        EXPECT_EQ(State().terrorists[0]->level, 0);
        EXPECT_STREQ(World().Locators()[4].name.c_str(), "DROPPOINT Main Street");
        EXPECT_STREQ(World().Locators()[5].name.c_str(), "DROPPOINT Station");
        EXPECT_EQ(dcGetRoadGraph().Count(), 16);
        EXPECT_EQ(dcGetPedGraph().Count(), 66) << "Main Street's pavements and the ring, but for its two nodes over "
                                                  "the canal";

        // The cells list every object.
        EXPECT_EQ(World().GetGrid().Tested().Count(), 0);
        ASSERT_FALSE(World().GetGrid().Cells().empty());
        EXPECT_EQ(World().GetGrid().Cells()[0].objects.Count(),
                  static_cast<int32_t>(World().StaticObjects().size() + World().DynamicObjects().size()));
    }
    EXPECT_TRUE(std::filesystem::exists(dir.Path() + "/Audio/Music/Jazz/Jazz1.ogg"));
    EXPECT_TRUE(std::filesystem::exists(dir.Path() + "/Audio/Music/Harbour/Harbour1.ogg"));

    // From above the south end of Harbour Lane, looking north: ground below
    // the horizon, buildings standing on it.
    camera.SetFarPlane(4000.0f);
    camera.SetPosition({0.0f, 60.0f, 1100.0f});
    camera.Update();
    Update();
    const std::vector<uint32_t> shot = Draw(1, 31);
    int32_t lit = 0;
    for (int32_t y = kSize / 2 + 4; y < kSize; ++y)
        for (int32_t x = 0; x < kSize; ++x)
            lit += (shot[static_cast<size_t>(y * kSize + x)] & 0x00FFFFFFu) != 0 ? 1 : 0;
    EXPECT_GT(lit, (kSize / 2 - 4) * kSize * 9 / 10) << "the ground fills the lower half";
    EXPECT_GT(drawCalls, 3);
}

// The cab game puts its fares out on pavement nodes 1500 to 2000 units from
// the cab, and they walk to it: from anywhere in the city such a node must
// exist, and every node and every destination must stand on dry ground, not
// in the void past the city's edge nor on the canal's floor.
TEST_F(DemoCity, FaresFindGroundToStandOnWhereverTheCabIs)
{
    World().SetFileName(S("Maps\\World.DCW"));
    gametest::LoadDriver driver;
    driver.RunAll(World());
    ASSERT_GT(dcGetPedGraph().Count(), 0);

    dcGroundProbe probe;
    const auto onDryGround = [&](const dcVector3& at) {
        const dcGroundProbe::Result hit = probe.Cast(World(), {at.x, at.y + 50.0f, at.z});
        return hit.hit && std::fabs(hit.point.y - dcGroundProbe::kLift) < 1.0f;
    };
    for (const dcPedNode& node : dcGetPedGraph().Nodes())
        EXPECT_TRUE(onDryGround(node.position)) << node.position.x << ", " << node.position.z;
    int32_t dropPoints = 0;
    for (const dcWorldLocator& locator : World().Locators()) {
        if (!dcString::StartsWith(locator.name, S("DROPPOINT")))
            continue;
        ++dropPoints;
        EXPECT_TRUE(onDryGround(locator.a)) << locator.name.c_str();
    }
    EXPECT_EQ(dropPoints, 4);

    const dcBox& box = World().GetWorldBox();
    ASSERT_GE(box.halfExtents.x, 2000.0f);
    ASSERT_GE(box.halfExtents.z, 2000.0f);
    for (float x = -box.halfExtents.x; x <= box.halfExtents.x; x += 100.0f) {
        for (float z = -box.halfExtents.z; z <= box.halfExtents.z; z += 100.0f) {
            const dcSpawnRing ring = {{x, 0.0f, z}, 2000.0f * 2000.0f, 1500.0f * 1500.0f};
            EXPECT_GE(dcGetPedGraph().FindNodeInRing(ring, true), 0) << x << ", " << z;
        }
    }
    // Where the ground ends on each side the ray finds nothing.
    EXPECT_FALSE(probe.Cast(World(), {box.halfExtents.x + 10.0f, 50.0f, 500.0f}).hit);
    EXPECT_FALSE(probe.Cast(World(), {500.0f, 50.0f, -box.halfExtents.z - 10.0f}).hit);
}

} // namespace
