// The join/host screen: announcements heard on loopback and listed until
// their time runs out, what makes two entries one server, the rows' clicks
// and double clicks, the arrow keys, "CONNECT", Create and Refresh, the
// hand-over to a lobby (a stand-in here), a Host that fails, and the list,
// selection bar and glows drawn on the headless device.
#include "engine/core/dcScene.h"
#include "frontend/dcMPHandover.h"
#include "frontend/dcVurnMPScreen.h"
#include "tests/engine/net/test_net_probe.h"
#include "tests/frontend/test_menus_kit.h"
#include "tools/fixtures/AnnouncementWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

using guitest::Str;
using nettest::Probe;
using nettest::PumpUntil;

// Sends fixture datagrams to the loopback broadcast address from one
// loopback address.
class DatagramSender {
public:
    explicit DatagramSender(const char* from = "127.0.0.1")
    {
        nettest::UseLoopbackBroadcast();
        m_socket = osOpenUdpSocket();
        osSetBroadcast(m_socket);
        osNetAddress at;
        osParseAddress(from, 0, &at);
        EXPECT_TRUE(osBind(m_socket, at)) << from;
    }
    ~DatagramSender() { osCloseSocket(m_socket); }
    DatagramSender(const DatagramSender&) = delete;
    DatagramSender& operator=(const DatagramSender&) = delete;

    void Send(const fixtures::Announcement& a, int32_t port)
    {
        const std::string bytes = fixtures::MakeAnnouncement(a);
        ASSERT_EQ(osSendTo(m_socket, bytes.data(), static_cast<int32_t>(bytes.size()), osGetBroadcastAddress(port)),
                  fixtures::kAnnouncementSize);
    }

private:
    osSocket m_socket = osInvalidSocket;
};

// Stands in for the lobby: takes the network objects, makes its probe the
// scenes' default receiver and frees them as the lobby's Leave does.
class StubLobby : public MLP, public dcMPLobbyHandover {
public:
    void TakeNetwork(const dcMPNetwork& n) override
    {
        ++handovers;
        network = n;
        if (n.clientScene)
            n.clientScene->SetDefaultReceiver(&entity);
        if (n.serverScene)
            n.serverScene->SetDefaultReceiver(&entity);
    }
    void Free()
    {
        dcGameLayer* layer = dcGameLayer::Get();
        const dcScene* current = layer ? layer->GetScene() : nullptr;
        if (network.client) {
            network.client->Close();
            delete network.client;
            if (network.clientScene != current)
                delete network.clientScene;
        }
        if (network.server) {
            network.server->Stop();
            network.server->Release();
            delete network.server;
            if (network.serverScene != current)
                delete network.serverScene;
        }
        network = {};
    }

    int handovers = 0;
    dcMPNetwork network;
    Probe entity;
};

// A TCP listener on a loopback address and port that accepts what the
// screen's joins connect.
struct Listener {
    explicit Listener(int32_t port = 0, const char* address = "127.0.0.1")
    {
        socket = osOpenTcpSocket();
        // The connections of an earlier run may still wait on the port.
        osSetReuseAddress(socket);
        osNetAddress a;
        osParseAddress(address, port, &a);
        bound = osBind(socket, a) && osListen(socket);
        osNetAddress local;
        osLocalAddress(socket, &local);
        this->port = local.port;
        osSetNonBlocking(socket, true);
    }
    ~Listener() { osCloseSocket(socket); }
    // A connection waits (the screen's connect is complete when it returns).
    bool Accepted()
    {
        osSocket s = osAccept(socket, nullptr);
        if (s == osInvalidSocket)
            return false;
        osCloseSocket(s);
        return true;
    }

    osSocket socket = osInvalidSocket;
    bool bound = false;
    int32_t port = 0;
};

class MPBrowserTest : public menutest::MenuTest {
protected:
    // The list's headers and the game types' names.
    explicit MPBrowserTest(bool withVideo = false) : MenuTest(withVideo)
    {
        texts = {{1100501, "SERVER"}, {1100502, "STATUS"}, {1100503, "PLAYERS"}, {1100504, "GAME"},
                 {1100505, "PING"},   {1100210, "RACE"},   {1100211, "CHASE"},   {1100212, "CAPTURE"},
                 {1100213, "DEATHMATCH"}};
    }

