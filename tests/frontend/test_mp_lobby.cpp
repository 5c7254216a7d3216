// The lobby's protocol between lobbies on loopback: the join sequence, the
// chat both ways, name changes, leaves of clients and host, the silence
// rule, a lost connection, the full lobby and the bounds of the text fields.
#include "engine/net/dcLanAnnouncement.h"
#include "engine/net/dcNetHeader.h"
#include "frontend/dcMainMenu.h"
#include "game/modes/dcVurnLoadScreen.h"
#include "tests/frontend/LobbyKit.h"
#include "tools/fixtures/LogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>
#include <cstring>
#include <string>
#include <vector>

namespace {

using guitest::Str;
using lobbytest::LobbyTest;
using lobbytest::Machine;

// The settings are written straight into the host's lobby before the guest joins and no send is
// called here, so the join itself has to carry them to the newcomer.
TEST_F(LobbyTest, AClientJoinsWithLoginPlayersAndSettings)
{
    Machine& host = MakeHost();
    host.lobby.serverName = dcString::FromChars("Canal Cup");
    host.lobby.gameType = 2;
    host.lobby.minutesIndex = 9;
    host.lobby.sky = 3;
    Machine& guest = Join("Guest");
    EXPECT_GE(host.Id(), dcNetFirstId) << "the host's own client logged in";
    EXPECT_GE(guest.Id(), dcNetFirstId);
    EXPECT_NE(host.Id(), guest.Id());
    // Both tables in connection order, with both names.
    const std::vector<int32_t> ids = {host.Id(), guest.Id()};
    // The order is checked as well as the contents, because other tests rely on it: they read
    // Names()[1] for the first guest and Ids()[2] for the third player.
    EXPECT_EQ(host.Ids(), ids);
    EXPECT_EQ(guest.Ids(), ids);
    EXPECT_EQ(host.Names(), (std::vector<std::string>{"Host", "Guest"}));
    EXPECT_EQ(guest.Names(), (std::vector<std::string>{"Host", "Guest"}));
    // The settings reached the newcomer.
    EXPECT_EQ(Str(guest.lobby.serverName), "Canal Cup");
    EXPECT_EQ(guest.lobby.gameType, 2);
    EXPECT_EQ(guest.lobby.minutesIndex, 9);
    EXPECT_EQ(guest.lobby.sky, 3);
    // Its arrival is told in every chat, the host's through its own client.
    const std::string joined = Line("%s %s", "Guest", 1100400);
    EXPECT_TRUE(PumpUntil([&] { return host.ChatHas(joined) && guest.ChatHas(joined); }));
    // There is no pumping here: the host's own client logged in before the guest did, so its line
    // has to be in the chat already.
    EXPECT_TRUE(host.ChatHas(Line("%s %s", "Host", 1100400)));
}

TEST_F(LobbyTest, ChatGoesBothWaysWithTheSendersName)
{
    Machine& host = MakeHost();
    Machine& guest = Join("Guest");
    // The blanks in front must be gone on arrival, since the expected line has exactly one blank
    // between the colon and the text.
    guest.lobby.SendChat(dcString::FromChars("  hello host  "));
    host.lobby.SendChat(dcString::FromChars("hello guest"));
    // Each side must show both lines, so a sender also sees its own words under its own name.
    for (Machine* m : {&host, &guest}) {
        EXPECT_TRUE(PumpUntil([&] { return m->ChatHas("Guest: hello host") && m->ChatHas("Host: hello guest"); }));
    }
    // A line of blanks is not sent.
    const size_t before = host.Chat().size();
    // An absent line can't be waited for. The chat's size is noted, the lobbies get time to
    // settle, and the size must then be the same.
    guest.lobby.SendChat(dcString::FromChars("   "));
    Settle();
    EXPECT_EQ(host.Chat().size(), before);
}

TEST_F(LobbyTest, ANameChangeIsToldAndAnUnchangedNameIsNot)
{
    Machine& host = MakeHost();
    Machine& guest = Join("Guest");
    Machine& third = Join("Third");
    // The cases build on each other: each starts from the name the one before left behind.
    // "Guesty" twice in a row makes the second send a change of nothing, and "G" is shorter than
    // the name it replaces, so letters left over from "Guesty" would show.
    const struct {
        const char* name;
        bool told;
    } cases[] = {{"Guesty", true}, {"Guesty", false}, {"G", true}};
    std::string old = "Guest";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // One chat size for each machine, in the same order as the loops below, so that
        // before[i++] meets its own machine in the untold case.
        std::vector<size_t> before;
        for (Machine* m : {&host, &guest, &third})
            before.push_back(m->Chat().size());
        guest.config.playerName = dcString::FromChars(c.name);
        // SendPlayer is given no name, so the new one has to come from the config set just above.
        // The call runs inside Use of the same machine that owns that config.
        guest.Use([&] { guest.lobby.SendPlayer(false); });
        // The line holds both names, for example "Guest", text 1100401 and "Guesty". That is why
        // the old name is carried along from case to case.
        const std::string line = Line("%s %s %s", old.c_str(), 1100401, c.name);
        if (c.told) {
            for (Machine* m : {&host, &guest, &third})
                EXPECT_TRUE(PumpUntil([&] { return m->ChatHas(line); }));
        } else {
            Settle();
            size_t i = 0;
            for (Machine* m : {&host, &guest, &third})
                EXPECT_EQ(m->Chat().size(), before[i++]) << "nothing told";
        }
        // The guest joined right after the host, so it is entry 1 in every table. This holds for
        // the untold case too: the name stays as it was.
        for (Machine* m : {&host, &guest, &third})
            EXPECT_EQ(m->Names()[1], c.name);
        old = c.name;
    }
}

