// Loading a world file: a city of 100,000 ground triangles (collision mesh
// and streamed render geometry alike) and 10,000 objects (half static, half
// props, every tenth prop a street light) read through the nine load steps
// as the load screen drives them, one call a frame, against a plain read of
// the same bytes in one call, and against that read plus the physics
// library's own collision tree build of the same triangles (the least a load
// can cost); their ratios, and the longest single step call, which is the
// longest frame the load screen stalls for. Without a device: the file's
// reading and the world's building, not the driver's uploads.
#include "BenchReport.h"

#include "engine/files/dcDirectoryFileSystem.h"
#include "engine/files/dcFileSystem.h"
#include "game/world/dcGameLayer.h"
#include "game/world/dcWorld.h"
#include "game/world/dcWorldFile.h"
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
const char* const kFile = "Maps\\World.DCW";
// The timed runs' names in the report.
const char* const kLoadSteps = "LoadSteps/iterations:5";
const char* const kReadAndTree = "PlainReadAndTree/iterations:5";

struct Setup {
    Setup()
    {
        dcMountFileSystem(new dcDirectoryFileSystem);
        const fixtures::DcwFile city = fixtures::MakeBigCity(kTriangles, kObjects);
        const std::string bytes = city.Bytes();
        vertices = city.collisionVertices;
        triangles = city.triangles;
        size = bytes.size();
        written = dir.Write(kFile, bytes);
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
    // The collision mesh as the file holds it, for the library's own build.
    std::vector<fixtures::Vec3> vertices;
    std::vector<std::array<int32_t, 4>> triangles;
    size_t size = 0;
    bool written = false;
    // The longest single step call seen, in milliseconds.
    double longestCallMs = 0.0;
    int32_t longestStep = 0;
    int32_t calls = 0;
    size_t statics = 0;
    size_t props = 0;
};

Setup& TheSetup()
{
    static Setup setup;
    return setup;
}

// One whole load, one step call at a time, as the load screen drives it.
void LoadOnce(dcWorld& world, Setup& s)
{
    int32_t current = 0;
    int32_t subStep = 0;
    int32_t calls = 0;
    while (current < dcWorldLoadStepCount) {
        const auto start = std::chrono::steady_clock::now();
        const float p = dcWorldLoadSteps()[static_cast<size_t>(current)](world, subStep);
        const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
        if (took.count() > s.longestCallMs) {
            s.longestCallMs = took.count();
            s.longestStep = current + 1;
        }
        ++calls;
        if (p == 1.0f) {
            ++current;
            subStep = 0;
        }
    }
    s.calls = calls;
}

void LoadSteps(benchmark::State& state)
{
    Setup& s = TheSetup();
    if (!s.written) {
        state.SkipWithError("the world file could not be written");
        return;
    }
    dcWorld& world = s.game->GetWorld();
    world.SetFileName(dcString::FromChars(kFile));
    // The program's first load also pays for memory it touches for the first
    // time: it is left out of the figure, as the baseline is timed warm too
    // (its longest call still counts).
    LoadOnce(world, s);
    for (auto _ : state)
        LoadOnce(world, s);
    s.statics = world.StaticObjects().size();
    s.props = world.DynamicObjects().size();
    if (s.statics + s.props != static_cast<size_t>(kObjects))
        state.SkipWithError("the city did not load whole");
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(s.size));
}
BENCHMARK(LoadSteps)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

void PlainRead(benchmark::State& state)
{
    Setup& s = TheSetup();
    std::vector<char> buffer(s.size);
    for (auto _ : state) {
        std::unique_ptr<dcFile> file(dcOpenFile(dcString::FromChars(kFile)));
        const int32_t read = file->Read(buffer.data(), static_cast<int32_t>(buffer.size()));
        benchmark::DoNotOptimize(read);
        benchmark::DoNotOptimize(buffer.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(s.size));
}
BENCHMARK(PlainRead)->Unit(benchmark::kMillisecond)->UseRealTime();

// The read, then the physics library building its tree of the triangles
// straight from the arrays, as a program that did nothing else would.
void PlainReadAndTree(benchmark::State& state)
{
    Setup& s = TheSetup();
    std::vector<char> buffer(s.size);
    static_assert(sizeof(fixtures::Vec3) == 12 && sizeof(s.triangles[0]) == 16, "the library's strides");
    for (auto _ : state) {
        std::unique_ptr<dcFile> file(dcOpenFile(dcString::FromChars(kFile)));
        const int32_t read = file->Read(buffer.data(), static_cast<int32_t>(buffer.size()));
        benchmark::DoNotOptimize(read);
        benchmark::DoNotOptimize(buffer.data());
        dTriMeshDataID data = dGeomTriMeshDataCreate();
        dGeomTriMeshDataBuildSingle(data, s.vertices.data(), 12, static_cast<int>(s.vertices.size()),
                                    s.triangles.data(), static_cast<int>(s.triangles.size()) * 3, 16);
        dGeomID mesh = dCreateTriMesh(nullptr, data, nullptr, nullptr, nullptr);
        // The bounds, as the world's space asks for them.
        dReal aabb[6];
        dGeomGetAABB(mesh, aabb);
        benchmark::DoNotOptimize(aabb);
        dGeomDestroy(mesh);
        dGeomTriMeshDataDestroy(data);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(s.size));
}
BENCHMARK(PlainReadAndTree)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

void AfterRun(const BenchReport& report)
{
    Setup& s = TheSetup();
    std::printf("World file of %d triangles and %d objects (%zu static, %zu props), %.1f MB, %d step calls\n",
                kTriangles, kObjects, s.statics, s.props, static_cast<double>(s.size) / 1e6, s.calls);
    std::printf("  load steps: %.2f ms\n", report.Ns(kLoadSteps) / 1e6);
    std::printf("  plain read: %.2f ms\n", report.Ns("PlainRead") / 1e6);
    std::printf("  plain read and the library's tree build: %.2f ms\n", report.Ns(kReadAndTree) / 1e6);
    report.PrintRatio("load steps / plain read", kLoadSteps, "PlainRead");
    report.PrintRatio("load steps / (plain read + library tree build), at most 1.5", kLoadSteps, kReadAndTree);
    std::printf("longest single step call: %.2f ms (step %d)\n", s.longestCallMs, s.longestStep);
    TheSetup().Close();
}

} // namespace

DC_BENCH_MAIN(AfterRun)
