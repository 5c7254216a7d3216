// The network scenes: id numbering and where a received record goes.
#include "engine/net/dcClientScene.h"
#include "engine/net/dcServerScene.h"
#include "engine/net/dcSocketClient.h"
#include "engine/net/dcSocketServer.h"
#include "test_net_probe.h"
#include "tools/fixtures/LogCapture.h"

#include <gtest/gtest.h>

using nettest::Probe;

namespace {

const int32_t kMsg = dcHashName("dcNetTestRecord");
constexpr int32_t kSelf = INT32_MIN;

TEST(NetScene, IdsStartAtThreeAndSurviveAMove)
{
    dcServerScene server;
    EXPECT_EQ(server.NextId(), 3u);
    EXPECT_EQ(server.NextId(), 4u);

    dcClientScene client;
    Probe a, b;
    ASSERT_TRUE(client.Add(&a));
    ASSERT_TRUE(client.Add(&b));
    EXPECT_EQ(a.GetInstanceId(), 3);
    EXPECT_EQ(b.GetInstanceId(), 4);

    dcServerScene moved;
    client.MoveAllTo(&moved);
    EXPECT_EQ(moved.Find(3), &a);
    EXPECT_EQ(moved.Find(4), &b);
    EXPECT_EQ(moved.NextId(), 5u);
    moved.Remove(&a);
    moved.Remove(&b);
}

// What a machine made before it joins (its loaded city, what an earlier game
// left) moves into the client scene under ids of its own, from the local
// ones up, so that no id the host hands out finds one of them; an id derived
// from another's stays. A game's own ids begin again at the local ones with
// every game and pass over those the machine kept. A host that takes over a
// client's scene goes on counting from its own ids, not from the client's.
TEST(NetScene, AJoiningMachinesOwnEntitiesTakeLocalIdsAndNoneIsHandedOutTwice)
{
    dcServerScene offline;
    Probe city[3];
    for (Probe& p : city)
        ASSERT_TRUE(offline.Add(&p));
    Probe derived;
    ASSERT_TRUE(offline.AddWithId(&derived, static_cast<int32_t>(dcScene::kDerivedIdBase) + 3));
    EXPECT_EQ(city[0].GetInstanceId(), 3);

    dcClientScene joined;
    offline.MoveAllTo(&joined);
    const auto local = static_cast<int32_t>(dcClientScene::kLocalIds);
    for (int32_t i = 0; i < 3; ++i) {
        EXPECT_EQ(city[i].GetInstanceId(), local + i);
        EXPECT_EQ(joined.Find(local + i), &city[i]);
    }
    EXPECT_EQ(joined.Find(3), nullptr) << "the host's ids are free";
    EXPECT_EQ(derived.GetInstanceId(), static_cast<int32_t>(dcScene::kDerivedIdBase) + 3);
    EXPECT_EQ(offline.Count(), 0);

    // The next game's ids begin at the local ones again and pass over the
    // city's.
    joined.SetNextId(dcClientScene::kLocalIds);
    Probe camera;
    ASSERT_TRUE(joined.Add(&camera));
    EXPECT_EQ(camera.GetInstanceId(), local + 3);

    // The same machine joins again: what it has keeps its local ids.
    dcClientScene again;
    joined.MoveAllTo(&again);
    EXPECT_EQ(city[0].GetInstanceId(), local);
    EXPECT_EQ(camera.GetInstanceId(), local + 3);
    // It hosts next: its server counts on from 3, whatever the client's
    // scene had counted.
    dcServerScene hosting;
    again.MoveAllTo(&hosting);
    EXPECT_EQ(hosting.Find(local), &city[0]);
    EXPECT_EQ(hosting.NextId(), 3u);
    for (Probe* p : {&city[0], &city[1], &city[2], &camera, &derived})
        hosting.Remove(p);
}

// An id from elsewhere (a damaged record or script dump) near the last one
// raises the counter to the top: the next ids neither wrap to 0, which the
// scenes reserve, nor repeat one an entity holds (that entity would stay out
// of the scene, and a client's next game could not take its own id, 1).
TEST(NetScene, ACounterRaisedToTheLastIdGoesOnAtTheFirstFreeOneOfItsOwn)
{
    struct Case {
        const char* name;
        bool client;
        int32_t foreign;
        int32_t first;
        int32_t second;
    };
    const auto local = static_cast<int32_t>(dcClientScene::kLocalIds);
    const Case cases[] = {
        {"host, last but one", false, -2, 4, 5},
        {"host, last but two", false, -3, -2, 4},
        {"client, last but one", true, -2, local + 1, local + 2},
        {"client, last but two", true, -3, -2, local + 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dcServerScene server;
        dcClientScene client;
        dcScene& scene = c.client ? static_cast<dcScene&>(client) : static_cast<dcScene&>(server);
        if (c.client)
            client.SetNextId(dcClientScene::kLocalIds);
        Probe held, foreign, a, b, game;
        ASSERT_TRUE(scene.Add(&held));
        ASSERT_TRUE(scene.AddWithId(&foreign, c.foreign));
        ASSERT_TRUE(scene.Add(&a));
        ASSERT_TRUE(scene.Add(&b));
        EXPECT_EQ(a.GetInstanceId(), c.first);
        EXPECT_EQ(b.GetInstanceId(), c.second);
        EXPECT_EQ(scene.Find(0), nullptr);
        EXPECT_EQ(scene.Find(-1), nullptr);
        EXPECT_TRUE(scene.AddWithId(&game, 1));
        for (Probe* p : {&held, &foreign, &a, &b, &game})
            scene.Remove(p);
    }
}

struct Route {
    const char* what;
    bool host;
    int32_t target; // kSelf: the probe entity's own id
    int32_t clientId;
    bool toDefault;
    bool toEntity;
};

class NetSceneRoute : public ::testing::TestWithParam<Route> {};

TEST_P(NetSceneRoute, RecordReachesItsReceiver)
{
    const Route& r = GetParam();
    Probe fallback, entity;
    dcServerScene host;
    dcClientScene client;
    dcScene& scene = r.host ? static_cast<dcScene&>(host) : static_cast<dcScene&>(client);
    scene.SetDefaultReceiver(&fallback);
    ASSERT_TRUE(scene.Add(&entity));
    const int32_t target = r.target == kSelf ? entity.GetInstanceId() : r.target;
    uint8_t payload[5] = {1, 2, 3, 4, 5};

    fixtures::LogCapture log;
    if (r.host)
        host.Dispatch(target, kMsg, payload, sizeof(payload), r.clientId);
    else
        client.Dispatch(target, kMsg, payload, sizeof(payload));

    const int32_t wantExtra = r.host ? r.clientId : 0;
    ASSERT_EQ(fallback.Of(kMsg).size(), r.toDefault ? 1u : 0u) << r.what;
    ASSERT_EQ(entity.Of(kMsg).size(), r.toEntity ? 1u : 0u) << r.what;
    for (const Probe* p : {&fallback, &entity}) {
        for (const auto& got : p->Of(kMsg)) {
            EXPECT_EQ(got.extra, wantExtra) << r.what;
            EXPECT_EQ(got.size, 5) << r.what;
            EXPECT_EQ(got.bytes, std::vector<uint8_t>(payload, payload + 5)) << r.what;
        }
    }
    // Dropped records are dropped silently.
    EXPECT_TRUE(log.Lines().empty()) << r.what;
    scene.Remove(&entity);
}

INSTANTIATE_TEST_SUITE_P(Targets, NetSceneRoute,
    ::testing::Values(
        Route{"client, 1 is the default receiver", false, 1, 0, true, false},
        Route{"client, 0 is dropped", false, 0, 0, false, false},
        Route{"client, an entity's id", false, kSelf, 0, false, true},
        Route{"client, a free id", false, 99, 0, false, false},
        Route{"client, a negative id", false, -7, 0, false, false},
        Route{"host, 0 is the default receiver", true, 0, 5, true, false},
        Route{"host, 1 is an ordinary free id", true, 1, 5, false, false},
        Route{"host, an entity's id", true, kSelf, 6, false, true},
        Route{"host, a free id", true, 99, 5, false, false}));

TEST(NetScene, RemovedEntityAndMissingDefaultReceiverDropSilently)
{
    dcClientScene client;
    Probe entity;
    ASSERT_TRUE(client.Add(&entity));
    const int32_t id = entity.GetInstanceId();
    client.Remove(&entity);

    fixtures::LogCapture log;
    uint8_t byte = 0;
    client.Dispatch(id, kMsg, &byte, 1);
    client.Dispatch(1, kMsg, &byte, 1); // no default receiver set
    dcServerScene host;
    host.Dispatch(0, kMsg, &byte, 1, 3);
    EXPECT_TRUE(entity.Of(kMsg).empty());
    EXPECT_TRUE(log.Lines().empty());
}

TEST(NetScene, TransportLinkIsUndoneByWhicheverGoesFirst)
{
    dcSocketClient transport;
    {
        dcClientScene scene;
        scene.SetTransport(&transport);
        EXPECT_EQ(transport.GetScene(), &scene);
        EXPECT_EQ(scene.GetTransport(), &transport);
    }
    // A scene replaced by the front end must not be delivered into.
    EXPECT_EQ(transport.GetScene(), nullptr);

    dcServerScene host;
    {
        dcSocketServer server;
        host.SetTransport(&server);
        EXPECT_EQ(server.GetScene(), &host);
    }
    EXPECT_EQ(host.GetTransport(), nullptr);
    // Sending without a transport sends nothing and fails quietly.
    uint8_t byte = 0;
    EXPECT_EQ(host.Send(3, kMsg, &byte, 1, 0), 0);
    dcClientScene lone;
    EXPECT_EQ(lone.Send(3, kMsg, &byte, 1), -1);
}

TEST(NetScene, ASceneTakingOverATransportUnlinksTheOldOne)
{
    // Joining moves the transport from the browser's scene to the game's;
    // the browser's scene may outlive the transport.
    dcClientScene browsing;
    dcServerScene hosting;
    {
        dcSocketClient client;
        dcSocketServer server;
        browsing.SetTransport(&client);
        hosting.SetTransport(&server);
        dcClientScene game;
        dcServerScene gameHost;
        game.SetTransport(&client);
        gameHost.SetTransport(&server);
        EXPECT_EQ(client.GetScene(), &game);
        EXPECT_EQ(server.GetScene(), &gameHost);
        EXPECT_EQ(browsing.GetTransport(), nullptr);
        EXPECT_EQ(hosting.GetTransport(), nullptr);
        // Linking again to the same scene changes nothing.
        game.SetTransport(&client);
        EXPECT_EQ(game.GetTransport(), &client);
        EXPECT_EQ(client.GetScene(), &game);
    }
    uint8_t byte = 0;
    EXPECT_EQ(browsing.Send(3, kMsg, &byte, 1), -1);
    EXPECT_EQ(hosting.Send(3, kMsg, &byte, 1, 0), 0);
}

TEST(NetScene, HeaderIsLittleEndianAndTwelveBytes)
{
    uint8_t bytes[dcNetHeader::kSize];
    dcNetHeader{0x01020304, -2, 52}.Write(bytes);
    const uint8_t want[12] = {4, 3, 2, 1, 0xFE, 0xFF, 0xFF, 0xFF, 52, 0, 0, 0};
    EXPECT_EQ(0, std::memcmp(bytes, want, 12));
    dcNetHeader back = dcNetHeader::Read(bytes);
    EXPECT_EQ(back.target, 0x01020304);
    EXPECT_EQ(back.messageId, -2);
    EXPECT_EQ(back.length, 52);
}

} // namespace
