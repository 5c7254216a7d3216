// What the names of the world file's objects and locators make: street
// names, hidden walls, pick-ups, street lights, traffic lamps, speed
// cameras, ambient sounds, spawn pairs and drop-point streets; malformed
// names make nothing more; a second world keeps nothing of the first.
#include "engine/core/dcScene.h"
#include "engine/files/dcFileSystem.h"
#include "game/world/dcAmbientSound.h"
#include "game/world/dcDecoObject.h"
#include "game/world/dcDynamicObject.h"
#include "game/world/dcFlitsPaal.h"
#include "game/world/dcHitSoundSet.h"
#include "game/world/dcNodeGraph.h"
#include "game/world/dcStreetLight.h"
#include "game/world/dcTLGroup.h"
#include "game/world/dcTrafficLamp.h"
#include "tests/game/world/WorldFileKit.h"
#include "tools/fixtures/DcvWriter.h"
#include "tools/fixtures/LogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <sstream>
#include <string>
#include <strings.h>

namespace {

using fixtures::DcwFile;
using gametest::S;

// What the pick-up maker made: the letter and the prop.
class Made : public dcEntity {
    DC_DECLARE_ENTITY(Made);

public:
    Made(char letter, dcDynamicObject* prop) : letter(letter), prop(prop) {}
    char letter;
    dcDynamicObject* prop;
};
DC_DEFINE_ENTITY(Made, dcEntity)

dcEntity* MakePickup(char letter, dcDynamicObject* prop)
{
    return new Made(letter, prop);
}

class WorldNames : public gametest::WorldFileTest {
protected:
    void SetUp() override
    {
        WorldFileTest::SetUp();
        dcGetWorldNameHooks() = {MakePickup};
    }
    void TearDown() override
    {
        WorldFileTest::TearDown();
        dcGetWorldNameHooks() = {};
    }

    // The road node id a lamp stands at.
    int32_t NodeIdOf(const dcTrafficLamp* lamp)
    {
        const int32_t index = dcGetRoadGraph().IndexOf(lamp->GetNode());
        return index < 0 ? -1 : State().nodeIds[static_cast<size_t>(index)];
    }

