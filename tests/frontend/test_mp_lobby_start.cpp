// The host's start through the lobbies: the host's click starts every
// machine's load screen of the chosen game (30 + the game type) with every
// player, under one id the host chose, the network objects handed to each
// machine's game layer; the host's screen loads the city and, once the
// client has reported its load, both machines are in one race with both
// players, and both clocks run to the host's time limit. The client is a
// machine of its own in this program (its own game layer and configuration,
// made current while it runs); its screen runs its load steps on a machine
// without a city, the host's city standing for the one it would load.
#include "engine/net/dcNetHeader.h"
#include "frontend/dcMainMenu.h"
#include "game/modes/dcMPGame_C.h"
#include "game/modes/dcMPGame_S.h"
#include "game/modes/dcVurnLoadScreen.h"
#include "tests/frontend/LobbyKit.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using guitest::Str;
using lobbytest::Machine;

// The layer is the current one for the scope, and the configuration (null:
// the program's) the one in use.
class CurrentLayer {
public:
    CurrentLayer(dcGameLayer* layer, dcConfig* config) : m_before(dcGameLayer::Get()), m_config(config)
    {
        layer->MakeCurrent();
    }
    ~CurrentLayer()
    {
        if (m_before)
            m_before->MakeCurrent();
    }
    CurrentLayer(const CurrentLayer&) = delete;
    CurrentLayer& operator=(const CurrentLayer&) = delete;

private:
    dcGameLayer* m_before;
    dcConfigInUse m_config;
};

class LobbyStartTest : public lobbytest::LobbyTest {
protected:
    void TearDown() override
    {
        if (clientLayer) {
            CurrentLayer current(clientLayer.get(), clientConfig);
            clientLayer->Shutdown();
            clientLayer.reset();
        }
        delete clientScreen;
        LobbyTest::TearDown();
    }

    // The client's machine's own configuration (its lobby's).
    dcConfig* clientConfig = nullptr;
    std::unique_ptr<dcGameLayer> clientLayer;
    dcVurnLoadScreen* clientScreen = nullptr;
};

