// The occlusion grid: the cell under the camera, the cell file (counters of
// who is asked, the obsolete version, damaged counts), the lists the scene
// fills, and "dcRender" only to entities still there.
#include "engine/core/dcEngineMessages.h"
#include "game/world/dcWorldMessages.h"
#include "tests/game/GameTestKit.h"
#include "tools/fixtures/DcvWriter.h"
#include "tools/fixtures/LogCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace {

using gametest::S;

// A world object that counts the visibility tests it is sent.
class CountingObject : public dcWorldObject {
public:
    // Counts first, then lets the base class answer, so the object is tested like any other world
    // object and the count includes tests whose answer is no.
    void OnVisTest(dcVisTestParams* params) override
    {
        ++tests;
        dcWorldObject::OnVisTest(params);
    }
    // Adds up over updates. A test that looks at one update alone sets it back to 0 first.
    int32_t tests = 0;
};

// A message neither of the grid's lists is chosen by. It gives Bystander something to handle, and
// serves as a harmless broadcast where a test needs one to end.
const int32_t kMsgOther = dcHashName("dcOtherThing");

// An entity that is asked whether it is in view and draws itself.
class Drawable : public dcEntity {
    DC_DECLARE_ENTITY(Drawable);

public:
    Drawable()
    {
        // Handling dcMsgVisTest is what puts the entity on the grid's per-frame test list. Because
        // of it, the render handler below does not put it on the render-only list as well.
        DC_MESSAGE(dcMsgVisTest, OnVisTest);
        DC_MESSAGE(dcMsgRender, OnRender);
    }
    void OnVisTest(dcVisTestParams* p)
    {
        ++tests;
        // The answer goes back through the parameters: 0 here keeps the entity out of Visible().
        // Clearing `listed` keeps it out too, even when it reports itself visible.
        p->visible = visible;
        if (clearsListed)
            p->listed = 0;
    }
    void OnRender(dcRenderParams* p)
    {
        // The pass is noted before the callback runs, so an entity that removes itself from the
        // scene in onRender still shows the pass that reached it.
        passes.push_back(p->pass);
        if (onRender)
            onRender();
    }
    uint8_t visible = 1;
    bool clearsListed = false;
    int32_t tests = 0;
    std::vector<int32_t> passes;
    std::function<void()> onRender;
};
DC_DEFINE_ENTITY(Drawable, dcEntity)

// Drawn every frame without a test.
class Backdrop : public dcEntity {
    DC_DECLARE_ENTITY(Backdrop);

public:
    // Only the render message is registered; with no test handler the entity goes to the
    // render-only list and gets each pass without being asked.
    Backdrop() { DC_MESSAGE(dcMsgRender, OnRender); }
    void OnRender(dcRenderParams* p) { passes.push_back(p->pass); }
    std::vector<int32_t> passes;
};
DC_DEFINE_ENTITY(Backdrop, dcEntity)

// Handles neither.
class Bystander : public dcEntity {
    DC_DECLARE_ENTITY(Bystander);

public:
    Bystander() { DC_MESSAGE(kMsgOther, OnOther); }
    void OnOther() {}
};
DC_DEFINE_ENTITY(Bystander, dcEntity)

// Destroys what it is given when a game is reset, as the game mode and the
// population managers destroy themselves.
class Resetter : public dcEntity {
    DC_DECLARE_ENTITY(Resetter);

public:
    Resetter() { DC_MESSAGE(dcMsgGameReset, OnReset); }
    void OnReset()
    {
        // Destroy leaves the deletion to the end of a broadcast. That is why a Resetter may stand
        // among its own victims: it still exists while the loop goes on and the list is cleared.
        for (dcEntity* e : victims)
            e->Destroy();
        victims.clear();
    }
    // Plain pointers whose deletion passes to the scene. An entity put here must not be held by a
    // unique_ptr any more, or it would be deleted twice.
    std::vector<dcEntity*> victims;
};
DC_DEFINE_ENTITY(Resetter, dcEntity)