TEST_F(LobbyTest, AClientsLeaveRemovesItEverywhereAndIsTold)
{
    Machine& host = MakeHost();
    Machine& guest = Join("Guest");
    Machine& third = Join("Third");
    // The ids are taken while all three are connected. After the leave the expected table is these
    // two, with their connection order kept.
    const int32_t hostId = host.Id();
    const int32_t thirdId = third.Id();
    guest.lobby.SendLeave();
    // One update of the guest is enough for its switch to the main menu. The host has not been
    // pumped since the leave, so the guest does not wait for an answer.
    guest.Update();
    EXPECT_TRUE(guest.SwitchedTo(dcGetMainMenu()));
    const std::string left = Line("%s %s", "Guest", 1100402);
    EXPECT_TRUE(PumpUntil([&] { return host.ChatHas(left) && third.ChatHas(left); }));
    // This is a wait of its own, because the chat line having arrived does not prove that the
    // third player's table has changed yet.
    EXPECT_TRUE(PumpUntil([&] { return third.Ids().size() == 2; })) << "the others' tables lose it too";
    EXPECT_EQ(host.Ids(), (std::vector<int32_t>{hostId, thirdId}));
    EXPECT_EQ(third.Ids(), (std::vector<int32_t>{hostId, thirdId}));
    EXPECT_TRUE(host.switches.empty());
    EXPECT_TRUE(third.switches.empty());
}

TEST_F(LobbyTest, AClientCannotEndTheGameForEveryoneNorLeaveForAnother)
{
    Machine& host = MakeHost();
    Machine& guest = Join("Guest");
    Machine& third = Join("Third");
    // The guest claims to be the host, leaving, and then speaks for the
    // third player.
    dcLeaveRecord leave = {};
    leave.clientId = third.Id();
    leave.host = 1;
    // The record is sent directly through the guest's client scene instead of by SendLeave, so its
    // false contents reach the host as written. The host must go by the connection the record came
    // from: the chat names the guest, and the third player stays in the table.
    guest.lobby.Network().clientScene->Send(dcNetHostReceiver, dcMsgLeaveMessage, &leave, sizeof(leave));
    const std::string left = Line("%s %s", "Guest", 1100402);
    EXPECT_TRUE(PumpUntil([&] { return third.ChatHas(left); })) << "it is the guest that left";
    EXPECT_TRUE(host.switches.empty());
    EXPECT_TRUE(third.switches.empty());
    EXPECT_EQ(host.Ids(), (std::vector<int32_t>{host.Id(), third.Id()}));
}

TEST_F(LobbyTest, TheHostsLeaveSendsEveryClientToTheMainMenu)
{
    Machine& host = MakeHost();
    Machine& guest = Join("Guest");
    Machine& third = Join("Third");
    host.lobby.SendLeave();
    host.lobby.Update();
    EXPECT_TRUE(host.SwitchedTo(dcGetMainMenu()));
    // The host's screen goes: its objects are freed as the engine leaves it.
    host.lobby.Leave();
    // This keeps the machine's flag in step with the Leave the test has just called by hand.
    host.entered = false;
    EXPECT_FALSE(host.lobby.OwnsNetwork());
    // The clients are waited for only after the host has given up its network, so they must reach
    // the menu without any further help from it.
    EXPECT_TRUE(PumpUntil([&] { return guest.SwitchedTo(dcGetMainMenu()) && third.SwitchedTo(dcGetMainMenu()); }));
}

