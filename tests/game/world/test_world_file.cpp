// The world file's nine load steps: the progress each returns, the tables,
// graphs, chunks, materials and meshes they build from what was written,
// and files refused at the header or for counts and indices that do not fit.
#include "engine/physics/dcPhysicsShapes.h"
#include "engine/physics/dcPhysicsTriMesh.h"
#include "engine/physics/dcPhysicsWorld.h"
#include "engine/render/IBuffer.h"
#include "engine/render/VBuffer.h"
#include "game/world/dcDecoObject.h"
#include "game/world/dcDynamicObject.h"
#include "game/world/dcMaterialBatch.h"
#include "game/world/dcNodeGraph.h"
#include "game/world/dcPathGraph.h"
#include "game/world/dcPedGraph.h"
#include "tests/game/world/WorldFileKit.h"
#include "tools/fixtures/LogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <limits>
#include <set>
#include <string>

namespace {

using fixtures::DcwFile;
using gametest::LoadDriver;
using gametest::S;

// The cases here use the kit's fixture as its default constructor leaves it. Those that look into
// chunk buffers, shaders and textures use WorldFileOnDevice below, which passes true to the same
// fixture.
class WorldFile : public gametest::WorldFileTest {};

// A city of the ground alone, to which the cases add what they measure.
DcwFile Ground()
{
    // The builder gathers a city in its file member, and a copy of that is handed out, so a case
    // may change what it gets without touching another case's city.
    fixtures::DcwCityBuilder b;
    b.AddGround(-100.0f, -100.0f, 100.0f, 100.0f, 0.0f, -1);
    return b.file;
}

// A decoration's path may name nodes up to 10000 however many the graph
// holds; one naming a node above that, or one the graph lacks, is left out:
// one line tells of the first such decoration, one more of how many.
TEST_F(WorldFile, DecorationsNamingNodesAbove10000OrOffTheGraphAreDropped)
{
    DcwFile file = Ground();
    // The 10005 nodes are numbered 0 to 10004. So 10001 and 10004 are in the graph and must still
    // be refused for being above 10000, while 10005 is not in the graph at all.
    file.paths.assign(10005, {});
    for (size_t i = 0; i < file.paths.size(); ++i)
        file.paths[i].position = {static_cast<float>(i), 0.0f, 0.0f};
    // Decorations 0 and 4 reach exactly 10000, the highest number allowed, and stay. Decorations
    // 1, 2 and 3 break the rule at the last, the first and the middle place of their paths, so a
    // check of one place alone would let some through.
    file.decorations = {{0, {0, 1, 10000}},
                        {1, {0, 1, 10001}},
                        {2, {10004, 1, 2}},
                        {3, {0, 10005, 2}},
                        {4, {9998, 9999, 10000}}};
    // Capturing starts before the load, since the lines looked at below are written while the file
    // is read.
    fixtures::LogCapture log(1);
    Load(file);
    // The entities made by the load are kept under their base type, so the cast picks out the
    // decorations. Comparing the whole list of paths tests both which were kept and that they
    // stand in the file's order.
    std::vector<std::vector<int32_t>> kept;
    for (const auto& e : State().made)
        if (auto* d = dynamic_cast<dcDecoObject*>(e.get()))
            kept.push_back(d->path);
    EXPECT_EQ(kept, (std::vector<std::vector<int32_t>>{{0, 1, 10000}, {9998, 9999, 10000}}));
    // Lines about other things are left aside. What remains must be exactly two lines: the first
    // decoration dropped is number 1, and the total of 3 counts it again together with 2 and 3.
    std::vector<std::string> lines;
    for (const std::string& line : log.Lines())
        if (line.find("decoration") != std::string::npos)
            lines.push_back(line);
    EXPECT_EQ(lines, (std::vector<std::string>{"Maps\\Test.DCW: decoration 1 follows a node above 10000; dropped",
                                               "Maps\\Test.DCW: 3 decorations follow nodes off their path; dropped"}));
}

TEST_F(WorldFile, TheStepsReportTheirProgressInOrder)
{
    // The header clears the old world in a call of its own; the locators'
    // step reads the cell file and makes the cells in calls of their own.
    const std::vector<float> fixedSteps[4] = {{0.5f, 1.0f}, {0.1f, 0.3f, 0.5f, 0.9f, 1.0f},
                                              {0.1f, 0.2f, 0.4f, 0.5f, 0.7f, 1.0f}, {0.25f, 0.5f, 0.75f, 1.0f}};
    // A case changes the ground city so that one step has more or less to do, and lists what that
    // step then answers, call by call. The figures are written as the quotients they come from, so
    // that rounding agrees with the loader's.
    const struct {
        const char* what;
        // Counted from 0, as the driver's values are: 3 is the fourth step, the render geometry,
        // and 7 the eighth, the props.
        int32_t step;
        std::function<void(DcwFile&)> make;
        std::vector<float> values;
    } cases[] = {
        // The render geometry: its format and source arrays, 2 MB of them
        // a call, then a chunk a call.
        {"no chunks", 3, [](DcwFile&) {}, {0.2f, 1.0f}},
        {"two chunks", 3,
         [](DcwFile& f) {
             // The builder serves for its chunks alone; nothing else of it goes into the file. The
             // arrays' call gives 0.2, then a chunk's call gives its index over 2, times 0.7, plus
             // 0.2: 0.2 for the first and 0.55 for the second. So 0.2 comes twice before the
             // closing 1.
             fixtures::DcwCityBuilder b;
             b.AddQuadMesh(1.0f, -1, true);
             b.AddQuadMesh(1.0f, -1, true);
             f.chunks = b.file.chunks;
         },
         {0.2f, 0.0f / 2 * 0.7f + 0.2f, 1.0f / 2 * 0.7f + 0.2f, 1.0f}},
        {"source arrays over 2 MB", 3,
         [](DcwFile& f) {
             // 2 MB hold 65,536 vertices of 32 bytes or 524,288 indices of 4. The one vertex left
             // for the second call takes the room of 8 indices, so that call reads 524,280 of the
             // 524,291 indices and leaves 11. The added indices are zero and name the first
             // vertex, which keeps the file valid.
             f.sourceVertices.resize(65536 + 1);
             f.sourceIndices.resize(524288 + 3);
         },
         // 65,536 vertices fill the first call; the last vertex and all but
         // 11 indices the next; the rest the third.
         {0.1f, 0.15f, 0.2f, 1.0f}},
        {"25 materials", 4, [](DcwFile& f) { f.materials.assign(25, {"World.DCS", {}}); },
         {0.0f, 11.0f / 25 * 0.9f, 21.0f / 25 * 0.9f, 1.0f}},
        {"10 materials", 4, [](DcwFile& f) { f.materials.assign(10, {"World.DCS", {}}); },
         {0.0f, 11.0f / 10 * 0.9f, 1.0f}},
        {"1000 meshes", 5, [](DcwFile& f) { f.meshes.assign(1000, {}); }, {0.0f, 1001.0f / 1000 * 0.9f, 1.0f}},
        {"1001 meshes", 5, [](DcwFile& f) { f.meshes.assign(1001, {}); }, {0.0f, 1001.0f / 1001 * 0.9f, 1.0f}},
        {"2001 static objects", 6,
         [](DcwFile& f) {
             // An object's mesh must be one the file has, so a single mesh is put in for the 2001
             // objects to name. The figures move by 1000 objects: 1001 / 2001 * 0.9 is about 0.45,
             // and 2001 / 2001 * 0.9 is 0.9.
             f.meshes.assign(1, {});
             f.statics.assign(2001, {});
         },
         {0.0f, 1001.0f / 2001 * 0.9f, 2001.0f / 2001 * 0.9f, 1.0f}},
        {"2001 props", 7,
         [](DcwFile& f) {
             // The props' figures run one ahead of the static objects': 1002 and 2002 where those
             // have 1001 and 2001. With 2001 props the third value is therefore slightly above
             // 0.9, about 0.9004.
             f.meshes.assign(1, {});
             f.props.assign(2001, {});
         },
         {0.0f, 1002.0f / 2001 * 0.9f, 2002.0f / 2001 * 0.9f, 1.0f}},
        {"1000 props", 7,
         [](DcwFile& f) {
             // The count is not held to the number of props: 1002 / 1000 * 0.9 is 0.9018, and the
             // next call ends the step with 1.
             f.meshes.assign(1, {});
             f.props.assign(1000, {});
         },
         {0.0f, 1002.0f / 1000 * 0.9f, 1.0f}},
        {"no props", 7, [](DcwFile&) {}, {0.0f, 1.0f}},
        {"no static objects", 6, [](DcwFile&) {}, {0.0f, 1.0f}},
    };
    // A case writes its file and loads it to the end with a driver of its own. Two records come
    // out of that: the overall progress returned by the calls, and the driver's list of what the
    // steps themselves answered.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        DcwFile file = Ground();
        // The change has to come before Bytes() below, which turns the city into the file's
        // contents.
        c.make(file);
        ASSERT_TRUE(dir.Write("Maps\\Test.DCW", file.Bytes()));
        World().SetFileName(S("Maps\\Test.DCW"));
        LoadDriver driver;
        std::vector<float> overall;
        // The limit of 100 calls ends the loop if the load gets stuck; the comparison of the two
        // records then fails instead of the test hanging.
        while (!driver.Loaded() && overall.size() < 100)
            overall.push_back(driver.Run(World()));
        // The driver's figures: each step's values over nine, after the
        // steps already done.
        size_t k = 0;
        // The two records are walked side by side, with k running on through the overall list
        // across the steps. The second step's value 0.5, for example, must appear there as 1 / 9 +
        // 0.5 / 9, about 0.167.
        for (int32_t s = 0; s < dcWorldLoadStepCount; ++s)
            for (float p : driver.values[s]) {
                // This ends the test before the next line reads past the end of the overall list.
                ASSERT_LT(k, overall.size());
                EXPECT_FLOAT_EQ(overall[k++], s / 9.0f + p / 9.0f) << "step " << s + 1;
            }
        // Calls left over here would be progress returned that no step accounts for.
        EXPECT_EQ(k, overall.size());
        // The first three steps and the last answer the same in all cases, because what the cases
        // change is read in the steps between.
        for (int32_t s : {0, 1, 2})
            EXPECT_EQ(driver.values[s], fixedSteps[s]) << "step " << s + 1;
        EXPECT_EQ(driver.values[8], fixedSteps[3]);
        // The sizes must agree first, as the loop below indexes both lists by the length of the
        // expected one.
        ASSERT_EQ(driver.values[c.step].size(), c.values.size());
        for (size_t i = 0; i < c.values.size(); ++i)
            EXPECT_FLOAT_EQ(driver.values[c.step][i], c.values[i]) << "value " << i;
    }
}

