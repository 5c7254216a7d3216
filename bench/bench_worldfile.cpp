// Loading a world file: a city of 100,000 ground triangles (collision mesh
// and streamed render geometry alike) and 10,000 objects (half static, half
// props, every tenth prop a street light) read through the nine load steps
// as the load screen drives them, one call a frame, against a plain read of
// the same bytes in one call; their ratio, and the longest single step call,
// which is the longest frame the load screen stalls for. Without a device:
// the file's reading and the world's building, not the driver's uploads.
#include "BenchReport.h"

#include "engine/files/dcDirectoryFileSystem.h"
#include "engine/files/dcFileSystem.h"
#include "game/world/dcGameLayer.h"
#include "game/world/dcWorld.h"
#include "game/world/dcWorldFile.h"
#include "tools/fixtures/DcwCity.h"
#include "tools/fixtures/WorkDir.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

constexpr int32_t kTriangles = 100000;
constexpr int32_t kObjects = 10000;
const char* const kFile = "Maps\\World.DCW";

struct Setup {
    Setup()
    {
        dcMountFileSystem(new dcDirectoryFileSystem);
        const std::string bytes = fixtures::MakeBigCity(kTriangles, kObjects).Bytes();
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

void LoadSteps(benchmark::State& state)
{
    Setup& s = TheSetup();
    if (!s.written) {
        state.SkipWithError("the world file could not be written");
        return;
    }
    dcWorld& world = s.game->GetWorld();
    world.SetFileName(dcString::FromChars(kFile));
    for (auto _ : state) {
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
    s.statics = world.StaticObjects().size();
    s.props = world.DynamicObjects().size();
    if (s.statics + s.props != static_cast<size_t>(kObjects))
        state.SkipWithError("the city did not load whole");
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(s.size));
}
BENCHMARK(LoadSteps)->Unit(benchmark::kMillisecond)->UseRealTime();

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

void AfterRun(const BenchReport& report)
{
    Setup& s = TheSetup();
    std::printf("World file of %d triangles and %d objects (%zu static, %zu props), %.1f MB, %d step calls\n",
                kTriangles, kObjects, s.statics, s.props, static_cast<double>(s.size) / 1e6, s.calls);
    std::printf("  load steps: %.2f ms\n", report.Ns("LoadSteps") / 1e6);
    std::printf("  plain read: %.2f ms\n", report.Ns("PlainRead") / 1e6);
    report.PrintRatio("load steps / plain read", "LoadSteps", "PlainRead");
    std::printf("longest single step call: %.2f ms (step %d)\n", s.longestCallMs, s.longestStep);
    TheSetup().Close();
}

} // namespace

DC_BENCH_MAIN(AfterRun)
