// The demo data's city, read from the package through the nine load steps
// as the game reads it: nothing is refused, every name makes what the city
// is built for, the cell file reaches every object, and a frame of its
// passes shows the ground, streets and buildings.
#include "engine/core/dcEngineMessages.h"
#include "engine/files/dcFileSystem.h"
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
        EXPECT_EQ(dcGetRoadGraph().Count(), 16);
        EXPECT_EQ(dcGetPedGraph().Count(), 53) << "Main Street's pavements and the ring north of the canal";

        // The cells list every object, the pick-ups' stands among them.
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
    EXPECT_EQ(dropPoints, 9);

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
        {"Maps\\World.DCW", {400.0f, 50.0f, 400.0f}},
        {"Maps\\Harbour.DCW", {-200.0f, 50.0f, 200.0f}},
        {"Maps\\World.DCW", {-400.0f, 50.0f, 400.0f}},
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

// The city's cell file names its world objects by the ids the game's load
// gives them, pick-ups and traffic-light groups being made between the
// props: every number names a world object, every object is seen from every
// cell, and the pick-up stand at the end of the props is drawn.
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
    std::vector<const dcEntity*> objects;
    for (dcWorldObject& o : World().StaticObjects())
        objects.push_back(&o);
    for (const auto& prop : World().DynamicObjects())
        objects.push_back(prop.get());
    for (size_t c = 0; c < cells.size(); ++c) {
        SCOPED_TRACE(c);
        for (int32_t number : cells[c]) {
            const dcEntity* e = Scene()->Find(number + base - 32);
            ASSERT_NE(e, nullptr) << number;
            EXPECT_TRUE(e->HandlesMessage(dcMsgOcclusionData)) << number << " names a " << e->GetClassName().c_str();
        }
        const dcArray<dcEntity*>& taken = World().GetGrid().Cells()[c].objects;
        EXPECT_EQ(taken.Count(), static_cast<int32_t>(objects.size()));
        for (size_t i = 0; i < objects.size(); ++i)
            EXPECT_GE(taken.IndexOf(const_cast<dcEntity*>(objects[i])), 0) << i;
    }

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

} // namespace