    // Everything the load's names made, one line each, in a fixed order.
    std::string Describe()
    {
        std::ostringstream out;
        for (dcTLGroup* g : State().trafficGroups)
            for (int32_t p = 0; p < g->PhaseCount(); ++p)
                for (dcTrafficLamp* lamp : g->Phase(p))
                    out << "lamp " << g->name.c_str() << " phase " << p << " of " << g->PhaseCount() << " node "
                        << NodeIdOf(lamp) << "\n";
        for (dcStreetLight* light : State().streetLights)
            out << "light" << (light->HasPool() ? " with pool" : "") << "\n";
        for (const auto& e : State().made) {
            if (auto* m = dynamic_cast<Made*>(e.get()))
                out << "pickup " << m->letter << "\n";
            if (auto* f = dynamic_cast<dcFlitsPaal*>(e.get()))
                out << "camera on " << f->GetObject()->name.c_str() << "\n";
            if (auto* s = dynamic_cast<dcAmbientSound*>(e.get()))
                out << "sound " << s->GetName().c_str() << " mask " << s->timeMask << "\n";
        }
        for (const auto& p : State().hookers)
            out << "hooker " << p->levelSet << " " << p->level << "\n";
        for (const auto& p : State().terrorists)
            out << "terrorist " << p->levelSet << " " << p->level << (p->a.links.size() == 1 ? " linked" : "") << "\n";
        return out.str();
    }
};

TEST_F(WorldNames, EachNameMakesWhatItSays)
{
    const struct {
        const char* name;
        bool locator;
        const char* made;
    } cases[] = {
        {"TRAFFICLITE012_STATE02_BOX117", false, "lamp 012 phase 2 of 3 node 117\n"},
        {"TRAFFICLITE012_STATE00_BOX100", false, "lamp 012 phase 0 of 1 node 100\n"},
        {"trafficlite7ab_state1_box130", false, "lamp 7AB phase 1 of 2 node 130\n"},
        {"TRAFFICLITE013_STATE01_BOX999", false, "lamp 013 phase 1 of 2 node 100\n"},
        {"TRAFFICLITE012_STATE255_BOX117", false, "lamp 012 phase 255 of 256 node 117\n"},
        {"TRAFFICLITE012_STATE256_BOX117", false, ""},
        {"TRAFFICLITE012_STATE99999999999_BOX117", false, ""},
        {"TRAFFICLITESTATEBOX", false, "lamp STA phase 0 of 1 node 100\n"}, // no digits read as 0
        {"TRAFFICLITE0_STATE", false, ""},
        {"TRAFFICLITE01", false, ""},
        {"TRAFFICLITE012_BOX117", false, ""},
        {"TRAFFICLITE012_STATE_BOX117", false, "lamp 012 phase 0 of 1 node 117\n"},
        {"TRAFFICLITE012_STATE3_BOX", false, "lamp 012 phase 3 of 4 node 100\n"},
        {"BULB_01", false, "light with pool\n"},
        {"BONUS_A", false, "pickup A\n"},
        {"bonus_g", false, "pickup G\n"},
        {"BONUS_H_02", false, "pickup H\n"},
        {"BONUS", false, ""},
        {"BONUS_", false, ""},
        {"FLITSPAAL_01", false, "camera on FLITSPAAL_01\n"},
        {"flitspaal", false, "camera on FLITSPAAL\n"},
        {"BARRICADE_01", false, ""},
        {"SOUND_NIGHT_Crickets", true, "sound Crickets mask 8\n"},
        {"SOUND_MORNING_Birds", true, "sound Birds mask 1\n"},
        {"SOUND_AFTERNOON_Bells", true, "sound Bells mask 2\n"},
        {"SOUND_EVENING_Dogs", true, "sound Dogs mask 4\n"},
        {"SOUND_Crickets", true, "sound Crickets mask 255\n"},
        {"SOUNDTAPE_Jazz", true, "sound APE_Jazz mask 255\n"},
        {"SOUND_MORNING", true, ""},
        {"SOUND_NIGHT_", true, ""},
        {"SOUND", true, ""},
        {"sound_Crickets", true, ""},
        {"HOOKER_01", true, "hooker -1 -1\n"},
        {"TERRORIST_GOOD_03", true, "terrorist 0 2 linked\n"},
        {"TERRORIST_EVIL_01", true, "terrorist 1 0 linked\n"},
        {"TERRORIST_X", true, "terrorist -1 -1 linked\n"},
        {"TERRORIST_GOOD", true, "terrorist 0 -1 linked\n"}, // no digits read as 0: level -1
        {"TERRORIST_GOOD_", true, "terrorist 0 -1 linked\n"},
        {"TERRORIST_EVIL_x", true, "terrorist 1 -1 linked\n"},
        {"TERRORIST_EVIL_99999999999", true, ""},
        {"DROPPOINT Station", true, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DcwFile file = fixtures::MakeTestCity();
        file.props.clear();
        file.locators.clear();
        if (c.locator)
            file.locators.push_back({c.name, {-100, 10, 0}, {-100, 10, 30}});
        else
            file.props.push_back({c.name, "", {-100, 20, 50}, {0, 0, 0, 1}, 2, 1, {0, 4, 0}, {1, 4, 1}, 1});
        fixtures::LogCapture log(1);
        Load(file);
        EXPECT_EQ(Describe(), c.made);
        ASSERT_EQ(World().StaticObjects().size(), 4u) << "the load went on";
        ASSERT_EQ(World().DynamicObjects().size() + World().Locators().size(), 1u);
    }
}

TEST_F(WorldNames, TheTestCityMakesEverythingItNames)
{
    fixtures::LogCapture log(1);
    Load(fixtures::MakeTestCity());

    // Street names keep their case; a NOVIS wall is hidden and nameless.
    const std::vector<dcWorldObject>& statics = World().StaticObjects();
    ASSERT_EQ(statics.size(), 4u);
    EXPECT_STREQ(statics[0].name.c_str(), "Main Street");
    EXPECT_STREQ(statics[1].name.c_str(), "Canal Street");
    EXPECT_STREQ(statics[2].name.c_str(), "");
    EXPECT_FALSE(statics[2].IsHidden());
    EXPECT_STREQ(statics[3].name.c_str(), "");
    EXPECT_TRUE(statics[3].IsHidden());
    for (const dcWorldObject& o : statics)
        EXPECT_EQ(o.GetScene(), Scene());
    EXPECT_FLOAT_EQ(statics[2].GetWorldBox().centre.z, -300.0f);
    EXPECT_FLOAT_EQ(statics[2].GetWorldBox().centre.y, 30.0f);

    EXPECT_EQ(Describe(), "lamp 012 phase 0 of 3 node 100\n"
                          "lamp 012 phase 2 of 3 node 117\n"
                          "lamp 013 phase 1 of 2 node 100\n"
                          "lamp STA phase 0 of 1 node 100\n"
                          "light with pool\n"
                          "pickup A\n"
                          "pickup G\n"
                          "sound Crickets mask 8\n"
                          "sound Crickets mask 255\n"
                          "sound APE_Jazz mask 255\n"
                          "camera on FLITSPAAL_01\n"
                          "hooker -1 -1\n"
                          "terrorist 0 2 linked\n"
                          "terrorist 1 0 linked\n"
                          "terrorist 0 -1 linked\n"
                          "terrorist -1 -1 linked\n");
    for (dcTLGroup* g : State().trafficGroups)
        EXPECT_EQ(g->GetScene(), Scene());

    // The props: names upper-cased, boxes, kinds, hit sounds.
    const auto& props = World().DynamicObjects();
    ASSERT_EQ(props.size(), fixtures::kTestCityProps.size());
    auto prop = [&](const char* name) -> dcDynamicObject* {
        for (const auto& p : props)
            if (p->name == name)
                return p.get();
        ADD_FAILURE() << name;
        return nullptr;
    };
    auto lastExtension = [](dcDynamicObject* p) {
        dcObjectExtension* e = p->GetExtensions();
        while (e && e->next)
            e = e->next;
        return e;
    };
    dcDynamicObject* barricade = prop("BARRICADE_01");
    ASSERT_NE(barricade, nullptr);
    EXPECT_EQ(barricade->kind, 4);
    EXPECT_EQ(barricade->collisionCode, 0);
    EXPECT_EQ(barricade->GetGeometry().GetFlags(), 0x30u);
    EXPECT_EQ(barricade->GetGeometry().GetMaterial(), dcDynamicObject::FrictionlessMaterial());
    EXPECT_NEAR(barricade->GetGeometry().GetHalfExtents().y, 4.04f, 1e-4f);
    EXPECT_TRUE(World().GetDynamicSpace()->Contains(&barricade->GetGeometry()));
    const struct {
        const char* name;
        int32_t set;
    } sounds[] = {{"DYNAMIC_PHONE_01", 1}, {"DYNAMIC_PARKMTRA_01", 3}, {"BULB_01", 2}, {"FLITSPAAL_01", 2}};
    for (const auto& s : sounds) {
        SCOPED_TRACE(s.name);
        dcDynamicObject* p = prop(s.name);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(lastExtension(p), World().GetHitSound(s.set));
        EXPECT_EQ(p->GetGeometry().GetFlags(), 0x31u);
        EXPECT_EQ(p->GetGeometry().GetCategoryBits(), 12u);
    }
    dcDynamicObject* bonus = prop("BONUS_A");
    ASSERT_NE(bonus, nullptr);
    EXPECT_EQ(bonus->kind, 0);
    EXPECT_EQ(bonus->GetExtensions(), nullptr);
    EXPECT_FALSE(World().GetDynamicSpace()->Contains(&bonus->GetGeometry()));

    // The BULB's pool lies on the ground under its halo.
    ASSERT_EQ(State().streetLights.size(), 1u);
    for (const dcVector3& corner : State().streetLights[0]->GetPool().corners)
        EXPECT_NEAR(corner.y, 1.6f, 1e-3f);
    // The traffic lamp's pools lie on the ground too.
    dcTrafficLamp* lamp = State().trafficGroups[0]->Phase(2)[0];
    for (const dcVector3& corner : lamp->RedPool().corners)
        EXPECT_NEAR(corner.y, 1.6f, 1e-3f);

    // Drop points: one takes the street under it, one keeps its own.
    ASSERT_EQ(World().Locators().size(), fixtures::kTestCityLocators.size());
    EXPECT_STREQ(World().Locators()[4].name.c_str(), "DROPPOINT Main Street");
    EXPECT_STREQ(World().Locators()[5].name.c_str(), "DROPPOINT Station");

    // No cell file: every object is tested each frame.
    EXPECT_EQ(World().GetGrid().Tested().Count(), static_cast<int32_t>(statics.size() + props.size()));
    EXPECT_EQ(World().GetRender().GetScene(), Scene());
}

TEST_F(WorldNames, WithoutAMakerAPickUpIsLoggedOnceAndNothingIsMade)
{
    dcGetWorldNameHooks() = {};
    fixtures::LogCapture log(2);
    Load(fixtures::MakeTestCity());
    int32_t pickups = 0;
    for (const std::string& line : log.Lines())
        pickups += line.find("no pick-ups can be made") != std::string::npos ? 1 : 0;
    EXPECT_EQ(pickups, 1);
    for (const auto& e : State().made)
        EXPECT_EQ(dynamic_cast<Made*>(e.get()), nullptr);
}

TEST_F(WorldNames, ASecondWorldKeepsNothingOfTheFirstAndItsCellsNameItsOwnObjects)
{
    Load(fixtures::MakeTestCity(), "Maps\\World.DCW");
    ASSERT_FALSE(State().trafficGroups.empty());
    // By instance id: a deleted entity's address may come back for a new one.
    std::vector<int32_t> firstMade;
    for (const auto& e : State().made) {
        ASSERT_NE(e->GetScene(), nullptr);
        firstMade.push_back(e->GetInstanceId());
    }
    const int32_t firstBase = State().idBase;

    // Other entities join the scene between the loads.
    std::vector<std::unique_ptr<dcWorldObject>> others(5);
    for (auto& o : others) {
        o = std::make_unique<dcWorldObject>();
        Scene()->Add(o.get());
    }

    // A second city: two roads and a lamp of another group, a cell file
    // naming its two static objects by the id base it will take.
    fixtures::DcwCityBuilder b;
    b.AddGround(-50.0f, -50.0f, 50.0f, 50.0f, 0.0f, 1);
    const int32_t mesh = b.AddQuadMesh(10.0f, -1, false);
    const int32_t box = b.AddBoxMesh({1.0f, 4.0f, 1.0f}, -1);
    b.AddStatic("ROAD_Harbour Lane", mesh, {20.0f, 0.0f, 0.0f});
    b.AddStatic("ROAD_Quay", mesh, {-20.0f, 0.0f, 0.0f});
    b.AddProp("TRAFFICLITE777_STATE01_BOX5", box, {0.0f, 0.0f, 0.0f});
    b.file.roads = {{5, {0, 0, 0}, 1.0f, 0, {}}};
    b.AddLocator("DROPPOINT", {0.0f, 5.0f, 0.0f}, {0.0f, 5.0f, 0.0f});
    const int32_t base = static_cast<int32_t>(Scene()->GetNextId());
    EXPECT_NE(base, firstBase);
    const float cellBox[6] = {0, 0, 0, 50, 200, 50};
    fixtures::DcvFile cells = fixtures::MakeDcvGrid(cellBox, 2, [&](int32_t, int32_t) {
        return std::vector<int32_t>{fixtures::DcvObjectNumber(base, base), fixtures::DcvObjectNumber(base + 1, base)};
    });
    ASSERT_TRUE(dir.Write("Misc\\World.DCV", cells.Bytes()));
    Load(b.file, "Maps\\Other.DCW");

    EXPECT_EQ(State().idBase, base);
    EXPECT_EQ(Describe(), "lamp 777 phase 1 of 2 node 5\n");
    ASSERT_EQ(World().StaticObjects().size(), 2u);
    EXPECT_STREQ(World().StaticObjects()[1].name.c_str(), "Quay");
    for (int32_t id : firstMade)
        EXPECT_EQ(Scene()->Find(id), nullptr) << id;
    for (const auto& e : State().made)
        EXPECT_EQ(std::find(firstMade.begin(), firstMade.end(), e->GetInstanceId()), firstMade.end());
    EXPECT_EQ(World().GetGrid().Tested().Count(), 0) << "the cells reach the objects";
    ASSERT_FALSE(World().GetGrid().Cells().empty());
    for (const dcVisCell& cell : World().GetGrid().Cells()) {
        ASSERT_EQ(cell.objects.Count(), 2);
        EXPECT_EQ(cell.objects[0], &World().StaticObjects()[0]);
        EXPECT_EQ(cell.objects[1], &World().StaticObjects()[1]);
    }
    EXPECT_FLOAT_EQ(World().GetGrid().GetWorldBox().halfExtents.x, 1000.0f) << "the world box, not the file's";
    EXPECT_STREQ(World().Locators()[0].name.c_str(), "DROPPOINTQuay");
    EXPECT_EQ(World().GetCollision().Triangles().Count(), 2);
    EXPECT_EQ(dcGetRoadGraph().Count(), 1);
    EXPECT_EQ(dcGetPedGraph().Count(), 0);
    EXPECT_TRUE(State().hookers.empty());
    EXPECT_TRUE(State().terrorists.empty());
    EXPECT_TRUE(State().streetLights.empty());
    EXPECT_EQ(World().Materials().size(), 0u);
    for (auto& o : others)
        Scene()->Remove(o.get());
}

// The cell files of tests and the demo name objects by the ids the load
// gives them: the writer's numbers find each static object and each prop,
// with or without pick-ups made between the props.
TEST_F(WorldNames, CellFileNumbersFindTheObjectsTheLoadMade)
{
    for (const bool pickups : {true, false}) {
        SCOPED_TRACE(pickups);
        dcGetWorldNameHooks() = {pickups ? MakePickup : nullptr};
        const DcwFile city = fixtures::MakeTestCity();
        Load(city);
        const fixtures::DcwObjectNumbers numbers = fixtures::DcwLoadObjectNumbers(city, pickups);
        const int32_t base = State().idBase;
        ASSERT_EQ(numbers.statics.size(), World().StaticObjects().size());
        ASSERT_EQ(numbers.props.size(), World().DynamicObjects().size());
        for (size_t i = 0; i < numbers.statics.size(); ++i)
            EXPECT_EQ(Scene()->Find(numbers.statics[i] + base - 32), &World().StaticObjects()[i]) << i;
        for (size_t i = 0; i < numbers.props.size(); ++i)
            EXPECT_EQ(Scene()->Find(numbers.props[i] + base - 32), World().DynamicObjects()[i].get())
                << city.props[i].name;
    }
}

// A file system holding the one cell file, whose reader is kept at the door
// until the test lets it in: a load can then be cut short while its cell
// file is still being read. What a reader gets is the content set when it
// came to the door.
class GatedCells : public dcFileSystem {
public:
    void SetCells(const std::string& bytes)
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_bytes = bytes;
    }
    // Waits until `n` readers have come to the door.
    void WaitForReaders(int32_t n)
    {
        std::unique_lock<std::mutex> lock(m_lock);
        m_changed.wait(lock, [&] { return m_readers >= n; });
    }
    void LetIn()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_open = true;
        m_changed.notify_all();
    }
    int32_t Readers()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_readers;
    }

    bool ExistsForRead(const dcString& name) override { return strcasecmp(name.c_str(), "Misc\\World.DCV") == 0; }
    bool ExistsForWrite(const dcString&) override { return false; }
    bool Find(dcStringArray&, const dcString&, bool, bool) override { return false; }
    dcFile* Open(const dcString& name) override
    {
        if (!ExistsForRead(name))
            return nullptr;
        std::unique_lock<std::mutex> lock(m_lock);
        const std::string bytes = m_bytes;
        ++m_readers;
        m_changed.notify_all();
        m_changed.wait(lock, [&] { return m_open; });
        return new Held(name, bytes);
    }