// The render geometry's source arrays, read 2 MB a call, arrive whole and
// in order; an index past the vertices in a later slice still refuses the
// file, keeping nothing of the geometry.
TEST_F(WorldFile, SourceArraysReadInSlicesArriveWholeAndAreCheckedWhole)
{
    DcwFile file = Ground();
    // That makes 196,625 vertices: three full calls of 65,536 and 17 left over, so the slices do
    // not end where the array does.
    const int32_t vertexCount = 3 * 65536 + 17;
    for (int32_t i = 0; i < vertexCount; ++i) {
        fixtures::DcwVertex v;
        // The vertex carries its own number in u, so a slice put in the wrong place or read twice
        // shows. A float holds whole numbers of this size exactly, which is why the check below
        // can ask for equality.
        v.u = static_cast<float>(i);
        file.sourceVertices.push_back(v);
    }
    // The multiplier shares no factor with the vertex count, so the indices pass through all the
    // vertices before repeating and neighbouring slices differ. The product reaches about 8.3
    // billion, beyond 32 bits, hence the 64-bit arithmetic before the remainder.
    for (int32_t i = 0; i < 2 * 524288 + 5; ++i)
        file.sourceIndices.push_back(static_cast<int32_t>((int64_t{i} * 7919) % vertexCount));
    Load(file);
    const std::vector<dcWorldVertex>& vertices = World().GetRender().SourceVertices();
    const std::vector<int32_t>& indices = World().GetRender().SourceIndices();
    // The sizes are asserted before the contents, since the comparisons below run over the loaded
    // arrays and read the written ones at the same places.
    ASSERT_EQ(vertices.size(), file.sourceVertices.size());
    ASSERT_EQ(indices.size(), file.sourceIndices.size());
    for (size_t i = 0; i < vertices.size(); ++i)
        ASSERT_EQ(vertices[i].u, static_cast<float>(i)) << i;
    EXPECT_TRUE(std::equal(indices.begin(), indices.end(), file.sourceIndices.begin()));

    fixtures::LogCapture log(1);
    // One past the last vertex is the smallest number that does not fit. The fourth call takes the
    // 17 remaining vertices, 544 bytes, and 524,152 indices, so number 524,388 arrives in the
    // fifth, after a slice of good indices has been taken in.
    file.sourceIndices[524288 + 100] = vertexCount;
    Load(file);
    // The number appears twice because the line gives the index found and then the count it must
    // stay below, and here the two are equal.
    const std::string named = "a source index names " + std::to_string(vertexCount) + " of " + std::to_string(vertexCount);
    bool logged = false;
    for (const std::string& line : log.Lines())
        logged = logged || (line.find("Maps\\Test.DCW is damaged: ") == 0 && line.find(named) != std::string::npos);
    EXPECT_TRUE(logged) << (log.Lines().empty() ? "" : log.Lines().back());
    // The refusal closes the file and leaves no meshes, although a good world was loaded just
    // before in the same test.
    EXPECT_EQ(State().file, nullptr);
    EXPECT_TRUE(World().Meshes().empty());
}