TEST_F(LobbyStartTest, TheHostsStartBringsBothMachinesIntoOneRace)
{
    // The host as Host makes it: its server scene becomes the layer's.
    machines.push_back(std::make_unique<Machine>());
    Machine& host = *machines.back();
    host.lobby.switchTo = [](MLP* screen) { dcGetEngine()->SwitchMLP(screen, true); };
    dcGetConfig().playerName = dcString::FromChars("Host");
    dcGetConfig().lobbyGameType = 0;
    ShowMLP(&host.lobby);
    host.entered = true;
    ASSERT_TRUE(host.Host());
    layer->ReplaceScene(host.lobby.Network().serverScene);
    const int32_t port = host.Port();
    ASSERT_TRUE(nettest::PumpUntil([&] { return Named(host, 1); }, [&] { Frame(0); }));
    // The client as Join makes it, on a layer of its own and with a
    // configuration of its own, whose time limit is another than the host's.
    machines.push_back(std::make_unique<Machine>(true));
    Machine& guest = *machines.back();
    clientConfig = guest.ConfigInUse();
    clientConfig->lobbyMinutes = 5;
    {
        dcConfigInUse own(clientConfig);
        clientLayer = std::make_unique<dcGameLayer>(nullptr);
    }
    clientLayer->GetWorld().GetPhysicsWorld().SetGravity({0.0f, 0.0f, 0.0f});
    // A new layer makes itself the current one.
    layer->MakeCurrent();
    auto runGuest = [&] {
        CurrentLayer current(clientLayer.get(), guest.ConfigInUse());
        if (guest.lobby.OwnsNetwork())
            guest.lobby.Update();
        else if (clientLayer->GetClient())
            clientLayer->GetClient()->Update(0.0f, true);
    };
    {
        CurrentLayer current(clientLayer.get(), guest.ConfigInUse());
        dcGetConfig().playerName = dcString::FromChars("Guest");
        guest.Enter();
        ASSERT_TRUE(guest.Join(port));
        clientLayer->ReplaceScene(guest.lobby.Network().clientScene);
    }
    ASSERT_TRUE(nettest::PumpUntil([&] { return Named(host, 2) && Named(guest, 2); }, [&] {
        Frame(0);
        runGuest();
    }));
    // The host picks the game and a time limit of one minute, and clicks
    // Start.
    host.lobby.gameType = 1;
    host.lobby.minutesIndex = 0;
    host.lobby.SendGameType();
    ASSERT_TRUE(nettest::PumpUntil([&] { return guest.lobby.gameType == 1 && guest.lobby.minutesIndex == 0; }, [&] {
        Frame(0);
        runGuest();
    }));
    const int32_t hostId = host.Id();
    const int32_t guestId = guest.Id();
    Point(650, 520);
    Frame();
    Click(1);
    ASSERT_TRUE(nettest::PumpUntil([&] { return !guest.switches.empty(); }, [&] {
        Frame(0);
        runGuest();
    }));
    // Both machines are on the load screen of game 31 with both players,
    // under the id the host chose.
    auto* hostScreen = dynamic_cast<dcVurnLoadScreen*>(engine->GetActiveMLP());
    ASSERT_NE(hostScreen, nullptr);
    clientScreen = dynamic_cast<dcVurnLoadScreen*>(guest.switches.back());
    ASSERT_NE(clientScreen, nullptr);
    clientScreen->deleteOnPop = false;
    for (dcVurnLoadScreen* screen : {hostScreen, clientScreen}) {
        EXPECT_EQ(screen->GetGameType(), 31);
        ASSERT_EQ(screen->rows.size(), 2u);
        EXPECT_EQ(screen->rows[0].clientId, hostId);
        EXPECT_EQ(Str(screen->rows[0].name), "Host");
        EXPECT_EQ(screen->rows[1].clientId, guestId);
        EXPECT_EQ(Str(screen->rows[1].name), "Guest");
    }
    EXPECT_FALSE(host.lobby.OwnsNetwork());
    EXPECT_FALSE(guest.lobby.OwnsNetwork());
    ASSERT_NE(layer->GetServer(), nullptr);
    EXPECT_FALSE(layer->GetServer()->IsAnnouncing());
    ASSERT_NE(clientLayer->GetClient(), nullptr);
    EXPECT_EQ(clientLayer->GetClientScene(), clientLayer->GetScene());
    const dcEntity* registered = clientLayer->GetScene()->Find(hostScreen->GetInstanceId());
    EXPECT_EQ(registered, static_cast<dcEntity*>(clientScreen)) << "under the host's id";
    EXPECT_EQ(static_cast<dcMainMenu*>(dcGetMainMenu())->GetItem(dcMainMenuResumeItem)->enabled, 1);
    // The client's load as its screen makes it: its ten load steps (the
    // game of the code among them) on its layer; then, the host's city
    // standing for the one it would load, the game loaded and its report.
    {
        CurrentLayer current(clientLayer.get(), guest.ConfigInUse());
        while (clientScreen->GetStep() < dcVurnLoadScreen::kSteps)
            clientScreen->Update();
        dcGame* game = clientScreen->GetGame();
        ASSERT_NE(game, nullptr);
        game->OnLoaded();
        const dcVurnLoadingRecord report = {guestId, 1.0f};
        clientLayer->GetClientScene()->Send(hostScreen->GetInstanceId(), dcMsgVurnLoadingMessage, &report,
                                            sizeof(report));
    }
    // The host loads the city and starts; both machines then hold both
    // players.
    auto* clientGame = dynamic_cast<dcMPGame_C*>(clientLayer->GetGame());
    ASSERT_NE(clientGame, nullptr);
    bool inRace = false;
    for (int32_t i = 0; i < 6000 && !inRace; ++i) {
        Frame(50);
        runGuest();
        auto* hostGame = dynamic_cast<dcMPGame_S*>(layer->GetGame());
        inRace = engine->GetActiveMLP() == layer && hostGame && hostGame->players.size() == 2
                 && clientGame->players.size() == 2;
    }
    EXPECT_TRUE(inRace);
    EXPECT_TRUE(clientScreen->IsStarting()) << "the host's start reached the client's screen";
    // Both clocks run to the host's one minute, the client's own saved
    // limit notwithstanding.
    EXPECT_EQ(clientGame->timeLeft, 60.0f);
    auto* hostGame = dynamic_cast<dcMPGame_S*>(layer->GetGame());
    ASSERT_NE(hostGame, nullptr);
    EXPECT_LE(hostGame->timeLeft, 60.0f);
    EXPECT_GT(hostGame->timeLeft, 50.0f);
}

} // namespace
