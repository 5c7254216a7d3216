// Seven clients joining a host's lobby over loopback, timed from the first
// connection until every lobby's player table holds all eight players (the
// host's own client and the seven), each by name. The host is made as the
// join/host screen's Host makes it (a server on 127.0.0.1 and its own client
// connected), each client as Join makes it; all are lobbies of this process,
// updated in turn as frames of no time. Prints the time of one join in ms.
#include "BenchReport.h"

#include "engine/net/dcClientScene.h"
#include "engine/net/dcServerScene.h"
#include "engine/net/dcSocketClient.h"
#include "engine/net/dcSocketServer.h"
#include "frontend/dcLobbyRecords.h"
#include "frontend/dcVurnMPLobby.h"
#include "game/services/dcFrontEndServices.h"

#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

constexpr int32_t kClients = 7;
constexpr int32_t kPlayers = kClients + 1;

bool AllJoined(const std::vector<std::unique_ptr<dcVurnMPLobby>>& lobbies)
{
    for (const auto& lobby : lobbies) {
        if (static_cast<int32_t>(lobby->Players().size()) != kPlayers)
            return false;
        for (const dcLobbyEntry& e : lobby->Players())
            if (e.name.IsEmpty())
                return false;
    }
    return true;
}

// One join of all; false when it did not end within a minute.
bool JoinAll()
{
    std::vector<std::unique_ptr<dcVurnMPLobby>> lobbies;
    auto host = std::make_unique<dcVurnMPLobby>();
    host->switchTo = [](MLP*) {};
    host->Enter();
    auto* server = new dcSocketServer;
    auto* serverScene = new dcServerScene;
    serverScene->SetTransport(server);
    auto* own = new dcSocketClient;
    auto* ownScene = new dcClientScene;
    ownScene->SetTransport(own);
    if (!server->Start("127.0.0.1", 0, false) || !own->Connect("127.0.0.1", server->GetPort()))
        return false;
    host->TakeNetwork({own, ownScene, server, serverScene});
    const int32_t port = server->GetPort();
    lobbies.push_back(std::move(host));
    for (int32_t i = 0; i < kClients; ++i) {
        auto lobby = std::make_unique<dcVurnMPLobby>();
        lobby->switchTo = [](MLP*) {};
        lobby->Enter();
        auto* client = new dcSocketClient;
        auto* scene = new dcClientScene;
        scene->SetTransport(client);
        if (!client->Connect("127.0.0.1", port))
            return false;
        lobby->TakeNetwork({client, scene});
        lobbies.push_back(std::move(lobby));
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (!AllJoined(lobbies)) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        for (auto& lobby : lobbies)
            lobby->Update();
    }
    for (auto& lobby : lobbies)
        lobby->Leave();
    return true;
}

void BM_SevenClientsJoin(benchmark::State& state)
{
    dcGetConfig().playerName = dcString::FromChars("Player");
    for (auto _ : state) {
        if (!JoinAll()) {
            state.SkipWithError("the lobbies did not all fill within a minute");
            return;
        }
    }
}
BENCHMARK(BM_SevenClientsJoin)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    BenchReport report;
    benchmark::RunSpecifiedBenchmarks(&report);
    std::printf("7 clients joined a host until every player table held 8 players: %.2f ms\n",
                report.Ns("BM_SevenClientsJoin") / 1e6);
    benchmark::Shutdown();
    return 0;
}
