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
#include "BenchOneCore.h"

#include "engine/files/dcDirectoryFileSystem.h"
#include "engine/files/dcFileSystem.h"
#include "engine/files/dcPackageFileSystem.h"
#include "engine/input/dcInputCode.h"
#include "engine/render/D3D9Video.h"
#include "engine/runtime/dcEngine.h"
#include "frontend/dcDisplayModes.h"
#include "game/modes/dcGameFactory.h"
#include "game/modes/dcVurnGame.h"
#include "game/modes/dcVurnLoadScreen.h"
#include "game/modes/dcVurn_S.h"
#include "game/population/dcPedestrians.h"
#include "game/population/dcTraffic.h"
#include "game/vehicles/dcCar.h"
#include "game/vehicles/dcCarType.h"
#include "game/world/dcFixedStep.h"
#include "game/world/dcFrontEndServices.h"
#include "game/world/dcGameLayer.h"
#include "game/world/dcKeyBindings.h"
#include "os/osClock.h"
#include "os/osGpuDevice.h"
#include "tools/dcmkdata/DemoData.h"
#include "tools/fixtures/KeyDevice.h"
#include "tools/fixtures/WorkDir.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int32_t kWidth = 800;
constexpr int32_t kHeight = 600;
constexpr int32_t kOtherCars = 7;
constexpr float kStepsPerSecond = 75.0f;
constexpr int32_t kTimedFrames = 300;
// Frames of play before the timing: the traffic drives in and the
// pedestrians come out.
constexpr int32_t kWarmUpFrames = 75 * 8;
constexpr double kTargetFps = 60.0;
constexpr double kTargetCallsPerMaterial = 2.0;

dcString S(const char* s)
{
    return dcString::FromChars(s);
}

// A frame clock that moves exactly one fixed step per frame.
class StepClock : public osClock {
public:
    uint32_t Milliseconds() const override
    {
        return 1000u + static_cast<uint32_t>(static_cast<double>(steps) * 1000.0 / kStepsPerSecond);
    }
    bool QueryFrequency(int64_t& frequency) const override
    {
        frequency = static_cast<int64_t>(kStepsPerSecond);
        return true;
    }
    bool QueryCounter(int64_t& count) const override
    {
        count = steps;
        return true;
    }
    int64_t steps = 0;
};

struct Street {
    fixtures::WorkDir dir;
    fixtures::KeyDevice keys;
    StepClock clock;
    D3D9Video* video = nullptr;
    std::unique_ptr<dcGameLayer> layer;
    std::unique_ptr<dcVurnLoadScreen> screen;
    dcVurnGame* mode = nullptr;
    std::vector<dcCar_S*> cars;
    std::vector<double> frameMs;
    std::vector<int32_t> drawCalls;
    std::vector<int32_t> materials;
    std::string why;
    bool ok = false;

