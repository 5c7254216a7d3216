// Loading a world file: a city of 100,000 ground triangles (collision mesh
// and streamed render geometry alike) and 10,000 objects (half static, half
// props, every tenth prop a street light) read through the nine load steps
// as the load screen drives them, one call a frame, against a plain read of
// the same bytes in one call, and against that read plus the physics
// library's own collision tree build of the same triangles (the least a load
// can cost); their ratios, and the longest single step call, which is the
// longest frame the load screen stalls for. Without a device: the file's
// reading and the world's building, not the driver's uploads. The demo
// city's world ("Maps\Test.DCW" of the demo package) is measured the same
// way beside it. The load also reads the visibility cell file
// ("Misc\World.DCV", the demo package's for both cities), which the plain
// read leaves out: a second baseline reads it too.
#include "BenchReport.h"

#include "engine/files/dcDirectoryFileSystem.h"
#include "engine/files/dcFileSystem.h"
#include "game/layer/dcGameLayer.h"
#include "game/world/dcWorld.h"
#include "game/world/dcWorldFile.h"
#include "engine/files/dcPackageFileSystem.h"
#include "tools/dcmkdata/DemoData.h"
#include "tools/fixtures/DcwCity.h"
#include "tools/fixtures/WorkDir.h"

#include <ode/ode.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

constexpr int32_t kTriangles = 100000;
constexpr int32_t kObjects = 10000;
// The big city, and the demo's (in its package).
const char* const kFiles[] = {"Maps\\World.DCW", "Maps\\Test.DCW"};
const char* const kCityNames[] = {"big city", "demo city"};
// The timed runs' names in the report, by city.
const char* const kLoadSteps[] = {"LoadSteps/0/iterations:5", "LoadSteps/1/iterations:5"};
const char* const kPlainRead[] = {"PlainRead/0", "PlainRead/1"};
const char* const kReadAndTree[] = {"PlainReadAndTree/0/iterations:5", "PlainReadAndTree/1/iterations:5"};
const char* const kReadCellsAndTree[] = {"PlainReadWithCellsAndTree/0/iterations:5",
                                         "PlainReadWithCellsAndTree/1/iterations:5"};
const char* const kCellFile = "Misc\\World.DCV";

// One city's file and figures.
struct City {
    // The collision mesh as the file holds it, for the library's own build:
    // three floats a vertex, four ints a triangle.
    std::vector<float> vertices;
    std::vector<int32_t> triangles;
    size_t size = 0;
    bool written = false;
    // The longest single step call seen, in milliseconds.
    double longestCallMs = 0.0;
    int32_t longestStep = 0;
    int32_t calls = 0;
    // Each step's wall time and calls in the last load.
    std::array<double, dcWorldLoadStepCount> stepMs{};
    std::array<int32_t, dcWorldLoadStepCount> stepCalls{};
    size_t statics = 0;
    size_t props = 0;
};

struct Setup {
    Setup()
    {
        dcMountFileSystem(new dcDirectoryFileSystem);
        const fixtures::DcwFile city = fixtures::MakeBigCity(kTriangles, kObjects);
        const std::string bytes = city.Bytes();
        City& big = cities[0];
        for (const fixtures::Vec3& v : city.collisionVertices)
            big.vertices.insert(big.vertices.end(), v.begin(), v.end());
        for (const std::array<int32_t, 4>& t : city.triangles)
            big.triangles.insert(big.triangles.end(), t.begin(), t.end());
        big.size = bytes.size();
        big.written = dir.Write(kFiles[0], bytes);
        // The demo's world is read from its package, as the game reads it;
        // its mesh is taken from the first load.
        City& demo = cities[1];
        demo.written = dcWriteDemoData(dir.Path());
        dcMountFileSystem(new dcPackageFileSystem(dcString::FromChars("Data.DCP")));
        if (demo.written) {
            std::unique_ptr<dcFile> file(dcOpenFile(dcString::FromChars(kFiles[1])));
            demo.written = file != nullptr;
            demo.size = file ? static_cast<size_t>(file->size) : 0;
        }
        if (dcFileExists(dcString::FromChars(kCellFile))) {
            std::unique_ptr<dcFile> file(dcOpenFile(dcString::FromChars(kCellFile)));
            cellSize = file->size > 0 ? static_cast<size_t>(file->size) : 0;
        }
        game = std::make_unique<dcGameLayer>(nullptr);
    }
    // Before the program's own statics go (the world empties the batches).
    void Close()
    {
        game.reset();
        dcUnmountAll();
    }

    fixtures::WorkDir dir;
    std::unique_ptr<dcGameLayer> game;
    City cities[2];
    // The cell file's size; 0 when there is none.
    size_t cellSize = 0;
};

Setup& TheSetup()
{
    static Setup setup;
    return setup;
}

// One whole load, one step call at a time, as the load screen drives it.
void LoadOnce(dcWorld& world, City& s)
{
    int32_t current = 0;
    int32_t subStep = 0;
    int32_t calls = 0;
    s.stepMs.fill(0.0);
    s.stepCalls.fill(0);
    while (current < dcWorldLoadStepCount) {
        const auto start = std::chrono::steady_clock::now();
        const float p = dcWorldLoadSteps()[static_cast<size_t>(current)](world, subStep);
        const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
        if (took.count() > s.longestCallMs) {
            s.longestCallMs = took.count();
            s.longestStep = current + 1;
        }
        ++calls;
        s.stepMs[static_cast<size_t>(current)] += took.count();
        ++s.stepCalls[static_cast<size_t>(current)];
        if (p == 1.0f) {
            ++current;
            subStep = 0;
        }
    }
    s.calls = calls;
}

