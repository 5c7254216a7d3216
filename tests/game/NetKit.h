// The loopback harness of the networked game tests: the game layer's scene
// becomes a host (a server scene with a socket server on 127.0.0.1), and a
// client scene with its own socket client, its own physics world (no
// gravity, no city) and its own configuration joins it. Pump moves the
// records both ways; Step runs one world step on both sides (the host's
// physics with the game world). The host runs under the program's
// configuration, the client's side under its own.
#pragma once

#include "engine/core/dcEngineMessages.h"
#include "engine/net/dcClientScene.h"
#include "engine/net/dcServerScene.h"
#include "engine/net/dcSocketClient.h"
#include "engine/net/dcSocketServer.h"
#include "engine/physics/dcPhysicsWorld.h"
#include "game/services/dcFrontEndServices.h"
#include "game/layer/dcGameLayer.h"
#include "tests/engine/net/test_net_probe.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace gametest {

class NetKit {
public:
    // Host first, then connect; false (with a test failure) when either fails.
    bool Start(dcGameLayer& layer)
    {
        m_layer = &layer;
        host = new dcServerScene;
        layer.ReplaceScene(host);
        host->SetDefaultReceiver(&hostLobby);
        auto* server = new dcSocketServer;
        host->SetTransport(server);
        if (!server->Start("127.0.0.1", 0, false)) {
            delete server;
            ADD_FAILURE() << "no loopback server";
            return false;
        }
        layer.SetServer(server, host);
        client.SetDefaultReceiver(&clientLobby);
        client.SetTransport(&socket);
        if (!socket.Connect("127.0.0.1", server->GetPort())) {
            ADD_FAILURE() << "no loopback connection";
            return false;
        }
        clientPhysics.SetGravity({0.0f, 0.0f, 0.0f});
        return PumpUntil([&] { return !hostLobby.Of(dcMsgConnectMessage).empty(); });
    }
    void Stop()
    {
        if (m_layer)
            m_layer->Shutdown();
        m_layer = nullptr;
    }

    void Pump()
    {
        if (m_layer && m_layer->GetServer())
            m_layer->GetServer()->Update(0.0f);
        dcConfigInUse own(&clientConfig);
        socket.Update(0.0f, true);
    }
    bool PumpUntil(const std::function<bool()>& done)
    {
        return nettest::PumpUntil(done, [&] { Pump(); });
    }

    // "dcUpdate" to the chosen scenes, then their physics steps.
    void Step(float dt, bool hostSide = true, bool clientSide = true)
    {
        if (hostSide) {
            float hostDt = dt;
            host->Broadcast(dcMsgUpdate, &hostDt, sizeof(hostDt), 0);
            PhysicsStep(m_layer->GetWorld().GetPhysicsWorld(), dt);
        }
        if (clientSide) {
            dcConfigInUse own(&clientConfig);
            float clientDt = dt;
            client.Broadcast(dcMsgUpdate, &clientDt, sizeof(clientDt), 0);
            PhysicsStep(clientPhysics, dt);
        }
    }

    dcServerScene* host = nullptr;
    nettest::Probe hostLobby;
    dcClientScene client;
    dcSocketClient socket;
    nettest::Probe clientLobby;
    dcPhysicsWorld clientPhysics;
    dcConfig clientConfig;

private:
    static void PhysicsStep(dcPhysicsWorld& world, float dt)
    {
        world.BeginStep();
        world.Collide();
        world.Step(dt);
    }

    dcGameLayer* m_layer = nullptr;
};

} // namespace gametest
