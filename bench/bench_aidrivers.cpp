// One fixed step of 8 demo cars under computer drivers on the demo roads,
// each chasing the next (the last the first): the drivers' steps, the cars'
// driving steps and the physics step, and the drivers' steps alone. Cars
// that leave the city are put back where they started.
#include "BenchDemoCity.h"
#include "BenchReport.h"

#include "engine/core/dcEngineMessages.h"
#include "engine/core/dcScene.h"
#include "engine/physics/dcPhysicsWorld.h"
#include "game/vehicles/dcAIDriver.h"
#include "game/vehicles/dcCarNet.h"
#include "game/layer/dcGameLayer.h"
#include "game/world/dcNodeGraph.h"

#include <cstdio>
#include <vector>

namespace {

constexpr int32_t kCars = 8;
// The drivers, the cars and the physics all advance by this same step, so 150 iterations stand for
// two seconds of driving.
constexpr float kStep = 1.0f / 75.0f;

// The three vectors run in parallel: index i is one car, its driver and its start. `ok` turns true
// only at the constructor's end, so an early return leaves it false and both benchmarks skip.
struct Chase {
    bench::DemoCity city;
    std::vector<dcCar_S*> cars;
    std::vector<dcAIDriver*> drivers;
    std::vector<dcVector3> starts;
    bool ok = false;

    Chase()
    {
        dcCarType* demo = city.Load();
        const auto& nodes = dcGetRoadGraph().Nodes();
        dcScene* scene = city.layer->GetScene();
        if (!demo || nodes.empty() || !scene)
            return;
        for (int32_t i = 0; i < kCars; ++i) {
            auto* car = new dcCar_S(demo);
            // Every fifth node, wrapping round: with 12 nodes the cars take 0, 5, 10, 3, 8, 1, 6
            // and 11. The empty check above keeps the modulo from dividing by zero.
            const dcVector3 at = nodes[static_cast<size_t>(i * 5) % nodes.size()].position;
            if (!car->SpawnAt(0, at, dcQuaternionIdentity, dcVector3Zero))
                return;
            auto* driver = new dcAIDriver;
            if (!scene->Add(driver))
                return;
            driver->AssignCar(car);
            driver->mode = 0;
            driver->StartAtNearestNode();
            cars.push_back(car);
            drivers.push_back(driver);
            starts.push_back(at);
        }
        // A second loop, because a car's target must already exist to have an id. The modulo
        // closes the ring: car 7 chases (7 + 1) % 8 = car 0.
        for (int32_t i = 0; i < kCars; ++i)
            drivers[static_cast<size_t>(i)]->candidates = {cars[static_cast<size_t>((i + 1) % kCars)]->GetInstanceId()};
        ok = true;
    }

    void DriverSteps()
    {
        for (dcAIDriver* driver : drivers)
            driver->Update(kStep);
    }
    void CarSteps()
    {
        for (dcCar_S* car : cars) {
            // The message takes the step by address, so each car gets its own copy and a handler
            // that wrote to it could not change the next car's step.
            float dt = kStep;
            car->HandleMessage(dcMsgUpdate, &dt, sizeof(dt), 0);
        }
    }
    void Physics()
    {
        dcPhysicsWorld& physics = city.layer->GetWorld().GetPhysicsWorld();
        physics.BeginStep();
        physics.Collide();
        physics.Step(kStep);
    }
    void KeepInTheCity()
    {
        for (size_t i = 0; i < cars.size(); ++i) {
            const dcVector3 p = cars[i]->GetPosition();
            // Fallen more than 50 units below the start, or over 3000 away in any direction.
            // Squares are compared to save the root: 3001 units give 9,006,001 against 9,000,000.
            if (p.y < starts[i].y - 50.0f || (p - starts[i]).LengthSq() > 3000.0f * 3000.0f) {
                cars[i]->Spawn(starts[i], dcQuaternionIdentity, dcVector3Zero);
                // The car has jumped, so its driver must pick a node afresh from the new place.
                drivers[i]->StartAtNearestNode();
            }
        }
    }
};

Chase& TheChase()
{
    // Built on the first call, before any timed loop, so loading is not measured. Later calls
    // carry on with the cars wherever the previous run left them.
    static Chase chase;
    return chase;
}

void FixedStep(benchmark::State& state)
{
    Chase& chase = TheChase();
    if (!chase.ok) {
        state.SkipWithError("the demo roads could not be loaded");
        return;
    }
    int32_t n = 0;
    for (auto _ : state) {
        chase.Physics();
        chase.DriverSteps();
        chase.CarSteps();
        if (++n % 150 == 0)
            chase.KeepInTheCity();
    }
}
BENCHMARK(FixedStep)->Unit(benchmark::kMicrosecond);

void DriverSteps(benchmark::State& state)
{
    Chase& chase = TheChase();
    if (!chase.ok) {
        state.SkipWithError("the demo roads could not be loaded");
        return;
    }
    int32_t n = 0;
    for (auto _ : state) {
        // The same cycle as in FixedStep, entered at the drivers: drivers, cars, physics, then
        // drivers again.
        chase.DriverSteps();
        // The cars and the physics keep the chase going, outside the measure.
        state.PauseTiming();
        chase.CarSteps();
        chase.Physics();
        if (++n % 150 == 0)
            chase.KeepInTheCity();
        state.ResumeTiming();
    }
}
BENCHMARK(DriverSteps)->Unit(benchmark::kMicrosecond);

void AfterRun(const BenchReport& report)
{
    std::printf("%d computer-driven cars chasing one another on the demo roads, one fixed step of 1/75 s\n", kCars);
    // Ns gives 0 for a benchmark that was filtered out, so its line then reads 0.0. Dividing by
    // 1e3 turns nanoseconds into microseconds.
    std::printf("  one step (drivers, cars, physics): %.1f us\n", report.Ns("FixedStep") / 1e3);
    std::printf("  the drivers' steps alone:          %.1f us\n", report.Ns("DriverSteps") / 1e3);
    report.PrintRatio("drivers / step", "DriverSteps", "FixedStep");
}

} // namespace

DC_BENCH_MAIN(AfterRun)