// A city's collision mesh too large to make within a frame has its tree made
// on a worker while the next steps read on; the props' step reads its props
// meanwhile, its last call, which lays the lamps' pools on the mesh, waits
// for the tree, and the world then collides as with a tree made in one call.
TEST_F(WorldFile, ALargeCollisionTreeIsMadeOnAWorkerAndCollidesAsOneMadeAtOnce)
{
    // Several times the worker's least, so that the tree takes the worker
    // far longer than the steps between take this thread, even on a busy
    // machine.
    const DcwFile city = fixtures::MakeBigCity(dcWorldWorkerTreeTriangles * 5 + 2000, 20);
    // A city below this size would have its tree made within one call, and the case would then
    // test nothing of the worker.
    ASSERT_GE(city.triangles.size(), static_cast<size_t>(dcWorldWorkerTreeTriangles));
    ASSERT_TRUE(dir.Write("Maps\\Test.DCW", city.Bytes()));
    World().SetFileName(S("Maps\\Test.DCW"));
    dcWorldCollision& collision = World().GetCollision();
    LoadDriver driver;
    // The steps entered while the worker was busy are noted as numbers from 0, so 2 is the graphs'
    // step and 7 the props'.
    std::set<int32_t> stepsWhileBuilding;
    size_t propsReadWhileBuilding = 0;
    // The load is driven call by call with a look at the worker before each. While it is busy the
    // other steps run as usual at the foot of the loop; the props' step is run and examined here,
    // then skips that second call.
    for (int32_t calls = 0; !driver.Loaded() && calls < 100000; ++calls) {
        if (collision.IsBuilding()) {
            stepsWhileBuilding.insert(driver.current);
            if (driver.current == 7) {
                driver.Run(World());
                // Places that hold no prop yet are passed over. The sum grows from call to call
                // and may count a prop more than once; it matters only that it is above zero.
                for (const auto& prop : World().DynamicObjects())
                    propsReadWhileBuilding += prop != nullptr;
                // Still at it: the props' step answers short of done and stays.
                if (collision.IsBuilding()) {
                    // The worker may finish during the call above, so these checks are made only
                    // if it is still busy afterwards. In that case the step cannot have ended,
                    // because its last call needs the finished tree.
                    EXPECT_EQ(driver.current, 7);
                    // Either the space has not been made yet, or it exists and belongs to no
                    // physics world.
                    EXPECT_TRUE(World().GetDynamicSpace() == nullptr ||
                                World().GetDynamicSpace()->GetWorld() == nullptr)
                        << "the props' space joins the physics once their pools lie";
                    // Waiting here spares the loop from calling the props' step over and over
                    // until the tree is there.
                    collision.WaitForWorker();
                }
                continue;
            }
        }
        driver.Run(World());
    }
    ASSERT_TRUE(driver.Loaded());
    // Whether work really overlapped depends on the worker being slower than this thread, which is
    // what the city's size is chosen for.
    EXPECT_TRUE(stepsWhileBuilding.count(2)) << "the graphs were read while the tree was made";
    EXPECT_GT(propsReadWhileBuilding, 0u) << "the props were read while the tree was made";
    EXPECT_FALSE(collision.IsBuilding());
    EXPECT_EQ(collision.GetWorld(), &World().GetPhysicsWorld()) << "the mesh is in the physics world";
    const std::vector<float> collisionStep = {0.1f, 0.3f, 0.5f, 0.9f, 1.0f};
    // The same five figures as for a small mesh: handing the tree to the worker does not change
    // what the collision step answers.
    EXPECT_EQ(driver.values[1], collisionStep);

    // The reference mesh is given the city's vertices and triangles directly and built on this
    // thread, without the world or its file.
    dcPhysicsTriMesh atOnce;
    for (const fixtures::Vec3& v : city.collisionVertices)
        atOnce.Vertices().Add({v[0], v[1], v[2]});
    for (const auto& t : city.triangles)
        atOnce.Triangles().Add({{t[0], t[1], t[2]}, t[3]});
    ASSERT_TRUE(atOnce.Build());
    // Equal counts come first, so that a triangle number means something in both meshes in the
    // loop below.
    ASSERT_EQ(collision.GetBuiltTriangleCount(), atOnce.GetBuiltTriangleCount());
    // Every 1009th triangle is compared, a sample across the whole mesh that keeps the case short.
    for (int32_t t = 0; t < atOnce.GetBuiltTriangleCount(); t += 1009) {
        SCOPED_TRACE(t);
        dcVector3 a[3];
        dcVector3 b[3];
        ASSERT_TRUE(atOnce.GetTriangle(t, a));
        ASSERT_TRUE(collision.GetTriangle(t, b));
        for (int k = 0; k < 3; ++k) {
            // Equality is exact on purpose: both meshes start from the same floats, so the corners
            // must come back unchanged and in the same order.
            EXPECT_EQ(b[k].x, a[k].x);
            EXPECT_EQ(b[k].y, a[k].y);
            EXPECT_EQ(b[k].z, a[k].z);
        }
        // A ball resting on the triangle's middle touches both, and one
        // high above touches neither.
        const dcVector3 middle = {(a[0].x + a[1].x + a[2].x) / 3.0f, (a[0].y + a[1].y + a[2].y) / 3.0f,
                                  (a[0].z + a[1].z + a[2].z) / 3.0f};
        // The ball has a radius of 1. Lifted by 0.5, its centre is at most 0.5 from the triangle
        // and it must touch; lifted by 50 it must not. The first check settles that the reference
        // is right, the second that the loaded mesh agrees.
        for (const float lift : {0.5f, 50.0f}) {
            dcPhysicsSphere ball(1.0f);
            ball.SetPosition({middle.x, middle.y + lift, middle.z});
            const bool touchesAtOnce = dcPhysicsCollideGeoms(nullptr, &atOnce, &ball);
            EXPECT_EQ(touchesAtOnce, lift < 1.0f);
            EXPECT_EQ(dcPhysicsCollideGeoms(nullptr, &collision, &ball), touchesAtOnce);
        }
    }
}

