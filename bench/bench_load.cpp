// The demo city's load through the load screen on the headless 800 x 600
// device with the demo data: every engine frame from the screen's first to
// the switch into the game is timed, in wall time (the software GPU draws on
// threads of its own, so a frame ends when its drawing has) and in the main
// thread's own CPU time. The figures: the longest frame with its CPU time,
// the frame that took the most CPU, the frames over 33 ms of CPU, which
// should be none; and where the wall time goes, phase by phase, with the
// world file's load (the frames from its first step to the world loaded) as
// its own figure beside the fades the screen always takes.
#include "BenchReport.h"

#include "engine/files/dcDirectoryFileSystem.h"
#include "engine/files/dcFileSystem.h"
#include "engine/files/dcPackageFileSystem.h"
#include "engine/render/D3D9Video.h"
#include "engine/runtime/dcEngine.h"
#include "game/modes/dcVurnLoadScreen.h"
#include "game/layer/dcGameLayer.h"
#include "os/osGpuDevice.h"
#include "tools/dcmkdata/DemoData.h"
#include "tools/fixtures/WorkDir.h"

#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr double kFrameLimitMs = 33.0;
// A load that never reaches the game ends after this much wall time (the
// fades alone take some 3 s however quick the frames are).
constexpr double kGiveUpMs = 120000.0;

// What a frame was doing when it began.
enum Phase : int { kFadeIn, kLoadStep, kWorld, kPostStep, kFadeOut, kPhases };
const char* const kPhaseNames[] = {"fade-in", "load steps", "world load", "post steps", "fade-out"};

Phase PhaseOf(const dcVurnLoadScreen& screen, const dcGameLayer& layer)
{
    if (screen.transition < 1.0f)
        return kFadeIn;
    if (screen.GetStep() < dcVurnLoadScreen::kSteps)
        return kLoadStep;
    if (!layer.IsLoaded())
        return kWorld;
    if (screen.GetPostStep() < dcVurnLoadScreen::kPostSteps)
        return kPostStep;
    return kFadeOut;
}

dcString S(const char* s)
{
    return dcString::FromChars(s);
}

double ThreadCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

struct Frame {
    double wallMs;
    double cpuMs;
    Phase phase;
    // Where in its phase the frame began: the screen's load step, the world
    // file's step and sub-step, or the post step (see Where).
    int32_t step;
    int32_t subStep;
};

// The step a frame of the phase runs, and the world file step's sub-step.
void Where(Phase phase, const dcVurnLoadScreen& screen, dcGameLayer& layer, int32_t& step, int32_t& subStep)
{
    step = -1;
    subStep = -1;
    if (phase == kLoadStep) {
        step = screen.GetStep();
    } else if (phase == kWorld) {
        step = layer.GetLoadSteps().Current() + 1;
        subStep = dcLoadSteps::SubStep();
    } else if (phase == kPostStep) {
        step = screen.GetPostStep();
    }
}

// " step 8.0" or "", for the frames over the limit.
std::string WhereText(const Frame& f)
{
    if (f.step < 0)
        return {};
    if (f.subStep < 0)
        return " step " + std::to_string(f.step);
    return " step " + std::to_string(f.step) + "." + std::to_string(f.subStep);
}

struct Load {
    fixtures::WorkDir dir;
    D3D9Video* video = nullptr;
    std::unique_ptr<dcGameLayer> layer;
    std::vector<Frame> frames;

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
        frames.clear();
        double total = 0.0;
        while (engine->GetActiveMLP() != layer.get() && total < kGiveUpMs) {
            const Phase phase = PhaseOf(screen, *layer);
            int32_t step = 0;
            int32_t subStep = 0;
            Where(phase, screen, *layer, step, subStep);
            const double cpu0 = ThreadCpuMs();
            const auto t0 = std::chrono::steady_clock::now();
            engine->Tick();
            video->Gpu()->Finish();
            const double wall = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
            frames.push_back({wall, ThreadCpuMs() - cpu0, phase, step, subStep});
            total += wall;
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
    state.counters["frames"] = static_cast<double>(l.frames.size());
}
BENCHMARK(CityLoad)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1); // the first load reads the world; later ones keep it

void AfterRun(const BenchReport&)
{
    const std::vector<Frame>& frames = TheLoad().frames;
    if (frames.empty())
        return;
    double wall = 0.0;
    double cpu = 0.0;
    size_t longest = 0;
    size_t busiest = 0;
    int over = 0;
    double phaseWall[kPhases] = {};
    double phaseCpu[kPhases] = {};
    double phaseLongestCpu[kPhases] = {};
    int phaseFrames[kPhases] = {};
    for (size_t i = 0; i < frames.size(); ++i) {
        const Frame& f = frames[i];
        wall += f.wallMs;
        cpu += f.cpuMs;
        longest = f.wallMs > frames[longest].wallMs ? i : longest;
        busiest = f.cpuMs > frames[busiest].cpuMs ? i : busiest;
        over += f.cpuMs > kFrameLimitMs ? 1 : 0;
        phaseWall[f.phase] += f.wallMs;
        phaseCpu[f.phase] += f.cpuMs;
        phaseLongestCpu[f.phase] = std::max(phaseLongestCpu[f.phase], f.cpuMs);
        ++phaseFrames[f.phase];
    }
    std::printf("Demo city load through the load screen: %zu frames in %.0f ms wall, %.0f ms main-thread CPU\n",
                frames.size(), wall, cpu);
    std::printf("  longest frame %.1f ms wall, %.1f ms main-thread CPU (frame %zu, %s); most CPU %.1f ms (frame %zu, "
                "%s); frames over %.0f ms of CPU: %d\n",
                frames[longest].wallMs, frames[longest].cpuMs, longest, kPhaseNames[frames[longest].phase],
                frames[busiest].cpuMs, busiest, kPhaseNames[frames[busiest].phase], kFrameLimitMs, over);
    std::printf("  by phase (wall / main-thread CPU / longest CPU frame):");
    for (int p = 0; p < kPhases; ++p)
        std::printf(" %s %.0f / %.0f / %.1f ms (%d frames);", kPhaseNames[p], phaseWall[p], phaseCpu[p],
                    phaseLongestCpu[p], phaseFrames[p]);
    std::printf("\n");
    for (size_t i = 0; i < frames.size(); ++i)
        if (frames[i].cpuMs > kFrameLimitMs)
            std::printf("  over %.0f ms of CPU: frame %zu (%s%s), %.1f ms wall, %.1f ms CPU\n", kFrameLimitMs, i,
                        kPhaseNames[frames[i].phase], WhereText(frames[i]).c_str(), frames[i].wallMs, frames[i].cpuMs);
    std::printf("  world load (load steps, world file and post steps): %.0f ms wall, %.0f ms CPU; the fades the screen "
                "always shows (fade-in, the 2 s fade-out): %.0f ms\n",
                phaseWall[kLoadStep] + phaseWall[kWorld] + phaseWall[kPostStep],
                phaseCpu[kLoadStep] + phaseCpu[kWorld] + phaseCpu[kPostStep], phaseWall[kFadeIn] + phaseWall[kFadeOut]);
}

} // namespace

DC_BENCH_MAIN(AfterRun)