void LoadSteps(benchmark::State& state)
{
    Setup& setup = TheSetup();
    const size_t which = static_cast<size_t>(state.range(0));
    City& s = setup.cities[which];
    if (!s.written) {
        state.SkipWithError("the world file could not be written");
        return;
    }
    dcWorld& world = setup.game->GetWorld();
    world.SetFileName(dcString::FromChars(kFiles[which]));
    // The program's first load also pays for memory it touches for the first
    // time: it is left out of the figure, as the baseline is timed warm too
    // (its longest call still counts).
    LoadOnce(world, s);
    if (s.vertices.empty()) {
        for (const dcVector3& v : world.GetCollision().Vertices())
            s.vertices.insert(s.vertices.end(), {v.x, v.y, v.z});
        for (const dcPhysicsTriangle& t : world.GetCollision().Triangles())
            s.triangles.insert(s.triangles.end(), {t.v[0], t.v[1], t.v[2], 0});
    }
    for (auto _ : state)
        LoadOnce(world, s);
    s.statics = world.StaticObjects().size();
    s.props = world.DynamicObjects().size();
    if (which == 0 && s.statics + s.props != static_cast<size_t>(kObjects))
        state.SkipWithError("the city did not load whole");
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(s.size));
}
BENCHMARK(LoadSteps)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// One plain read of the whole file into the buffer.
void ReadWhole(const char* name, std::vector<char>& buffer)
{
    std::unique_ptr<dcFile> file(dcOpenFile(dcString::FromChars(name)));
    const int32_t read = file->Read(buffer.data(), static_cast<int32_t>(buffer.size()));
    benchmark::DoNotOptimize(read);
    benchmark::DoNotOptimize(buffer.data());
}

// The physics library building its tree of the city's triangles straight
// from the arrays, as a program that did nothing else would, and the bounds
// the world's space asks for.
void BuildTree(const City& s)
{
    dTriMeshDataID data = dGeomTriMeshDataCreate();
    dGeomTriMeshDataBuildSingle(data, s.vertices.data(), 12, static_cast<int>(s.vertices.size() / 3),
                                s.triangles.data(), static_cast<int>(s.triangles.size() / 4) * 3, 16);
    dGeomID mesh = dCreateTriMesh(nullptr, data, nullptr, nullptr, nullptr);
    dReal aabb[6];
    dGeomGetAABB(mesh, aabb);
    benchmark::DoNotOptimize(aabb);
    dGeomDestroy(mesh);
    dGeomTriMeshDataDestroy(data);
}

void PlainRead(benchmark::State& state)
{
    const size_t which = static_cast<size_t>(state.range(0));
    City& s = TheSetup().cities[which];
    std::vector<char> buffer(s.size);
    for (auto _ : state)
        ReadWhole(kFiles[which], buffer);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(s.size));
}
BENCHMARK(PlainRead)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// The read, then the library's tree build.
void PlainReadAndTree(benchmark::State& state)
{
    const size_t which = static_cast<size_t>(state.range(0));
    City& s = TheSetup().cities[which];
    std::vector<char> buffer(s.size);
    for (auto _ : state) {
        ReadWhole(kFiles[which], buffer);
        BuildTree(s);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(s.size));
}
BENCHMARK(PlainReadAndTree)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// The same, and a plain read of the cell file that the load reads as well.
void PlainReadWithCellsAndTree(benchmark::State& state)
{
    const size_t which = static_cast<size_t>(state.range(0));
    Setup& setup = TheSetup();
    City& s = setup.cities[which];
    std::vector<char> buffer(s.size);
    std::vector<char> cells(setup.cellSize);
    for (auto _ : state) {
        ReadWhole(kFiles[which], buffer);
        if (!cells.empty())
            ReadWhole(kCellFile, cells);
        BuildTree(s);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(s.size + setup.cellSize));
}
BENCHMARK(PlainReadWithCellsAndTree)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

void AfterRun(const BenchReport& report)
{
    Setup& setup = TheSetup();
    for (size_t which = 0; which < 2; ++which) {
        const City& s = setup.cities[which];
        std::printf("%s: world file of %zu triangles and %zu objects (%zu static, %zu props), %.1f MB, %d step calls\n",
                    kCityNames[which], s.triangles.size() / 4, s.statics + s.props, s.statics, s.props,
                    static_cast<double>(s.size) / 1e6, s.calls);
        std::printf("  load steps: %.2f ms\n", report.Ns(kLoadSteps[which]) / 1e6);
        std::printf("  plain read: %.2f ms\n", report.Ns(kPlainRead[which]) / 1e6);
        std::printf("  plain read and the library's tree build: %.2f ms\n", report.Ns(kReadAndTree[which]) / 1e6);
        report.PrintRatio("  load steps / plain read", kLoadSteps[which], kPlainRead[which]);
        report.PrintRatio("  load steps / (plain read + library tree build), at most 1.5", kLoadSteps[which],
                          kReadAndTree[which]);
        std::printf("  plain read with the cell file (%.1f MB) and the library's tree build: %.2f ms\n",
                    static_cast<double>(setup.cellSize) / 1e6, report.Ns(kReadCellsAndTree[which]) / 1e6);
        report.PrintRatio("  load steps / (plain read of the world and cell files + library tree build)",
                          kLoadSteps[which], kReadCellsAndTree[which]);
        std::printf("  longest single step call: %.2f ms (step %d)\n", s.longestCallMs, s.longestStep);
        std::printf("  the last load step by step (ms, calls):");
        for (size_t i = 0; i < s.stepMs.size(); ++i)
            std::printf(" %zu: %.2f, %d;", i + 1, s.stepMs[i], s.stepCalls[i]);
        std::printf("\n");
    }
    setup.Close();
}

} // namespace

DC_BENCH_MAIN(AfterRun)
