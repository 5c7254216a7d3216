// The demo data's city, read from the package through the nine load steps
// as the game reads it: nothing is refused, every name makes what the city
// is built for, the cells reach every object and hide none that a camera in
// the streets sees, and a frame of its passes shows the ground, streets and
// buildings; the data is the same every time it is written.
#include "engine/core/dcEngineMessages.h"
#include "engine/core/dcMatrix.h"
#include "engine/files/dcFileSystem.h"
#include "game/world/dcAmbientSound.h"
#include "game/world/dcDecoObject.h"
#include "game/world/dcDynamicObject.h"
#include "game/world/dcGroundProbe.h"
#include "game/world/dcHitRay.h"
#include "game/world/dcNodeGraph.h"
#include "game/world/dcPedGraph.h"
#include "game/world/dcStreetLight.h"
#include "game/world/dcTLGroup.h"
#include "tests/game/world/WorldFileKit.h"
#include "tools/dcmkdata/DemoCityPlan.h"
#include "tools/dcmkdata/DemoData.h"
#include "tools/dcmkdata/DemoHud.h"
#include "tools/fixtures/LogCapture.h"
#include "tools/fixtures/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <memory>
#include <string>
#include <vector>

namespace {

using gametest::S;

// A pick-up as the game makes one on its stand.
class PickUp : public dcEntity {
    DC_DECLARE_ENTITY(PickUp);

public:
    explicit PickUp(char k = 0) : kind(k) { DC_MESSAGE(dcMsgRender, OnRender); }
    void OnRender() {}
    char kind;
};
DC_DEFINE_ENTITY(PickUp, dcEntity)

// The game makes a pick-up on every stand while the guard lives; the cell
// file names the world objects by the ids such a load gives them.
struct GamePickUps {
    GamePickUps() { dcGetWorldNameHooks().makePickup = [](char k, dcDynamicObject*) -> dcEntity* { return new PickUp(k); }; }
    ~GamePickUps() { dcGetWorldNameHooks() = {}; }
    GamePickUps(const GamePickUps&) = delete;
    GamePickUps& operator=(const GamePickUps&) = delete;
};

// Every object number of a cell file, cell by cell, as it stands in the
// file.
std::vector<std::vector<int32_t>> CellNumbers(const char* name)
{
    std::unique_ptr<dcFile> file(dcOpenFile(S(name)));
    std::vector<std::vector<int32_t>> cells;
    char magic[3] = {};
    if (file->size < 10 || file->Read(magic, 3) != 3 || file->ReadInt() != 1)
        return cells;
    file->Seek(4 + 24);
    const int32_t count = file->ReadInt();
    for (int32_t c = 0; c < count && file->Remaining() >= 28; ++c) {
        file->Seek(24);
        const int32_t n = file->ReadInt();
        std::vector<int32_t>& numbers = cells.emplace_back();
        for (int32_t k = 0; k < n && file->Remaining() >= 4; ++k)
            numbers.push_back(file->ReadInt());
    }
    return cells;
}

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
        {
            GamePickUps pickups;
            driver.RunAll(World());
        }
        for (const std::string& line : log.Lines())
            EXPECT_EQ(line.find("Maps\\"), std::string::npos) << line;