class GridTest : public gametest::GameTest {
protected:
    // `count` counting objects in the scene, ids consecutive from the
    // returned base, each a small quad in front of the camera.
    int32_t AddObjects(int32_t count)
    {
        const int32_t mesh = AddMesh({{-0.5f, -0.5f, 0.5f, 0.5f, -1, false}});
        // Read before the objects are made, so that object i has the id base + i. The cell files
        // are written from this sum, so no other entity may be created between the objects.
        const int32_t base = static_cast<int32_t>(Scene()->GetNextId());
        for (int32_t i = 0; i < count; ++i) {
            objects.push_back(std::make_unique<CountingObject>());
            objects.back()->SetMesh(Mesh(mesh));
            // Rows of ten, by remainder and whole division: object 23 stands at (-2, -3, 0).
            objects.back()->Place({static_cast<float>(i % 10) - 5.0f, static_cast<float>(i / 10) - 5.0f, 0.0f},
                                  dcQuaternionIdentity);
            // The scene gets a plain pointer; `objects` remains the owner.
            Scene()->Add(objects.back().get());
        }
        return base;
    }
    // Follows every slot, so it may be called only while none of them is empty; a slot that was
    // released or reset holds no object to count.
    int32_t TotalTests() const
    {
        int32_t n = 0;
        for (const auto& o : objects)
            n += o->tests;
        return n;
    }
    // Writes the file and loads it back through the grid. `base` must be the same id that the
    // file's object numbers were made with, or they would name other entities.
    bool LoadCells(const fixtures::DcvFile& file, int32_t base)
    {
        EXPECT_TRUE(dir.Write("Misc\\World.DCV", file.Bytes()));
        return Grid().LoadCells(S("Misc\\World.DCV"), base);
    }
    void TearDown() override
    {
        // The grid names the objects; they go first, with the world.
        game.reset();
        objects.clear();
        GameTest::TearDown();
    }

    // Owns the world objects. Index i matches id base + i, which lets the tests compare a cell's
    // entries with objects[i].
    std::vector<std::unique_ptr<CountingObject>> objects;
};