    Street()
    {
        if (!dcWriteDemoData(dir.Path())) {
            why = "the demo data could not be written";
            return;
        }
        dcMountFileSystem(new dcDirectoryFileSystem);
        dcMountFileSystem(new dcPackageFileSystem(S("Data.DCP")));
        dcEngine* engine = dcGetEngine();
        engine->Init(1);
        video = static_cast<D3D9Video*>(dcCreateVideo());
        video->Init(nullptr, {kWidth, kHeight});
        if (!video->Gpu()) {
            why = "no headless GL device";
            return;
        }
        dcSetInputDevice(&keys);
        engine->Start(video, nullptr, &keys, S("English"));
        dcSetDefaultKeyBindings();
        dcInstallGameHooks();
        layer = std::make_unique<dcGameLayer>(video);
        engine->SetClock(&clock);
        engine->Begin();

        dcGetConfig().currentLevel = 0;
        screen = std::make_unique<dcVurnLoadScreen>(0);
        screen->deleteOnPop = false;
        engine->SwitchMLP(screen.get(), true);
        for (int32_t i = 0; i < 5000 && engine->GetActiveMLP() != layer.get(); ++i)
            Frame();
        mode = dynamic_cast<dcVurnGame*>(layer->GetGame());
        if (!mode || mode->Choice().Count() < 1) {
            why = "level 0 did not load into the cab game";
            return;
        }
        keys.Press(dcKeyReturn);
        for (int32_t i = 0; i < 20 && mode->state != dcVurnGame::kPlaying; ++i)
            Frame();
        keys.Release(dcKeyReturn);
        keys.EndStep();
        if (mode->state != dcVurnGame::kPlaying || !mode->GetCab()) {
            why = "Return did not take the cab";
            return;
        }
        if (!AddCars())
            return;
        auto* traffic = dynamic_cast<dcTraffic_S*>(layer->traffic);
        auto* peds = dynamic_cast<dcPedestrians*>(layer->pedestrians);
        if (!traffic || !peds) {
            why = "the level made no traffic or pedestrian manager";
            return;
        }
        dcGetPopulationMakers().setDensity(traffic, 1.0f);
        peds->density = 1.0f;
        for (int32_t i = 0; i < kWarmUpFrames; ++i) {
            Frame();
            Tend();
        }
        ok = true;
    }

    // Seven cars on Main Street, in their lanes, throttle held.
    bool AddCars()
    {
        dcCarType* demo = dcFindCarType(S("demo"));
        if (!demo) {
            why = "no demo car type";
            return false;
        }
        for (int32_t i = 0; i < kOtherCars; ++i) {
            const bool east = i % 2 == 0;
            const dcVector3 at = {-900.0f + 300.0f * static_cast<float>(i), 5.0f, east ? -20.0f : 20.0f};
            dcMatrix look = dcMatrixIdentity;
            dcMatrixLookDirection(look, {east ? 1.0f : -1.0f, 0.0f, 0.0f});
            auto* car = new dcCar_S(demo);
            if (!car->SpawnAt(0, at, dcQuatFromMatrix(look), dcVector3Zero)) {
                why = "a car could not be spawned";
                return false;
            }
            car->SetThrottle(0.7f);
            cars.push_back(car);
        }
        return true;
    }

    // One engine frame of one fixed step, finished by the GPU.
    void Frame()
    {
        keys.asked.clear();
        dcFixedStep::Accumulator() = -1e-5f;
        ++clock.steps;
        dcGetEngine()->Tick();
        video->Gpu()->Finish();
    }

    // Outside the timing: the level's clock kept from running out and the
    // cab kept whole.
    void Tend()
    {
        mode->timeLeft = 170.0f;
        if (dcVurn_S* cab = mode->GetCab())
            cab->health = std::max(cab->health, 500.0f);
    }

    int32_t PedestriansOut() const
    {
        auto* peds = dynamic_cast<dcPedestrians*>(layer->pedestrians);
        return peds ? static_cast<int32_t>(peds->Active().size()) : 0;
    }
    int32_t TrafficOut() const
    {
        auto* traffic = dynamic_cast<dcTraffic*>(layer->traffic);
        return traffic ? static_cast<int32_t>(traffic->Active().size()) : 0;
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
        street.Tend();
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
    std::printf("demo city at %d x %d, behind the cab at its start on Main Street: %d more cars, %d traffic cars and "
                "%d pedestrians out\n",
                kWidth, kHeight, kOtherCars, street.TrafficOut(), street.PedestriansOut());
    std::printf("  draw calls per frame %.1f, materials in view %.1f: %.2f calls per material (at most %.1f): %s\n",
                calls, materials, ratio, kTargetCallsPerMaterial, ratio <= kTargetCallsPerMaterial ? "met" : "MISSED");
    std::printf("  frame median %.2f ms, 95th percentile %.2f ms: %.1f frames a second (at least %.0f): %s\n", median,
                Percentile(street.frameMs, 0.95), fps, kTargetFps, fps >= kTargetFps ? "met" : "MISSED");
}

} // namespace

DC_BENCH_MAIN(AfterRun)