    void SetUp() override
    {
        nettest::UseLoopbackBroadcast();
        MenuTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        screen = dynamic_cast<dcVurnMPScreen*>(dcGetMPScreen());
        ASSERT_NE(screen, nullptr);
        screen->lobby = &lobby;
    }
    void TearDown() override
    {
        if (engine) {
            engine->SwitchMLP(&idle, false);
            idle.transition = 1.0f;
            Frame(10);
        }
        lobby.Free();
        MenuTest::TearDown();
    }

    // The screen shown, listening on a port the system chose (port 0) unless
    // one is given; the port it hears on.
    int32_t Open(int32_t port = 0)
    {
        screen->port = port;
        ShowMLP(screen);
        osNetAddress local;
        EXPECT_TRUE(screen->Transport() && osLocalAddress(screen->Transport()->GetSocket(), &local));
        // Refresh and a failed join listen there again.
        screen->port = local.port;
        return local.port;
    }
    // Frames of no time until the screen's list satisfies cond.
    bool ListUntil(const std::function<bool()>& cond)
    {
        return PumpUntil(cond, [&] { Frame(0); });
    }
    size_t Listed() const { return screen->Entries().size(); }
    std::string NameAt(size_t i) const { return Str(screen->Entries().at(i).info.serverName); }
    // Lists two servers, "First" and "Second", that a join would reach at
    // `port`.
    void ListTwo(int32_t hear, int32_t port)
    {
        fixtures::Announcement a;
        a.port = port;
        a.name = "First";
        a.instanceId = 1;
        sender.Send(a, hear);
        ASSERT_TRUE(ListUntil([&] { return Listed() == 1; }));
        a.name = "Second";
        a.instanceId = 2;
        sender.Send(a, hear);
        ASSERT_TRUE(ListUntil([&] { return Listed() == 2; }));
    }

    dcVurnMPScreen* screen = nullptr;
    StubLobby lobby;
    DatagramSender sender;
};

class MPBrowserPixels : public MPBrowserTest {
protected:
    MPBrowserPixels() : MPBrowserTest(true) {}

    // The engine font's row height, 1.5 x its size.
    float RowHeight() const { return 1.5f * static_cast<float>(dcGUIDefaultFont()->GetSize()); }
    // The middle of row i at x.
    void PointAtRow(int32_t i, int32_t x = 100)
    {
        Point(x, static_cast<int32_t>(dcVurnMPScreen::kFirstRowY + RowHeight() * (static_cast<float>(i) + 0.5f)));
    }
    void Shoot()
    {
        Frame(0);
        Frame(0);
        dcArray<uint32_t> p;
        ASSERT_TRUE(video->GetScreenshot(p));
        ASSERT_EQ(p.Count(), 800 * 600);
        m_shot.assign(p.begin(), p.end());
    }
    uint32_t Pixel(int32_t x, int32_t y) const { return m_shot[static_cast<size_t>(y) * 800 + static_cast<size_t>(x)]; }
    // Pixels in a box that pass the test.
    int32_t Count(int32_t x0, int32_t x1, int32_t y0, int32_t y1, bool (*test)(uint32_t)) const
    {
        int32_t n = 0;
        for (int32_t y = y0; y < y1; ++y)
            for (int32_t x = x0; x < x1; ++x)
                n += test(Pixel(x, y));
        return n;
    }
    static bool White(uint32_t px) { return (px >> 16 & 0xFF) > 200 && (px >> 8 & 0xFF) > 200 && (px & 0xFF) > 200; }
    static bool Red(uint32_t px) { return (px >> 16 & 0xFF) > 200 && (px >> 8 & 0xFF) < 60 && (px & 0xFF) < 60; }
    static int32_t Brightness(uint32_t px) { return static_cast<int32_t>((px >> 16 & 0xFF) + (px >> 8 & 0xFF) + (px & 0xFF)); }

private:
    std::vector<uint32_t> m_shot;
};