// Cells are numbered down the columns: index = column x rows + row, with -1 for a point in no
// cell. The upper edges do not belong to the grid, while the minimum corner does.
TEST_F(GridTest, TheCellUnderTheCamera)
{
    struct Case {
        const char* what;
        dcVector3 half;
        int32_t cellsOnShortSide;
        dcVector3 point; // relative to the box's minimum corner
        int32_t cell;
    };
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The 2000 x 1000 world with 70 cells on its short side has 140 columns, each 2000 / 140 =
    // 14.29 wide. A point 3.5 columns in has x = 50, so column 3, row 0, cell 210. The 128 x 64
    // world has square cells of 4, and x = 128 would be column 32 of columns 0 to 31, so the
    // answer is -1.
    const Case cases[] = {
        {"the minimum corner", {1000, 50, 500}, 70, {0, 0, 0}, 0},
        {"column 3, row 0", {1000, 50, 500}, 70, {2000.0f / 140.0f * 3.5f, 0, 0}, 3 * 70},
        {"the last cell", {1000, 50, 500}, 70, {1999.9f, 0, 999.9f}, 140 * 70 - 1},
        {"on the maximum X edge", {64, 50, 32}, 16, {128, 0, 5}, -1},
        {"on the maximum Z edge", {64, 50, 32}, 16, {5, 0, 64}, -1},
        {"before the grid", {64, 50, 32}, 16, {-0.001f, 0, 5}, -1},
        {"not a number", {64, 50, 32}, 16, {nan, 0, 5}, -1},
        {"far away", {64, 50, 32}, 16, {inf, 0, 5}, -1},
        {"a world without X extent", {0, 50, 32}, 16, {0, 0, 5}, -1},
        {"a world without Z extent", {64, 50, 0}, 16, {5, 0, 0}, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Away from the origin on both axes, so an index worked out from the world's origin
        // instead of the box's corner would come out wrong.
        const dcVector3 centre = {300.0f, 0.0f, -200.0f};
        const float grid[6] = {centre.x, centre.y, centre.z, c.half.x, c.half.y, c.half.z};
        fixtures::DcvFile file;
        // A box without extent cannot be divided into cells. Its file stays without any, but is
        // still loaded for its header.
        if (c.half.x > 0 && c.half.z > 0)
            file = fixtures::MakeDcvGrid(grid, c.cellsOnShortSide, [](int32_t, int32_t) { return std::vector<int32_t>{}; });
        // Set for every case, since the file of a box without extent did not get the number from
        // MakeDcvGrid.
        file.cellsOnShortSide = c.cellsOnShortSide;
        // The cells list no objects here, so the base id plays no part in the result.
        ASSERT_TRUE(LoadCells(file, 3));
        Grid().SetWorldBox({centre, c.half});
        const dcVector3 corner = {centre.x - c.half.x, 0.0f, centre.z - c.half.z};
        EXPECT_EQ(Grid().CellIndexAt(corner + c.point), c.cell);
    }
}

// 200 objects shared out over 8 cells, 25 to each, so that every object belongs to exactly one
// cell and a test sent to the wrong one shows up by its index.
TEST_F(GridTest, OnlyTheCameraCellsObjectsAreAsked)
{
    const int32_t base = AddObjects(200);
    // A 4 x 2 grid; cell k lists the objects 25k .. 25k + 24, cell 5 one
    // number that names no entity as well.
    const float box[6] = {0, 0, 0, 100, 50, 50};
    fixtures::DcvFile file = fixtures::MakeDcvGrid(box, 2, [&](int32_t column, int32_t row) {
        std::vector<int32_t> numbers;
        const int32_t k = column * 2 + row;
        for (int32_t i = 0; i < 25; ++i)
            numbers.push_back(fixtures::DcvObjectNumber(base + 25 * k + i, base));
        // No entity has this id. The number must be dropped on loading instead of leaving an empty
        // entry, which is why cell 5 is expected to hold 25 objects and not 26.
        if (k == 5)
            numbers.push_back(fixtures::DcvObjectNumber(base + 5000, base));
        return numbers;
    });
    ASSERT_EQ(file.cells.size(), 8u);
    ASSERT_TRUE(LoadCells(file, base));
    Grid().SetWorldBox({{0, 0, 0}, {100, 50, 50}});
    EXPECT_EQ(Grid().Cells()[5].objects.Count(), 25);

    // The camera over cell 5 (column 2, row 1).
    camera.SetPosition({10.0f, 0.0f, 10.0f});
    camera.Update();
    // Cells are 50 wide: (10 + 100) / 50 gives column 2 and (10 + 50) / 50 gives row 1, so 2 x 2 +
    // 1 = 5.
    ASSERT_EQ(Grid().CellIndexAt(camera.GetPosition()), 5);
    Update();
    // Whole division finds the object's cell: 125 to 149 give 5 and were asked once, the others
    // not at all.
    for (int32_t i = 0; i < 200; ++i)
        EXPECT_EQ(objects[static_cast<size_t>(i)]->tests, i / 25 == 5 ? 1 : 0) << i;
    // The objects were asked, yet world objects do not go through the grid's visible list.
    EXPECT_EQ(Grid().Visible().Count(), 0);
    EXPECT_EQ(Grid().VisTestEntities().Count(), 0) << "world objects never join the per-frame list";

    // Outside the grid: no cell object is asked.
    camera.SetPosition({500.0f, 0.0f, 10.0f});
    Update();
    // The counts were not set back, so 25 is the first update's total and the second added
    // nothing.
    EXPECT_EQ(TotalTests(), 25);
}

// Objects handed over with AddTested are asked at each update, wherever the camera is, and no cell
// file is needed for it.
TEST_F(GridTest, WithoutACellFileEveryTestedObjectIsAsked)
{
    AddObjects(50);
    for (auto& o : objects)
        Grid().AddTested(o.get());
    Grid().BuildCells({{0, 0, 0}, {1000, 50, 500}});
    EXPECT_EQ(Grid().Cells().size(), 140u * 70u);
    // Cell 1 is column 0, row 1. Its centre lies one and a half cells from the minimum Z edge: 1.5
    // x 1000 / 70 = 3 x 500 / 70, which gives about -478.6.
    EXPECT_FLOAT_EQ(Grid().Cells()[1].box.centre.z, -500.0f + 3.0f * 500.0f / 70.0f);
    // Cell 70 is the first of column 1, for each column has 70 rows; its centre is 1.5 x 2000 /
    // 140 from the minimum X edge.
    EXPECT_FLOAT_EQ(Grid().Cells()[70].box.centre.x, -1000.0f + 3.0f * 1000.0f / 140.0f);
    // 80 where the world box has 50: a cell does not simply take over the box's half height.
    EXPECT_FLOAT_EQ(Grid().Cells()[0].box.halfExtents.y, 80.0f);
    Update();
    for (auto& o : objects)
        EXPECT_EQ(o->tests, 1);
    Update();
    EXPECT_EQ(TotalTests(), 100);
}

// The list is chosen when an entity is added, by the messages it handles: a test handler leads to
// the tested list, a render handler alone to the render-only list, neither to none.
TEST_F(GridTest, WhichListAnEntityJoins)
{
    AddObjects(1);
    Drawable drawable;
    Backdrop backdrop;
    Bystander bystander;
    Scene()->Add(&drawable);
    Scene()->Add(&backdrop);
    Scene()->Add(&bystander);
    EXPECT_EQ(Grid().VisTestEntities().Count(), 1);
    EXPECT_EQ(Grid().VisTestEntities()[0], &drawable);
    EXPECT_EQ(Grid().RenderOnlyEntities().Count(), 1);
    EXPECT_EQ(Grid().RenderOnlyEntities()[0], &backdrop);
    // The world object does handle the test message, so the count of 1 above shows that it is left
    // out for being a world object, not for lack of a handler.
    EXPECT_TRUE(objects[0]->HandlesMessage(dcMsgVisTest));

    // Attached again, the grid learns the scene anew without doubles.
    Scene()->AddListener(&Grid());
    EXPECT_EQ(Grid().VisTestEntities().Count(), 1);
    EXPECT_EQ(Grid().RenderOnlyEntities().Count(), 1);

    Scene()->Remove(&drawable);
    Scene()->Remove(&backdrop);
    EXPECT_EQ(Grid().VisTestEntities().Count(), 0);
    EXPECT_EQ(Grid().RenderOnlyEntities().Count(), 0);
}

TEST_F(GridTest, RenderReachesOnlyWhatIsStillThere)
{
    Backdrop backdrop;
    Scene()->Add(&backdrop);
    // The scene learns of the entity, but the caller owns it; dropping the returned pointer
    // deletes it.
    auto make = [&]() {
        auto d = std::make_unique<Drawable>();
        Scene()->Add(d.get());
        return d;
    };
    std::unique_ptr<Drawable> kept = make();
    std::unique_ptr<Drawable> removed = make();
    std::unique_ptr<Drawable> destroyed = make();
    std::unique_ptr<Drawable> deleted = make();
    std::unique_ptr<Drawable> hidden = make();
    std::unique_ptr<Drawable> unlisted = make();
    hidden->visible = 0;
    unlisted->clearsListed = true;

    Grid().VisTest(&camera, 1, 31);
    // Six were asked. The hidden one and the one that cleared `listed` are missing, and the three
    // that go away below are still on the list.
    EXPECT_EQ(Grid().Visible().Count(), 4);
    Scene()->Remove(removed.get());
    // The scene deletes a destroyed entity itself, so the unique_ptr has to let go of it first.
    Drawable* destroyedRaw = destroyed.release();
    destroyedRaw->Destroy(); // deleted when a broadcast ends
    deleted.reset();
    // The arguments are the first pass and the number of passes: 1 and 3 give passes 1, 2, 3, and
    // the later 5 and 1 give pass 5 alone.
    Grid().RenderPass(&camera, 1, 3);
    EXPECT_EQ(kept->passes, (std::vector<int32_t>{1, 2, 3}));
    EXPECT_TRUE(removed->passes.empty());
    EXPECT_TRUE(hidden->passes.empty());
    EXPECT_TRUE(unlisted->passes.empty()) << "it draws itself by another road";
    EXPECT_EQ(backdrop.passes, (std::vector<int32_t>{1, 2, 3}));
    uint8_t byte = 0;
    // Any broadcast will do: when it ends, the drawable destroyed above is deleted. Its passes
    // cannot be read after that, so nothing is checked on it.
    Scene()->Broadcast(kMsgOther, &byte, 1, 0);

    // A receiver that takes another out of the scene while the passes run:
    // the walk neither skips the next one nor reaches the one taken out.
    std::unique_ptr<Drawable> first = make();
    std::unique_ptr<Drawable> victim = make();
    // Leaves only the new drawables on the test list, so that the count and order checked below
    // depend on them alone.
    Scene()->Remove(kept.get());
    Scene()->Remove(hidden.get());
    Scene()->Remove(unlisted.get());
    Grid().VisTest(&camera, 1, 31);
    first->passes.clear();
    first->onRender = [&]() {
        // A drawable that has already left has no scene, and the callback must not take it out a
        // second time.
        if (victim->GetScene())
            Scene()->Remove(victim.get());
        // And itself.
        Scene()->Remove(first.get());
    };
    std::unique_ptr<Drawable> after = make();
    // Asks again now that `after` exists. The list is built afresh, so it holds 3 entries and not
    // the earlier two plus three.
    Grid().VisTest(&camera, 1, 31);
    ASSERT_EQ(Grid().Visible().Count(), 3);
    Grid().RenderPass(&camera, 5, 1);
    EXPECT_EQ(first->passes, (std::vector<int32_t>{5}));
    EXPECT_TRUE(victim->passes.empty());
    // Two entries ahead of it left during the walk. A walk by plain index over a shrinking list
    // would have stepped over this one.
    EXPECT_EQ(after->passes, (std::vector<int32_t>{5}));
    Scene()->Remove(&backdrop);
    Scene()->Remove(after.get());
}

// A header with an old version or a refused cell count still has its cells read; only a wrong
// magic makes the load fail.
TEST_F(GridTest, CellFileVersionsAndHeaders)
{
    const int32_t base = AddObjects(8);
    const float box[6] = {0, 0, 0, 64, 10, 32};
    auto eachCell = [&](int32_t column, int32_t row) {
        // The 128 x 64 world with 4 cells on the short side has 8 columns, 32 cells in all. The
        // remainder shares them out over the 8 objects, so each is listed by four cells.
        return std::vector<int32_t>{fixtures::DcvObjectNumber(base + (column * 4 + row) % 8, base)};
    };
    const fixtures::DcvFile good = fixtures::MakeDcvGrid(box, 4, eachCell);
    ASSERT_EQ(good.cells.size(), 32u);
    struct Case {
        const char* what;
        std::function<void(fixtures::DcvFile&)> change;
        bool loads;
        // A refused or obsolete count leaves the grid at 70, while a count that is taken stays for
        // later loads.
        int32_t cellsOnShortSide; // kept after the load
        const char* line;         // logged, or empty
    };
    const Case cases[] = {
        {"version 2", [](fixtures::DcvFile& f) { f.version = 2; }, true, 70, "Misc\\World.DCV is obsolete"},
        {"no cells on the short side", [](fixtures::DcvFile& f) { f.cellsOnShortSide = 0; }, true, 70,
         "Misc\\World.DCV: 0 cells on the short side refused, 70 kept"},
        {"cells below 0", [](fixtures::DcvFile& f) { f.cellsOnShortSide = -3; }, true, 70,
         "Misc\\World.DCV: -3 cells on the short side refused, 70 kept"},
        {"absurdly many", [](fixtures::DcvFile& f) { f.cellsOnShortSide = 0x40000000; }, true, 70,
         "Misc\\World.DCV: 1073741824 cells on the short side refused, 70 kept"},
        {"no magic", [](fixtures::DcvFile& f) { f.magic = "DC3"; }, false, 70,
         "Misc\\World.DCV is not a visibility cell file"},
        // Last: from here on the grid keeps the file's 4.
        {"a good file", [](fixtures::DcvFile&) {}, true, 4, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh grid each time: the cells of the last case are gone.
        Grid().ClearObjects();
        // A box without extent leaves the grid with no cells. Without this the refused file would
        // be checked against the cells of the case before it.
        Grid().BuildCells({{0, 0, 0}, {0, 0, 0}});
        fixtures::DcvFile file = good;
        c.change(file);
        // Begins after BuildCells, which also logs for a box without extent; the good file is
        // expected to log nothing.
        fixtures::LogCapture log(3);
        EXPECT_EQ(LoadCells(file, base), c.loads);
        if (c.loads) {
            ASSERT_EQ(Grid().Cells().size(), 32u);
            // Cell 9 is column 2, row 1, and 9 % 8 = 1, so it lists object 1.
            EXPECT_EQ(Grid().Cells()[9].objects.Count(), 1);
            EXPECT_EQ(Grid().Cells()[9].objects[0], objects[1].get());
        } else {
            EXPECT_TRUE(Grid().Cells().empty());
        }
        if (*c.line) {
            EXPECT_TRUE(log.Contains(c.line)) << c.line;
        } else {
            EXPECT_TRUE(log.Lines().empty());
        }
        EXPECT_EQ(Grid().GetCellsOnShortSide(), c.cellsOnShortSide);
    }
}

// The counts in the file are changed while its data stays as it was, so a count that is too large
// runs into the real end of the file. Cells read whole before the damage are kept.
TEST_F(GridTest, DamagedCountsKeepWhatWasRead)
{
    const int32_t base = AddObjects(8);
    const float box[6] = {0, 0, 0, 64, 10, 32};
    const fixtures::DcvFile good = fixtures::MakeDcvGrid(box, 4, [&](int32_t column, int32_t row) {
        return std::vector<int32_t>{fixtures::DcvObjectNumber(base + (column * 4 + row) % 8, base)};
    });
    const std::string goodBytes = good.Bytes();
    struct Case {
        const char* what;
        std::string bytes;
        size_t cells;
        int32_t cellsWithObjects;
        const char* line;
    };
    fixtures::DcvFile many = good;
    many.cellCount = 0x7FFFFFFF;
    fixtures::DcvFile negative = good;
    negative.cellCount = -2;
    fixtures::DcvFile crowded = good;
    // 0x20000000 numbers of four bytes come to 2^31 bytes, one more than a signed 32-bit size can
    // hold, so a check made by multiplying in 32 bits would miss it.
    crowded.cells[10].objectCount = 0x20000000;
    fixtures::DcvFile below = good;
    below.cells[10].objectCount = -1;
    // Header (3 + 4 + 4 + 24 + 4 = 39 bytes), then 32 bytes a cell.
    const Case cases[] = {
        {"a cell count past the end", many.Bytes(), 32, 32,
         "Misc\\World.DCV: 2147483647 cells do not fit in the file; the 32 there are read"},
        {"a negative cell count", negative.Bytes(), 0, 0, "Misc\\World.DCV: a cell count of -2; no cells read"},
        {"an object count past the end", crowded.Bytes(), 10, 10,
         "Misc\\World.DCV: cell 10 lists 536870912 objects, more than the file holds; reading stops"},
        {"a negative object count", below.Bytes(), 10, 10,
         "Misc\\World.DCV: cell 10 lists -1 objects, more than the file holds; reading stops"},
        {"cut inside cell 20", goodBytes.substr(0, 39 + 32 * 20 + 10), 20, 20,
         "Misc\\World.DCV: 32 cells do not fit in the file; the 20 there are read"},
        {"cut in the header", goodBytes.substr(0, 9), 0, 0, "Misc\\World.DCV is not a visibility cell file"},
    };
    // The negative cell count follows a case that left 32 cells, so its 0 also shows that nothing
    // of an earlier load lives on.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Grid().ClearObjects();
        ASSERT_TRUE(dir.Write("Misc\\World.DCV", c.bytes));
        fixtures::LogCapture log(3);
        // The result is not checked, as the cases differ in how far the file can be read; the
        // cells and the logged line tell what happened.
        Grid().LoadCells(S("Misc\\World.DCV"), base);
        EXPECT_EQ(Grid().Cells().size(), c.cells);
        int32_t withObjects = 0;
        for (const dcVisCell& cell : Grid().Cells())
            withObjects += cell.objects.Count() > 0 ? 1 : 0;
        EXPECT_EQ(withObjects, c.cellsWithObjects);
        EXPECT_TRUE(log.Contains(c.line)) << c.line;
    }
}

// The cell under the camera comes from the world box and the count on its short side, not from how
// many cells the file held, so the index can lie beyond the loaded cells.
TEST_F(GridTest, TooFewCellsOrNoneTestNoCell)
{
    const int32_t base = AddObjects(4);
    // The world's grid has 140 x 70 cells; the file five, or none.
    for (int32_t cells : {5, 0}) {
        SCOPED_TRACE(cells);
        fixtures::DcvFile file;
        for (int32_t i = 0; i < cells; ++i) {
            fixtures::DcvCell cell;
            // Object i % 4 for cell i: cell 0 lists object 0, which is the single test expected at
            // the end.
            cell.objects = {fixtures::DcvObjectNumber(base + i % 4, base)};
            file.cells.push_back(cell);
        }
        ASSERT_TRUE(LoadCells(file, base));
        Grid().SetWorldBox({{0, 0, 0}, {1000, 50, 500}});
        // Both rounds use the same objects, so the counts of the first must not run into the
        // second.
        for (auto& o : objects)
            o->tests = 0;
        // Cell 3 x 70 = 210 of the grid, beyond the file's cells.
        camera.SetPosition({-1000.0f + 2000.0f / 140.0f * 3.5f, 0.0f, -499.0f});
        Update();
        EXPECT_EQ(TotalTests(), 0);
        // Cell 0 is there when the file has it.
        camera.SetPosition({-999.0f, 0.0f, -499.0f});
        Update();
        EXPECT_EQ(TotalTests(), cells > 0 ? 1 : 0);
    }
}

TEST_F(GridTest, AWorldWithoutExtentHasNoCells)
{
    AddObjects(3);
    for (auto& o : objects)
        Grid().AddTested(o.get());
    // No extent along X, along Z, and along both: any one of them leaves nothing to divide, and
    // each must be logged.
    for (const dcVector3 half : {dcVector3{0, 50, 500}, dcVector3{1000, 50, 0}, dcVector3{0, 0, 0}}) {
        fixtures::LogCapture log(2);
        Grid().BuildCells({{5, 0, 5}, half});
        EXPECT_TRUE(Grid().Cells().empty());
        EXPECT_FALSE(log.Lines().empty());
        for (auto& o : objects)
            o->tests = 0;
        Update();
        // Still asked through the tested list.
        EXPECT_EQ(TotalTests(), 3);
    }
}

// A cell file's numbers may name any entity of the scene (a file written
// for other ids, a load that made other entities between the objects): the
// cells take world objects alone, so that the game mode or a manager, which
// a game's reset deletes, is never sent a visibility test.
TEST_F(GridTest, CellsTakeOnlyWorldObjects)
{
    const int32_t base = AddObjects(2);
    auto* mode = new Resetter; // the game mode: deleted by the reset
    Drawable drawable;
    Backdrop backdrop;
    Bystander bystander;
    Scene()->Add(mode);
    Scene()->Add(&drawable);
    Scene()->Add(&backdrop);
    Scene()->Add(&bystander);
    // Its own victim: the reset makes it destroy itself, so this test neither removes it from the
    // scene nor deletes it.
    mode->victims.push_back(mode);
    // Two world objects and four other entities. Each of the 8 cells lists all six, so 8 x 4 = 32
    // numbers are skipped and 2 objects stay in each cell.
    const std::vector<int32_t> ids = {base, base + 1, mode->GetInstanceId(), drawable.GetInstanceId(),
                                      backdrop.GetInstanceId(), bystander.GetInstanceId()};
    const float box[6] = {0, 0, 0, 100, 50, 50};
    const fixtures::DcvFile file = fixtures::MakeDcvGrid(box, 2, [&](int32_t, int32_t) {
        std::vector<int32_t> numbers;
        for (int32_t id : ids)
            numbers.push_back(fixtures::DcvObjectNumber(id, base));
        return numbers;
    });
    fixtures::LogCapture log(2);
    ASSERT_TRUE(LoadCells(file, base));
    EXPECT_TRUE(log.Contains("Misc\\World.DCV: 32 object numbers name no world object (the first 34); they are "
                             "skipped"));
    Grid().SetWorldBox({{0, 0, 0}, {100, 50, 50}});
    ASSERT_EQ(Grid().Cells().size(), 8u);
    for (const dcVisCell& cell : Grid().Cells()) {
        ASSERT_EQ(cell.objects.Count(), 2);
        EXPECT_EQ(cell.objects[0], objects[0].get());
        EXPECT_EQ(cell.objects[1], objects[1].get());
    }

    // The mode is deleted here, and the update below would reach a deleted entity if a cell had
    // taken it.
    ResetGame();
    camera.SetPosition({10.0f, 0.0f, 10.0f});
    camera.Update();
    drawable.tests = 0;
    Update();
    EXPECT_EQ(TotalTests(), 2);
    EXPECT_EQ(drawable.tests, 1) << "asked once, through its own list";
    // These three live on the stack and are taken out before they go.
    Scene()->Remove(&drawable);
    Scene()->Remove(&backdrop);
    Scene()->Remove(&bystander);
}

// A world object that leaves the scene, however it goes, leaves every cell
// and the tested list: the next visibility test reaches only those still
// there.
TEST_F(GridTest, AWorldObjectThatLeavesTheSceneLeavesEveryCell)
{
    struct Case {
        const char* what;
        // Takes the owning pointer by reference, because the ways differ in what they leave:
        // Remove keeps the object in its slot, the other two empty it.
        std::function<void(std::unique_ptr<CountingObject>&)> takeOut;
    };
    const Case cases[] = {
        {"taken out of the scene", [this](std::unique_ptr<CountingObject>& o) { Scene()->Remove(o.get()); }},
        {"deleted", [](std::unique_ptr<CountingObject>& o) { o.reset(); }},
        {"destroyed by a game's reset",
         [this](std::unique_ptr<CountingObject>& o) {
             Resetter resetter;
             Scene()->Add(&resetter);
             // The scene deletes it when the reset's broadcast ends.
             resetter.victims.push_back(o.release());
             ResetGame();
             Scene()->Remove(&resetter);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Grid().ClearObjects();
        objects.clear();
        // The base is read again for each case, as the new objects have new ids.
        const int32_t base = AddObjects(3);
        const float box[6] = {0, 0, 0, 100, 50, 50};
        // Object 1 is seen from every cell, twice from cell 0.
        const fixtures::DcvFile file = fixtures::MakeDcvGrid(box, 2, [&](int32_t column, int32_t row) {
            // Every cell lists object 1. The second number alternates like a chessboard: an even
            // column + row gives object 0, an odd one object 2, four cells each.
            std::vector<int32_t> numbers = {fixtures::DcvObjectNumber(base + 1, base),
                                            fixtures::DcvObjectNumber(base + (column + row) % 2 * 2, base)};
            if (column == 0 && row == 0)
                numbers.push_back(fixtures::DcvObjectNumber(base + 1, base));
            return numbers;
        });
        ASSERT_TRUE(LoadCells(file, base));
        Grid().SetWorldBox({{0, 0, 0}, {100, 50, 50}});
        Grid().AddTested(objects[1].get());
        // Objects 1, 0 and 1 again: a number listed twice is kept twice, so leaving the scene has
        // to clear both entries.
        ASSERT_EQ(Grid().Cells()[0].objects.Count(), 3);

        // Only compared as an address below; in two of the cases the object is already deleted by
        // then.
        const dcEntity* gone = objects[1].get();
        c.takeOut(objects[1]);
        for (const dcVisCell& cell : Grid().Cells()) {
            ASSERT_EQ(cell.objects.Count(), 1);
            EXPECT_NE(cell.objects[0], gone);
        }
        EXPECT_EQ(Grid().Tested().Count(), 0);
        // A test from every cell reaches the two left, never the one gone.
        for (int32_t column = 0; column < 4; ++column) {
            for (int32_t row = 0; row < 2; ++row) {
                // The centres of the cells, 50 apart from -75 along X and from -25 along Z.
                camera.SetPosition({-75.0f + 50.0f * column, 0.0f, -25.0f + 50.0f * row});
                camera.Update();
                Update();
            }
        }
        // Eight updates, one from each cell, and one object left in each: four tests for object 0
        // and four for object 2.
        EXPECT_EQ(objects[0]->tests + objects[2]->tests, 8);
        // Only the case that took the object out of the scene still has it; the others left the
        // slot empty.
        if (objects[1]) {
            EXPECT_EQ(objects[1]->tests, 0);
        }
    }
}

} // namespace