private:
    class Held : public dcFile {
    public:
        Held(const dcString& name, const std::string& bytes) : dcFile(name), m_bytes(bytes)
        {
            size = static_cast<int32_t>(m_bytes.size());
        }
        int32_t Tell() override { return m_at; }
        void Seek(int32_t offset) override { m_at = std::clamp(m_at + offset, 0, size); }
        int32_t Read(void* buffer, int32_t count) override
        {
            const int32_t n = std::clamp(size - m_at, 0, std::max(count, 0));
            std::memcpy(buffer, m_bytes.data() + m_at, static_cast<size_t>(n));
            m_at += n;
            return n;
        }

    private:
        std::string m_bytes;
        int32_t m_at = 0;
    };

    std::mutex m_lock;
    std::condition_variable m_changed;
    std::string m_bytes;
    int32_t m_readers = 0;
    bool m_open = false;
};

// The cell file is read on a worker from the collision step on. A load cut
// short while the worker reads (by a new load, by the world emptied, or by
// the world's end) waits for it and drops what it read: the next load's
// cells are its own file's.
TEST_F(WorldNames, ALoadCutShortWhileItsCellFileIsReadKeepsNothingOfIt)
{
    enum class Cut { kNewLoad, kWorldEmptied, kWorldEnds };
    for (const Cut cut : {Cut::kNewLoad, Cut::kWorldEmptied, Cut::kWorldEnds}) {
        SCOPED_TRACE(static_cast<int>(cut));
        // A fresh game and mount list: the gate of the case before is gone.
        TearDown();
        dcUnmountAll();
        SetUp();
        auto* gate = new GatedCells;
        dcMountFileSystem(gate);
        fixtures::DcwCityBuilder b;
        b.AddGround(-50.0f, -50.0f, 50.0f, 50.0f, 0.0f, 1);
        const int32_t mesh = b.AddQuadMesh(10.0f, -1, false);
        b.AddStatic("ROAD_Harbour Lane", mesh, {20.0f, 0.0f, 0.0f});
        b.AddStatic("ROAD_Quay", mesh, {-20.0f, 0.0f, 0.0f});
        ASSERT_TRUE(dir.Write("Maps\\Test.DCW", b.file.Bytes()));
        World().SetFileName(S("Maps\\Test.DCW"));
        // Cells that name one object or both, by the id base the load takes.
        const float cellBox[6] = {0, 0, 0, 50, 200, 50};
        auto cells = [&](int32_t objects) {
            const int32_t base = static_cast<int32_t>(Scene()->GetNextId());
            return fixtures::MakeDcvGrid(cellBox, 2, [&](int32_t, int32_t) {
                       std::vector<int32_t> numbers;
                       for (int32_t i = 0; i < objects; ++i)
                           numbers.push_back(fixtures::DcvObjectNumber(base + i, base));
                       return numbers;
                   }).Bytes();
        };

        gate->SetCells(cells(1));
        // The collision step starts the read.
        gametest::LoadDriver cutShort;
        while (cutShort.current < 2)
            cutShort.Run(World());
        // Its worker comes to the door.
        gate->WaitForReaders(1);
        gate->SetCells(cells(2));
        gate->LetIn();
        if (cut == Cut::kWorldEnds) {
            game.reset();
            continue;
        }
        if (cut == Cut::kWorldEmptied) {
            State().ClearWorld(World());
            EXPECT_TRUE(State().cellRead == nullptr);
            EXPECT_TRUE(State().cellFile == nullptr);
        }
        gametest::LoadDriver next;
        next.RunAll(World());
        ASSERT_TRUE(next.Loaded());
        EXPECT_EQ(gate->Readers(), 2);
        ASSERT_EQ(World().StaticObjects().size(), 2u);
        ASSERT_FALSE(World().GetGrid().Cells().empty());
        for (const dcVisCell& cell : World().GetGrid().Cells()) {
            ASSERT_EQ(cell.objects.Count(), 2) << "the cut-short load's cells";
            EXPECT_EQ(cell.objects[0], &World().StaticObjects()[0]);
            EXPECT_EQ(cell.objects[1], &World().StaticObjects()[1]);
        }
    }
}

} // namespace
