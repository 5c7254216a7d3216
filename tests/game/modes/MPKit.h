// The loopback harness of the multiplayer games. The test's game layer hosts
// a game of the demo city through the real load screen, with its own client
// joined as every host's is. Each client is a machine of its own in the same
// process: a game layer without video or city (its physics has no gravity,
// as nothing stands under its cars), its client scene and connection, made
// current while it runs; its game is made as a load screen's first steps
// make it, and it reports its load to the host's screen; the markers of the
// host's world stand in for the world it would load. Frames move on a hand
// clock; the clients' worlds step as the game layer's fixed step does.
#pragma once

#include "engine/core/dcEngineMessages.h"
#include "engine/net/dcClientScene.h"
#include "engine/net/dcServerScene.h"
#include "engine/net/dcSocketClient.h"
#include "engine/net/dcSocketServer.h"
#include "game/modes/dcGameFactory.h"
#include "game/modes/dcMPGame_C.h"
#include "game/modes/dcMPGame_S.h"
#include "game/modes/dcVurnLoadScreen.h"
#include "game/vehicles/dcCarNet.h"
#include "game/vehicles/dcDriver.h"
#include "game/population/dcPedType.h"
#include "game/vehicles/dcCarType.h"
#include "game/world/dcFrontEndServices.h"
#include "game/world/dcGameLayer.h"
#include "game/world/dcKeyBindings.h"
#include "tests/engine/net/test_net_probe.h"
#include "tests/game/GameTestKit.h"
#include "tools/dcmpsoak/MPLoopback.h"
#include "tools/fixtures/KeyDevice.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace mptest {

using gametest::S;
using nettest::Probe;

// The id every machine's load screen has.
constexpr int32_t kScreenId = 1000;

// The layer is the current one for the scope; the one before comes back.
class Current {
public:
    explicit Current(dcGameLayer* layer) : m_before(dcGameLayer::Get())
    {
        if (layer)
            layer->MakeCurrent();
    }
    ~Current()
    {
        if (m_before)
            m_before->MakeCurrent();
    }
    Current(const Current&) = delete;
    Current& operator=(const Current&) = delete;

private:
    dcGameLayer* m_before;
};

// One client machine.
class ClientMachine {
public:
    ~ClientMachine() { Close(); }

    // Its layer, scene and connection; the host's layer stays current.
    bool Join(int32_t port)
    {
        dcGameLayer* host = dcGameLayer::Get();
        layer = std::make_unique<dcGameLayer>(nullptr);
        scene = new dcClientScene;
        layer->ReplaceScene(scene);
        socket = new dcSocketClient;
        scene->SetTransport(socket);
        layer->SetClient(socket, scene);
        layer->GetWorld().GetPhysicsWorld().SetGravity({0.0f, 0.0f, 0.0f});
        const bool ok = scene->AddWithId(&screen, kScreenId) && socket->Connect("127.0.0.1", port);
        if (host)
            host->MakeCurrent();
        return ok;
    }

    // What the load screen's steps do to the client's game: the layer
    // reset, the game of the code, loaded; then the report of the load.
    void Load(int32_t code)
    {
        Current current(layer.get());
        mploop::MakeClientGame(*layer, code);
        const dcVurnLoadingRecord record = {id, 1.0f};
        scene->Send(kScreenId, dcMsgVurnLoadingMessage, &record, sizeof(record));
    }

    // Reads what came, without running the game.
    void Pump()
    {
        Current current(layer.get());
        socket->Update(0.0f, true);
    }

    // dt of the machine's time: what came is delivered, then the world
    // steps as the game layer's fixed step runs them (input, physics,
    // update), up to one step ahead.
    void Run(float dt)
    {
        Current current(layer.get());
        socket->Update(dt, true);
        if (!started && !screen.Of(dcMsgVurnStartMessage).empty()) {
            started = true;
            if (dcGameMode* game = layer->GetGame())
                if (auto* g = dynamic_cast<dcGame*>(game))
                    g->RestartPopulation();
        }
        mploop::StepClientWorld(*layer, dt, m_ahead);
    }

    dcMPGame_C* Game() const { return layer ? dynamic_cast<dcMPGame_C*>(layer->GetGame()) : nullptr; }

