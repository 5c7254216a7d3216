// The load screens' handshake on loopback: the game layer hosts (its own
// client joined to its own server, as every host is) or joins a host of the
// test's; other machines are plain sockets with a probe under the screens'
// common id.
#include "engine/net/dcClientScene.h"
#include "engine/net/dcServerScene.h"
#include "engine/net/dcSocketClient.h"
#include "engine/net/dcSocketServer.h"
#include "game/modes/dcGameFactory.h"
#include "game/modes/dcVurnLoadScreen.h"
#include "game/world/dcWorldMessages.h"
#include "tests/engine/net/test_net_probe.h"
#include "tests/game/GameTestKit.h"
#include "tools/fixtures/LogCapture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <memory>
#include <vector>

namespace {

using gametest::S;
using nettest::Probe;

constexpr int32_t kScreenId = 1000;

dcVurnLoadingRecord LoadingOf(const nettest::Received& r)
{
    dcVurnLoadingRecord record = {};
    if (r.bytes.size() == sizeof(record))
        std::memcpy(&record, r.bytes.data(), sizeof(record));
    return record;
}

// A machine without a game layer: its connection, its scene and the probe
// that stands where its load screen would.
struct Machine {
    dcClientScene scene;
    dcSocketClient socket;
    Probe lobby;
    Probe screen;
    int32_t id = 0;

    bool Join(int32_t port)
    {
        scene.SetDefaultReceiver(&lobby);
        scene.SetTransport(&socket);
        return socket.Connect("127.0.0.1", port) && scene.AddWithId(&screen, kScreenId);
    }
    void Report(float progress)
    {
        const dcVurnLoadingRecord record = {id, progress};
        scene.Send(kScreenId, dcMsgVurnLoadingMessage, &record, sizeof(record));
    }
    // A record of any bytes to the screens' id.
    void SendRaw(int32_t messageId, const void* bytes, int32_t size)
    {
        scene.Send(kScreenId, messageId, bytes, size);
    }
    // The relays of one player's progress this machine was sent.
    std::vector<float> RelaysOf(int32_t player) const
    {
        std::vector<float> out;
        for (const auto& r : screen.Of(dcMsgVurnLoadingMessage))
            if (LoadingOf(r).clientId == player)
                out.push_back(LoadingOf(r).progress);
        return out;
    }
    void Pump() { socket.Update(0.0f, true); }
    // The index of the first start record, or -1.
    int32_t StartAt() const
    {
        for (size_t i = 0; i < screen.got.size(); ++i)
            if (screen.got[i].id == dcMsgVurnStartMessage)
                return static_cast<int32_t>(i);
        return -1;
    }
};

// A traffic or tram manager stand-in; like every manager in the game scene
// it goes with the game's reset.
class Manager : public dcEntity {
public:
    dcString GetClassName() const override { return dcString::FromChars("Manager"); }
    int32_t GetClassId() const override { return 12; }
    bool HandlesMessage(int32_t id) const override { return id == dcMsgGameReset; }
    bool HandleMessage(int32_t id, void*, int32_t, int32_t) override
    {
        if (id != dcMsgGameReset)
            return false;
        Destroy();
        return true;
    }
};

class LoadHandshake : public gametest::GameTest {
protected:
    void TearDown() override
    {
        frames.reset();
        screen.reset();
        dcGetPopulationMakers() = dcPopulationMakers();
        if (game) {
            game->Reset();
            game->Shutdown();
        }
        ownScene.reset();
        GameTest::TearDown();
    }

    // The screen first (it clears the layer's connections), then the layer
    // hosts with its own client joined, then the others join.
    void Host(int32_t others)
    {
        MakeScreen();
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
        screen->rows.push_back({ownId, S("Host")});
        machines.resize(static_cast<size_t>(others));
        for (auto& m : machines) {
            m = std::make_unique<Machine>();
            ASSERT_TRUE(m->Join(server->GetPort()));
            m->id = NextConnection();
            screen->rows.push_back({m->id, S("Guest")});
        }
        ASSERT_TRUE(screen->Register(kScreenId));
    }

    void MakeScreen()
    {
        screen = std::make_unique<dcVurnLoadScreen>(40);
        screen->deleteOnPop = false;
        frames = std::make_unique<gametest::EngineFrames>(screen.get());
    }

