// The demo city's frame as the game draws it through level 0's first minute
// of play, at 800 x 600 on the headless device (the software renderer on
// every core): level 0 of the demo data started as the mission menu starts
// it, with the traffic, trams and pedestrians the level sets out, the cab
// taken by Return and driven round from its start with the throttle and left
// held the whole minute, so the view behind it sweeps every way along the
// streets, over the traffic and the crowd. Each timed iteration is one
// engine frame of one fixed step, drawn and finished by the GPU; the minute
// is 60 s of the game's clock, one frame a step.
//
// The figures: the frame's median and 99th percentile, in milliseconds and
// frames a second (each held to at least 60); draw calls per frame against
// the materials that drew (held to at most 2); and the frame against a plain
// GL program drawing the same triangles: every two seconds of play one frame
// is taken apart (its triangles as the engine drew them, untimed), and after
// the minute the plain program draws each taken frame with one draw per
// material on the same device. The ratio is the engine's median frame over
// the plain program's median frame.
#include "BenchDemoLevel.h"
#include "BenchOneCore.h"
#include "BenchPlainGl.h"

#include "game/population/dcTrams.h"

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr int32_t kWidth = 800;
constexpr int32_t kHeight = 600;
constexpr int32_t kStepsPerSecond = static_cast<int32_t>(bench::StepClock::kStepsPerSecond);
constexpr int32_t kMinute = 60 * kStepsPerSecond;
// Every two seconds of play a frame is taken for the plain program.
constexpr int32_t kTakeEvery = 2 * kStepsPerSecond;
constexpr int32_t kPlainDrawsOfEach = 3;
constexpr double kTargetFps = 60.0;
constexpr double kTargetCallsPerMaterial = 2.0;

// Level 0 with the cab taken, its driver's keys held from the first frame.
struct Minute : bench::DemoLevel {
    std::vector<double> frameMs;
    std::vector<int32_t> drawCalls;
    std::vector<int32_t> materials;
    std::vector<bench::PlainFrame> taken;
    double takenPrimitives = 0.0; // as the engine counted them
    int32_t mostTraffic = 0;
    int32_t mostTrams = 0;
    int32_t mostPedestrians = 0;
    bool ok = false;

    Minute()
    {
        if (!TakeCab(kWidth, kHeight))
            return;
        keys.Press(dcKeyUp);
        keys.Press(dcKeyLeft);
        ok = true;
    }

    int32_t TramsOut() const
    {
        auto* trams = dynamic_cast<dcTrams*>(layer->trams);
        return trams ? static_cast<int32_t>(trams->Active().size()) : 0;
    }
};

Minute& TheMinute()
{
    static Minute* minute = new Minute; // kept: the engine holds its devices to the end
    return *minute;
}