TEST_F(LobbyTest, AClientThatHearsNothingSaysSoAfter3SecondsAndLeavesAfter5)
{
    Machine& host = MakeHost();
    Machine& guest = Join("Guest");
    const std::string notice = Str(T(1100115));
    // The host falls silent: it is never updated again. The guest runs on
    // frames of 100 ms from a silence of 0.
    guest.lobby.OnPing(nullptr, 0, 0);
    Frame(100);
    // The silence grows from 0 in steps of about 0.1 s, and each row stops at the first value not
    // below its limit. 2.95 is passed at about 3.0 and 3.05 at about 3.1, so the notice has to
    // appear in the one frame between those rows. The last two rows pin the leave at 5 seconds in
    // the same way.
    const struct {
        float until;
        bool notice;
        bool left;
    } steps[] = {{2.95f, false, false}, {3.05f, true, false}, {4.95f, true, false}, {5.05f, true, true}};
    for (const auto& step : steps) {
        SCOPED_TRACE(step.until);
        while (guest.lobby.Silence() < step.until)
            guest.Update();
        EXPECT_EQ(guest.ChatHas(notice), step.notice);
        EXPECT_EQ(guest.SwitchedTo(dcGetMainMenu()), step.left);
    }
    // ChatHas is satisfied by one line or by many. Counting shows that the notice is not repeated
    // on each of the some twenty frames between 3 and 5 seconds.
    size_t notices = 0;
    for (const std::string& line : guest.Chat())
        notices += line == notice ? 1 : 0;
    EXPECT_EQ(notices, 1u) << "once";
    (void)host;
}

TEST_F(LobbyTest, TheHostPingsEveryTwoSecondsAndKeepsItsClients)
{
    Machine& host = MakeHost();
    Machine& guest = Join("Guest");
    // Ten seconds of both lobbies on frames of 100 ms; between frames what
    // was sent is delivered in frames of no time.
    float most = 0.0f;
    for (int32_t i = 0; i < 100; ++i) {
        Frame(100);
        Pump();
        // The peak is taken before the frames of no time below, in which a ping can arrive and set
        // the silence back.
        most = std::max(most, guest.lobby.Silence());
        Frame(0);
        // A frame of 0 ms lets packets arrive without ageing the silence, so slow delivery does
        // not count against the host. The bound is the two seconds between pings plus three frames
        // of 100 ms.
        ASSERT_TRUE(PumpUntil([&] { return guest.lobby.Silence() <= 2.3f; })) << i;
    }
    // The bound above would also hold if the host pinged on every frame. The peak shows that the
    // silence really grows to nearly two seconds in between.
    EXPECT_GT(most, 1.9f) << "pings two seconds apart";
    EXPECT_TRUE(guest.switches.empty());
    EXPECT_FALSE(guest.ChatHas(Str(T(1100115))));
    (void)host;
}

TEST_F(LobbyTest, ALostConnectionIsALeave)
{
    Machine& host = MakeHost();
    Machine& guest = Join("Guest");
    Machine& third = Join("Third");
    // The guest vanishes without a word.
    guest.lobby.Network().client->Close();
    const std::string left = Line("%s %s", "Guest", 1100402);
    // The guest sent no leave record, so both the shorter tables and the chat line have to come
    // from the host noticing the closed connection.
    EXPECT_TRUE(PumpUntil([&] {
        return host.Ids().size() == 2 && third.Ids().size() == 2 && third.ChatHas(left) && host.ChatHas(left);
    }));
    EXPECT_EQ(third.Ids(), (std::vector<int32_t>{host.Id(), third.Id()}));
}