TEST_F(WorldFile, TheTablesAndGraphsComeBackAsWritten)
{
    fixtures::LogCapture log(1);
    DcwFile file = fixtures::MakeTestCity();
    // The test city has three roads; this fourth one brings a value of 0.5, a skip byte of 7 and
    // two links, so that reading the byte as a flag and following the second link can be checked
    // below.
    file.roads.push_back({140, {300, 0, 0}, 0.5f, 7, {0, 1}});
    Load(file);

    dcWorldCollision& collision = World().GetCollision();
    ASSERT_EQ(collision.Vertices().Count(), 8);
    EXPECT_FLOAT_EQ(collision.Vertices()[2].x, 0.0f);
    EXPECT_FLOAT_EQ(collision.Vertices()[2].z, 500.0f);
    ASSERT_EQ(collision.Triangles().Count(), 4);
    EXPECT_EQ(collision.Triangles()[2].v[1], 5);
    EXPECT_EQ(collision.Triangles()[0].unused, 0) << "the triangle names its static object";
    EXPECT_EQ(collision.Triangles()[3].unused, 1);
    EXPECT_EQ(collision.GetBuiltTriangleCount(), 4);
    EXPECT_FLOAT_EQ(collision.GetMaterial()->mu, 100.0f);
    EXPECT_EQ(collision.GetFloor().GetMaterial(), collision.GetMaterial());
    EXPECT_FLOAT_EQ(World().GetWorldBox().halfExtents.x, 1000.0f);

    const dcNodeGraph& roads = dcGetRoadGraph();
    ASSERT_EQ(roads.Count(), 4);
    // The numbers the roads were written with are kept beside the graph, in its order. Links do
    // not use them: they name nodes by their place.
    EXPECT_EQ(State().nodeIds, (std::vector<int32_t>{100, 117, 130, 140}));
    EXPECT_FLOAT_EQ(roads.Nodes()[1].position.x, 100.0f);
    EXPECT_EQ(roads.Nodes()[2].skip, 1);
    EXPECT_EQ(roads.Nodes()[3].skip, 1) << "any nonzero byte";
    EXPECT_FLOAT_EQ(roads.Nodes()[3].value, 0.5f);
    ASSERT_EQ(roads.Nodes()[3].links.size(), 2u);
    // The file's link is the number 1, and in memory it has become a pointer to that node of the
    // same graph. The nodes must therefore stay where they are once the links are set.
    EXPECT_EQ(roads.Nodes()[3].links[1], &roads.Nodes()[1]);
    const dcNodeGraph& rails = dcGetRailGraph();
    ASSERT_EQ(rails.Count(), 3);
    // The file has 3 here, and loading adds the 25.
    EXPECT_FLOAT_EQ(rails.Nodes()[0].position.y, 28.0f) << "rails run 25 above";
    EXPECT_EQ(dcGetPedGraph().Count(), 4);
    EXPECT_EQ(dcGetPedGraph().Nodes()[1].links[1], &dcGetPedGraph().Nodes()[2]);
    EXPECT_EQ(dcGetPathGraph().Count(), 4);
    EXPECT_FLOAT_EQ(dcGetPathGraph().Nodes()[2].speed, 10.0f);
    EXPECT_FALSE(dcGetPathGraph().Strides().empty());

    // The decoration on nodes 0, 1, 2 glides; the one naming node 7 of four
    // is dropped with a line.
    int32_t decorations = 0;
    // Counting the decorations as well as checking their path makes sure that the one kept is
    // there at all, as the checks inside the loop would pass on an empty list.
    for (const auto& e : State().made)
        if (auto* d = dynamic_cast<dcDecoObject*>(e.get())) {
            ++decorations;
            EXPECT_EQ(d->GetScene(), Scene());
            EXPECT_EQ(d->path, (std::vector<int32_t>{0, 1, 2}));
        }
    EXPECT_EQ(decorations, 1);
    bool dropped = false;
    for (const std::string& line : log.Lines())
        dropped = dropped || line.find("decoration 1 follows a node beyond the 4 path nodes") != std::string::npos;
    EXPECT_TRUE(dropped);

    EXPECT_EQ(World().GetRender().SourceVertices().size(), 4u);
    EXPECT_EQ(World().GetRender().SourceIndices().size(), 6u);
    EXPECT_FLOAT_EQ(World().GetRender().SourceVertices()[2].position.x, 250.0f);
    EXPECT_EQ(World().RenderChunks().size(), 2u);
    ASSERT_EQ(World().Materials().size(), 2u);
    const dcWorldMaterial& m = World().Materials()[1];
    ASSERT_EQ(m.params.size(), 2u);
    EXPECT_STREQ(m.params[0].name.c_str(), "Tex0");
    EXPECT_EQ(m.params[0].type, 1);
    // The texture parameter's name is held in a list of its own, which has one entry although the
    // material has two parameters.
    ASSERT_EQ(m.textureNames.size(), 1u);
    EXPECT_STREQ(m.textureNames[0].c_str(), "Green.DCT");
    ASSERT_EQ(m.params[1].value.size(), 4u);
    EXPECT_EQ(dcMaterialBatch::All().size(), 2u);

    ASSERT_EQ(World().Meshes().size(), 3u);
    const dcWorldMesh& building = World().Meshes()[1];
    ASSERT_EQ(building.parts.size(), 1u);
    EXPECT_EQ(building.parts[0].chunk, 0);
    EXPECT_EQ(building.parts[0].material, 1);
    EXPECT_EQ(building.parts[0].vertexCount, 20);
    EXPECT_EQ(building.parts[0].indexCount, 30);
    EXPECT_FLOAT_EQ(building.centre.y, 30.0f);
    // The squared half diagonal of a box with half extents 20, 30 and 20: 400 + 400 + 900 = 1700.
    EXPECT_FLOAT_EQ(building.radiusSq, 20.0f * 20.0f * 2 + 30.0f * 30.0f);
    EXPECT_EQ(building.lodClass, 3);
    EXPECT_EQ(World().Meshes()[0].lodClass, 1) << "250 is above 200";
    // A chunk of -1 means that the part draws from the shared source arrays, as the ground does,
    // and its ranges are checked against those instead of a chunk.
    EXPECT_EQ(World().Meshes()[0].parts[0].chunk, -1);
}