    void Close()
    {
        if (!layer)
            return;
        dcGameLayer* before = dcGameLayer::Get();
        layer->MakeCurrent();
        layer->Shutdown();
        layer.reset();
        if (before && before != dcGameLayer::Get())
            before->MakeCurrent();
        scene = nullptr;
        socket = nullptr;
    }

    // Where its load screen would stand: the load records come here.
    Probe screen;
    std::unique_ptr<dcGameLayer> layer;
    // Owned by the layer.
    dcClientScene* scene = nullptr;
    dcSocketClient* socket = nullptr;
    int32_t id = 0;
    bool started = false;

private:
    float m_ahead = 0.0f;
};

// A connection that plays no part and records what reaches its game
// object's id (every record the host sends to every client).
struct Listener {
    dcClientScene scene;
    dcSocketClient socket;
    Probe game;

    bool Join(int32_t port)
    {
        scene.SetDefaultReceiver(&game);
        scene.SetTransport(&socket);
        return socket.Connect("127.0.0.1", port);
    }
    void Pump() { socket.Update(0.0f, true); }
};

// The test's game layer hosts with its own client joined; clients join it.
class MPTest : public gametest::GameTest {
protected:
    void SetUp() override
    {
        GameTest::SetUp();
        if (HasFatalFailure())
            return;
        MountDemoData();
        if (HasFatalFailure())
            return;
        std::srand(7);
        dcGetConfig() = dcConfig();
        dcPlayerCarTypes().clear();
        dcTrafficCarTypes().clear();
        dcLoadCarTypes();
        ASSERT_FALSE(dcPlayerCarTypes().empty());
        dcSetInputDevice(&keys);
        m_throttle = {KeyThrottle.code1, KeyThrottle.code2};
        dcSetKeyCodes(KeyThrottle, dcKeyUp, dcInputNone);
    }

    void TearDown() override
    {
        clients.clear();
        listener.reset();
        frames.reset();
        // The engine's stack may still hold the load screen (the game's
        // fade-in had not ended); a fresh engine for the next test, as if it
        // ran first, rather than one that ticks a screen that is gone.
        dcGetEngine()->Shutdown();
        screen.reset();
        if (game) {
            game->MakeCurrent();
            game->Players().clear();
            game->Shutdown();
        }
        ownScene.reset();
        dcSetGameMaker(dcGameClass::Race, nullptr);
        dcSetGameMaker(dcGameClass::Capture, nullptr);
        dcSetKeyCodes(KeyThrottle, m_throttle.first, m_throttle.second);
        dcSetInputDevice(nullptr);
        dcFreePedTypes();
        dcGetConfig() = dcConfig();
        game.reset();
        dcPlayerCarTypes().clear();
        dcTrafficCarTypes().clear();
        GameTest::TearDown();
    }

    // The bare multiplayer game on both sides for the race's codes.
    static void UseBaseGames()
    {
        dcSetGameMaker(dcGameClass::Race, [](const dcGameOrder& order) -> dcGame* {
            if (order.host)
                return new dcMPGame_S;
            return new dcMPGame_C;
        });
    }

