// One fixed step of a car firing its chain gun at full spin on the demo
// road, with the spent-shell pool full (512 shells in flight or at rest) and
// the bouncing spheres they use: the collision pass and physics step (the
// spheres gather the road's surfaces, the shells fall and bounce) and the
// scene's update (the car steps its gun, which fires a bullet and a shell
// in most steps; each new bullet casts its ray). The gun is given again,
// outside the measure, before it runs dry.
//
// Printed: microseconds per step.
#include "BenchDemoCity.h"
#include "BenchReport.h"

#include "engine/core/dcEngineMessages.h"
#include "engine/core/dcScene.h"
#include "engine/physics/dcPhysicsWorld.h"
#include "game/vehicles/dcCarNet.h"
#include "game/weapons/dcBullet.h"
#include "game/weapons/dcCarMiniGun.h"
#include "game/weapons/dcShellCasing.h"
#include "game/weapons/dcWeaponGive.h"
#include "game/layer/dcGameLayer.h"
#include "game/world/dcNodeGraph.h"

#include <cstdio>

namespace {

constexpr float kDt = 1.0f / 75.0f;

struct Range {
    bench::DemoCity city;
    dcCar_S* car = nullptr;
    dcCarMiniGun* gun = nullptr;
    bool ok = false;

    Range()
    {
        dcCarType* demo = city.Load();
        const auto& nodes = dcGetRoadGraph().Nodes();
        if (!demo || nodes.empty())
            return;
        dcInstallCarWeapons();
        car = new dcCar_S(demo);
        if (!car->SpawnAt(0, nodes[0].position, dcQuaternionIdentity, dcVector3Zero))
            return;
        Arm();
        // Firing until every shell of the pool is out.
        for (int32_t i = 0; i < 2000 && dcShellCasing::FreeCount() > 0; ++i)
            Step();
        ok = dcShellCasing::FreeCount() == 0 && gun && gun->Spin() == 1.0f;
    }
    void Arm()
    {
        gun = static_cast<dcCarMiniGun*>(dcGiveWeaponByCode(car, dcCarWeapon::kMiniGun));
        if (!gun)
            return;
        gun->Input(true, true, false, false);
        while (gun->Spin() < 1.0f)
            Step();
    }
    void Step()
    {
        dcPhysicsWorld& physics = city.layer->GetWorld().GetPhysicsWorld();
        physics.BeginStep();
        physics.Collide();
        physics.Step(kDt);
        float dt = kDt;
        city.layer->GetScene()->Broadcast(dcMsgUpdate, &dt, sizeof(dt), 0);
    }
};

Range& TheRange()
{
    static Range range;
    return range;
}

void FiringStep(benchmark::State& state)
{
    Range& range = TheRange();
    if (!range.ok) {
        state.SkipWithError("the demo road or the chain gun could not be had");
        return;
    }
    for (auto _ : state) {
        range.Step();
        if (range.gun->BulletsLeft() < 100) {
            state.PauseTiming();
            range.car->SetWeapon(nullptr);
            range.Arm();
            state.ResumeTiming();
        }
    }
    state.counters["shells"] = static_cast<double>(dcShellCasing::Active().size());
    state.counters["spheres"] = static_cast<double>(dcBouncingSphere::LiveCount());
    state.counters["bullets"] = static_cast<double>(dcBullet::LiveCount());
}
BENCHMARK(FiringStep)->Unit(benchmark::kMicrosecond);

void AfterRun(const BenchReport& report)
{
    std::printf("a chain gun firing at full spin with %zu active shells and %d spheres, one fixed step of 1/75 s:\n",
                dcShellCasing::Active().size(), dcBouncingSphere::LiveCount());
    std::printf("  %.1f us\n", report.Ns("FiringStep") / 1e3);
}

} // namespace

DC_BENCH_MAIN(AfterRun)