void CityFrame(benchmark::State& state)
{
    Minute& m = TheMinute();
    if (!m.ok) {
        state.SkipWithError(m.why.c_str());
        return;
    }
    bench::PlainGlTaker& taker = bench::PlainGlTaker::Get();
    int32_t frame = 0;
    for (auto _ : state) {
        if (frame % kTakeEvery == kTakeEvery / 2) {
            state.PauseTiming();
            taker.Begin();
            m.Frame();
            m.taken.push_back(taker.End());
            m.takenPrimitives += m.video->stats.primitives;
            state.ResumeTiming();
        } else {
            const auto t0 = std::chrono::steady_clock::now();
            m.Frame();
            m.frameMs.push_back(
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
        }
        state.PauseTiming();
        if (frame == 0)
            m.keys.EndStep(); // the keys stay down; only their press was news
        m.drawCalls.push_back(m.video->stats.drawCalls);
        m.materials.push_back(m.video->stats.materials);
        m.mostTraffic = std::max(m.mostTraffic, m.TrafficOut());
        m.mostTrams = std::max(m.mostTrams, m.TramsOut());
        m.mostPedestrians = std::max(m.mostPedestrians, m.PedestriansOut());
        m.KeepPlaying();
        ++frame;
        state.ResumeTiming();
    }
}
BENCHMARK(CityFrame)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(kMinute);

double Fps(double ms)
{
    return ms > 0.0 ? 1000.0 / ms : 0.0;
}

void AfterRun(const BenchReport&)
{
    Minute& m = TheMinute();
    if (!m.ok || m.frameMs.empty()) {
        std::printf("no city frame: %s\n", m.why.c_str());
        return;
    }
    const double median = Percentile(m.frameMs, 0.5);
    const double p99 = Percentile(m.frameMs, 0.99);
    double calls = 0.0;
    double materials = 0.0;
    for (size_t i = 0; i < m.drawCalls.size(); ++i) {
        calls += m.drawCalls[i];
        materials += m.materials[i];
    }
    calls /= static_cast<double>(m.drawCalls.size());
    materials /= static_cast<double>(m.materials.size());
    const double ratio = materials > 0.0 ? calls / materials : 0.0;
    // A frame that drew nothing (no shader compiled) meets no target.
    const bool drew = calls > 0.0;

    // The plain program, once the engine has drawn its last frame.
    m.video->Gpu()->Use();
    std::vector<double> plainMs;
    double triangles = 0.0;
    double plainDraws = 0.0;
    double plainMaterials = 0.0;
    double untaken = 0.0;
    {
        bench::PlainGl plain;
        for (const bench::PlainFrame& f : m.taken) {
            std::vector<double> ms = plain.Time(f, kPlainDrawsOfEach);
            plainMs.insert(plainMs.end(), ms.begin(), ms.end());
            triangles += static_cast<double>(f.Triangles());
            plainDraws += static_cast<double>(f.runs.size());
            plainMaterials += f.materials;
            untaken += f.untaken;
        }
    }
    const double taken = static_cast<double>(std::max<size_t>(m.taken.size(), 1));
    const double plainMedian = Percentile(plainMs, 0.5);

    std::printf("demo city at %d x %d, level 0's first minute (%d frames, one a step), the cab driven round from its "
                "start; out at most: %d traffic cars, %d trams, %d pedestrians\n",
                kWidth, kHeight, kMinute, m.mostTraffic, m.mostTrams, m.mostPedestrians);
    std::printf("  over %zu frames (%zu more taken apart for the plain program), at least %.0f frames a second:\n",
                m.frameMs.size(), m.taken.size(), kTargetFps);
    std::printf("  frame median %.2f ms: %.1f frames a second: %s\n", median, Fps(median),
                drew && Fps(median) >= kTargetFps ? "met" : "MISSED");
    std::printf("  frame 99th percentile %.2f ms: %.1f frames a second: %s\n", p99, Fps(p99),
                drew && Fps(p99) >= kTargetFps ? "met" : "MISSED");
    std::printf("  draw calls per frame %.1f, materials in view %.1f: %.2f calls per material (at most %.1f): %s\n",
                calls, materials, ratio, kTargetCallsPerMaterial,
                drew && ratio <= kTargetCallsPerMaterial ? "met" : "MISSED");
    std::printf("  plain GL program on the same device, %zu frames taken from the minute: %.0f triangles (the engine "
                "counted %.0f primitives), %.1f draws for %.1f materials a frame (%.1f engine draws not taken), "
                "median %.2f ms\n",
                m.taken.size(), triangles / taken, m.takenPrimitives / taken, plainDraws / taken,
                plainMaterials / taken, untaken / taken, plainMedian);
    std::printf("frame against a plain GL program drawing the same triangles: %.2f (engine frame median %.2f ms / "
                "plain %.2f ms; %.2f draws per material against the plain program's %.2f)\n",
                plainMedian > 0.0 ? median / plainMedian : 0.0, median, plainMedian, ratio,
                plainMaterials > 0.0 ? plainDraws / plainMaterials : 0.0);
    if (!drew)
        std::printf("  nothing drew: the shaders did not compile (is the compiler program dchlslc built?)\n");
}

} // namespace

DC_BENCH_MAIN(AfterRun)