// A real host's transport announcing on loopback: the entry is there within
// a second of listening, however the announcements fall, stays one entry
// while they go on, and goes 10 s after the last.
TEST_F(MPBrowserTest, AnAnnouncedGameIsListedWithinASecondAndGoesTenSecondsAfterItsLast)
{
    Probe hostLobby;
    hostLobby.fill = [](dcServerInfo& info) {
        info.magic = 47806;
        info.version = 53;
        info.serverName = dcString::FromChars("Canal Cabs");
        const char status[] = "Open";
        std::memcpy(info.block, status, sizeof(status));
        info.block[18] = 3;
        info.block[19] = 8;
        info.block[20] = 2;
    };
    dcServerScene hostScene;
    dcSocketServer host;
    hostScene.SetDefaultReceiver(&hostLobby);
    hostScene.SetTransport(&host);
    ASSERT_TRUE(host.Start("127.0.0.1", 0, true));
    // Announced once before the screen listens: the next is a second away.
    host.Update(0.02f);
    ASSERT_EQ(hostLobby.Of(dcMsgServerMessage).size(), 1u);
    Open(host.GetPort());

    // Steps of 1/16 s of both machines' time; after each announcement the
    // screen is given real time (frames of no game time) to hear it.
    constexpr float kStep = 0.0625f;
    float waited = 0.0f;
    auto step = [&] {
        const size_t before = hostLobby.Of(dcMsgServerMessage).size();
        host.Update(kStep);
        Frame(62);
        waited += kStep;
        if (hostLobby.Of(dcMsgServerMessage).size() > before) {
            ASSERT_TRUE(ListUntil([&] { return Listed() == 1 && screen->Entries()[0].timeToLive > 9.9f; }));
        }
    };
    while (Listed() == 0 && waited < 3.0f)
        step();
    ASSERT_EQ(Listed(), 1u);
    // The next announcement comes once a full second has passed, and is
    // listed in the frame it arrives.
    EXPECT_LE(waited, 1.0f + kStep);
    const dcServerInfo& info = screen->Entries()[0].info;
    EXPECT_EQ(Str(info.serverName), "Canal Cabs");
    EXPECT_EQ(Str(info.address), "127.0.0.1");
    EXPECT_EQ(info.port, host.GetPort());
    EXPECT_EQ(info.serverId, host.GetServerId());
    EXPECT_EQ(info.magic, 47806);
    EXPECT_EQ(info.block[18], 3);

    for (int i = 0; i < 60; ++i)
        step();
    EXPECT_EQ(Listed(), 1u) << "every announcement refreshes the one entry";

    // The last announcement, heard with no time passing: ten seconds to go.
    host.Update(1.0f);
    ASSERT_TRUE(ListUntil([&] { return screen->Entries()[0].timeToLive == dcVurnMPScreen::kTimeToLive; }));
    host.Stop();
    Frames(98, 100);
    EXPECT_EQ(Listed(), 1u) << "after 9.8 s";
    Frames(4, 100);
    EXPECT_EQ(Listed(), 0u) << "after 10.2 s";
}

