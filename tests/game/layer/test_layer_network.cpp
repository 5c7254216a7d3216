// The game layer's network connections on loopback: a hosting layer pumps
// its server and a joined layer its client every frame, whether or not the
// game is paused, and Shutdown closes them so the other side sees the
// disconnect.
#include "engine/net/dcClientScene.h"
#include "engine/net/dcServerScene.h"
#include "engine/net/dcSocketClient.h"
#include "engine/net/dcSocketServer.h"
#include "tests/engine/net/test_net_probe.h"
#include "tests/game/GameTestKit.h"
#include "tests/game/LayerKit.h"

#include <gtest/gtest.h>

namespace {

using nettest::Probe;
using nettest::PumpUntil;

const int32_t kRecord = nettest::Record("dcLayerTestRecord");

class LayerNetwork : public gametest::GameTest {
protected:
    void TearDown() override
    {
        if (game)
            game->Shutdown();
        GameTest::TearDown();
    }
};

TEST_F(LayerNetwork, AHostingLayerPumpsItsServerEveryFrameAndShutdownDisconnectsTheClient)
{
    // Hosting: the layer's entities move into the server scene, which the
    // layer then owns; the layer owns the server.
    Probe lobby;
    layertest::Recorder recorder;
    Scene()->Add(&recorder);
    auto* scene = new dcServerScene;
    game->ReplaceScene(scene);
    EXPECT_EQ(game->GetScene(), scene);
    EXPECT_EQ(scene->Find(static_cast<int32_t>(recorder.GetInstanceId())), &recorder);
    scene->SetDefaultReceiver(&lobby);
    auto* server = new dcSocketServer;
    scene->SetTransport(server);
    ASSERT_TRUE(server->Start("127.0.0.1", 0, false));
    game->SetServer(server, scene);

    Probe heard;
    dcClientScene clientScene;
    dcSocketClient client;
    clientScene.SetDefaultReceiver(&heard);
    clientScene.SetTransport(&client);
    ASSERT_TRUE(client.Connect("127.0.0.1", server->GetPort()));

    gametest::EngineFrames frames(game.get());
    game->paused = 1;
    ASSERT_TRUE(PumpUntil([&] { return !lobby.Of(dcMsgConnectMessage).empty(); }, [&] { frames.Frame(16); }));
    EXPECT_EQ(server->ConnectionCount(), 1);

    // A record from the client reaches the host's scene through the
    // layer's pump.
    const int32_t value = 77;
    client.Send(0, kRecord, &value, 4);
    ASSERT_TRUE(PumpUntil([&] { return !lobby.Of(kRecord).empty(); }, [&] {
        client.Update(0.016f, true);
        frames.Frame(16);
    }));

    game->Shutdown();
    EXPECT_EQ(game->GetServer(), nullptr);
    EXPECT_TRUE(PumpUntil([&] { return !client.IsConnected(); }, [&] { client.Update(0.016f, true); }));
    Scene()->Remove(&recorder);
}

TEST_F(LayerNetwork, AJoinedLayerPumpsItsClientEveryFrameAndShutdownDisconnectsFromTheHost)
{
    Probe hostLobby;
    dcServerScene hostScene;
    dcSocketServer host;
    hostScene.SetDefaultReceiver(&hostLobby);
    hostScene.SetTransport(&host);
    ASSERT_TRUE(host.Start("127.0.0.1", 0, false));

    Probe lobby;
    auto* scene = new dcClientScene;
    game->ReplaceScene(scene);
    scene->SetDefaultReceiver(&lobby);
    auto* client = new dcSocketClient;
    scene->SetTransport(client);
    ASSERT_TRUE(client->Connect("127.0.0.1", host.GetPort()));
    game->SetClient(client, scene);
    ASSERT_TRUE(PumpUntil([&] { return !hostLobby.Of(dcMsgConnectMessage).empty(); }, [&] { host.Update(0.0f); }));
    const int32_t clientId = hostLobby.Of(dcMsgConnectMessage).back().extra;

    gametest::EngineFrames frames(game.get());
    const int32_t value = 5;
    ASSERT_GT(host.Send(1, kRecord, &value, 4, clientId), 0);
    ASSERT_TRUE(PumpUntil([&] { return !lobby.Of(kRecord).empty(); }, [&] {
        host.Update(0.0f);
        frames.Frame(16);
    }));

    game->Shutdown();
    EXPECT_EQ(game->GetClient(), nullptr);
    EXPECT_TRUE(
        PumpUntil([&] { return !hostLobby.Of(dcMsgDisconnectMessage).empty(); }, [&] { host.Update(0.0f); }));
}

TEST_F(LayerNetwork, ASceneReplacedWhileHostingLeavesTheServerToShutDownAlone)
{
    auto* scene = new dcServerScene;
    game->ReplaceScene(scene);
    auto* server = new dcSocketServer;
    scene->SetTransport(server);
    ASSERT_TRUE(server->Start("127.0.0.1", 0, false));
    game->SetServer(server, scene);
    // The hosting scene goes (and unlinks itself); the server stays the
    // layer's until Shutdown.
    game->ReplaceScene(new dcServerScene);
    EXPECT_EQ(server->GetScene(), nullptr);
    game->Shutdown();
    EXPECT_EQ(game->GetServer(), nullptr);
}

} // namespace
