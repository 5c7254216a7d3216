// One fixed step of 8 cars driving on the demo road mesh, on one core: the
// cars' driving steps ("dcUpdate" to each) plus the physics step (collision
// and integration), and the cars' steps alone; their ratio is the share of
// the driving model in the step. Cars that leave the road are put back.
#include "BenchDemoCity.h"
#include "BenchReport.h"

#include "engine/core/dcEngineMessages.h"
#include "engine/physics/dcPhysicsWorld.h"
#include "game/vehicles/dcCarNet.h"
#include "game/layer/dcGameLayer.h"
#include "game/world/dcNodeGraph.h"

#include <cstdio>
#include <memory>
#include <vector>

namespace {

constexpr int32_t kCars = 8;
constexpr float kDt = 1.0f / 75.0f;

struct Road {
    bench::DemoCity city;
    std::vector<dcCar_S*> cars;
    std::vector<dcVector3> starts;
    bool ok = false;

    Road()
    {
        dcCarType* demo = city.Load();
        const auto& nodes = dcGetRoadGraph().Nodes();
        if (!demo || nodes.empty())
            return;
        for (int32_t i = 0; i < kCars; ++i) {
            auto* car = new dcCar_S(demo);
            const dcVector3 at = nodes[static_cast<size_t>(i * 7) % nodes.size()].position;
            if (!car->SpawnAt(0, at, dcQuaternionIdentity, dcVector3Zero))
                return;
            car->SetThrottle(1.0f);
            car->SetSteer(0.2f * static_cast<float>(i % 3 - 1));
            cars.push_back(car);
            starts.push_back(at);
        }
        ok = true;
    }

    void CarSteps()
    {
        for (dcCar_S* car : cars) {
            float dt = kDt;
            car->HandleMessage(dcMsgUpdate, &dt, sizeof(dt), 0);
        }
    }
    void Physics()
    {
        dcPhysicsWorld& physics = city.layer->GetWorld().GetPhysicsWorld();
        physics.BeginStep();
        physics.Collide();
        physics.Step(kDt);
    }
    // Off the road or wrecked: back to the start, driving again.
    void KeepOnRoad()
    {
        for (size_t i = 0; i < cars.size(); ++i) {
            const dcVector3 p = cars[i]->GetPosition();
            const dcVector3 d = p - starts[i];
            if (p.y < starts[i].y - 50.0f || dcVec3Dot(d, d) > 1500.0f * 1500.0f) {
                cars[i]->Spawn(starts[i], dcQuaternionIdentity, dcVector3Zero);
                cars[i]->SetThrottle(1.0f);
            }
        }
    }
};

Road& TheRoad()
{
    static Road road;
    return road;
}

void FixedStep(benchmark::State& state)
{
    Road& road = TheRoad();
    if (!road.ok) {
        state.SkipWithError("the demo road could not be loaded");
        return;
    }
    int32_t n = 0;
    for (auto _ : state) {
        road.CarSteps();
        road.Physics();
        if (++n % 150 == 0)
            road.KeepOnRoad();
    }
}
BENCHMARK(FixedStep)->Unit(benchmark::kMicrosecond);

void CarSteps(benchmark::State& state)
{
    Road& road = TheRoad();
    if (!road.ok) {
        state.SkipWithError("the demo road could not be loaded");
        return;
    }
    int32_t n = 0;
    for (auto _ : state) {
        road.CarSteps();
        // The physics step keeps the cars moving, outside the measure.
        if (++n % 4 == 0) {
            state.PauseTiming();
            road.Physics();
            if (n % 600 == 0)
                road.KeepOnRoad();
            state.ResumeTiming();
        }
    }
}
BENCHMARK(CarSteps)->Unit(benchmark::kMicrosecond);

void AfterRun(const BenchReport& report)
{
    std::printf("%d cars on the demo road, one fixed step of 1/75 s\n", kCars);
    std::printf("  car steps + physics step: %.1f us\n", report.Ns("FixedStep") / 1e3);
    std::printf("  car steps alone:          %.1f us\n", report.Ns("CarSteps") / 1e3);
    report.PrintRatio("car steps / fixed step", "CarSteps", "FixedStep");
}

} // namespace

DC_BENCH_MAIN(AfterRun)
