// Start-up on the demo data with the intro movie off: the time from the
// program's start to its first drawn main-menu frame, in milliseconds. The
// first start fills the shader cache; the figure is taken over the starts
// after it, as a player sees every start but the first.
#include "engine/runtime/dcEngine.h"
#include "frontend/dcGameMain.h"
#include "frontend/dcMainMenu.h"
#include "os/osHlslCache.h"
#include "tools/dcmkdata/DemoData.h"
#include "tools/fixtures/TempDir.h"
#include "tools/fixtures/WorkDir.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>

namespace {

// Seconds from the start until the main menu's first frame was drawn;
// negative when the menu was not the screen drawn.
double StartToMenu()
{
    dcCommandLine cl;
    cl.fullScreen = false;
    cl.movie = false;
    const auto start = std::chrono::steady_clock::now();
    double seconds = -1.0;
    dcRunGame(cl, [&](int32_t frame) {
        // Frame 1 begins once frame 0 has been drawn and presented.
        if (frame == 1) {
            seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            if (dcGetEngine()->GetActiveMLP() != dcGetMainMenu())
                seconds = -1.0;
        }
        return frame < 1;
    });
    return seconds;
}

void BM_StartToMainMenu(benchmark::State& state)
{
    fixtures::TempDir cache;
    const std::string previous = osHlslCacheFolder();
    osHlslSetCacheFolder(cache.Path());
    fixtures::WorkDir dir;
    if (!dcWriteDemoData(dir.Path())) {
        state.SkipWithError("no demo data");
        return;
    }
    const double cold = StartToMenu();
    double total = 0.0;
    int64_t starts = 0;
    for (auto _ : state) {
        const double s = StartToMenu();
        if (s < 0.0) {
            state.SkipWithError("the main menu was not drawn");
            break;
        }
        state.SetIterationTime(s);
        total += s;
        ++starts;
    }
    osHlslSetCacheFolder(previous);
    if (starts > 0)
        std::printf("start to the first main-menu frame, movie off: %.1f ms (first start, cold shader cache: %.1f ms)\n",
                    1000.0 * total / static_cast<double>(starts), 1000.0 * cold);
}
BENCHMARK(BM_StartToMainMenu)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