TEST_F(LobbyTest, TheHostTakesEightPlayersAndClosesTheNinth)
{
    fixtures::LogCapture log;
    Machine& host = MakeHost();
    // The count starts at 1 because the host's own client already takes a place: seven joins make
    // eight players.
    for (int32_t i = 1; i < dcLobbyMaxPlayers; ++i)
        Join(Str(dcFormat("Client %d", i)).c_str());
    ASSERT_EQ(host.Ids().size(), 8u);
    machines.push_back(std::make_unique<Machine>(true));
    // The machines are held by pointer, so this reference and the host's stay valid when the
    // vector grows.
    Machine& ninth = *machines.back();
    ninth.Enter();
    // Joining succeeds even though the lobby is full. The host turns the client away only after
    // the connection is made, which is why the next check waits for it to close.
    ASSERT_TRUE(ninth.Join(host.Port()));
    EXPECT_TRUE(PumpUntil([&] { return !ninth.lobby.Network().client->IsConnected(); })) << "closed by the host";
    // Ids are handed out in turn: the ninth has the one after the eighth's.
    const int32_t ninthId = host.Ids().back() + 1;
    Settle();
    EXPECT_EQ(host.Ids().size(), 8u);
    // The ninth was closed before it was given any table of players.
    EXPECT_TRUE(ninth.Ids().empty());
    for (auto& m : machines) {
        if (m.get() != &ninth) {
            EXPECT_EQ(m->Ids().size(), 8u);
        }
    }
    EXPECT_TRUE(log.Contains(Str(dcFormat("dcVurnMPLobby: Lobby full (8 players), client %d turned away", ninthId))));
}


TEST_F(LobbyTest, TextsStayInsideTheirFieldsBothWays)
{
    Machine& host = MakeHost();
    Machine& guest = Join("Guest");
    lobbytest::RawPeer raw;
    ASSERT_TRUE(raw.Join(host.Port()));
    // The raw peer is not one of the machines, so a wait that depends on it has to pump it as
    // well.
    ASSERT_TRUE(PumpUntil([&] { raw.Pump(); return host.Ids().size() == 3; }));
    const int32_t rawId = host.Ids()[2];
    // A name filling its field without an end, and a chat line of 5,000
    // characters.
    dcLobbyPlayerRecord player = {};
    player.clientId = rawId;
    std::memset(player.name, 'N', sizeof(player.name));
    for (float& c : player.colour)
        c = 1.0f;
    player.newPlayer = 1;
    raw.scene.Send(dcNetHostReceiver, dcMsgPlayerMessage, &player, sizeof(player));
    // The name filled the whole field with no end, so the last byte is given up to the terminator
    // and 63 letters remain.
    const std::string longName(63, 'N');
    EXPECT_TRUE(PumpUntil([&] { return guest.Names().size() == 3 && guest.Names()[2] == longName; }));
    EXPECT_EQ(host.Names()[2], longName);
    const std::string chat(5000, 'x');
    raw.scene.Send(dcNetHostReceiver, dcMsgChatMessage, chat.data(), static_cast<int32_t>(chat.size()));
    // The limit counts the text alone. The sender's name and the separator come on top of it, so
    // the whole line is longer than dcLobbyChatLimit.
    const std::string relayed = longName + ": " + std::string(dcLobbyChatLimit, 'x');
    EXPECT_TRUE(PumpUntil([&] { return guest.ChatHas(relayed); }));
    // What the host passes on must itself be a record the clients accept: the guest shows the cut
    // texts and has dropped nothing.
    EXPECT_EQ(guest.lobby.Network().clientScene->GetDroppedRecords(), 0);
    // The host's long server name reaches the clients cut to its field.
    host.lobby.serverName = dcString::FromChars(std::string(100, 'S').c_str());
    host.lobby.SendGameType();
    EXPECT_TRUE(PumpUntil([&] { return Str(guest.lobby.serverName) == std::string(63, 'S'); }));
    // A name sent by the lobby is cut and ends inside its field.
    guest.config.playerName = dcString::FromChars(std::string(80, 'G').c_str());
    guest.Use([&] { guest.lobby.SendPlayer(false); });
    // The 80 letters come through as 63, the same cut that the host applied to the raw peer's
    // name.
    EXPECT_TRUE(PumpUntil([&] { return host.Names()[1] == std::string(63, 'G'); }));
}