        // Every street named, each name of the plan on some of its pieces.
        std::set<std::string> names;
        int32_t hidden = 0;
        for (const dcWorldObject& o : World().StaticObjects()) {
            if (!o.name.IsEmpty())
                names.insert(o.name.c_str());
            hidden += o.IsHidden() ? 1 : 0;
        }
        const std::vector<std::string> streets = dcDemoStreetNames();
        EXPECT_EQ(names, std::set<std::string>(streets.begin(), streets.end()));
        EXPECT_GE(names.size(), 19u) << "nine streets each way and the diagonal";
        EXPECT_EQ(hidden, 1) << "the wall round the world's edge";
        // A group of lamps at every crossing of two through streets, whose
        // arms take turns: two or three phases, each of two lanes' lamps
        // or more.
        ASSERT_EQ(State().trafficGroups.size(), static_cast<size_t>(dcDemoLitJunctions()));
        for (dcTLGroup* group : State().trafficGroups) {
            EXPECT_GE(group->PhaseCount(), 2);
            EXPECT_LE(group->PhaseCount(), 3);
            for (int32_t p = 0; p < group->PhaseCount(); ++p)
                EXPECT_GE(group->Phase(p).size(), 2u);
        }
        ASSERT_GT(State().streetLights.size(), 100u);
        for (dcStreetLight* light : State().streetLights)
            EXPECT_TRUE(light->HasPool());
        int32_t decorations = 0;
        int32_t sounds = 0;
        std::string pickups;
        for (const auto& e : State().made) {
            decorations += dynamic_cast<dcDecoObject*>(e.get()) ? 1 : 0;
            sounds += dynamic_cast<dcAmbientSound*>(e.get()) ? 1 : 0;
            if (const auto* pickup = dynamic_cast<PickUp*>(e.get()))
                pickups += pickup->kind;
        }
        EXPECT_EQ(pickups, "BCFJA") << "gravity, cash, boost and rockets by Main Street, the repair stand last";
        EXPECT_EQ(decorations, 2);
        EXPECT_EQ(sounds, 4) << "two sounds and two music spots";
        EXPECT_EQ(State().hookers.size(), 2u);
        EXPECT_EQ(State().terrorists.size(), 1u);
        EXPECT_EQ(State().terrorists[0]->level, 0);
        EXPECT_STREQ(World().Locators()[4].name.c_str(), "DROPPOINT Main Street");
        EXPECT_STREQ(World().Locators()[5].name.c_str(), "DROPPOINT Station");

