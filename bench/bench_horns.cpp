// The records a host sends each client for 8 cars on the demo road over a
// real loopback connection, with every horn idle and then with every horn
// held, in the same run: one game step per iteration (each car applies its
// driver's last input, which holds the horn button, then the physics step),
// and the frames the server sent its client counted over the timed steps.
// A horn sends one record when it starts and one when it stops, so the two
// figures differ by next to nothing; the ratio is printed.
#include "BenchDemoCity.h"

#include "engine/core/dcEngineMessages.h"
#include "engine/net/dcClientScene.h"
#include "engine/net/dcServerScene.h"
#include "engine/net/dcSocketClient.h"
#include "engine/net/dcSocketServer.h"
#include "engine/physics/dcPhysicsWorld.h"
#include "game/vehicles/dcCarNet.h"
#include "game/world/dcNodeGraph.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

constexpr int32_t kCars = 8;
constexpr float kStep = 1.0f / 75.0f;

struct Loopback {
    bench::DemoCity city;
    dcServerScene* host = nullptr;
    dcSocketServer* server = nullptr;
    dcClientScene client;
    dcSocketClient socket;
    std::vector<dcCar_S*> cars;
    int32_t clientId = 0;
    bool ok = false;

    static Loopback& Get()
    {
        static Loopback* loopback = new Loopback;
        return *loopback;
    }

    Loopback()
    {
        dcCarType* demo = city.Load();
        const auto& nodes = dcGetRoadGraph().Nodes();
        if (!demo || nodes.empty())
            return;
        host = new dcServerScene;
        city.layer->ReplaceScene(host);
        server = new dcSocketServer;
        host->SetTransport(server);
        if (!server->Start("127.0.0.1", 0, false))
            return;
        city.layer->SetServer(server, host);
        client.SetTransport(&socket);
        if (!socket.Connect("127.0.0.1", server->GetPort()))
            return;
        for (int32_t i = 0; i < 2000 && server->ConnectionCount() == 0; ++i) {
            server->Update(0.0f);
            socket.Update(0.0f, true);
        }
        if (server->ConnectionCount() == 0)
            return;
        for (int32_t i = 0; i < kCars; ++i) {
            auto* car = new dcCar_S(demo);
            const dcVector3 at = nodes[static_cast<size_t>(i * 7) % nodes.size()].position;
            if (!car->SpawnAt(0, at, dcQuaternionIdentity, dcVector3Zero))
                return;
            cars.push_back(car);
        }
        ok = true;
    }

    // Every car's driver holds the horn, or lets it go.
    void Horns(bool held)
    {
        for (dcCar_S* car : cars) {
            dcCarInputRecord input;
            input.hornHeld = input.hornPressed = held ? 1 : 0;
            car->HandleMessage(dcMsgCarInput, &input, sizeof(input), 0);
        }
    }

    void Step()
    {
        float dt = kStep;
        host->Broadcast(dcMsgUpdate, &dt, sizeof(dt), 0);
        dcPhysicsWorld& physics = city.layer->GetWorld().GetPhysicsWorld();
        physics.BeginStep();
        physics.Collide();
        physics.Step(kStep);
        server->Update(kStep);
        // The client reads, so the connection never backs up.
        socket.Update(kStep, true);
    }

    int64_t FramesSent() const { return server->Counters().framesSent; }
};

std::map<std::string, double>& PerSecond()
{
    static std::map<std::string, double> figures;
    return figures;
}

void Run(benchmark::State& state, bool held, const char* name)
{
    Loopback& loop = Loopback::Get();
    if (!loop.ok) {
        state.SkipWithError("the demo road or the loopback connection is not there");
        return;
    }
    loop.Horns(held);
    // A second of play first: the horn records of the change go out.
    for (int32_t i = 0; i < 75; ++i)
        loop.Step();
    const int64_t before = loop.FramesSent();
    int64_t steps = 0;
    for (auto _ : state) {
        loop.Step();
        ++steps;
    }
    const double seconds = static_cast<double>(steps) * kStep;
    const double perSecond = seconds > 0.0 ? static_cast<double>(loop.FramesSent() - before) / seconds : 0.0;
    state.counters["records_per_s"] = perSecond;
    PerSecond()[name] = perSecond;
}

void BM_IdleHorns(benchmark::State& state)
{
    Run(state, false, "idle");
}
void BM_HeldHorns(benchmark::State& state)
{
    Run(state, true, "held");
}
BENCHMARK(BM_IdleHorns)->Iterations(1500);
BENCHMARK(BM_HeldHorns)->Iterations(1500);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    const double idle = PerSecond()["idle"];
    const double held = PerSecond()["held"];
    std::printf("records per second the host sends its client, 8 cars: idle horns %.1f, held horns %.1f\n", idle,
                held);
    if (idle > 0.0)
        std::printf("held / idle: %.3f\n", held / idle);
    return 0;
}