TEST_F(LobbyTest, TheAnnouncementCarriesTheLobbysStateInsideItsBlock)
{
    Machine& host = MakeHost();
    Join("Guest");
    host.lobby.gameType = 3;
    dcServerInfo info;
    info.serverName = dcString::MakeEmpty();
    info.address = dcString::MakeEmpty();
    // The message is handed straight to the server scene's handler, which fills in info where it
    // lies. No packet is involved, so the result can be read at once.
    host.lobby.Network().serverScene->Dispatch(dcNetHostReceiver, dcMsgServerMessage, &info, sizeof(info), 0);
    EXPECT_EQ(info.magic, 47806);
    EXPECT_EQ(info.version, 53);
    EXPECT_EQ(Str(info.serverName), Str(host.lobby.serverName));
    // At most 15 characters are expected, because the sixteenth byte of the block's text has to be
    // the terminator.
    const std::string status = Str(T(1100319)).substr(0, 15);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(info.block)), status);
    EXPECT_EQ(info.block[15], 0) << "ends inside its 16 bytes";
    // Bytes 16 and 17 are read as one 16-bit number with the low byte first.
    EXPECT_EQ(info.block[16] | info.block[17] << 8, 0);
    // The three bytes from here match the lobby's state: two players with the host's own client
    // counted, room for eight, and the game type 3 set above.
    EXPECT_EQ(info.block[18], 2);
    EXPECT_EQ(info.block[19], 8);
    EXPECT_EQ(info.block[20], 3);
}

} // namespace

