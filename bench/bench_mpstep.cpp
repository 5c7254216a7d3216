// One host step of a multiplayer game with eight players on loopback: the
// host's own player and seven client machines in this process, each joined
// over a real loopback connection (tools/dcmpsoak/MPLoopback.h), every car
// driven by random keys through its player's driver. The race (code 30) and
// the capture game (code 32) of the demo city are timed in turn. Each timed
// iteration is one host frame of exactly one fixed step (1/75 s): the
// server reads what the clients sent (their input and pings), the host's
// own client reads what came back to it, and the world's step runs the cars,
// the traffic and the game, which sends the cars' snapshots, the pings and
// the game's records to every client. The clients' steps run between the
// host's, outside the timing; the program pins itself to one core. After
// the run it prints the step's median and mean and the bytes per second the
// host sent each client (the server's counters over the timed steps).
#include "BenchOneCore.h"

#include "engine/net/dcSocketServer.h"
#include "game/modes/dcMPGame_C.h"
#include "game/modes/dcMPGame_S.h"
#include "game/vehicles/dcCarType.h"
#include "game/world/dcFixedStep.h"
#include "tools/dcmpsoak/MPLoopback.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int32_t kClients = 7;
constexpr float kStep = 1.0f / 75.0f;
constexpr int32_t kTimedSteps = 3000;
// Seconds of play before the timing: the cars under way, the traffic out.
constexpr int32_t kWarmUpSteps = 75 * 15;

struct Figures {
    std::string why;
    std::vector<double> stepUs;
    // Per client: bytes and records the host sent it, and records it sent
    // the host, per second of game time.
    std::vector<double> bytesPerSecond;
    std::vector<double> recordsPerSecond;
    std::vector<double> recordsInPerSecond;
    size_t players = 0;
};

std::map<int32_t, Figures>& Results()
{
    static std::map<int32_t, Figures> results;
    return results;
}

// The host (kept for the whole program: the engine holds its devices to
// the end), with the clients of the session under way.
struct Session {
    mploop::Host host;
    std::vector<std::unique_ptr<mploop::ClientMachine>> clients;
    bool opened = false;

    static Session& Get()
    {
        static Session* session = new Session;
        return *session;
    }

    bool Start(int32_t code, std::string& why)
    {
        if (!opened && !host.Open(false)) {
            why = host.Failure();
            return false;
        }
        opened = true;
        if (!host.Serve(code)) {
            why = host.Failure();
            return false;
        }
        const int32_t type = dcPlayerCarTypes().front()->id;
        std::vector<mploop::Seat> seats;
        for (int32_t i = 0; i < kClients; ++i) {
            clients.push_back(std::make_unique<mploop::ClientMachine>(100u + static_cast<uint32_t>(i)));
            if (!clients.back()->Connect(host.Port()) || !host.Admit(*clients.back())) {
                why = "a client could not join";
                return false;
            }
            seats.push_back({clients.back().get(), type});
        }
        if (!host.Start(type, seats)) {
            why = host.Failure();
            return false;
        }
        for (int32_t i = 0; i < 75 * 120 && !AllIn(); ++i)
            Frame();
        if (!AllIn()) {
            why = "the game did not start on every machine";
            return false;
        }
        for (int32_t i = 0; i < kWarmUpSteps; ++i)
            Frame();
        return true;
    }

    bool AllIn() const
    {
        if (!host.InGame())
            return false;
        const size_t players = host.Game()->players.size();
        for (const auto& client : clients)
            if (!client->Started() || !client->Game() || client->Game()->players.size() != players)
                return false;
        return players == kClients + 1;
    }

    // One host frame of exactly one step (its clock kept from running
    // out), then the clients'.
    void HostFrame()
    {
        if (dcMPGame_S* game = host.Game())
            game->timeLeft = 600.0f;
        dcFixedStep::Accumulator() = -1e-5f;
        host.Frame(kStep);
    }
    void ClientFrames()
    {
        for (auto& client : clients)
            client->Run(kStep);
    }
    void Frame()
    {
        HostFrame();
        ClientFrames();
    }

    void End()
    {
        host.EndSession();
        clients.clear();
    }
};

void HostStep(benchmark::State& state)
{
    const auto code = static_cast<int32_t>(state.range(0));
    Figures& figures = Results()[code];
    Session& session = Session::Get();
    if (!session.Start(code, figures.why)) {
        state.SkipWithError(figures.why.c_str());
        session.End();
        return;
    }
    dcSocketServer* server = session.host.Server();
    std::vector<dcStreamCounters> before;
    for (const auto& client : session.clients)
        before.push_back(server->ClientCounters(client->id));
    figures.stepUs.reserve(kTimedSteps);
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        session.HostFrame();
        const auto t1 = std::chrono::steady_clock::now();
        figures.stepUs.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
        state.PauseTiming();
        session.ClientFrames();
        state.ResumeTiming();
    }
    const double seconds = static_cast<double>(figures.stepUs.size()) * kStep;
    for (size_t i = 0; i < session.clients.size(); ++i) {
        const dcStreamCounters after = server->ClientCounters(session.clients[i]->id);
        figures.bytesPerSecond.push_back(static_cast<double>(after.bytesSent - before[i].bytesSent) / seconds);
        figures.recordsPerSecond.push_back(static_cast<double>(after.framesSent - before[i].framesSent) / seconds);
        figures.recordsInPerSecond.push_back(static_cast<double>(after.framesReceived - before[i].framesReceived) /
                                             seconds);
    }
    figures.players = session.host.Game() ? session.host.Game()->players.size() : 0;
    if (!session.AllIn())
        state.SkipWithError("a machine left the game during the timing");
    state.counters["players"] = static_cast<double>(figures.players);
    session.End();
}
BENCHMARK(HostStep)->Arg(30)->Arg(32)->Unit(benchmark::kMicrosecond)->Iterations(kTimedSteps);

double Mean(const std::vector<double>& v)
{
    double sum = 0.0;
    for (double x : v)
        sum += x;
    return v.empty() ? 0.0 : sum / static_cast<double>(v.size());
}

void AfterRun(const BenchReport&)
{
    for (const auto& [code, f] : Results()) {
        const char* name = code == 30 ? "the race" : code == 32 ? "the capture game" : "game";
        if (f.stepUs.empty()) {
            std::printf("%s (code %d): no figures: %s\n", name, code, f.why.c_str());
            continue;
        }
        std::printf("%s (code %d), %zu players on loopback, one host step (1/75 s) on one core:\n", name, code,
                    f.players);
        std::printf("  median %.1f us, mean %.1f us, 95th percentile %.1f us over %zu steps\n",
                    Percentile(f.stepUs, 0.5), Mean(f.stepUs), Percentile(f.stepUs, 0.95), f.stepUs.size());
        std::printf("  sent to each client: %.0f bytes/s (%.1f kB/s) in %.0f records/s on average; it sent the host "
                    "%.1f records/s\n",
                    Mean(f.bytesPerSecond), Mean(f.bytesPerSecond) / 1024.0, Mean(f.recordsPerSecond),
                    Mean(f.recordsInPerSecond));
        std::printf("  bytes/s per client:");
        for (double b : f.bytesPerSecond)
            std::printf(" %.0f", b);
        std::printf("\n");
    }
}

} // namespace

DC_BENCH_MAIN_ONE_CORE(AfterRun)
