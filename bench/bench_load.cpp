// The demo city's load through the load screen on the headless 800 x 600
// device with the demo data: every engine frame from the screen's first to
// the switch into the game is timed (wall clock, the software GPU draws on
// threads of its own). The figure is the longest frame against the mean
// frame: the load is cut into steps so that no frame stands out.
#include "BenchReport.h"

#include "engine/files/dcDirectoryFileSystem.h"
#include "engine/files/dcFileSystem.h"
#include "engine/files/dcPackageFileSystem.h"
#include "engine/render/D3D9Video.h"
#include "engine/runtime/dcEngine.h"
#include "game/modes/dcVurnLoadScreen.h"
#include "game/world/dcGameLayer.h"
#include "os/osGpuDevice.h"
#include "tools/dcmkdata/DemoData.h"
#include "tools/fixtures/WorkDir.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

dcString S(const char* s)
{
    return dcString::FromChars(s);
}

struct Load {
    fixtures::WorkDir dir;
    D3D9Video* video = nullptr;
    std::unique_ptr<dcGameLayer> layer;
    std::vector<double> frameMs;

    Load()
    {
        dcWriteDemoData(dir.Path());
        dcMountFileSystem(new dcDirectoryFileSystem);
        dcMountFileSystem(new dcPackageFileSystem(S("Data.DCP")));
        dcEngine* engine = dcGetEngine();
        engine->Init(1);
        video = static_cast<D3D9Video*>(dcCreateVideo());
        video->Init(nullptr, {800, 600});
        engine->Start(video, nullptr, nullptr, S("English"));
        engine->Begin();
        if (video->Gpu())
            layer = std::make_unique<dcGameLayer>(video);
    }
    bool Ready() const { return layer != nullptr; }

    // One load of the demo city, as the demo start makes it; false when
    // the game was not reached.
    bool Run()
    {
        dcEngine* engine = dcGetEngine();
        dcVurnLoadScreen screen(S("Maps\\Test.DCW"), S("Day"));
        engine->SetMLP(&screen, true);
        frameMs.clear();
        for (int32_t i = 0; i < 5000 && engine->GetActiveMLP() != layer.get(); ++i) {
            const auto t0 = std::chrono::steady_clock::now();
            engine->Tick();
            video->Gpu()->Finish();
            frameMs.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
        }
        const bool reached = engine->GetActiveMLP() == layer.get();
        engine->SetMLP(nullptr, false);
        layer->Reset();
        return reached;
    }
};

Load& TheLoad()
{
    static Load* load = new Load; // kept: the engine holds its devices
    return *load;
}

void CityLoad(benchmark::State& state)
{
    Load& l = TheLoad();
    if (!l.Ready()) {
        state.SkipWithError("no headless GL device");
        return;
    }
    for (auto _ : state)
        if (!l.Run()) {
            state.SkipWithError("the load never reached the game");
            return;
        }
    state.counters["frames"] = static_cast<double>(l.frameMs.size());
}
BENCHMARK(CityLoad)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1); // the first load reads the world; later ones keep it

void AfterRun(const BenchReport&)
{
    const std::vector<double>& ms = TheLoad().frameMs;
    if (ms.empty())
        return;
    double sum = 0.0;
    for (double m : ms)
        sum += m;
    const double mean = sum / static_cast<double>(ms.size());
    const auto longest = std::max_element(ms.begin(), ms.end());
    std::printf("Demo city load through the load screen: %zu frames, mean %.3f ms, longest %.3f ms (frame %zu), "
                "longest / mean = %.2f\n",
                ms.size(), mean, *longest, static_cast<size_t>(longest - ms.begin()), *longest / mean);
}

} // namespace

DC_BENCH_MAIN(AfterRun)
