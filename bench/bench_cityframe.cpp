// A frame of the demo city as the game draws it, at 800 x 600 on the
// headless device (the software renderer on every core): level 0 of the demo
// data started as the mission menu starts it, the cab taken by Return and
// left standing at its start on Main Street, so the view is the street-level
// one of the game's camera behind the cab, looking west along the street;
// seven more cars of the demo type drive the street, the traffic fleet is at
// density 1 and all 64 pedestrians are out. Each timed iteration is one
// engine frame of one fixed step, drawn and finished by the GPU. The figures:
// draw calls per frame against the materials that drew (their ratio is held
// to at most 2), and frames a second (held to at least 60).
#include "BenchDemoLevel.h"
#include "BenchOneCore.h"

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr int32_t kWidth = 800;
constexpr int32_t kHeight = 600;
constexpr int32_t kTimedFrames = 300;
// Frames of play before the timing: the traffic drives in and the
// pedestrians come out.
constexpr int32_t kWarmUpFrames = 75 * 8;
constexpr double kTargetFps = 60.0;
constexpr double kTargetCallsPerMaterial = 2.0;

// The level on the headless device, the cab left standing at its start.
struct Street : bench::DemoLevel {
    std::vector<double> frameMs;
    std::vector<int32_t> drawCalls;
    std::vector<int32_t> materials;
    bool ok = false;

    Street()
    {
        if (!TakeCab(kWidth, kHeight) || !FillTheStreet())
            return;
        for (int32_t i = 0; i < kWarmUpFrames; ++i) {
            Frame();
            KeepPlaying();
        }
        ok = true;
    }
};

Street& TheStreet()
{
    static Street* street = new Street; // kept: the engine holds its devices to the end
    return *street;
}

void CityFrame(benchmark::State& state)
{
    Street& street = TheStreet();
    if (!street.ok) {
        state.SkipWithError(street.why.c_str());
        return;
    }
    street.frameMs.clear();
    street.drawCalls.clear();
    street.materials.clear();
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        street.Frame();
        street.frameMs.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
        state.PauseTiming();
        street.drawCalls.push_back(street.video->stats.drawCalls);
        street.materials.push_back(street.video->stats.materials);
        street.KeepPlaying();
        state.ResumeTiming();
    }
}
BENCHMARK(CityFrame)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(kTimedFrames);

void AfterRun(const BenchReport&)
{
    Street& street = TheStreet();
    if (!street.ok || street.frameMs.empty()) {
        std::printf("no city frame: %s\n", street.why.c_str());
        return;
    }
    const double median = Percentile(street.frameMs, 0.5);
    double calls = 0.0;
    double materials = 0.0;
    for (size_t i = 0; i < street.drawCalls.size(); ++i) {
        calls += street.drawCalls[i];
        materials += street.materials[i];
    }
    calls /= static_cast<double>(street.drawCalls.size());
    materials /= static_cast<double>(street.materials.size());
    const double fps = median > 0.0 ? 1000.0 / median : 0.0;
    const double ratio = materials > 0.0 ? calls / materials : 0.0;
    // A frame that drew nothing (no shader compiled) meets neither target.
    const bool drew = calls > 0.0;
    std::printf("demo city at %d x %d, behind the cab at its start on Main Street: %d more cars, %d traffic cars and "
                "%d pedestrians out\n",
                kWidth, kHeight, bench::DemoLevel::kOtherCars, street.TrafficOut(), street.PedestriansOut());
    std::printf("  draw calls per frame %.1f, materials in view %.1f: %.2f calls per material (at most %.1f): %s\n",
                calls, materials, ratio, kTargetCallsPerMaterial,
                drew && ratio <= kTargetCallsPerMaterial ? "met" : "MISSED");
    std::printf("  frame median %.2f ms, 95th percentile %.2f ms: %.1f frames a second (at least %.0f): %s\n", median,
                Percentile(street.frameMs, 0.95), fps, kTargetFps, drew && fps >= kTargetFps ? "met" : "MISSED");
    if (!drew)
        std::printf("  nothing drew: the shaders did not compile (is the compiler program dchlslc built?)\n");
}

} // namespace

DC_BENCH_MAIN(AfterRun)