    // The load screen of the code, the layer hosting with its own client,
    // then the clients' machines joined with their games made; the names
    // and colours of the rows are the host's "Host" and the clients'
    // "Client 1", "Client 2", ...
    void Host(int32_t code, int32_t clientCount, bool withListener = false)
    {
        screen = std::make_unique<dcVurnLoadScreen>(code);
        screen->deleteOnPop = false;
        screen->SetWorldFile(S("Maps\\Test.DCW"));
        frames = std::make_unique<gametest::EngineFrames>(screen.get());
        auto* scene = new dcServerScene;
        game->ReplaceScene(scene);
        scene->SetDefaultReceiver(&hostLobby);
        auto* server = new dcSocketServer;
        scene->SetTransport(server);
        ASSERT_TRUE(server->Start("127.0.0.1", 0, false));
        game->SetServer(server, scene);
        ownScene = std::make_unique<dcClientScene>();
        auto* own = new dcSocketClient;
        ownScene->SetTransport(own);
        game->SetClient(own, ownScene.get());
        ASSERT_TRUE(own->Connect("127.0.0.1", server->GetPort()));
        ownId = NextConnection();
        own->SetClientId(ownId);
        const int32_t type = dcPlayerCarTypes().front()->id;
        screen->rows.push_back({ownId, S("Host"), {1.0f, 0.0f, 0.0f, 1.0f}, type});
        for (int32_t i = 0; i < clientCount; ++i) {
            auto client = std::make_unique<ClientMachine>();
            ASSERT_TRUE(client->Join(server->GetPort()));
            client->id = NextConnection();
            client->socket->SetClientId(client->id);
            const float shade = static_cast<float>(i + 1) / static_cast<float>(clientCount + 1);
            screen->rows.push_back({client->id, dcFormat("Client %d", i + 1), {0.0f, shade, 1.0f - shade, 1.0f}, type});
            clients.push_back(std::move(client));
        }
        if (withListener) {
            listener = std::make_unique<Listener>();
            ASSERT_TRUE(listener->Join(server->GetPort()));
            NextConnection();
        }
        ASSERT_TRUE(screen->Register(kScreenId));
        for (auto& client : clients)
            client->Load(code);
    }

    int32_t NextConnection()
    {
        const size_t before = hostLobby.Of(dcMsgConnectMessage).size();
        EXPECT_TRUE(nettest::PumpUntil([&] { return hostLobby.Of(dcMsgConnectMessage).size() > before; },
                                       [&] { game->GetServer()->Update(0.0f); }));
        return hostLobby.Of(dcMsgConnectMessage).back().extra;
    }

    // One frame of ms milliseconds on the host, then on every client that
    // runs (the others only read what came).
    void Frame(uint32_t ms)
    {
        frames->Frame(ms);
        // Every machine loads the same world, so the drop points' indices
        // agree.
        if (!m_markersGiven && game->IsLoaded()) {
            m_markersGiven = true;
            for (auto& client : clients)
                client->layer->GetWorld().Locators() = game->GetWorld().Locators();
        }
        for (size_t i = 0; i < clients.size(); ++i) {
            if (Silent(i))
                clients[i]->Pump();
            else
                clients[i]->Run(static_cast<float>(ms) * 0.001f);
        }
        if (listener)
            listener->Pump();
    }
    // Frames until done, at most the game time given.
    bool FramesUntil(const std::function<bool()>& done, float seconds, uint32_t ms = 50)
    {
        for (float t = 0.0f; t <= seconds; t += static_cast<float>(ms) * 0.001f) {
            if (done())
                return true;
            Frame(ms);
        }
        return done();
    }
    // Loaded, started on every machine, and every machine has every player.
    bool Start()
    {
        const auto all = static_cast<size_t>(clients.size() + 1);
        return FramesUntil(
            [&] {
                if (dcGetEngine()->GetActiveMLP() != game.get() || !HostGame() || HostGame()->players.size() != all)
                    return false;
                for (auto& client : clients)
                    if (!client->Game() || client->Game()->players.size() != all)
                        return false;
                return true;
            },
            120.0f, 100);
    }
    // Every message the machines still have on their way delivered.
    void Settle()
    {
        nettest::PumpIdle([&] {
            game->GetServer()->Update(0.0f);
            for (auto& client : clients)
                client->Pump();
            if (listener)
                listener->Pump();
        });
    }

    dcMPGame_S* HostGame() const { return dynamic_cast<dcMPGame_S*>(game->GetGame()); }
    bool Silent(size_t client) const
    {
        for (size_t s : silent)
            if (s == client)
                return true;
        return false;
    }

    fixtures::KeyDevice keys;
    Probe hostLobby;
    std::unique_ptr<dcClientScene> ownScene;
    int32_t ownId = 0;
    std::unique_ptr<dcVurnLoadScreen> screen;
    std::unique_ptr<gametest::EngineFrames> frames;
    std::vector<std::unique_ptr<ClientMachine>> clients;
    // Clients that only read (their games do not run).
    std::vector<size_t> silent;
    std::unique_ptr<Listener> listener;

private:
    std::pair<dcInputCode, dcInputCode> m_throttle;
    bool m_markersGiven = false;
};

} // namespace mptest
