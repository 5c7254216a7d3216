// An air strike on the demo road, on one core: its fifteen rockets fall from
// 1000 units and more above the demo car, explode on the city and their
// explosions grow and end. One iteration is the whole strike, step by fixed
// step (the car's step and the physics step) until no rocket and no
// explosion is left.
//
// Printed: the steps a strike takes and the microseconds per step.
#include "BenchDemoCity.h"
#include "BenchOneCore.h"
#include "BenchReport.h"

#include "engine/core/dcEngineMessages.h"
#include "engine/physics/dcPhysicsWorld.h"
#include "game/vehicles/dcCarNet.h"
#include "game/weapons/dcCarAirStrike.h"
#include "game/weapons/dcExplosion.h"
#include "game/weapons/dcRocketProjectile.h"
#include "game/weapons/dcWeaponGive.h"
#include "game/world/dcNodeGraph.h"

#include <cstdio>

namespace {

constexpr float kDt = 1.0f / 75.0f;
// A strike that has not ended in this many steps has gone wrong.
constexpr int32_t kMostSteps = 20 * 75;

struct Strike {
    bench::DemoCity city;
    dcCar_S* car = nullptr;
    bool ok = false;
    int32_t steps = 0;

    Strike()
    {
        dcCarType* demo = city.Load();
        const auto& nodes = dcGetRoadGraph().Nodes();
        if (!demo || nodes.empty())
            return;
        dcInstallCarWeapons();
        car = new dcCar_S(demo);
        ok = car->SpawnAt(0, nodes[0].position, dcQuaternionIdentity, dcVector3Zero);
    }
    void Step()
    {
        float dt = kDt;
        car->HandleMessage(dcMsgUpdate, &dt, sizeof(dt), 0);
        dcPhysicsWorld& physics = city.layer->GetWorld().GetPhysicsWorld();
        physics.BeginStep();
        physics.Collide();
        physics.Step(kDt);
    }
    // Fires one strike and steps until it is over; the steps it took.
    int32_t Run()
    {
        dcGiveAirStrike(car)->Fire();
        int32_t n = 0;
        while ((!dcRocketProjectile::Active().empty() || dcExplosion::LiveCount() > 0) && n < kMostSteps) {
            Step();
            ++n;
        }
        return n;
    }
};

Strike& TheStrike()
{
    static Strike strike;
    return strike;
}

void AirStrike(benchmark::State& state)
{
    Strike& strike = TheStrike();
    if (!strike.ok) {
        state.SkipWithError("the demo road could not be loaded");
        return;
    }
    int64_t steps = 0;
    for (auto _ : state)
        steps += strike.Run();
    strike.steps = state.iterations() > 0 ? static_cast<int32_t>(steps / state.iterations()) : 0;
}
BENCHMARK(AirStrike)->Unit(benchmark::kMillisecond);

void AfterRun(const BenchReport& report)
{
    const int32_t steps = TheStrike().steps;
    std::printf("An air strike's 15 rockets falling and exploding on the demo road, fixed steps of 1/75 s\n");
    std::printf("  steps per strike: %d\n", steps);
    if (steps > 0)
        std::printf("  per step:         %.1f us\n", report.Ns("AirStrike") / 1e3 / steps);
}

} // namespace

DC_BENCH_MAIN_ONE_CORE(AfterRun)
