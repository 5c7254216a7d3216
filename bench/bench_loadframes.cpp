// The test start's load as the game runs it: the program's own start-up with
// "-TEST" (the front end's hooks installed as the program installs them, the
// configuration saved and the display switched as the game layer is entered),
// each load a process of its own. Every frame from the load screen's first to
// the game layer's first drawn one is timed, the hand-over frame (the one that
// switches to the game) included; the figures are the longest frame and the
// number of frames over 33 ms, which should be none. The 30 game frames
// after the first are timed apart, as a plain game frame to set them by,
// with their draw calls per material; one frame more is taken apart and a
// plain GL program draws its triangles on the same device (see
// BenchPlainGl.h), and the game frame is set against it as a ratio.
// Two cities: the demo city, and a city of 100,000 collision triangles and
// 10,000 objects written over the demo's test world (a loose file shadows
// the package). Each city loads once with an empty shader cache (cold) and
// three times with the cache the first load filled (warm).
//
// The program starts itself with "--load-frames CACHE FD": that process runs
// the game with the test start on the shader cache folder CACHE in the current
// folder and writes its frame times to FD. "--write-city FOLDER" writes the
// demo data with the big city over its test world into FOLDER and ends, for
// runs of the game itself on that city.
#include "BenchChild.h"
#include "BenchPlainGl.h"

#include "engine/core/dcWindow.h"
#include "engine/render/D3D9Video.h"
#include "engine/runtime/dcEngine.h"
#include "frontend/dcGameMain.h"
#include "frontend/dcScreens.h"
#include "game/modes/dcVurnLoadScreen.h"
#include "game/layer/dcGameLayer.h"
#include "os/osGpuDevice.h"
#include "os/osHlsl.h"
#include "tools/dcmkdata/DemoData.h"
#include "tools/fixtures/DcwCity.h"
#include "tools/fixtures/TempDir.h"
#include "tools/fixtures/WorkDir.h"

#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr const char* kChildFlag = "--load-frames";
constexpr const char* kWriteFlag = "--write-city";
constexpr double kFrameLimitMs = 33.0;
constexpr int32_t kBigTriangles = 100000;
constexpr int32_t kBigObjects = 10000;
// A load that never reaches the game ends after this much wall time: a
// count of frames would end a healthy load on a machine whose frames are
// quick, as the 2 s fade-out then takes tens of thousands of them.
constexpr double kGiveUpMs = 120000.0;

// What a frame was doing when it began; the game frames after the first are
// timed too, as the measure of a plain game frame on the machine as busy.
enum Phase : int { kFadeIn, kLoadStep, kWorld, kPostStep, kFadeOut, kGame, kLaterGame };
const char* const kPhaseNames[] = {"fade-in", "load step", "world load", "post step", "fade-out", "game",
                                   "later game"};
constexpr int kLaterGameFrames = 30;
constexpr int32_t kPlainDraws = 5;

Phase PhaseOf(MLP* active, dcGameLayer* layer)
{
    if (active == layer)
        return kGame;
    auto* screen = dynamic_cast<dcVurnLoadScreen*>(active);
    if (!screen || screen->transition < 1.0f)
        return kFadeIn;
    if (screen->GetStep() < dcVurnLoadScreen::kSteps)
        return kLoadStep;
    if (layer && !layer->IsLoaded())
        return kWorld;
    if (screen->GetPostStep() < dcVurnLoadScreen::kPostSteps)
        return kPostStep;
    return kFadeOut;
}

struct Frame {
    double ms;
    // The main thread's own CPU time in the frame.
    double cpuMs;
    int phase;
    // Where in its phase the frame began: the screen's load step, the world
    // file's step and sub-step, or the post step; -1 where none applies.
    int step = -1;
    int subStep = -1;
};