namespace {

TEST_F(LobbyTest, TheHostStepsTheSettingsByClicksWrappingRoundAndTheClientsFollow)
{
    Machine& host = MakeHost();
    Machine& guest = Join("Guest");
    // Point and Click act on the screen the engine is showing, so the host's lobby has to be that
    // screen first.
    engine->SetMLP(&host.lobby, false);
    host.lobby.transition = 1.0f;
    using S = dcVurnMPLobby;
    // Pointers to members let one table name a setting and then read it in both the host's and the
    // guest's lobby.
    int32_t S::*const type = &S::gameType;
    int32_t S::*const minutes = &S::minutesIndex;
    int32_t S::*const percent = &S::percentIndex;
    int32_t S::*const peds = &S::pedestriansIndex;
    int32_t S::*const sky = &S::sky;
    // Row y inside each setting's band; 1 a left click (up), 3 a right
    // click (down).
    const struct {
        // The wraps show each range: type and sky run 0..3, minutes 0..29, percent and pedestrians
        // 0..10. For example, a left click at type 3 gives 0, and a right click at 0 gives 3
        // again. The rows at 330, 379 and 454 try a second height within a setting's band.
        int32_t y;
        int32_t S::*value;
        int32_t from;
        int32_t button;
        int32_t to;
    } cases[] = {
        {342, type, 3, 1, 0},  {342, type, 0, 3, 3},     {330, type, 1, 1, 2},     {367, minutes, 0, 3, 29},
        {379, minutes, 29, 1, 0}, {392, percent, 10, 1, 0}, {417, peds, 0, 3, 10}, {442, sky, 3, 1, 0},
        {454, sky, 0, 3, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "y " << c.y << " from " << c.from << " button " << c.button);
        host.lobby.*c.value = c.from;
        Point(120, c.y);
        // One frame takes in the new cursor position before the click, and the one after it
        // handles the click.
        Frame();
        Click(c.button);
        Frame();
        EXPECT_EQ(host.lobby.*c.value, c.to);
        // The test calls no send itself, so the click alone has to bring the new value to the
        // guest.
        EXPECT_TRUE(PumpUntil([&] { return guest.lobby.*c.value == c.to; }));
    }
    // Outside the rows' band (its bottom edge and right edge) nothing moves.
    for (const auto& at : {std::pair<int32_t, int32_t>{120, 455}, {300, 342}}) {
        // With 1 in the middle of 0..3, a step in either direction would show.
        host.lobby.gameType = 1;
        Point(at.first, at.second);
        Frame();
        Click(1);
        Frame();
        EXPECT_EQ(host.lobby.gameType, 1) << at.first << ", " << at.second;
    }
    // The engine goes back to the idle screen so that it does not keep a pointer to a lobby that
    // ends with the test.
    engine->SetMLP(&idle, false);
    host.entered = false;
}

TEST_F(LobbyTest, AGameTypeOutsideItsRangeShowsAsError)
{
    Machine& host = MakeHost();
    Machine& guest = Join("Guest");
    const std::string label = Str(T(1100311));
    const struct {
        int32_t type;
        std::string shown;
    } cases[] = {{0, Str(T(1100210))}, {3, Str(T(1100213))}, {4, "3Rr0R"}, {-1, "3Rr0R"}, {1000000, "3Rr0R"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        host.lobby.gameType = c.type;
        host.lobby.SendGameType();
        // The odd value arrives unchanged. It is the text of the settings line that deals with the
        // range, on the guest and the host alike.
        EXPECT_TRUE(PumpUntil([&] { return guest.lobby.gameType == c.type; }));
        EXPECT_EQ(Str(guest.lobby.SettingLines()[1]), label + " : " + c.shown);
        EXPECT_EQ(Str(host.lobby.SettingLines()[1]), label + " : " + c.shown);
    }
    // One minute is said in the singular.
    host.lobby.minutesIndex = 0;
    // The index counts from zero: 0 stands for 1 minute and 29 for 30.
    EXPECT_EQ(Str(host.lobby.SettingLines()[2]), Str(T(1100312)) + " : 1 " + Str(T(1100317)));
    host.lobby.minutesIndex = 29;
    EXPECT_EQ(Str(host.lobby.SettingLines()[2]), Str(T(1100312)) + " : 30 " + Str(T(1100316)));
}

TEST_F(LobbyTest, AHostsGameTypeOutsideItsRangeStartsNoGameOnAClient)
{
    Machine& host = MakeHost();
    Machine& guest = Join("Guest");
    const std::string label = Str(T(1100311));
    // A load screen's game type is 30 + the lobby's, as the start click test checks. So -30 would
    // come to 0, and the largest int32_t would overflow. -1 and 4 are the nearest values on either
    // side of the range.
    for (const int32_t type : {-30, -1, 4, std::numeric_limits<int32_t>::max()}) {
        SCOPED_TRACE(type);
        fixtures::LogCapture log;
        host.lobby.gameType = type;
        host.lobby.SendGameType();
        ASSERT_TRUE(PumpUntil([&] { return guest.lobby.gameType == type; }));
        EXPECT_EQ(Str(guest.lobby.SettingLines()[1]), label + " : 3Rr0R");
        // The host's start reaches this client alone.
        const dcStartLoadRecord start = {static_cast<int32_t>(host.lobby.Network().serverScene->NextId())};
        host.lobby.Network().serverScene->Send(dcNetClientReceiver, dcMsgStartLoadMessage, &start, sizeof(start),
                                               guest.Id());
        const std::string refused =
            Str(dcFormat("dcVurnMPLobby: The host's game type %d is none of 0..3; no game is loaded", type));
        EXPECT_TRUE(PumpUntil([&] { return log.Contains(refused); }));
        EXPECT_TRUE(guest.switches.empty()) << "no load screen";
        EXPECT_TRUE(guest.lobby.OwnsNetwork()) << "the connection stays the lobby's";
        // Nothing was handed over: the game's network layer has no client after the refused start.
        EXPECT_EQ(layer->GetClient(), nullptr);
    }
}

TEST_F(LobbyTest, TheHostsStartClickStartsTheGameWhileTheServerNameIsBeingEdited)
{
    Machine& host = MakeHost();
    // As Host leaves it: the host's server scene is the layer's.
    layer->ReplaceScene(host.lobby.Network().serverScene);
    // A client that writes down what reaches its lobby.
    lobbytest::RawPeer raw;
    ASSERT_TRUE(raw.Join(host.Port()));
    ASSERT_TRUE(PumpUntil([&] {
        raw.Pump();
        return host.Ids().size() == 2;
    }));
    engine->SetMLP(&host.lobby, false);
    host.lobby.transition = 1.0f;
    Point(100, 290);
    Frame();
    Click(1);
    Frame();
    // If the field were not being edited here, the click on Start below would prove nothing about
    // editing.
    ASSERT_EQ(host.lobby.editingServerName, 1);
    Point(650, 520);
    Frame();
    Click(1);
    Frame();
    EXPECT_TRUE(PumpUntil([&] {
        raw.Pump();
        return !raw.got.Of(dcMsgStartLoadMessage).empty();
    }));
    // The host's own start, through its own client, makes its load screen.
    EXPECT_TRUE(nettest::PumpUntil([&] { return !host.switches.empty(); }, [&] { Frame(0); }));
    // Switches are recorded here instead of being shown, so the test deletes the load screens
    // itself. Deleting the null pointer of a failed cast does nothing.
    for (MLP* screen : host.switches) {
        auto* load = dynamic_cast<dcVurnLoadScreen*>(screen);
        EXPECT_NE(load, nullptr);
        if (load) {
            EXPECT_EQ(load->GetGameType(), 30 + host.lobby.gameType);
        }
        delete load;
    }
    engine->SetMLP(&idle, false);
    host.entered = false;
    // The layer was given the host's server scene above, so it is shut down before the host's
    // lobby goes away.
    layer->Shutdown();
}

} // namespace

namespace {

TEST_F(LobbyTest, AHostilePeersRecordsAreDroppedAndCountedAndTheLobbyGoesOn)
{
    fixtures::LogCapture log;
    Machine& host = MakeHost();
    Machine& guest = Join("Guest");
    lobbytest::RawPeer raw;
    ASSERT_TRUE(raw.Join(host.Port()));
    ASSERT_TRUE(PumpUntil([&] {
        raw.Pump();
        return host.Ids().size() == 3 && guest.Ids().size() == 3;
    }));
    const int32_t rawId = host.Ids()[2];
    dcLobbyPlayerRecord player = {};
    player.clientId = rawId;
    std::memcpy(player.name, "Raw", 3);
    for (float& c : player.colour)
        c = 1.0f;
    std::vector<uint8_t> good(sizeof(player));
    std::memcpy(good.data(), &player, sizeof(player));
    // Each patch works on a copy, so the sound bytes in good remain for the last send. Offset 0
    // holds the client id and 68 the first part of the colour.
    auto patched = [&](size_t at, const void* v, size_t n) {
        std::vector<uint8_t> b = good;
        std::memcpy(b.data() + at, v, n);
        return b;
    };
    // A NaN compares false with everything, so a range check that only looks for too small or too
    // large would let it through.
    const float nan = std::nanf("");
    const int32_t otherId = host.Ids()[1];
    const int32_t one = 1;
    // Each row must be dropped for its own reason: a length wrong by one byte either way, a NaN
    // colour, another player's id, a short leave, or a kind of record the host does not take from
    // this client.
    const struct {
        const char* what;
        int32_t id;
        std::vector<uint8_t> bytes;
    } records[] = {
        {"short player", dcMsgPlayerMessage, std::vector<uint8_t>(good.begin(), good.end() - 1)},
        {"long player", dcMsgPlayerMessage, [&] { auto b = good; b.push_back(0); return b; }()},
        {"colour NaN", dcMsgPlayerMessage, patched(68, &nan, 4)},
        {"another's player", dcMsgPlayerMessage, patched(0, &otherId, 4)},
        {"short leave", dcMsgLeaveMessage, std::vector<uint8_t>(71, 0)},
        {"login", dcMsgLogin, patched(0, &one, 4)},
        {"start", dcMsgStartLoadMessage, std::vector<uint8_t>(4, 9)},
        {"settings", dcMsgGameTypeMessage, std::vector<uint8_t>(88, 0)},
        {"ping", dcMsgPingMessage, std::vector<uint8_t>(1, 0)},
        {"announcement", dcMsgLobbyConnect, std::vector<uint8_t>(4, 9)},
    };
    // The count is compared with its value at this point, so anything dropped during the joins
    // does not matter.
    const int32_t before = host.lobby.Network().serverScene->GetDroppedRecords();
    for (const auto& r : records)
        raw.scene.Send(dcNetHostReceiver, r.id, r.bytes.data(), static_cast<int32_t>(r.bytes.size()));
    const auto expected = static_cast<int32_t>(std::size(records));
    EXPECT_TRUE(PumpUntil([&] { return host.lobby.Network().serverScene->GetDroppedRecords() - before == expected; }));
    // The wait ends as soon as the count is right. After settling it must still be the same, so no
    // record may be counted twice.
    Settle();
    EXPECT_EQ(host.lobby.Network().serverScene->GetDroppedRecords() - before, expected);
    EXPECT_EQ(host.Names()[1], "Guest") << "nobody speaks for another";
    // Dropping a record does not close the connection: the raw peer is still the third player and
    // can send again.
    EXPECT_EQ(host.Ids().size(), 3u);
    EXPECT_TRUE(host.switches.empty());
    EXPECT_EQ(guest.lobby.Network().clientScene->GetDroppedRecords(), 0) << "nothing bad relayed";
    // Its sound record still goes through.
    raw.scene.Send(dcNetHostReceiver, dcMsgPlayerMessage, good.data(), static_cast<int32_t>(good.size()));
    EXPECT_TRUE(PumpUntil([&] { return guest.Names().size() == 3 && guest.Names()[2] == "Raw"; }));
}

} // namespace