TEST_F(WorldFile, EmptyGraphsKeepOneRoadNodeAndNoPedestrianNode)
{
    Load(Ground());
    // A road graph of one node is also what a refused file leaves behind, so a count of 1 does not
    // show that a node was read.
    EXPECT_EQ(dcGetRoadGraph().Count(), 1);
    EXPECT_EQ(dcGetRailGraph().Count(), 1);
    EXPECT_EQ(dcGetPedGraph().Count(), 0);
    EXPECT_EQ(dcGetPathGraph().Count(), 0);
}

class WorldFileOnDevice : public gametest::WorldFileTest {
protected:
    WorldFileOnDevice() : WorldFileTest(true) {}
};

TEST_F(WorldFileOnDevice, ChunksHoldTheirVerticesAndIndicesOfTheWidthTheyNeed)
{
    DcwFile file = fixtures::MakeTestCity();
    // A chunk of more vertices than 16 bits address.
    fixtures::DcmPart wide;
    // Nothing in the city's meshes uses this chunk. It is added at the end, so the chunk numbers
    // of the existing parts still hold.
    wide.elements = fixtures::DcwWorldElements();
    wide.vertexCount = 70000;
    wide.streams.push_back({false, 32, std::string(size_t{70000} * 32, '\0')});
    // Index 69999 needs more than 16 bits: cut down to them it would come back as 4463.
    wide.indices = {0, 69999, 1};
    file.chunks.push_back(wide);
    Load(file);

    ASSERT_EQ(World().RenderChunks().size(), 3u);
    const struct {
        size_t chunk;
        int32_t vertices;
        int32_t indices;
        bool narrow;
    } cases[] = {{0, 20, 30, true}, {1, 20, 30, true}, {2, 70000, 3, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.chunk);
        dcRenderChunk& chunk = World().RenderChunks()[c.chunk];
        ASSERT_NE(chunk.format, nullptr);
        ASSERT_EQ(chunk.buffers.size(), 1u);
        EXPECT_EQ(chunk.buffers[0]->GetCount(), c.vertices);
        ASSERT_NE(chunk.indices, nullptr);
        EXPECT_EQ(chunk.indices->GetCount(), c.indices);
        EXPECT_EQ(chunk.indices->Is16Bit(), c.narrow);
    }
    // Read back: the vertices and indices written.
    dcRenderChunk& building = World().RenderChunks()[0];
    // Elements are read between Lock and Unlock, here and for the index buffers below.
    ASSERT_NE(building.buffers[0]->Lock({0, 20}, 4), nullptr);
    // This is the third vertex. Its first three floats are the position, with 20 the building's
    // half width and 60 its height, and the next three are the normal, so v[5] is the normal's z.
    const auto* v = static_cast<const float*>(building.buffers[0]->Element(2));
    EXPECT_FLOAT_EQ(v[0], 20.0f);
    EXPECT_FLOAT_EQ(v[1], 60.0f);
    EXPECT_FLOAT_EQ(v[5], 1.0f) << "normal z of the first wall";
    building.buffers[0]->Unlock();
    ASSERT_NE(building.indices->Lock({0, 30}, 4), nullptr);
    // Five walls and roof quads of 4 vertices and 6 indices make the 20 and 30. The fifth index of
    // the first quad is its corner 2, and the last index of the last quad is 16 + 3 = 19.
    EXPECT_EQ(*building.indices->Element(4), 2);
    EXPECT_EQ(*building.indices->Element(29), 19);
    building.indices->Unlock();
    dcRenderChunk& big = World().RenderChunks()[2];
    ASSERT_NE(big.indices->Lock({0, 3}, 4), nullptr);
    EXPECT_EQ(*big.indices->Element(1), 69999);
    big.indices->Unlock();

    // The materials' shaders and textures, and the parts' shaders.
    const dcWorldMaterial& red = World().Materials()[0];
    ASSERT_NE(red.shader, nullptr);
    EXPECT_EQ(red.shader->GetParent(), &World());
    ASSERT_EQ(red.textures.size(), 1u);
    EXPECT_NE(red.textures[0], nullptr);
    // The material owns the shader; the mesh part and the batch point to that same object, so the
    // materials have to outlive both.
    EXPECT_EQ(World().Meshes()[0].parts[0].shader, red.shader.get());
    EXPECT_EQ(dcMaterialBatch::All()[0].shader, red.shader.get());
    EXPECT_FLOAT_EQ(dcMaterialBatch::All()[0].idle, 1.0f);
    EXPECT_NE(World().GetRender().GetVertexFormat(), nullptr);
}

