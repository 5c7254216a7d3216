// Lobbies on loopback in one program: a host made as the join/host screen's
// Host makes it (a server scene and transport on 127.0.0.1, its own client
// connected to it) and clients made as Join makes them, each a lobby of its
// own that owns its objects. The host runs under the program's
// configuration (the engine's frames may drive its lobby); each client has
// a configuration of its own, in use while its lobby runs, as a separate
// program has. The engine's frame time is the lobbies' dt; each lobby's
// switches (main menu, load screen) are written down instead of made, since
// the machines share one engine.
#pragma once

#include "engine/net/dcClientScene.h"
#include "engine/net/dcServerScene.h"
#include "engine/net/dcSocketClient.h"
#include "engine/net/dcSocketServer.h"
#include "frontend/dcLobbyRecords.h"
#include "frontend/dcVurnMPLobby.h"
#include "game/services/dcFrontEndServices.h"
#include "tests/engine/net/test_net_probe.h"
#include "tests/frontend/test_menus_kit.h"

#include <memory>
#include <string>
#include <vector>

namespace lobbytest {

using guitest::Str;

struct Machine {
    // A client (ownConfig) runs under its own configuration, the host under
    // the program's.
    explicit Machine(bool ownConfig = false) : m_ownConfig(ownConfig)
    {
        lobby.switchTo = [this](MLP* screen) { switches.push_back(screen); };
    }
    ~Machine()
    {
        dcConfigInUse use(ConfigInUse());
        if (entered)
            lobby.Leave();
    }

    // The configuration its lobby runs under: its own, or null for the
    // program's.
    dcConfig* ConfigInUse() { return m_ownConfig ? &config : nullptr; }
    // Runs what the machine does under its configuration.
    template <typename F> void Use(F f)
    {
        dcConfigInUse use(ConfigInUse());
        f();
    }

    // As Host: the server on a port of the system's choice, without
    // announcements, and its own client connected.
    bool Host()
    {
        dcConfigInUse use(ConfigInUse());
        auto* server = new dcSocketServer;
        auto* serverScene = new dcServerScene;
        serverScene->SetTransport(server);
        auto* client = new dcSocketClient;
        auto* clientScene = new dcClientScene;
        clientScene->SetTransport(client);
        const bool ok = server->Start("127.0.0.1", 0, false) && client->Connect("127.0.0.1", server->GetPort());
        lobby.TakeNetwork({client, clientScene, server, serverScene});
        return ok;
    }
    // As Join.
    bool Join(int32_t port)
    {
        dcConfigInUse use(ConfigInUse());
        auto* client = new dcSocketClient;
        auto* clientScene = new dcClientScene;
        clientScene->SetTransport(client);
        const bool ok = client->Connect("127.0.0.1", port);
        lobby.TakeNetwork({client, clientScene});
        return ok;
    }
    void Enter()
    {
        dcConfigInUse use(ConfigInUse());
        lobby.Enter();
        entered = true;
    }
    void Update()
    {
        dcConfigInUse use(ConfigInUse());
        lobby.Update();
    }
    int32_t Port() const { return lobby.Network().server ? lobby.Network().server->GetPort() : 0; }
    int32_t Id() const { return lobby.Network().client ? lobby.Network().client->GetClientId() : 0; }

    std::vector<std::string> Names() const
    {
        std::vector<std::string> names;
        for (const dcLobbyEntry& e : lobby.Players())
            names.push_back(Str(e.name));
        return names;
    }
    std::vector<int32_t> Ids() const
    {
        std::vector<int32_t> ids;
        for (const dcLobbyEntry& e : lobby.Players())
            ids.push_back(e.clientId);
        return ids;
    }
    std::vector<std::string> Chat() const
    {
        std::vector<std::string> lines;
        for (const dcString& s : lobby.ChatLines())
            lines.push_back(Str(s));
        return lines;
    }
    bool ChatHas(const std::string& line) const
    {
        for (const dcString& s : lobby.ChatLines())
            if (Str(s) == line)
                return true;
        return false;
    }
    bool SwitchedTo(MLP* screen) const
    {
        for (MLP* s : switches)
            if (s == screen)
                return true;
        return false;
    }

    dcVurnMPLobby lobby;
    std::vector<MLP*> switches;
    bool entered = false;
    // A client's own configuration.
    dcConfig config;

private:
    bool m_ownConfig;
};

// A peer that writes its records by hand.
struct RawPeer {
    dcClientScene scene;
    dcSocketClient socket;
    nettest::Probe got;
    bool Join(int32_t port)
    {
        scene.SetDefaultReceiver(&got);
        scene.SetTransport(&socket);
        return socket.Connect("127.0.0.1", port);
    }
    void Pump() { socket.Update(0.0f, true); }
};

class LobbyTest : public menutest::MenuTest {
protected:
    explicit LobbyTest(bool withVideo = false) : MenuTest(withVideo) {}

    void SetUp() override
    {
        MenuTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // The lobbies' dt: the frame time of one engine frame on the idle
        // screen.
        ShowMLP(&idle);
        Frame(1);
    }
    void TearDown() override
    {
        // A lobby on the screen leaves it before it goes.
        for (auto& m : machines) {
            if (engine && engine->GetActiveMLP() == &m->lobby) {
                engine->SetMLP(&idle, false);
                m->entered = false;
            }
        }
        machines.clear();
        MenuTest::TearDown();
    }

    // The host, entered and named, its own client logged in.
    Machine& MakeHost(const char* name = "Host")
    {
        machines.push_back(std::make_unique<Machine>());
        Machine& m = *machines.back();
        dcGetConfig().playerName = dcString::FromChars(name);
        m.Enter();
        EXPECT_TRUE(m.Host());
        EXPECT_TRUE(PumpUntil([&] { return Named(m, 1); }));
        return m;
    }
    // A client joined under the name, once every lobby lists it by name.
    Machine& Join(const char* name)
    {
        machines.push_back(std::make_unique<Machine>(true));
        Machine& m = *machines.back();
        m.config.playerName = dcString::FromChars(name);
        m.Enter();
        EXPECT_TRUE(m.Join(machines.front()->Port()));
        const size_t all = Playing();
        EXPECT_TRUE(PumpUntil([&] {
            for (auto& other : machines)
                if (other->lobby.OwnsNetwork() && !Named(*other, all))
                    return false;
            return true;
        })) << name;
        return m;
    }
    // The lobbies that still own their objects.
    size_t Playing() const
    {
        size_t n = 0;
        for (auto& m : machines)
            n += m->lobby.OwnsNetwork() ? 1 : 0;
        return n;
    }
    static bool Named(const Machine& m, size_t count)
    {
        if (m.lobby.Players().size() != count)
            return false;
        for (const dcLobbyEntry& e : m.lobby.Players())
            if (e.name.IsEmpty())
                return false;
        return true;
    }

    // One update of every lobby that owns its objects.
    void Pump()
    {
        for (auto& m : machines)
            if (m->lobby.OwnsNetwork())
                m->Update();
    }
    bool PumpUntil(const std::function<bool()>& done)
    {
        return nettest::PumpUntil(done, [&] { Pump(); });
    }
    void Settle()
    {
        nettest::PumpIdle([&] { Pump(); });
    }

    dcString T(int32_t key) { return *engine->GetText(key); }
    std::string Line(const char* format, const char* a, int32_t key, const char* b = nullptr)
    {
        return Str(b ? dcFormat(format, a, T(key).c_str(), b) : dcFormat(format, a, T(key).c_str()));
    }

    std::vector<std::unique_ptr<Machine>> machines;
};

} // namespace lobbytest