    // A host of the test's: its scene and server, a probe where its load
    // screen stands.
    struct TestHost {
        Probe screen;
        dcServerScene scene;
        dcSocketServer server;
    };
    // The layer joins the test's host: its game scene is its client scene;
    // joinedId is its connection's id there.
    void JoinTestHost(TestHost& host)
    {
        host.scene.SetDefaultReceiver(&hostLobby);
        host.scene.SetTransport(&host.server);
        ASSERT_TRUE(host.server.Start("127.0.0.1", 0, false));
        ASSERT_TRUE(host.scene.AddWithId(&host.screen, kScreenId));
        auto* scene = new dcClientScene;
        game->ReplaceScene(scene);
        auto* socket = new dcSocketClient;
        scene->SetTransport(socket);
        ASSERT_TRUE(socket->Connect("127.0.0.1", host.server.GetPort()));
        game->SetClient(socket, scene);
        ASSERT_TRUE(nettest::PumpUntil([&] { return !hostLobby.Of(dcMsgConnectMessage).empty(); },
                                       [&] { host.server.Update(0.0f); }));
        joinedId = hostLobby.Of(dcMsgConnectMessage).back().extra;
    }

    int32_t NextConnection()
    {
        const size_t before = hostLobby.Of(dcMsgConnectMessage).size();
        EXPECT_TRUE(nettest::PumpUntil([&] { return hostLobby.Of(dcMsgConnectMessage).size() > before; },
                                       [&] { game->GetServer()->Update(0.0f); }));
        return hostLobby.Of(dcMsgConnectMessage).back().extra;
    }

    // One engine frame of the screen, the others' sockets pumped.
    void Frame(uint32_t ms)
    {
        frames->Frame(ms);
        for (auto& m : machines)
            m->Pump();
    }
    // Frames (at most 400) until done.
    bool FramesUntil(const std::function<bool()>& done, uint32_t ms = 50)
    {
        for (int32_t i = 0; i < 400; ++i) {
            if (done())
                return true;
            Frame(ms);
        }
        return done();
    }
    const dcVurnLoadScreen::Row& RowOf(int32_t id) const
    {
        for (const auto& row : screen->rows)
            if (row.clientId == id)
                return row;
        return screen->rows.front();
    }