TEST_F(WorldFile, ARejectedHeaderEndsTheLoadWithAnEmptyWorld)
{
    const std::string good = fixtures::MakeTestCity().Bytes();
    DcwFile wrongKind = fixtures::MakeTestCity();
    wrongKind.kind = 3;
    std::string wrongMagic = good;
    wrongMagic[2] = '3';
    const struct {
        const char* what;
        std::string bytes;
        bool write;
        const char* line;
    } cases[] = {
        {"missing", "", false, "Maps\\Gone.DCW is not a valid world"},
        {"nine bytes", good.substr(0, 9), true, "Maps\\Gone.DCW is not a valid world"},
        {"no magic", wrongMagic, true, "Maps\\Gone.DCW is not a valid world"},
        {"not a world", wrongKind.Bytes(), true, "Maps\\Gone.DCW is not a world"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A world loaded before: nothing of it stays.
        Load(good);
        // This makes sure there was a world to clear, without which the empty lists below would
        // prove nothing.
        ASSERT_EQ(World().StaticObjects().size(), 4u);
        // A file written by the case before would still be there, and the first case needs the
        // name to lead nowhere.
        std::remove((dir.Path() + "/Maps/Gone.DCW").c_str());
        if (c.write) {
            ASSERT_TRUE(dir.Write("Maps\\Gone.DCW", c.bytes));
        }
        // Capturing starts after the good load, so the lines are those of the refused file.
        fixtures::LogCapture log(0);
        World().SetFileName(S("Maps\\Gone.DCW"));
        LoadDriver driver;
        // One call clears the old world, one refuses the header, and the eight steps after it take
        // a call each: 1 + 1 + 8 = 10.
        EXPECT_EQ(driver.RunAll(World()), 10) << "the old world goes, the header is refused, every later step is "
                                                 "done at once";
        EXPECT_TRUE(log.Contains(c.line));
        EXPECT_EQ(State().file, nullptr);
        EXPECT_TRUE(World().StaticObjects().empty());
        EXPECT_TRUE(World().DynamicObjects().empty());
        EXPECT_TRUE(World().Meshes().empty());
        EXPECT_TRUE(World().Materials().empty());
        EXPECT_TRUE(World().RenderChunks().empty());
        EXPECT_TRUE(World().Locators().empty());
        EXPECT_EQ(World().GetCollision().Triangles().Count(), 0);
        EXPECT_EQ(World().GetCollision().GetBuiltTriangleCount(), 0);
        EXPECT_TRUE(State().made.empty());
        EXPECT_TRUE(State().trafficGroups.empty());
        EXPECT_EQ(World().GetGrid().Tested().Count(), 0);
        EXPECT_EQ(dcGetRoadGraph().Count(), 1);
        EXPECT_EQ(dcGetPedGraph().Count(), 0);
    }
}

TEST_F(WorldFile, CountsAndIndicesThatDoNotFitRefuseTheFile)
{
    // A NaN is neither below nor above a limit, so a plain range comparison may let it pass; the
    // two cases using it ask for a check of its own.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct {
        const char* what;
        std::function<void(DcwFile&)> damage;
        const char* detail;
    } cases[] = {
        {"a triangle corner", [](DcwFile& f) { f.triangles[1][2] = 8; }, "a collision triangle's vertex names 8 of 8"},
        {"a negative triangle corner", [](DcwFile& f) { f.triangles[0][0] = -1; }, "names -1 of 8"},
        {"a road link", [](DcwFile& f) { f.roads[1].links = {3}; }, "the road graph names 3 of 3"},
        {"a rail link", [](DcwFile& f) { f.rails[0].links = {-2}; }, "the rail graph names -2 of 3"},
        {"a pedestrian link", [](DcwFile& f) { f.pedestrians[3].links = {4}; }, "the pedestrian graph names 4 of 4"},
        {"a path link", [](DcwFile& f) { f.paths[0].links = {9}; }, "the path graph names 9 of 4"},
        {"an unused graph's link", [](DcwFile& f) { f.unusedGraph1[0].links = {1}; }, "an unused graph names 1 of 1"},
        {"a source index", [](DcwFile& f) { f.sourceIndices[5] = 4; }, "a source index names 4 of 4"},
        {"a chunk index", [](DcwFile& f) { f.chunks[0].indices[0] = 20; }, "a render chunk's vertex index names 20 of 20"},
        {"a chunk stream beyond the file", [](DcwFile& f) { f.chunks[1].vertexCount = 1000000; }, "a render chunk stream of"},
        {"a part's chunk", [](DcwFile& f) { f.meshes[1].parts[0].chunk = 2; }, "a mesh part's render chunk names 2 of 2"},
        {"a part's material", [](DcwFile& f) { f.meshes[1].parts[0].material = 2; }, "a mesh part's material names 2 of 2"},
        {"a part's vertices", [](DcwFile& f) { f.meshes[0].parts[0].vertexCount = 5; }, "leave its source arrays"},
        {"a part's indices", [](DcwFile& f) { f.meshes[1].parts[0].firstIndex = 1; }, "leave its render chunk"},
        {"a static object's mesh", [](DcwFile& f) { f.statics[2].mesh = 3; }, "an object's mesh names 3 of 3"},
        {"a prop's mesh", [](DcwFile& f) { f.props[4].mesh = -1; }, "an object's mesh names -1 of 3"},
        {"a prop's box", [](DcwFile& f) { f.props[0].boxHalfExtents[1] = -1.0f; }, "a prop's box has a negative size"},
        {"a position", [nan](DcwFile& f) { f.statics[1].position[0] = nan; }, "a point that is not a number"},
        {"the world box", [nan](DcwFile& f) { f.boxHalfExtents[2] = nan; }, "the world box holds a point"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The city is made anew for each case, so that the file holds one fault and the line
        // logged can be traced to it.
        DcwFile file = fixtures::MakeTestCity();
        c.damage(file);
        fixtures::LogCapture log(1);
        Load(file);
        bool logged = false;
        // The line must begin with the file's name and also hold the detail, in one and the same
        // line.
        for (const std::string& line : log.Lines())
            logged = logged || (line.find("Maps\\Test.DCW is damaged: ") == 0 && line.find(c.detail) != std::string::npos);
        EXPECT_TRUE(logged) << (log.Lines().empty() ? "" : log.Lines().back());
        // A bad prop is found in the eighth step, when meshes and static objects have been made
        // already. These lists are empty then only because the refusal also takes back what
        // earlier steps built.
        EXPECT_TRUE(World().StaticObjects().empty());
        EXPECT_TRUE(World().DynamicObjects().empty());
        EXPECT_TRUE(World().Meshes().empty());
        EXPECT_TRUE(State().made.empty());
        EXPECT_EQ(State().file, nullptr);
    }
}

TEST_F(WorldFile, CountsBeyondTheBytesThatRemainAreRefusedBeforeAnythingIsSized)
{
    // A count patched in place: each asks for far more records than remain.
    const std::string good = fixtures::MakeTestCity().Bytes();
    const struct {
        const char* what;
        // The header takes 15 bytes, so the count of vertices lies at 15. After its 4 bytes come 8
        // vertices of 12 bytes, which puts the count of triangles at 115.
        size_t offset;
        int32_t count;
    } cases[] = {
        {"collision vertices", 15, 0x7FFFFFFF},
        {"collision vertices, negative", 15, -5},
        {"collision triangles", 15 + 4 + 8 * 12, 100000000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string bytes = good;
        // The four bytes of the count are overwritten and the file keeps its length. At 12 bytes a
        // vertex, 0x7FFFFFFF of them would come to about 25.8 billion bytes, more than 32 bits
        // hold, so the check must not overflow either.
        std::memcpy(&bytes[c.offset], &c.count, 4);
        fixtures::LogCapture log(1);
        Load(bytes);
        ASSERT_FALSE(log.Lines().empty());
        EXPECT_NE(log.Lines().back().find("the collision mesh counts"), std::string::npos) << log.Lines().back();
        EXPECT_EQ(World().GetCollision().Vertices().Count(), 0);
    }
    // Cut anywhere, the file loads or is refused; nothing is read beyond it.
    for (size_t cut = 15; cut < good.size(); cut += 97) {
        SCOPED_TRACE(cut);
        Load(good.substr(0, cut));
        EXPECT_EQ(State().file, nullptr);
    }
}

// A file that ends where a section begins loads what came before it, and
// one line says where it was cut; the sections it lacks stay empty.
TEST_F(WorldFile, AFileCutWhereASectionBeginsKeepsWhatCameBeforeAndSaysWhereItEnds)
{
    const DcwFile city = fixtures::MakeTestCity();
    const std::string good = city.Bytes();
    // The file up to a section: the city written without that section and
    // those after it, less their empty counts.
    auto upTo = [&](const std::function<void(DcwFile&)>& empty, size_t counts) {
        // The altered copy serves to find a length; the bytes handed out come from the whole city.
        // An emptied section still writes a count of 4 bytes, so without the locators one count is
        // taken off, and without props and locators two, 8 bytes. This relies on the emptied
        // sections being the last in the file.
        DcwFile f = city;
        empty(f);
        const std::string bytes = f.Bytes();
        return good.substr(0, bytes.size() - 4 * counts);
    };
    const struct {
        const char* section;
        std::string bytes;
        // How many of each are expected after the load: the city's full number for a section
        // before the cut, 0 from the cut on.
        size_t materials, meshes, statics, props;
    } cases[] = {
        {"the locators", upTo([](DcwFile& f) { f.locators.clear(); }, 1), 2, 3, 4, fixtures::kTestCityProps.size()},
        {"the props", upTo([](DcwFile& f) { f.props.clear(); f.locators.clear(); }, 2), 2, 3, 4, 0},
        {"the static objects",
         upTo([](DcwFile& f) { f.statics.clear(); f.props.clear(); f.locators.clear(); }, 3), 2, 3, 0, 0},
        {"the meshes",
         upTo([](DcwFile& f) { f.meshes.clear(); f.statics.clear(); f.props.clear(); f.locators.clear(); }, 4), 2, 0,
         0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.section);
        // A length equal to the whole file would mean that nothing was cut off.
        ASSERT_LT(c.bytes.size(), good.size());
        fixtures::LogCapture log(1);
        Load(c.bytes);
        EXPECT_EQ(State().file, nullptr);
        EXPECT_EQ(World().Materials().size(), c.materials);
        EXPECT_EQ(World().Meshes().size(), c.meshes);
        EXPECT_EQ(World().StaticObjects().size(), c.statics);
        EXPECT_EQ(World().DynamicObjects().size(), c.props);
        EXPECT_TRUE(World().Locators().empty());
        // Roads and collision triangles come before all four cuts, so they have to be complete in
        // every case.
        EXPECT_EQ(dcGetRoadGraph().Count(), 3);
        EXPECT_EQ(World().GetCollision().Triangles().Count(), 4);
        int32_t cut = 0;
        for (const std::string& line : log.Lines()) {
            // A cut between sections is reported in words of its own; the line used for damaged
            // files would mean that the world was refused.
            EXPECT_EQ(line.find("is damaged"), std::string::npos) << line;
            cut += line.find("is cut short") != std::string::npos ? 1 : 0;
        }
        // One line is enough however many sections are gone, so the steps after the first one that
        // finds the end stay silent.
        EXPECT_EQ(cut, 1);
        EXPECT_TRUE(log.Contains(std::string("Maps\\Test.DCW is cut short at ") + c.section +
                                 "; the world is loaded without what follows"));
    }
    // The whole file says nothing of the kind.
    fixtures::LogCapture log(1);
    // This shows that the line depends on the cut, and is not written at the end of a complete
    // file too.
    Load(good);
    for (const std::string& line : log.Lines())
        EXPECT_EQ(line.find("is cut short"), std::string::npos) << line;
}

} // namespace