// The step a frame of the phase runs, and the world file step's sub-step.
void Where(int phase, MLP* active, dcGameLayer* layer, int& step, int& subStep)
{
    step = -1;
    subStep = -1;
    auto* screen = dynamic_cast<dcVurnLoadScreen*>(active);
    if (phase == kLoadStep && screen) {
        step = screen->GetStep();
    } else if (phase == kWorld && layer) {
        step = layer->GetLoadSteps().Current() + 1;
        subStep = dcLoadSteps::SubStep();
    } else if (phase == kPostStep && screen) {
        step = screen->GetPostStep();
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

double ThreadCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

// The started process: the test start to the game layer's first frame; one
// line per frame ("ms cpu-ms phase") to the descriptor, then "end" when the game
// was reached.
int RunLoad(const char* cacheFolder, int reportFd)
{
    osHlslSetCacheFolder(cacheFolder);
    // The dummy video driver never gives the window the focus, and the
    // engine rests between frames of a window in the background: the
    // player's window has it.
    dcWindow::SetForegroundOverride(1);
    dcCommandLine cl;
    cl.fullScreen = false;
    cl.movie = false;
    cl.testStart = true;
    std::vector<Frame> frames;
    auto last = std::chrono::steady_clock::now();
    const auto begun = last;
    double lastCpu = ThreadCpuMs();
    int lastPhase = kFadeIn;
    int lastStep = -1;
    int lastSubStep = -1;
    bool reached = false;
    int gameFrames = 0;
    bool taking = false;
    double calls = 0.0;
    double materials = 0.0;
    std::string plainLine;
    dcRunGame(cl, [&](int32_t frame) {
        dcEngine* engine = dcGetEngine();
        auto* video = dynamic_cast<D3D9Video*>(engine->GetVideo());
        // The software GPU draws on threads of its own: a frame ends when
        // its drawing has.
        if (video && video->Gpu())
            video->Gpu()->Finish();
        const auto now = std::chrono::steady_clock::now();
        if (taking) {
            // The frame taken apart; the plain program draws it now, and the
            // game ends, as the program leaves GL in states of its own.
            const bench::PlainFrame taken = bench::PlainGlTaker::Get().End();
            std::vector<double> ms;
            if (video && video->Gpu()) {
                video->Gpu()->Use();
                bench::PlainGl plain;
                ms = plain.Time(taken, kPlainDraws);
            }
            std::sort(ms.begin(), ms.end());
            const double n = static_cast<double>(std::max(gameFrames - 1, 1));
            plainLine = "plain " + std::to_string(ms.empty() ? 0.0 : ms[ms.size() / 2]) + " " +
                        std::to_string(taken.Triangles()) + " " + std::to_string(taken.runs.size()) + " " +
                        std::to_string(taken.materials) + " " + std::to_string(calls / n) + " " +
                        std::to_string(materials / n) + "\n";
            return false;
        }
        const double cpu = ThreadCpuMs();
        if (frame > 0)
            frames.push_back({std::chrono::duration<double, std::milli>(now - last).count(), cpu - lastCpu, lastPhase,
                              lastStep, lastSubStep});
        if (lastPhase == kGame || lastPhase == kLaterGame) {
            reached = true;
            if (lastPhase == kLaterGame && video) {
                calls += video->stats.drawCalls;
                materials += video->stats.materials;
            }
            if (++gameFrames > kLaterGameFrames) {
                taking = true;
                bench::PlainGlTaker::Get().Begin();
                return true;
            }
            lastPhase = kLaterGame;
            lastStep = -1;
            lastSubStep = -1;
            last = std::chrono::steady_clock::now();
            lastCpu = ThreadCpuMs();
            return true;
        }
        lastPhase = PhaseOf(engine->GetActiveMLP(), dcGetGameLayer());
        Where(lastPhase, engine->GetActiveMLP(), dcGetGameLayer(), lastStep, lastSubStep);
        last = std::chrono::steady_clock::now();
        lastCpu = ThreadCpuMs();
        return std::chrono::duration<double, std::milli>(last - begun).count() < kGiveUpMs;
    });
    std::string text;
    for (const Frame& f : frames)
        text += std::to_string(f.ms) + " " + std::to_string(f.cpuMs) + " " + std::to_string(f.phase) + " " +
                std::to_string(f.step) + " " + std::to_string(f.subStep) + "\n";
    text += plainLine;
    if (reached)
        text += "end\n";
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = write(reportFd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += static_cast<size_t>(n);
    }
    return reached ? 0 : 1;
}

struct LoadRun {
    bool reached = false;
    std::vector<Frame> frames;
    // The frame taken apart: the plain program's median, the triangles, its
    // draws and materials; and the later game frames' draw calls and
    // materials a frame.
    double plainMs = 0.0;
    double triangles = 0.0;
    double plainDraws = 0.0;
    double plainMaterials = 0.0;
    double calls = 0.0;
    double materials = 0.0;
};

// Starts this program in `folder` on `cacheFolder` and reads its frames.
LoadRun StartLoad(const std::string& folder, const std::string& cacheFolder)
{
    LoadRun run;
    benchchild::Child child = benchchild::Start(kChildFlag, cacheFolder, folder.c_str());
    if (child.report < 0)
        return run;
    std::string text;
    char buffer[4096];
    ssize_t n = 0;
    while ((n = benchchild::Read(child, buffer, sizeof(buffer))) > 0)
        text.append(buffer, static_cast<size_t>(n));
    benchchild::Reap(child);
    size_t at = 0;
    while (at < text.size()) {
        const size_t end = text.find('\n', at);
        const std::string line = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
        at = end == std::string::npos ? text.size() : end + 1;
        if (line == "end") {
            run.reached = true;
            continue;
        }
        if (line.rfind("plain ", 0) == 0) {
            std::sscanf(line.c_str(), "plain %lf %lf %lf %lf %lf %lf", &run.plainMs, &run.triangles, &run.plainDraws,
                        &run.plainMaterials, &run.calls, &run.materials);
            continue;
        }
        Frame f{};
        if (std::sscanf(line.c_str(), "%lf %lf %d %d %d", &f.ms, &f.cpuMs, &f.phase, &f.step, &f.subStep) == 5 &&
            f.phase >= 0 &&
            f.phase <= kLaterGame)
            run.frames.push_back(f);
    }
    return run;
}

// The run's figures, with the longest frame of each phase, and beside them
// the game frames after the first.
void Print(const char* city, const char* cache, const LoadRun& run)
{
    std::vector<Frame> load;
    std::vector<double> later;
    for (const Frame& f : run.frames) {
        if (f.phase == kLaterGame)
            later.push_back(f.ms);
        else
            load.push_back(f);
    }
    if (!run.reached || load.empty()) {
        std::printf("%s, %s shader cache: the game was not reached\n", city, cache);
        return;
    }
    double longest = 0.0;
    size_t longestAt = 0;
    size_t busiestAt = 0;
    int over = 0;
    int overCpu = 0;
    double total = 0.0;
    double phaseTotal[kGame + 1] = {};
    double phaseLongest[kGame + 1] = {};
    int phaseFrames[kGame + 1] = {};
    size_t handOver = 0;
    for (size_t i = 0; i < load.size(); ++i) {
        const Frame& f = load[i];
        total += f.ms;
        if (f.ms > longest) {
            longest = f.ms;
            longestAt = i;
        }
        if (f.cpuMs > load[busiestAt].cpuMs)
            busiestAt = i;
        over += f.ms > kFrameLimitMs ? 1 : 0;
        overCpu += f.cpuMs > kFrameLimitMs ? 1 : 0;
        phaseTotal[f.phase] += f.ms;
        phaseLongest[f.phase] = std::max(phaseLongest[f.phase], f.ms);
        ++phaseFrames[f.phase];
        if (f.phase != kGame)
            handOver = i;
    }
    auto median = [](std::vector<double> ms) {
        if (ms.empty())
            return 0.0;
        std::nth_element(ms.begin(), ms.begin() + static_cast<std::ptrdiff_t>(ms.size() / 2), ms.end());
        return ms[ms.size() / 2];
    };
    // The median frame tells how busy the machine was.
    std::vector<double> loadMs;
    for (const Frame& f : load)
        loadMs.push_back(f.ms);
    std::printf("%s, %s shader cache: %zu frames in %.0f ms, longest %.1f ms with %.1f ms of main-thread CPU (frame "
                "%zu, %s), frames over 33 ms: %d, hand-over frame %.1f ms, first game frame %.1f ms, median frame "
                "%.1f ms\n",
                city, cache, load.size(), total, longest, load[longestAt].cpuMs, longestAt,
                kPhaseNames[load[longestAt].phase], over, load[handOver].ms, load.back().ms, median(loadMs));
    std::printf("  most main-thread CPU in a frame: %.1f ms (frame %zu, %s, %.1f ms wall); frames over 33 ms of CPU: "
                "%d\n",
                load[busiestAt].cpuMs, busiestAt, kPhaseNames[load[busiestAt].phase], load[busiestAt].ms, overCpu);
    for (size_t i = 0; i < load.size(); ++i)
        if (load[i].cpuMs > kFrameLimitMs)
            std::printf("  over %.0f ms of CPU: frame %zu (%s%s), %.1f ms wall, %.1f ms CPU\n", kFrameLimitMs, i,
                        kPhaseNames[load[i].phase], WhereText(load[i]).c_str(), load[i].ms, load[i].cpuMs);
    // The fades are the screen's own pacing (the 2 s fade-out above all),
    // the same however quick the load: the load's own time stands apart.
    std::printf("  the load itself (load steps, world load, post steps): %.0f ms; fade-in %.0f ms, fade-out %.0f ms\n",
                phaseTotal[kLoadStep] + phaseTotal[kWorld] + phaseTotal[kPostStep], phaseTotal[kFadeIn],
                phaseTotal[kFadeOut]);
    std::printf("  longest by phase:");
    for (int p = 0; p <= kGame; ++p)
        if (phaseFrames[p] > 0)
            std::printf(" %s %.1f ms (%d frames);", kPhaseNames[p], phaseLongest[p], phaseFrames[p]);
    std::printf("\n");
    if (later.empty())
        return;
    const double laterMedian = median(later);
    std::printf("  the %zu game frames after the first: median %.1f ms, longest %.1f ms; %.1f draw calls for %.1f "
                "materials, %.2f per material\n",
                later.size(), laterMedian, *std::max_element(later.begin(), later.end()), run.calls, run.materials,
                run.materials > 0.0 ? run.calls / run.materials : 0.0);
    std::printf("  game frame against a plain GL program drawing the same triangles: %.2f (median %.2f ms / plain "
                "%.2f ms for %.0f triangles in %.0f draws of %.0f materials)\n",
                run.plainMs > 0.0 ? laterMedian / run.plainMs : 0.0, laterMedian, run.plainMs, run.triangles,
                run.plainDraws, run.plainMaterials);
}

// The demo data with the big city as its test world.
bool WriteBigCity(const std::string& folder)
{
    if (!dcWriteDemoData(folder))
        return false;
    const std::string bytes = fixtures::MakeBigCity(kBigTriangles, kBigObjects).Bytes();
    std::filesystem::create_directories(folder + "/Maps");
    std::ofstream out(folder + "/Maps/Test.DCW", std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    return static_cast<bool>(out);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 4 && std::strcmp(argv[1], kChildFlag) == 0)
        return RunLoad(argv[2], std::atoi(argv[3]));
    if (argc == 3 && std::strcmp(argv[1], kWriteFlag) == 0) {
        const bool written = WriteBigCity(argv[2]);
        std::printf(written ? "written: %s\n" : "not written: %s\n", argv[2]);
        return written ? 0 : 1;
    }
    // Headless, as every run of the benchmarks.
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    setenv("EGL_PLATFORM", "surfaceless", 0);

    fixtures::TempDir caches;
    int failures = 0;
    {
        fixtures::WorkDir dir;
        if (!dcWriteDemoData(dir.Path())) {
            std::printf("no demo data\n");
            return 1;
        }
        const std::string cache = caches.Path() + "/demo";
        for (const char* which : {"cold", "warm", "warm", "warm"}) {
            const LoadRun run = StartLoad(dir.Path(), cache);
            Print("demo city", which, run);
            failures += run.reached ? 0 : 1;
        }
    }
    {
        fixtures::WorkDir dir;
        if (!WriteBigCity(dir.Path())) {
            std::printf("no big city\n");
            return 1;
        }
        const std::string cache = caches.Path() + "/big";
        char name[96];
        std::snprintf(name, sizeof(name), "city of %d triangles and %d objects", kBigTriangles, kBigObjects);
        for (const char* which : {"cold", "warm", "warm", "warm"}) {
            const LoadRun run = StartLoad(dir.Path(), cache);
            Print(name, which, run);
            failures += run.reached ? 0 : 1;
        }
    }
    std::printf("from the first load-screen frame to the first game frame, hand-over included; target: no frame "
                "over 33 ms\n");
    return failures == 0 ? 0 : 1;
}