    Probe hostLobby;
    int32_t joinedId = 0;
    std::unique_ptr<dcClientScene> ownScene;
    int32_t ownId = 0;
    std::vector<std::unique_ptr<Machine>> machines;
    std::unique_ptr<dcVurnLoadScreen> screen;
    std::unique_ptr<gametest::EngineFrames> frames;
};

TEST_F(LoadHandshake, TheHostStartsOnTheFirstReportAfterWhichEveryRowStandsAtOne)
{
    Host(2);
    Machine& anna = *machines[0];
    Machine& bob = *machines[1];
    // The host's own client reports its progress like every other.
    ASSERT_TRUE(FramesUntil([&] { return RowOf(ownId).progress == 1.0f; }));
    EXPECT_EQ(screen->GetProgress(), 1.0f);
    anna.Report(1.0f);
    bob.Report(0.5f);
    ASSERT_TRUE(FramesUntil([&] { return RowOf(bob.id).progress == 0.5f && RowOf(anna.id).progress == 1.0f; }));
    // Every report is relayed to every client under the sender's id, the
    // id the connection has whatever the record claimed.
    ASSERT_TRUE(FramesUntil([&] {
        for (const auto& r : anna.screen.Of(dcMsgVurnLoadingMessage))
            if (LoadingOf(r).clientId == bob.id && LoadingOf(r).progress == 0.5f)
                return true;
        return false;
    }));
    EXPECT_EQ(anna.StartAt(), -1);
    EXPECT_FALSE(screen->IsStarting());

    const int32_t bobId = bob.id;
    bob.id = 12345; // a wrong id in the record changes nothing
    bob.Report(1.0f);
    ASSERT_TRUE(FramesUntil([&] { return anna.StartAt() >= 0 && screen->IsStarting(); }));
    // The start follows the relay of the report that brought the last row
    // to 1, and no earlier record.
    const auto& got = anna.screen.got;
    int32_t bobAtOne = -1;
    for (size_t i = 0; i < got.size() && bobAtOne < 0; ++i)
        if (got[i].id == dcMsgVurnLoadingMessage && LoadingOf(got[i]).clientId == bobId &&
            LoadingOf(got[i]).progress == 1.0f)
            bobAtOne = static_cast<int32_t>(i);
    ASSERT_GE(bobAtOne, 0);
    EXPECT_EQ(bobAtOne + 1, anna.StartAt());
    EXPECT_GE(bob.StartAt(), 0);
    // The host's screen started through its own client and goes on to the
    // game after its fade.
    ASSERT_TRUE(FramesUntil([&] { return dcGetEngine()->GetActiveMLP() == game.get(); }));
}

TEST_F(LoadHandshake, APlayerWhoStopsReportingHoldsTheStartTenSecondsOnly)
{
    Host(2);
    Machine& anna = *machines[0];
    Machine& bob = *machines[1];
    anna.Report(1.0f);
    bob.Report(0.3f);
    ASSERT_TRUE(FramesUntil([&] { return RowOf(bob.id).progress > 0.0f && RowOf(anna.id).progress == 1.0f; }, 10));
    // Bob says nothing more; the host and Anna stand at 1 and keep
    // reporting. The start comes once Bob has been silent 10 s.
    float silent = 0.0f;
    while (anna.StartAt() < 0 && silent < 30.0f) {
        Frame(100);
        silent += 0.1f;
        if (silent < 9.9f) {
            ASSERT_LT(anna.StartAt(), 0) << "started " << silent << " s after Bob's report";
        }
    }
    EXPECT_GE(silent, 10.0f);
    // The next report (one every 0.5 s, a frame or two on its way) starts it.
    EXPECT_LE(silent, 11.0f);
    EXPECT_GE(RowOf(bob.id).silence, 10.0f);
}

TEST_F(LoadHandshake, AClientRegistersItsManagersUnderTheHostsIdsAndNeverStartsOnARelayedReport)
{
    dcPopulationMakers& makers = dcGetPopulationMakers();
    makers.makeTraffic = [](bool) -> dcEntity* { return new Manager; };
    makers.makeTrams = [](bool) -> dcEntity* { return new Manager; };
    MakeScreen();
    TestHost host;
    ASSERT_NO_FATAL_FAILURE(JoinTestHost(host));
    dcServerScene& hostScene = host.scene;
    dcSocketServer& hostServer = host.server;
    Probe& hostScreen = host.screen;
    dcClientScene* scene = game->GetClientScene();
    const int32_t me = joinedId;
    screen->rows.push_back({me, S("Me")});
    screen->rows.push_back({77, S("Other")});
    ASSERT_TRUE(screen->Register(kScreenId));
    EXPECT_EQ(scene->Find(kScreenId), screen.get());

    ASSERT_TRUE(FramesUntil([&] { return screen->GetStep() > 6; }));
    // A client's managers wait outside the scene for the host's ids.
    ASSERT_NE(game->pedestrians, nullptr);
    ASSERT_NE(game->traffic, nullptr);
    ASSERT_NE(game->trams, nullptr);
    EXPECT_EQ(game->pedestrians->GetScene(), nullptr);
    EXPECT_EQ(game->traffic->GetScene(), nullptr);
    EXPECT_EQ(game->trams->GetScene(), nullptr);
    const dcVurnInitLoadRecord init = {501, 502, 503};
    ASSERT_EQ(hostServer.Send(kScreenId, dcMsgVurnInitLoad, &init, sizeof(init), 0), 1);
    ASSERT_TRUE(FramesUntil([&] {
        hostServer.Update(0.0f);
        return scene->Find(502) != nullptr;
    }));
    EXPECT_EQ(scene->Find(501), game->traffic);
    EXPECT_EQ(scene->Find(502), game->pedestrians);
    EXPECT_EQ(scene->Find(503), game->trams);

    // Loaded, every row at 1 by relayed reports: the client only shows them.
    const dcVurnLoadingRecord relayed[] = {{me, 1.0f}, {77, 1.0f}};
    for (const auto& r : relayed)
        hostServer.Send(kScreenId, dcMsgVurnLoadingMessage, &r, sizeof(r), 0);
    ASSERT_TRUE(FramesUntil([&] {
        hostServer.Update(0.0f);
        return screen->GetProgress() == 1.0f && hostScreen.Of(dcMsgVurnLoadingMessage).size() > 2 &&
               LoadingOf(hostScreen.Of(dcMsgVurnLoadingMessage).back()).progress == 1.0f;
    }));
    for (int32_t i = 0; i < 20; ++i) {
        Frame(50);
        hostServer.Update(0.0f);
    }
    EXPECT_EQ(screen->rows[1].progress, 1.0f);
    EXPECT_TRUE(hostScreen.Of(dcMsgVurnStartMessage).empty()) << "a client never sends the start";
    EXPECT_FALSE(screen->IsStarting());
    EXPECT_NE(dcGetEngine()->GetActiveMLP(), game.get());
    // The host's start: in the game after the fade.
    const uint8_t start = 1;
    hostServer.Send(kScreenId, dcMsgVurnStartMessage, &start, 1, 0);
    ASSERT_TRUE(FramesUntil([&] {
        hostServer.Update(0.0f);
        return dcGetEngine()->GetActiveMLP() == game.get();
    }));
    EXPECT_TRUE(screen->HasStarted());
    game->Reset();
    game->Shutdown();
    hostScene.SetTransport(nullptr);
}

TEST_F(LoadHandshake, ShortOrDamagedRecordsAreIgnored)
{
    Host(0);
    const uint8_t bytes[12] = {};
    // Short records are dropped with a log line; a progress that is not a
    // number changes no row.
    screen->HandleMessage(dcMsgVurnLoadingMessage, const_cast<uint8_t*>(bytes), 7, ownId);
    screen->HandleMessage(dcMsgVurnInitLoad, const_cast<uint8_t*>(bytes), 11, 0);
    dcVurnLoadingRecord nan = {ownId, std::numeric_limits<float>::quiet_NaN()};
    screen->HandleMessage(dcMsgVurnLoadingMessage, &nan, sizeof(nan), ownId);
    EXPECT_EQ(screen->rows[0].progress, 0.0f);
    dcVurnLoadingRecord over = {ownId, 7.0f};
    screen->HandleMessage(dcMsgVurnLoadingMessage, &over, sizeof(over), ownId);
    EXPECT_EQ(screen->rows[0].progress, 1.0f) << "clamped";
}

TEST_F(LoadHandshake, AFloodOfReportsIsRelayedNoFasterThanAPlayerMayReport)
{
    Host(2);
    Machine& anna = *machines[0];
    Machine& bob = *machines[1];
    // 100,000 reports rising to 1 in twenty bursts, one a frame.
    constexpr int32_t kReports = 100000;
    constexpr int32_t kBursts = 20;
    int32_t frames = 0;
    for (int32_t burst = 0; burst < kBursts; ++burst) {
        for (int32_t i = 0; i < kReports / kBursts; ++i) {
            const int32_t n = burst * (kReports / kBursts) + i + 1;
            anna.Report(static_cast<float>(n) / kReports);
        }
        anna.Pump();
        Frame(50);
        ++frames;
    }
    // The last value is never lost: it follows within one interval.
    ASSERT_TRUE(FramesUntil([&] {
        ++frames;
        return !bob.RelaysOf(anna.id).empty() && bob.RelaysOf(anna.id).back() == 1.0f;
    }));
    EXPECT_EQ(RowOf(anna.id).progress, 1.0f);
    const float seconds = 0.05f * static_cast<float>(frames);
    const std::vector<float> relays = bob.RelaysOf(anna.id);
    EXPECT_LE(static_cast<float>(relays.size()), seconds / dcVurnLoadScreen::kReportInterval + 2.0f)
        << relays.size() << " relays in " << seconds << " s";
    EXPECT_GE(relays.size(), 2u);
    for (size_t i = 1; i < relays.size(); ++i)
        EXPECT_GT(relays[i], relays[i - 1]) << "each relay carries the newest value";
}

TEST_F(LoadHandshake, AReportFromAConnectionThatIsNoPlayerIsDroppedAndNotRelayed)
{
    Host(1);
    Machine& anna = *machines[0];
    Machine stranger;
    ASSERT_TRUE(stranger.Join(game->GetServer()->GetPort()));
    stranger.id = NextConnection();
    fixtures::LogCapture log;
    stranger.Report(0.7f);
    const std::string line = "dcServerScene: Dropped \"dcVurnLoadingMessage\" from client " +
                             std::to_string(stranger.id) + ": client " + std::to_string(stranger.id) +
                             " is no player of this game";
    ASSERT_TRUE(FramesUntil([&] {
        stranger.Pump();
        return log.Contains(line);
    }));
    for (int32_t i = 0; i < 20; ++i)
        Frame(50);
    EXPECT_TRUE(anna.RelaysOf(stranger.id).empty());
    EXPECT_TRUE(stranger.RelaysOf(stranger.id).empty());
}

TEST_F(LoadHandshake, TheStartIsSentOnceHoweverManyReportsFollow)
{
    Host(1);
    Machine& anna = *machines[0];
    anna.Report(1.0f);
    ASSERT_TRUE(FramesUntil([&] { return anna.StartAt() >= 0; }));
    for (int32_t i = 0; i < 10; ++i) {
        anna.Report(1.0f);
        Frame(50);
    }
    for (int32_t i = 0; i < 20; ++i)
        Frame(50);
    EXPECT_EQ(anna.screen.Of(dcMsgVurnStartMessage).size(), 1u);
}

TEST_F(LoadHandshake, DamagedReportsAreDroppedAndWildProgressIsClamped)
{
    Host(1);
    Machine& anna = *machines[0];
    fixtures::LogCapture log;
    const std::string from =
        "dcServerScene: Dropped \"dcVurnLoadingMessage\" from client " + std::to_string(anna.id) + ": ";
    const uint8_t zeros[12] = {};
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        std::string line;
    };
    auto bytesOf = [](int32_t id, float progress) {
        const dcVurnLoadingRecord r = {id, progress};
        std::vector<uint8_t> out(sizeof(r));
        std::memcpy(out.data(), &r, sizeof(r));
        return out;
    };
    const Case cases[] = {
        {"short", std::vector<uint8_t>(zeros, zeros + 7), from + "7 bytes, not 8"},
        {"long", std::vector<uint8_t>(zeros, zeros + 9), from + "9 bytes, not 8"},
        {"NaN", bytesOf(anna.id, std::numeric_limits<float>::quiet_NaN()), from + "progress is not finite"},
        {"infinite", bytesOf(anna.id, std::numeric_limits<float>::infinity()), from + "progress is not finite"},
        {"negative id", bytesOf(-5, 0.5f), from + "client -5 is no instance id"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        anna.SendRaw(dcMsgVurnLoadingMessage, c.bytes.data(), static_cast<int32_t>(c.bytes.size()));
        EXPECT_TRUE(FramesUntil([&] { return log.Contains(c.line); }, 10));
        EXPECT_EQ(RowOf(anna.id).progress, 0.0f);
    }
    EXPECT_TRUE(anna.RelaysOf(anna.id).empty());
    // A progress far beyond the end stands at the end.
    const auto wild = bytesOf(anna.id, 1e30f);
    anna.SendRaw(dcMsgVurnLoadingMessage, wild.data(), static_cast<int32_t>(wild.size()));
    EXPECT_TRUE(FramesUntil([&] { return RowOf(anna.id).progress == 1.0f; }, 10));
    EXPECT_TRUE(log.Contains("dcServerScene: Clamped \"dcVurnLoadingMessage\" from client " + std::to_string(anna.id) +
                             ": progress 1e+30 clamped to 1"));
}

TEST_F(LoadHandshake, AClientDropsDamagedRecordsOfTheHost)
{
    dcPopulationMakers& makers = dcGetPopulationMakers();
    makers.makeTraffic = [](bool) -> dcEntity* { return new Manager; };
    MakeScreen();
    TestHost host;
    ASSERT_NO_FATAL_FAILURE(JoinTestHost(host));
    dcServerScene& hostScene = host.scene;
    dcSocketServer& hostServer = host.server;
    const int32_t me = joinedId;
    screen->rows.push_back({me, S("Me")});
    ASSERT_TRUE(screen->Register(kScreenId));
    ASSERT_TRUE(FramesUntil([&] { return screen->GetStep() > 6; }));
    ASSERT_NE(game->traffic, nullptr);

    fixtures::LogCapture log;
    const std::string from = "dcClientScene: Dropped ";
    const dcVurnInitLoadRecord init = {501, 0, 0};
    const dcVurnInitLoadRecord reserved = {2, 0, 0};
    const dcVurnLoadingRecord nan = {me, std::numeric_limits<float>::quiet_NaN()};
    const uint8_t twice[2] = {1, 1};
    struct Case {
        const char* name;
        int32_t messageId;
        const void* bytes;
        int32_t size;
        std::string line;
    };
    const Case cases[] = {
        {"short init", dcMsgVurnInitLoad, &init, 11, from + "\"dcVurnInitLoad\" from the host: 11 bytes, not 12"},
        {"reserved id", dcMsgVurnInitLoad, &reserved, 12,
         from + "\"dcVurnInitLoad\" from the host: traffic 2 is no instance id"},
        {"NaN progress", dcMsgVurnLoadingMessage, &nan, 8,
         from + "\"dcVurnLoadingMessage\" from the host: progress is not finite"},
        {"long start", dcMsgVurnStartMessage, twice, 2, from + "\"dcVurnStartMessage\" from the host: 2 bytes, not 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        hostServer.Send(kScreenId, c.messageId, c.bytes, c.size, 0);
        EXPECT_TRUE(FramesUntil([&] {
            hostServer.Update(0.0f);
            return log.Contains(c.line);
        }, 10));
    }
    EXPECT_EQ(game->traffic->GetScene(), nullptr) << "no manager under a damaged id";
    EXPECT_EQ(screen->rows[0].progress, 0.0f);
    EXPECT_FALSE(screen->IsStarting());
    game->Reset();
    game->Shutdown();
    hostScene.SetTransport(nullptr);
}

} // namespace
