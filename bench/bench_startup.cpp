// Start-up on the demo data with the intro movie off, each start a process of
// its own as a player starts the game: the time from starting the process to
// its first drawn main-menu frame. Five cold starts (an empty shader cache)
// and five warm ones (the cache a start filled), alternated, after one start
// that fills the warm cache; the figure is the cold mean against the warm
// mean, which should be at most 1.3.
//
// The program starts itself with "--start-to-menu CACHE FD": that process runs
// the game as its main does, on the shader cache folder CACHE, writes a byte to
// FD once the main menu's first frame is drawn, and ends the game.
#include "BenchChild.h"
#include "BenchReport.h"

#include "engine/runtime/dcEngine.h"
#include "frontend/dcGameMain.h"
#include "frontend/dcMainMenu.h"
#include "os/osHlsl.h"
#include "tools/dcmkdata/DemoData.h"
#include "tools/fixtures/TempDir.h"
#include "tools/fixtures/WorkDir.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr const char* kChildFlag = "--start-to-menu";
constexpr int kStartsEach = 5;

// The started process: the game to its first main-menu frame.
int RunToMenu(const char* cacheFolder, int reportFd)
{
    osHlslSetCacheFolder(cacheFolder);
    dcCommandLine cl;
    cl.fullScreen = false;
    cl.movie = false;
    bool reached = false;
    dcRunGame(cl, [&](int32_t frame) {
        // Frame 1 begins once frame 0 has been drawn and presented.
        if (frame == 1 && dcGetEngine()->GetActiveMLP() == dcGetMainMenu()) {
            reached = true;
            const char byte = 1;
            while (write(reportFd, &byte, 1) < 0 && errno == EINTR) {
            }
        }
        return frame < 1;
    });
    return reached ? 0 : 1;
}

// Starts this program on `cacheFolder`; seconds from the start to the menu's
// first frame, negative when it was not reached. Waits for the process to end.
double StartToMenu(const std::string& cacheFolder)
{
    const auto start = std::chrono::steady_clock::now();
    benchchild::Child child = benchchild::Start(kChildFlag, cacheFolder);
    if (child.report < 0)
        return -1.0;
    double seconds = -1.0;
    char byte = 0;
    if (benchchild::Read(child, &byte, 1) == 1)
        seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    benchchild::Reap(child);
    return seconds;
}

struct Figures {
    double cold = 0.0;
    double warm = 0.0;
    int starts = 0;
};

Figures& TheFigures()
{
    static Figures figures;
    return figures;
}

void BM_ColdAndWarmStarts(benchmark::State& state)
{
    fixtures::WorkDir dir;
    if (!dcWriteDemoData(dir.Path())) {
        state.SkipWithError("no demo data");
        return;
    }
    fixtures::TempDir caches;
    const std::string warmCache = caches.Path() + "/warm";
    // The start that fills the warm cache, not counted.
    if (StartToMenu(warmCache) < 0.0) {
        state.SkipWithError("the main menu was not drawn");
        return;
    }
    Figures& f = TheFigures();
    f = Figures();
    int coldStarts = 0;
    for (auto _ : state) {
        const std::string coldCache = caches.Path() + "/cold" + std::to_string(coldStarts++);
        const double cold = StartToMenu(coldCache);
        const double warm = StartToMenu(warmCache);
        if (cold < 0.0 || warm < 0.0) {
            state.SkipWithError("the main menu was not drawn");
            break;
        }
        std::printf("  start %d: cold %.1f ms, warm %.1f ms\n", f.starts + 1, 1000.0 * cold, 1000.0 * warm);
        state.SetIterationTime(cold + warm);
        f.cold += cold;
        f.warm += warm;
        ++f.starts;
    }
}
BENCHMARK(BM_ColdAndWarmStarts)->UseManualTime()->Iterations(kStartsEach)->Unit(benchmark::kMillisecond);

void AfterRun(const BenchReport&)
{
    const Figures& f = TheFigures();
    if (f.starts == 0) {
        std::printf("no start reached the main menu\n");
        return;
    }
    const double cold = 1000.0 * f.cold / f.starts;
    const double warm = 1000.0 * f.warm / f.starts;
    std::printf("start to the first main-menu frame, each start a process, movie off, %d cold and %d warm "
                "alternated:\n",
                f.starts, f.starts);
    std::printf("  cold (empty shader cache) %.1f ms, warm %.1f ms\n", cold, warm);
    std::printf("cold / warm start (target at most 1.3): %.3f\n", warm > 0.0 ? cold / warm : 0.0);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 4 && std::strcmp(argv[1], kChildFlag) == 0)
        return RunToMenu(argv[2], std::atoi(argv[3]));
    benchmark::Initialize(&argc, argv);
    BenchReport report;
    benchmark::RunSpecifiedBenchmarks(&report);
    AfterRun(report);
    benchmark::Shutdown();
    return 0;
}