// What makes two announcements one entry: the same magic, version, instance
// id, sender address and port; anything else lists a second.
TEST_F(MPBrowserTest, TwoAnnouncementsAreOneServerOnlyWhenAllFiveKeysAgree)
{
    const struct {
        const char* what;
        std::function<void(fixtures::Announcement&)> change;
        const char* from;
        size_t listed;
    } cases[] = {
        {"the same server again", [](fixtures::Announcement&) {}, "127.0.0.1", 1},
        {"another instance on this machine", [](fixtures::Announcement& a) { a.instanceId = 8; }, "127.0.0.1", 2},
        {"another port", [](fixtures::Announcement& a) { a.port = 25001; }, "127.0.0.1", 2},
        {"another magic, listed all the same", [](fixtures::Announcement& a) { a.magic = 1; }, "127.0.0.1", 2},
        {"another version", [](fixtures::Announcement& a) { a.version = 54; }, "127.0.0.1", 2},
        {"another machine", [](fixtures::Announcement&) {}, "127.0.0.2", 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const int32_t hear = Open();
        fixtures::Announcement a;
        a.instanceId = 7;
        a.name = "First";
        sender.Send(a, hear);
        ASSERT_TRUE(ListUntil([&] { return Listed() == 1; }));
        c.change(a);
        a.name = "Second";
        DatagramSender other(c.from);
        other.Send(a, hear);
        // A merged announcement renames the entry; another one is appended.
        ASSERT_TRUE(ListUntil([&] { return Listed() == 2 || NameAt(0) == "Second"; }));
        EXPECT_EQ(Listed(), c.listed);
        EXPECT_EQ(Str(screen->Entries().back().info.address), c.from);
        engine->SwitchMLP(&idle, false);
        Frame(0);
    }
}

// Clicks on the rows: a click selects, a second click on the selected row
// within 0.5 s joins it, a click on another row only selects that one.
TEST_F(MPBrowserPixels, ASecondClickWithinHalfASecondJoinsOnlyTheRowAlreadySelected)
{
    const struct {
        const char* what;
        std::vector<std::pair<int32_t, uint32_t>> clicks; // row, ms after the click before
        int32_t selected;
        bool joins;
    } cases[] = {
        {"two rows within 0.5 s", {{0, 0}, {1, 100}}, 1, false},
        {"one row twice within 0.5 s", {{0, 0}, {0, 300}}, 0, true},
        {"one row twice 0.6 s apart", {{0, 0}, {0, 600}}, 0, false},
        {"the second row twice after the first", {{0, 0}, {1, 100}, {1, 200}}, 1, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Listener games;
        ASSERT_TRUE(games.bound);
        const int32_t hear = Open();
        ListTwo(hear, games.port);
        for (const auto& [row, after] : c.clicks) {
            if (after > 10) {
                Frame(after - 10);
            }
            PointAtRow(row);
            Click();
            Frame(10);
        }
        if (c.joins) {
            EXPECT_EQ(engine->GetActiveMLP(), &lobby);
            ASSERT_EQ(lobby.handovers, 1);
            EXPECT_TRUE(lobby.network.client && lobby.network.client->IsConnected());
            EXPECT_EQ(lobby.network.server, nullptr);
            EXPECT_TRUE(games.Accepted());
            lobby.Free();
            lobby.handovers = 0;
        } else {
            EXPECT_EQ(engine->GetActiveMLP(), screen);
            EXPECT_EQ(lobby.handovers, 0);
            EXPECT_FALSE(games.Accepted());
            ASSERT_EQ(screen->SelectedIndex(), c.selected);
            EXPECT_EQ(Str(screen->Selected().serverName), c.selected == 0 ? "First" : "Second");
        }
        engine->SwitchMLP(&idle, false);
        Frame(0);
    }
}

// The arrows step through the list: Up to the next entry, from the last (or
// from a server no longer listed) to the first; Down the other way round.
TEST_F(MPBrowserTest, TheArrowsStepTheSelectionAroundTheList)
{
    const int32_t hear = Open();
    for (int32_t id = 1; id <= 3; ++id) {
        fixtures::Announcement a;
        a.instanceId = id;
        sender.Send(a, hear);
        ASSERT_TRUE(ListUntil([&] { return Listed() == static_cast<size_t>(id); }));
    }
    EXPECT_EQ(screen->SelectedIndex(), -1);
    const struct {
        const char* key;
        int32_t selected;
    } steps[] = {{"Up", 0}, {"Up", 1}, {"Up", 2}, {"Up", 0}, {"Down", 2}, {"Down", 1}, {"Down", 0}, {"Down", 2}};
    for (const auto& s : steps) {
        Tap(s.key);
        Frame(10);
        EXPECT_EQ(screen->SelectedIndex(), s.selected) << s.key;
    }
}

// "CONNECT": host:port joins that port, a bare host the game's port; text
// that names no host or no port joins nothing.
TEST_F(MPBrowserTest, ConnectJoinsTheNamedPortOrTheGamesPort)
{
    EXPECT_EQ(dcVurnMPScreen::kDefaultPort, 24960);
    EXPECT_EQ(dcVurnMPScreen().port, 24960) << "a new screen hears and joins on the game's port";
    // The game's port stands in as one the system chose, so that a game
    // hosted on this machine cannot disturb the test.
    Listener named(25000);
    ASSERT_TRUE(named.bound) << "port 25000 is taken on this machine";
    Listener game;
    ASSERT_TRUE(game.bound);
    const struct {
        std::string argument;
        Listener* reached;
    } cases[] = {
        {"127.0.0.1:25000", &named},
        {"127.0.0.1", &game},
        {" 127.0.0.1 ", &game},
        {"", nullptr},
        {":25000", nullptr},
        {"127.0.0.1:", nullptr},
        {"127.0.0.1:0", nullptr},
        {"127.0.0.1:70000", nullptr},
        {"127.0.0.1:25x", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("CONNECT " + c.argument);
        screen->port = game.port;
        ShowMLP(screen);
        screen->port = game.port;
        engine->ExecuteLine(dcString::FromChars(("CONNECT " + c.argument).c_str()));
        Frame(0);
        if (c.reached) {
            EXPECT_EQ(engine->GetActiveMLP(), &lobby);
            ASSERT_EQ(lobby.handovers, 1);
            EXPECT_TRUE(lobby.network.client->IsConnected());
            EXPECT_TRUE(c.reached->Accepted());
            EXPECT_EQ(layer->GetScene(), lobby.network.clientScene) << "the joined game's scene is the layer's";
            lobby.Free();
            lobby.handovers = 0;
        } else {
            EXPECT_EQ(engine->GetActiveMLP(), screen);
            EXPECT_EQ(lobby.handovers, 0);
        }
        EXPECT_FALSE(named.Accepted());
        EXPECT_FALSE(game.Accepted());
        engine->SwitchMLP(&idle, false);
        Frame(0);
    }
}

// A join that cannot connect leaves the screen as it was, still listening:
// a game announced afterwards is listed.
TEST_F(MPBrowserTest, AFailedJoinKeepsListening)
{
    const int32_t hear = Open();
    int32_t refused = 0;
    {
        Listener closed;
        refused = closed.port;
    }
    engine->ExecuteLine(dcString::FromChars(("CONNECT 127.0.0.1:" + std::to_string(refused)).c_str()));
    Frame(0);
    EXPECT_EQ(engine->GetActiveMLP(), screen);
    EXPECT_EQ(lobby.handovers, 0);
    ASSERT_NE(screen->Transport(), nullptr);
    ASSERT_TRUE(screen->Transport()->IsDiscovering());
    sender.Send(fixtures::Announcement{}, hear);
    EXPECT_TRUE(ListUntil([&] { return Listed() == 1; }));
}

// Hosting on loopback: the server and its scene, the screen's client and
// its scene go to the lobby; the server scene becomes the layer's, with the
// layer's entities; the loopback connection reaches the server.
TEST_F(MPBrowserPixels, CreateHostsOnLoopbackAndHandsBothSidesToTheLobby)
{
    Probe marker;
    ASSERT_TRUE(layer->GetScene()->Add(&marker));
    Open();
    // The port the server chooses.
    screen->port = 0;
    Point(590, 95);
    Click();
    Frame(10);
    ASSERT_EQ(engine->GetActiveMLP(), &lobby);
    ASSERT_EQ(lobby.handovers, 1);
    const dcMPNetwork& n = lobby.network;
    ASSERT_TRUE(n.client && n.clientScene && n.server && n.serverScene);
    EXPECT_TRUE(n.client->IsConnected());
    EXPECT_EQ(n.clientScene->GetTransport(), n.client);
    EXPECT_TRUE(n.server->IsRunning());
    EXPECT_TRUE(n.server->IsAnnouncing());
    EXPECT_EQ(n.serverScene->GetTransport(), n.server);
    EXPECT_EQ(layer->GetScene(), n.serverScene);
    EXPECT_EQ(marker.GetScene(), n.serverScene) << "the layer's entities moved along";
    EXPECT_EQ(screen->Transport(), nullptr);
    EXPECT_EQ(screen->Scene(), nullptr);
    ASSERT_TRUE(PumpUntil([&] { return !lobby.entity.Of(dcMsgConnectMessage).empty(); },
                          [&] { n.server->Update(0.0f); }));
    marker.RemoveSelf();
}

// A Host whose port is taken changes nothing: the layer keeps its scene and
// its entities, the server objects it made are freed, nothing reaches the
// lobby and the screen goes on listening.
TEST_F(MPBrowserTest, AFailedHostLeavesTheLayersSceneAndFreesWhatItMade)
{
    Probe marker;
    dcScene* before = layer->GetScene();
    ASSERT_TRUE(before->Add(&marker));
    Listener taken;
    ASSERT_TRUE(taken.bound);
    const int32_t hear = Open();
    screen->port = taken.port;
    EXPECT_FALSE(screen->Host());
    EXPECT_EQ(layer->GetScene(), before);
    EXPECT_EQ(marker.GetScene(), before);
    EXPECT_EQ(layer->GetServer(), nullptr);
    EXPECT_EQ(engine->GetActiveMLP(), screen);
    EXPECT_EQ(lobby.handovers, 0);
    ASSERT_NE(screen->Transport(), nullptr);
    EXPECT_TRUE(screen->Transport()->IsDiscovering());
    screen->port = hear;
    sender.Send(fixtures::Announcement{}, hear);
    EXPECT_TRUE(ListUntil([&] { return Listed() == 1; }));
    marker.RemoveSelf();
}

// Without a lobby there is nothing to join or host in: both refuse and the
// screen keeps its transport.
TEST_F(MPBrowserTest, WithoutALobbyNothingIsJoinedOrHosted)
{
    Listener game;
    Open();
    screen->lobby = &idle;
    EXPECT_FALSE(screen->Join("127.0.0.1", game.port));
    EXPECT_FALSE(game.Accepted());
    screen->port = 0;
    EXPECT_FALSE(screen->Host());
    EXPECT_NE(screen->Transport(), nullptr);
    EXPECT_EQ(engine->GetActiveMLP(), screen);
}

// The main menu's second item opens the screen, which ends the game that
// ran and its connections and takes the resume item away; Escape goes back.
TEST_F(MPBrowserTest, TheMainMenuOpensItAndEscapeReturns)
{
    auto* server = new dcSocketServer;
    auto* serverScene = new dcServerScene;
    serverScene->SetTransport(server);
    ASSERT_TRUE(server->Start("127.0.0.1", 0, false));
    layer->SetServer(server, serverScene);
    dcSetResumeItem(1);
    auto* menu = static_cast<dcMainMenu*>(dcGetMainMenu());
    ShowMLP(menu);
    Tap("Down");
    Frame(10);
    ASSERT_EQ(menu->GetSelected(), 1);
    Tap("Return");
    Frame(10);
    ASSERT_EQ(engine->GetActiveMLP(), screen);
    EXPECT_EQ(layer->GetServer(), nullptr);
    EXPECT_EQ(menu->GetItem(dcMainMenuResumeItem)->enabled, 0);
    ASSERT_NE(screen->Transport(), nullptr);
    EXPECT_TRUE(screen->Transport()->IsDiscovering());
    screen->transition = 1.0f;
    Tap("Escape");
    Frame(10);
    EXPECT_EQ(engine->GetActiveMLP(), menu);
    EXPECT_EQ(screen->Transport(), nullptr) << "what the screen held goes as it is left";
    EXPECT_EQ(screen->Scene(), nullptr);
    delete serverScene;
}

// The row's texts come from the lobby's block without reading past its
// fields: a status that fills its 16 bytes without a zero is cut there, a
// game type without a name shows nothing.
TEST_F(MPBrowserTest, ARowReadsTheBlockWithinItsFields)
{
    const struct {
        std::string status;
        uint8_t players, maxPlayers, type;
        std::vector<std::string> texts;
    } cases[] = {
        {"Open", 3, 8, 0, {"Name", "Open", "3 (8)", "T0", "1"}},
        {"Open", 8, 8, 3, {"Name", "Open", "8 (8)", "T3", "1"}},
        {"Open", 255, 0, 4, {"Name", "Open", "255 (0)", "", "1"}},
        {std::string(64, 'S'), 0, 0, 255, {"Name", std::string(16, 'S'), "83 (83)", "", "1"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.status);
        dcServerInfo info;
        info.serverName = dcString::FromChars("Name");
        std::memcpy(info.block, c.status.data(), std::min<size_t>(c.status.size(), sizeof(info.block)));
        if (c.status.size() < 18) {
            info.block[18] = c.players;
            info.block[19] = c.maxPlayers;
            info.block[20] = c.type;
        }
        std::vector<std::string> got;
        for (const dcString& text : dcVurnMPScreen::RowTexts(info))
            got.push_back(Str(text));
        std::vector<std::string> want = c.texts;
        // The game types' names are the language's.
        for (std::string& w : want) {
            if (w == "T0")
                w = "RACE";
            if (w == "T3")
                w = "DEATHMATCH";
        }
        EXPECT_EQ(got, want);
    }
}

// Drawn: the headers, each row's texts at their columns, the red bar behind
// the selected row only, the buttons with their glows over them.
TEST_F(MPBrowserPixels, TheListTheSelectionBarAndTheGlowsAreDrawn)
{
    const int32_t hear = Open();
    ListTwo(hear, 24960);
    PointAtRow(1);
    Click();
    Frame(10);
    ASSERT_EQ(screen->SelectedIndex(), 1);
    // The cursor rests right of the list, away from everything looked at.
    Point(790, 590);
    Frame(10);
    Shoot();
    const int32_t h = static_cast<int32_t>(RowHeight());
    const int32_t row0 = static_cast<int32_t>(dcVurnMPScreen::kFirstRowY);
    const int32_t row1 = static_cast<int32_t>(dcVurnMPScreen::kFirstRowY + RowHeight());
    for (int32_t x : {30, 270, 400, 500, 720}) {
        SCOPED_TRACE(x);
        EXPECT_GT(Count(x, x + 14, 160, 160 + h, White), 3) << "header";
        EXPECT_GT(Count(x, x + 14, row0, row0 + h, White), 3) << "first row";
        EXPECT_GT(Count(x, x + 14, row1, row1 + h, White), 3) << "second row";
    }
    EXPECT_EQ(Count(30, 760, row0, row0 + h, Red), 0) << "the first row is not selected";
    EXPECT_GT(Count(30, 760, row1, row1 + h, Red), 600 * h / 2) << "the selected row's bar";
    EXPECT_EQ(Count(20, 30, row1, row1 + h, Red), 0) << "the bar starts at x 30";
    EXPECT_EQ(Count(760, 770, row1, row1 + h, Red), 0) << "and ends at 760";
    EXPECT_EQ(Count(0, 780, row1 + h + 1, 580, Red), 0);
    EXPECT_EQ(Count(30, 760, row1 + h + 1, 520, White), 0) << "two rows only";

    // The buttons' rims: dark without glow, bright once the cursor has
    // rested on them long enough.
    const int32_t createRim = Brightness(Pixel(451, 75));
    const int32_t refreshRim = Brightness(Pixel(621, 75));
    EXPECT_LT(createRim, 300);
    EXPECT_LT(refreshRim, 300);
    Point(590, 95);
    Frames(4, 100);
    EXPECT_NEAR(screen->CreateGlow(), 0.8f, 1e-5f) << "rising by 2 x dt";
    Frames(2, 100);
    EXPECT_EQ(screen->CreateGlow(), 1.0f) << "held at 1";
    Point(760, 95);
    Frames(2, 100);
    EXPECT_NEAR(screen->CreateGlow(), 0.8f, 1e-5f) << "fading by dt";
    EXPECT_NEAR(screen->RefreshGlow(), 0.4f, 1e-5f);
    Frames(10, 100);
    EXPECT_EQ(screen->CreateGlow(), 0.0f) << "held at 0";
    EXPECT_EQ(screen->RefreshGlow(), 1.0f);
    Point(620 + 140, 95);
    Shoot();
    EXPECT_LT(Brightness(Pixel(451, 75)), 300) << "the Create glow has gone";
    EXPECT_GT(Brightness(Pixel(621, 75)), 500) << "the Refresh glow is on";
}

// Refresh empties the list and listens again.
TEST_F(MPBrowserPixels, RefreshEmptiesTheListAndListensAgain)
{
    const int32_t hear = Open();
    ListTwo(hear, 24960);
    Point(760, 95);
    Click();
    Frame(10);
    EXPECT_EQ(Listed(), 0u);
    ASSERT_NE(screen->Transport(), nullptr);
    EXPECT_TRUE(screen->Transport()->IsDiscovering());
    sender.Send(fixtures::Announcement{}, hear);
    EXPECT_TRUE(ListUntil([&] { return Listed() == 1; }));
}

} // namespace
