// One step of the player's cab standing on the demo road with ten fares
// waiting around it, each looking for the cab, building its door path and
// walking it: the cab's step plus the ten fares' steps, on one core, no
// device. A fare that comes within reach of the door goes back to where it
// started, so that all ten keep looking and walking.
#include "BenchDemoCity.h"
#include "BenchReport.h"

#include "engine/core/dcEngineMessages.h"
#include "engine/core/dcMatrix.h"
#include "engine/core/dcScene.h"
#include "game/modes/dcVurnDropPoint.h"
#include "game/modes/dcVurnPed.h"
#include "game/modes/dcVurn_S.h"
#include "game/population/dcPedType.h"
#include "game/layer/dcGameLayer.h"
#include "game/world/dcPedGraph.h"
#include "game/layer/dcPlayer.h"

#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

constexpr int32_t kFares = 10;
constexpr float kDt = 1.0f / 75.0f;
const dcVector3 kCabAt = {300.0f, 0.0f, 20.0f};

struct Rank {
    bench::DemoCity city;
    dcVurn_S* cab = nullptr;
    dcPlayer* player = nullptr;
    dcVurnDropPoint drop;
    std::vector<std::unique_ptr<dcVurnPed>> fares;
    std::vector<dcVector3> starts;
    bool ok = false;

    Rank()
    {
        dcCarType* demo = city.Load();
        if (!demo)
            return;
        dcLoadPedTypes();
        dcPedType* walker = dcFindPedType(dcString::FromChars("Walker"));
        dcPedGraph& graph = dcGetPedGraph();
        if (!demo || !walker || graph.Count() == 0)
            return;
        cab = new dcVurn_S(demo);
        dcMatrix look = dcMatrixIdentity;
        dcMatrixLookDirection(look, {-1.0f, 0.0f, 0.0f});
        if (!cab->SpawnAt(0, kCabAt, dcQuatFromMatrix(look), dcVector3Zero))
            return;
        player = new dcPlayer;
        player->SetCarId(cab->GetInstanceId());
        city.layer->GetScene()->Add(player);
        city.layer->Players().push_back(player);
        for (int32_t i = 0; i < 75; ++i)
            Step();
        drop.SetPosition({-1000.0f, 5.0f, 1100.0f});
        dcPedNode* node = graph.Node(graph.FindNearestNode(kCabAt, false));
        for (int32_t i = 0; i < kFares; ++i) {
            auto fare = std::make_unique<dcVurnPed>(walker);
            fare->PlaceAsFare(node, &drop);
            // On a ring round the cab, within the 100 units that bring
            // them to the door.
            const float a = 6.2831853f * static_cast<float>(i) / kFares;
            const dcVector3 at = kCabAt + dcVector3{70.0f * std::cos(a), 0.0f, 70.0f * std::sin(a)};
            fare->SetFootPoint(at);
            starts.push_back(at);
            fares.push_back(std::move(fare));
        }
        ok = true;
    }
    ~Rank()
    {
        fares.clear();
        if (city.layer)
            city.layer->Players().clear();
        if (cab)
            cab->Destroy();
        if (player)
            player->Destroy();
        city.layer.reset();
        dcFreePedTypes();
        dcUnmountAll();
    }

    void Step()
    {
        float dt = kDt;
        cab->HandleMessage(dcMsgUpdate, &dt, sizeof(dt), 0);
        for (auto& fare : fares)
            fare->HandleMessage(dcMsgUpdate, &dt, sizeof(dt), 0);
    }
    // Fares near the door (before they are near enough to get in) walk
    // again from their start.
    void KeepLooking()
    {
        dcVector3 at;
        cab->GetPosition(at);
        const dcVector3 door =
            at + dcVec3TransformNormal(cab->GetCarType()->doorPos[0], dcQuatToMatrix(cab->GetRotation()));
        for (size_t i = 0; i < fares.size(); ++i) {
            dcVector3 d = fares[i]->GetPosition() - door;
            d.y = 0.0f;
            if (d.Length() < 25.0f)
                fares[i]->SetFootPoint(starts[i]);
        }
    }
    int32_t Approaching() const
    {
        int32_t n = 0;
        for (const auto& fare : fares)
            n += fare->GetCurrentPathPoint() ? 1 : 0;
        return n;
    }
};

Rank& TheRank()
{
    static Rank rank;
    return rank;
}

void CabWithTenFares(benchmark::State& state)
{
    Rank& rank = TheRank();
    if (!rank.ok) {
        state.SkipWithError("the demo city could not be loaded");
        return;
    }
    for (auto _ : state) {
        rank.Step();
        state.PauseTiming();
        rank.KeepLooking();
        state.ResumeTiming();
    }
    if (rank.cab->GetPassenger())
        state.SkipWithError("a fare got in");
}
BENCHMARK(CabWithTenFares)->Unit(benchmark::kMicrosecond);

void AfterRun(const BenchReport& report)
{
    Rank& rank = TheRank();
    std::printf("a standing cab and %d waiting fares, %d of them walking to its door\n", kFares,
                rank.ok ? rank.Approaching() : 0);
    std::printf("  one step of the cab and its fares: %.1f us\n", report.Ns("CabWithTenFares") / 1e3);
}

} // namespace

DC_BENCH_MAIN(AfterRun)