        // Every lane's node lies on a carriageway and leads on.
        ASSERT_GT(dcGetRoadGraph().Count(), 1000);
        for (const dcGraphNode& node : dcGetRoadGraph().Nodes()) {
            EXPECT_FALSE(node.links.empty()) << node.position.x << ", " << node.position.z;
            EXPECT_EQ(dcDemoCityTopColour(node.position.x, node.position.z), kDemoRoadColour)
                << node.position.x << ", " << node.position.z;
        }
        // The trams' rails are one loop through every node.
        const std::vector<dcGraphNode>& rails = dcGetRailGraph().Nodes();
        ASSERT_GT(rails.size(), 10u);
        const dcGraphNode* at = &rails[0];
        for (size_t k = 0; k < rails.size(); ++k) {
            ASSERT_EQ(at->links.size(), 1u);
            at = at->links[0];
            EXPECT_EQ(at == &rails[0], k + 1 == rails.size()) << k;
        }
        EXPECT_GT(dcGetPedGraph().Count(), 200);
        EXPECT_EQ(World().GetGrid().Tested().Count(), 0) << "the cells hold the world objects";
        ASSERT_FALSE(World().GetGrid().Cells().empty());
    }
    EXPECT_TRUE(std::filesystem::exists(dir.Path() + "/Audio/Music/Jazz/Jazz1.ogg"));
    EXPECT_TRUE(std::filesystem::exists(dir.Path() + "/Audio/Music/Harbour/Harbour1.ogg"));

    // Down Harbour Lane from a driver's height looking north: ground below
    // the horizon, buildings standing on it.
    camera.SetFarPlane(20000.0f);
    camera.SetPosition({-20.0f, 30.0f, -500.0f});
    camera.SetOrientation({0.0f, 1.0f, 0.0f, 0.0f});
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
// exist, and every node and every destination must stand on dry ground
// (a pavement or a plaza, or a street), not in the void past the city's
// edge nor on the canal's floor.
TEST_F(DemoCity, FaresFindGroundToStandOnWhereverTheCabIs)
{
    World().SetFileName(S("Maps\\World.DCW"));
    gametest::LoadDriver driver;
    driver.RunAll(World());
    ASSERT_GT(dcGetPedGraph().Count(), 0);

    dcGroundProbe probe;
    const auto ground = [&](const dcVector3& at) {
        const dcGroundProbe::Result hit = probe.Cast(World(), {at.x, at.y + 50.0f, at.z});
        return hit.hit ? hit.point.y - dcGroundProbe::kLift : -1000.0f;
    };
    for (const dcPedNode& node : dcGetPedGraph().Nodes())
        EXPECT_NEAR(ground(node.position), kDemoKerbHeight, 0.5f) << node.position.x << ", " << node.position.z;
    int32_t dropPoints = 0;
    for (const dcWorldLocator& locator : World().Locators()) {
        if (!dcString::StartsWith(locator.name, S("DROPPOINT")))
            continue;
        ++dropPoints;
        const float y = ground(locator.a);
        EXPECT_TRUE(std::fabs(y - kDemoKerbHeight) < 0.5f || std::fabs(y) < 0.5f) << locator.name.c_str() << " " << y;
    }
    EXPECT_EQ(dropPoints, 2 + kDemoDropPoints);

    const dcBox& box = World().GetWorldBox();
    ASSERT_GE(box.halfExtents.x, kDemoCityHalf);
    ASSERT_GE(box.halfExtents.z, kDemoCityHalf);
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

// A fare walks its pavement from node to node and is put out anywhere along
// a link: every link, each 5 units, has open sky above it down to the
// pavement or the street, never a building's roof or wall, so that a fare
// the map shows is one a driver can see and reach.
TEST_F(DemoCity, EveryPavementLinkRunsUnderOpenSky)
{
    World().SetFileName(S("Maps\\World.DCW"));
    gametest::LoadDriver driver;
    driver.RunAll(World());
    ASSERT_GT(dcGetPedGraph().Count(), 0);

    dcHitRay& ray = dcGetHitRay();
    int32_t covered = 0;
    int32_t samples = 0;
    for (const dcPedNode& node : dcGetPedGraph().Nodes()) {
        for (const dcPedNode* other : node.links) {
            if (other < &node)
                continue;
            const dcVector3 d = other->position - node.position;
            const int32_t steps = std::max(1, static_cast<int32_t>(d.Length() / 5.0f));
            for (int32_t k = 0; k < steps; ++k) {
                // Between the ends, off the kerbs' seams.
                const float t = (static_cast<float>(k) + 0.5f) / static_cast<float>(steps);
                const dcVector3 at = node.position + d * t;
                ray.Set({at.x + 0.1f, at.y + 1000.0f, at.z + 0.1f}, {0.0f, -1.0f, 0.0f});
                dcVector3 hit = {0.0f, 0.0f, 0.0f};
                ++samples;
                if (!ray.CastStatic(1100.0f, hit) || hit.y > kDemoKerbHeight + 1.0f) {
                    if (++covered <= 20)
                        ADD_FAILURE() << "covered at " << at.x << ", " << at.z << " (" << node.position.x << ", "
                                  << node.position.z << " to " << other->position.x << ", " << other->position.z
                                  << "), hit at height " << hit.y;
                }
            }
        }
    }
    EXPECT_GT(samples, 1000);
    EXPECT_EQ(covered, 0);
}

// Worlds of different sizes loaded in turn into one game layer, each after
// the reset a load screen begins with: every load gets a main space of its
// own world's size holding only its own geometry, and each world runs its
// fixed steps (a ball dropped on its ground comes to rest on it) and draws.
TEST_F(DemoCity, WorldsLoadedInTurnEachStepInASpaceOfTheirOwn)
{
    ASSERT_TRUE(dir.Write("Maps\\Harbour.DCW", fixtures::MakeTestCity().Bytes()));
    gametest::EngineFrames frames;
    dcPhysicsWorld& physics = World().GetPhysicsWorld();
    const struct {
        const char* file;
        dcVector3 drop;
    } worlds[] = {
        {"Maps\\World.DCW", {400.0f, 50.0f, kDemoLaneOffset[1]}},
        {"Maps\\Harbour.DCW", {-200.0f, 50.0f, 200.0f}},
        {"Maps\\World.DCW", {-400.0f, 50.0f, -kDemoLaneOffset[1]}},
    };
    for (const auto& w : worlds) {
        SCOPED_TRACE(w.file);
        game->Reset();
        World().SetFileName(S(w.file));
        gametest::LoadDriver driver;
        driver.RunAll(World());
        ASSERT_TRUE(driver.Loaded());

        dcPhysicsSpace* space = physics.GetMainSpace();
        ASSERT_NE(space, nullptr);
        EXPECT_EQ(space->GetCount(), 3) << "the city mesh, its floor and the props' space";
        EXPECT_TRUE(space->Contains(&World().GetCollision()));
        EXPECT_TRUE(space->Contains(&World().GetCollision().GetFloor()));
        ASSERT_NE(World().GetDynamicSpace(), nullptr);
        EXPECT_TRUE(space->Contains(World().GetDynamicSpace()));
        dcVector3 centre;
        dcVector3 half;
        ASSERT_TRUE(space->GetQuadTreeBox(centre, half));
        EXPECT_FLOAT_EQ(half.x, World().GetWorldBox().halfExtents.x);
        EXPECT_FLOAT_EQ(half.z, World().GetWorldBox().halfExtents.z);

        // It collides with the city mesh.
        dcPhysicsSphere ball(2.0f);
        ball.SetCategoryBits(0x08);
        ball.SetCollideBits(1);
        dcPhysicsBody body(&physics);
        body.SetGeom(&ball);
        body.SetMass(100.0f);
        body.SetSphereInertia(2.0f);
        body.SetPosition(w.drop);
        body.Enable();
        ball.AddToWorld(&physics);
        for (int32_t i = 0; i < 150; ++i)
            World().Update(&camera, 1.0f / 75.0f);
        EXPECT_NEAR(body.GetPosition().y, 2.0f, 0.5f) << "at rest on the ground";

        camera.SetFarPlane(4000.0f);
        camera.SetPosition({0.0f, 300.0f, 600.0f});
        camera.Update();
        Update();
        const std::vector<uint32_t> shot = Draw(1, 31);
        EXPECT_GT(drawCalls, 0);
    }
}

// The props a car knocks over (lamps, trees, barriers, phone boxes) stand
// clear of the lanes: the box a prop is knocked over by reaches no lane's
// middle line closer than a car's half width, so the traffic and a cab
// keeping to its lane pass them by.
TEST_F(DemoCity, NoPropsBoxReachesIntoALane)
{
    World().SetFileName(S("Maps\\World.DCW"));
    gametest::LoadDriver driver;
    driver.RunAll(World());
    ASSERT_TRUE(driver.Loaded());
    ASSERT_FALSE(World().DynamicObjects().empty());
    constexpr float kCarHalfWidth = 8.0f;
    int32_t checked = 0;
    for (const auto& prop : World().DynamicObjects()) {
        dcPhysicsBox& box = prop->GetGeometry();
        const dcVector3 centre = box.GetPosition();
        const dcQuaternion q = box.GetRotation();
        const dcMatrix back = dcQuatToMatrix({-q.x, -q.y, -q.z, q.w});
        const dcVector3 half = box.GetHalfExtents();
        const auto inside = [&](const dcVector3& p) {
            const dcVector3 local = dcVec3TransformNormal(dcVector3{p.x, centre.y, p.z} - centre, back);
            return std::fabs(local.x) < half.x + kCarHalfWidth && std::fabs(local.z) < half.z + kCarHalfWidth;
        };
        for (const dcGraphNode& node : dcGetRoadGraph().Nodes()) {
            for (const dcGraphNode* next : node.links) {
                const dcVector3 d = next->position - node.position;
                const int32_t steps = std::max(1, static_cast<int32_t>(d.Length() / 4.0f));
                bool hit = false;
                for (int32_t k = 0; k <= steps && !hit; ++k)
                    hit = inside(node.position + d * (static_cast<float>(k) / static_cast<float>(steps)));
                EXPECT_FALSE(hit) << prop->name.c_str() << " at " << centre.x << ", " << centre.z << " over the lane from "
                                  << node.position.x << ", " << node.position.z;
                ++checked;
            }
        }
    }
    EXPECT_GT(checked, 0);
}

// The city's cell file names its world objects by the ids the game's load
// gives them, pick-ups and traffic-light groups being made between the
// props: every number names a world object, each object is seen from some
// cell, and the pick-up stand at the end of the props is drawn from the
// cell it stands in.
TEST_F(DemoCity, TheCellsNameEveryWorldObjectAndNothingElse)
{
    World().SetFileName(S("Maps\\World.DCW"));
    gametest::LoadDriver driver;
    {
        GamePickUps pickups;
        driver.RunAll(World());
    }
    ASSERT_TRUE(driver.Loaded());

    const std::vector<std::vector<int32_t>> cells = CellNumbers("Misc\\World.DCV");
    ASSERT_EQ(cells.size(), World().GetGrid().Cells().size());
    const int32_t base = State().idBase;
    std::set<const dcEntity*> listed;
    for (size_t c = 0; c < cells.size(); ++c) {
        SCOPED_TRACE(c);
        for (int32_t number : cells[c]) {
            const dcEntity* e = Scene()->Find(number + base - 32);
            ASSERT_NE(e, nullptr) << number;
            EXPECT_TRUE(e->HandlesMessage(dcMsgOcclusionData)) << number << " names a " << e->GetClassName().c_str();
            listed.insert(e);
        }
        EXPECT_EQ(World().GetGrid().Cells()[c].objects.Count(), static_cast<int32_t>(cells[c].size()));
    }
    for (dcWorldObject& o : World().StaticObjects()) {
        if (!o.IsHidden() && o.GetMesh() && !o.GetMesh()->parts.empty()) {
            EXPECT_EQ(listed.count(&o), 1u) << "a static object no cell sees";
        }
    }
    for (const auto& prop : World().DynamicObjects())
        EXPECT_EQ(listed.count(prop.get()), 1u) << prop->name.c_str() << " no cell sees";

    // The stand, 30 units ahead of the camera, drawn from the cell it
    // stands in.
    dcDynamicObject* stand = World().DynamicObjects().back().get();
    ASSERT_STREQ(stand->name.c_str(), "BONUS_A_01");
    const dcVector3 at = stand->GetPosition();
    camera.SetFarPlane(4000.0f);
    camera.SetPosition({at.x, at.y + 4.0f, at.z + 30.0f});
    camera.Update();
    const dcVector3 middle = {at.x, at.y + 4.0f, at.z};
    Update();
    const uint32_t shown = At(Draw(1, 31), middle);
    stand->SetHidden(true);
    Update();
    const uint32_t hidden = At(Draw(1, 31), middle);
    stand->SetHidden(false);
    EXPECT_NE(shown, hidden) << "the stand is drawn where it stands";
}

// The cells leave out what the city's buildings hide, never what a camera
// can see: from street level along the streets and across the junctions,
// over the canal, the park and the harbour, and from the height the opening
// flight takes, the city drawn through the cells is the city drawn with
// every world object asked.
TEST_F(DemoCity, TheCellsHideNothingACameraInTheStreetsSees)
{
    World().SetFileName(S("Maps\\World.DCW"));
    gametest::LoadDriver driver;
    driver.RunAll(World());
    ASSERT_TRUE(driver.Loaded());
    camera.SetFarPlane(20000.0f);
    const struct {
        dcVector3 at;
        float yaw; // 0 looks down -z, a quarter turn looks down -x
        float pitch;
    } views[] = {
        {{kDemoSpawn[0] + 60.0f, 30.0f, kDemoSpawn[2]}, 1.5708f, 0.05f},
        {{30.0f, 30.0f, 60.0f}, 0.785f, 0.02f},
        {{-700.0f, 40.0f, -700.0f}, 3.93f, 0.02f},
        {{-1460.0f, 25.0f, -1340.0f}, 3.93f, 0.0f},
        {{kDemoCanalX, 30.0f, -700.0f + 140.0f}, 3.14159f, 0.1f},
        {{1400.0f, 35.0f, 2700.0f}, 0.0f, 0.0f},
        {{-700.0f, 30.0f, 1500.0f}, 1.5708f, 0.0f},
        {{300.0f, 30.0f, -2860.0f}, -1.5708f, 0.0f},
        {{2100.0f, 30.0f, 1150.0f}, 2.0f, 0.05f},
        {{-600.0f, 120.0f, -650.0f}, -2.4f, 0.15f},
    };
    for (const auto& v : views) {
        SCOPED_TRACE(testing::Message() << v.at.x << ", " << v.at.y << ", " << v.at.z);
        const dcQuaternion down = {std::sin(v.pitch * 0.5f), 0.0f, 0.0f, std::cos(v.pitch * 0.5f)};
        const dcQuaternion turn = {0.0f, std::sin(v.yaw * 0.5f), 0.0f, std::cos(v.yaw * 0.5f)};
        camera.SetPosition(v.at);
        camera.SetOrientation(dcQuatMultiply(turn, down));
        camera.Update();
        ASSERT_GE(Grid().CellIndexAt(v.at), 0);
        Update();
        const std::vector<uint32_t> culled = Draw(1, 31);
        // The same frame with every object asked and no cell.
        dcOcclusionGrid& grid = Grid();
        const dcBox box = World().GetWorldBox();
        grid.BuildCells(box);
        for (dcWorldObject& o : World().StaticObjects())
            grid.AddTested(&o);
        for (const auto& prop : World().DynamicObjects())
            grid.AddTested(prop.get());
        Update();
        const std::vector<uint32_t> whole = Draw(1, 31);
        int32_t differ = 0;
        for (size_t i = 0; i < whole.size() && i < culled.size(); ++i)
            differ += whole[i] != culled[i] ? 1 : 0;
        EXPECT_EQ(differ, 0);
        ASSERT_TRUE(grid.LoadCells(S("Misc\\World.DCV"), State().idBase, Scene()));
        grid.SetWorldBox(box);
    }
}

// The demo data is the same, byte for byte, every time it is written.
TEST(DemoData, TheWriterWritesTheSameBytesEveryTime)
{
    fixtures::TempDir a;
    fixtures::TempDir b;
    ASSERT_TRUE(dcWriteDemoData(a.Path()));
    ASSERT_TRUE(dcWriteDemoData(b.Path()));
    int32_t files = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(a.Path())) {
        if (!entry.is_regular_file())
            continue;
        const std::filesystem::path other = std::filesystem::path(b.Path()) / std::filesystem::relative(entry.path(), a.Path());
        std::ifstream fa(entry.path(), std::ios::binary);
        std::ifstream fb(other, std::ios::binary);
        const std::string ba((std::istreambuf_iterator<char>(fa)), std::istreambuf_iterator<char>());
        const std::string bb((std::istreambuf_iterator<char>(fb)), std::istreambuf_iterator<char>());
        EXPECT_TRUE(ba == bb) << entry.path().string();
        ++files;
    }
    EXPECT_GT(files, 3);
}

} // namespace
