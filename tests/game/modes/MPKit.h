// The loopback harness of the multiplayer games. The test's game layer hosts
// a game of the demo city through the real load screen, with its own client
// joined as every host's is. Each client is a machine of its own in the same
// process: a game layer without video or city (its physics has no gravity,
// as nothing stands under its cars), its own configuration, its client
// scene and connection, made current while it runs; it joins as the
// multiplayer screen joins (a new client scene takes over its layer's
// entities); its game is made as a load screen's first steps make it, with
// the host's time limit, and it reports its load to the host's screen; the
// markers of the host's world stand in for the world it would load, and a
// few props of its own, put in its scene by its first load and kept there
// from game to game, for that world's objects. The host runs under the
// program's configuration. Frames move on a hand clock; the clients' worlds
// step as the game layer's fixed step does. A game ends as the menus end
// it, and the same machines can play the next one.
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
#include "game/services/dcFrontEndServices.h"
#include "game/layer/dcGameLayer.h"
#include "game/services/dcKeyBindings.h"
#include "tests/engine/net/test_net_probe.h"
#include "tests/game/GameTestKit.h"
#include "tools/dcmpsoak/MPLoopback.h"
#include "tools/fixtures/KeyDevice.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace mptest {

using gametest::S;
using nettest::Probe;

// The id every machine's load screen has.
constexpr int32_t kScreenId = 1000;

// The configuration of the machine whose layer it is; null (the program's)
// for the host's.
inline std::map<const dcGameLayer*, dcConfig*>& MachineConfigs()
{
    static std::map<const dcGameLayer*, dcConfig*> configs;
    return configs;
}
inline dcConfig* ConfigOf(const dcGameLayer* layer)
{
    auto found = MachineConfigs().find(layer);
    return found == MachineConfigs().end() ? nullptr : found->second;
}

// The layer is the current one for the scope and its machine's
// configuration the one in use; the ones before come back.
class Current {
public:
    explicit Current(dcGameLayer* layer) : m_before(dcGameLayer::Get()), m_config(ConfigOf(layer))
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
    dcConfigInUse m_config;
};

// Stands in for an object of a client's world: put in the scene by the
// machine's first load and kept there, as a loaded city's objects are.
class Prop : public dcEntity {
public:
    dcString GetClassName() const override { return dcString::FromChars("MPKitProp"); }
    int32_t GetClassId() const override { return 0x4d50504b; }
    bool HandlesMessage(int32_t) const override { return false; }
    bool HandleMessage(int32_t, void*, int32_t, int32_t) override { return false; }
};

// One client machine.
class ClientMachine {
public:
    ~ClientMachine() { Close(); }

    // Its layer (made at the first join), a new client scene that takes
    // the layer's entities over, as the multiplayer screen's Join makes it,
    // and its connection; the host's layer stays current. A machine that
    // played before first ends that game and its connection, as the
    // multiplayer screen does when it is entered.
    bool Join(int32_t port)
    {
        dcGameLayer* host = dcGameLayer::Get();
        if (!layer) {
            dcConfigInUse own(&config);
            layer = std::make_unique<dcGameLayer>(nullptr);
            MachineConfigs()[layer.get()] = &config;
            layer->GetWorld().GetPhysicsWorld().SetGravity({0.0f, 0.0f, 0.0f});
        }
        {
            Current current(layer.get());
            if (screen.GetScene())
                screen.GetScene()->Remove(&screen);
            layer->Shutdown();
            scene = new dcClientScene;
            layer->ReplaceScene(scene);
            socket = new dcSocketClient;
            scene->SetTransport(socket);
            layer->SetClient(socket, scene);
            started = false;
            screen.got.clear();
        }
        const bool ok = scene->AddWithId(&screen, kScreenId) && socket->Connect("127.0.0.1", port);
        if (host)
            host->MakeCurrent();
        return ok;
    }

    // What the load screen's steps do to the client's game: the layer
    // reset, the game of the code with the time limit of the host's lobby,
    // loaded; the props of its world in its scene at the first load; then
    // the report of the load.
    void Load(int32_t code, int32_t minutesIndex)
    {
        Current current(layer.get());
        mploop::MakeClientGame(*layer, code, minutesIndex);
        if (props.empty()) {
            for (int32_t i = 0; i < kProps; ++i) {
                props.push_back(std::make_unique<Prop>());
                scene->Add(props.back().get());
            }
        }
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
        {
            dcConfigInUse own(&config);
            layer->MakeCurrent();
            layer->Shutdown();
            props.clear();
            MachineConfigs().erase(layer.get());
            layer.reset();
        }
        if (before && before != dcGameLayer::Get())
            before->MakeCurrent();
        scene = nullptr;
        socket = nullptr;
    }

    static constexpr int32_t kProps = 64;
    // The machine's own configuration, as a program of its own has.
    dcConfig config;
    // Where its load screen would stand: the load records come here.
    Probe screen;
    std::vector<std::unique_ptr<Prop>> props;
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
        for (int32_t i = 0; i < clientCount; ++i)
            clients.push_back(std::make_unique<ClientMachine>());
        ASSERT_NO_FATAL_FAILURE(Seat(code, withListener));
    }

    // The game ended as the menus end it (every machine's game reset and its
    // connections closed), then the next game of the code hosted and the
    // same client machines joined and loaded.
    void NextGame(int32_t code)
    {
        EndGame();
        ASSERT_NO_FATAL_FAILURE(Seat(code, false));
    }

    void EndGame()
    {
        frames.reset();
        dcGetEngine()->SetMLP(nullptr, false);
        listener.reset();
        game->MakeCurrent();
        game->Players().clear();
        game->Shutdown();
        screen.reset();
        ownScene.reset();
        m_markersGiven = false;
    }

    // The load screen of the code, the layer hosting with its own client,
    // and every client machine joined and loaded.
    void Seat(int32_t code, bool withListener)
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
        const auto count = static_cast<int32_t>(clients.size());
        for (int32_t i = 0; i < count; ++i) {
            ClientMachine& client = *clients[static_cast<size_t>(i)];
            ASSERT_TRUE(client.Join(server->GetPort()));
            client.id = NextConnection();
            client.socket->SetClientId(client.id);
            const float shade = static_cast<float>(i + 1) / static_cast<float>(count + 1);
            screen->rows.push_back({client.id, dcFormat("Client %d", i + 1), {0.0f, shade, 1.0f - shade, 1.0f}, type});
        }
        if (withListener) {
            listener = std::make_unique<Listener>();
            ASSERT_TRUE(listener->Join(server->GetPort()));
            NextConnection();
        }
        ASSERT_TRUE(screen->Register(kScreenId));
        // The time limit the host's lobby tells every client in its
        // game-type record.
        const int32_t minutes = dcGetConfig().lobbyMinutes;
        for (auto& client : clients)
            client->Load(code, minutes);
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
