// The test start's load screen: the test level the configuration's test
// index and table choose, the game object only for an entry of 1 (none for
// an index outside the table), traffic and pedestrians without trams, the
// level's music in place of the menu music once the fade-out has ended, and
// on loopback a host and a client that start together.
#include "engine/net/dcClientScene.h"
#include "engine/net/dcServerScene.h"
#include "engine/net/dcSocketClient.h"
#include "engine/net/dcSocketServer.h"
#include "engine/runtime/dcEngine.h"
#include "engine/sound/dcSoundVoice.h"
#include "engine/sound/dcVolumeGroup.h"
#include "game/modes/dcGameFactory.h"
#include "game/modes/dcLoadScreen.h"
#include "game/modes/dcMPGame_C.h"
#include "game/modes/dcMPGame_S.h"
#include "game/population/dcPedestrians.h"
#include "game/layer/dcEntityCamera.h"
#include "game/services/dcFrontEndServices.h"
#include "game/world/dcSky.h"
#include "game/world/dcWorldMessages.h"
#include "tests/engine/net/test_net_probe.h"
#include "tests/game/AudioKit.h"
#include "tools/fixtures/DclWriter.h"
#include "tools/fixtures/WavWriter.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using gametest::S;
using nettest::Probe;

constexpr int32_t kScreenId = 1000;

// A traffic or tram manager stand-in that goes with the game's reset.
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
    float density = -1.0f;
    int32_t starts = 0;
};

class TestLoad : public gametest::AudioGameTest {
protected:
    void SetUp() override
    {
        AudioGameTest::SetUp();
        if (HasFatalFailure())
            return;
        // The test level (set 2, level 0) and level 1 of set 0.
        ASSERT_TRUE(dir.Write("Misc\\English.DCL", fixtures::MakeDcl({{30002, "Dusk"},
                                                                     {30008, "0.25"},
                                                                     {30009, "0.5"},
                                                                     {30010, "Level.WAV"},
                                                                     {10102, "Day"},
                                                                     {10110, "Level.WAV"}})));
        std::vector<int16_t> tone(22050);
        for (size_t i = 0; i < tone.size(); ++i)
            tone[i] = static_cast<int16_t>((i / 50) % 2 ? 8000 : -8000);
        ASSERT_TRUE(dir.Write("Audio\\Menu.WAV", fixtures::MakeWav16(tone, 1, 22050)));
        ASSERT_TRUE(dir.Write("Audio\\Level.WAV", fixtures::MakeWav16(tone, 1, 22050)));
        dcGetEngine()->Init(1);
        ASSERT_TRUE(dcGetEngine()->SelectLanguageByName(S("English")));
        saved = dcGetConfig();
        dcPopulationMakers& makers = dcGetPopulationMakers();
        makers.makeTraffic = [](bool) -> dcEntity* { return new Manager; };
        makers.makeTrams = [](bool) -> dcEntity* { return new Manager; };
        makers.setDensity = [](dcEntity* m, float d) { static_cast<Manager*>(m)->density = d; };
        makers.start = [](dcEntity* m) { ++static_cast<Manager*>(m)->starts; };
    }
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
        dcReleaseCurrentMusic();
        dcGetConfig() = saved;
        AudioGameTest::TearDown();
    }
    void Choose(int32_t index, int32_t entry)
    {
        dcGetConfig().testIndex = index;
        if (index >= 0 && index < dcLoadScreen::kTestLevels)
            dcGetConfig().testTable[index] = entry;
    }
    void MakeScreen()
    {
        screen = std::make_unique<dcLoadScreen>(S("Maps\\Test.DCW"));
        frames = std::make_unique<gametest::EngineFrames>(screen.get());
    }
    // Frames of 125 ms until the game layer is active (at most 400).
    bool LoadToTheGame()
    {
        for (int32_t i = 0; i < 400; ++i) {
            if (dcGetEngine()->GetActiveMLP() == game.get())
                return true;
            Frame(125);
        }
        return false;
    }
    void Frame(uint32_t ms)
    {
        frames->Frame(ms);
        for (auto& m : machines)
            m->Pump();
    }
    int32_t NextConnection()
    {
        const size_t before = hostLobby.Of(dcMsgConnectMessage).size();
        EXPECT_TRUE(nettest::PumpUntil([&] { return hostLobby.Of(dcMsgConnectMessage).size() > before; },
                                       [&] { game->GetServer()->Update(0.0f); }));
        return hostLobby.Of(dcMsgConnectMessage).back().extra;
    }

    // A client machine without a game layer: its connection, its scene and
    // the probe where its load screen stands.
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
            scene.Send(kScreenId, dcMsgLoadingMessage, &record, sizeof(record));
        }
        void Pump() { socket.Update(0.0f, true); }
    };

    dcConfig saved;
    Probe hostLobby;
    std::unique_ptr<dcClientScene> ownScene;
    std::vector<std::unique_ptr<Machine>> machines;
    std::unique_ptr<dcLoadScreen> screen;
    std::unique_ptr<gametest::EngineFrames> frames;
};

// The test start's choice (index 2, entry 0) loads the test world without a
// game object and still reaches the game layer, with the test level's sky
// and densities, the pedestrians and the traffic in the scene, no trams.
TEST_F(TestLoad, TheTestStartReachesTheGameWithoutAGameObject)
{
    Choose(2, 0);
    MakeScreen();
    ASSERT_TRUE(LoadToTheGame());
    EXPECT_EQ(game->GetGame(), nullptr);
    EXPECT_STREQ(World().GetFileName().c_str(), "Maps\\Test.DCW");
    EXPECT_EQ(dcGetConfig().currentLevelSet, 2);
    EXPECT_EQ(dcGetConfig().currentLevel, 0);
    ASSERT_NE(World().GetSky(), nullptr);
    EXPECT_STREQ(World().GetSky()->GetFolder().c_str(), "Skies\\Dusk");
    auto* traffic = static_cast<Manager*>(game->traffic);
    ASSERT_NE(traffic, nullptr);
    EXPECT_EQ(traffic->GetScene(), Scene());
    EXPECT_FLOAT_EQ(traffic->density, 0.25f);
    EXPECT_EQ(traffic->starts, 1);
    EXPECT_EQ(game->trams, nullptr);
    EXPECT_EQ(World().tramManager, nullptr);
    auto* peds = dynamic_cast<dcPedestrians*>(game->pedestrians);
    ASSERT_NE(peds, nullptr);
    EXPECT_EQ(peds->GetScene(), Scene());
    EXPECT_FLOAT_EQ(peds->density, 0.5f);
}

// Without a game object no game mode brings a camera: the layer makes its
// own, the game and the world camera, free with the free camera on, in the
// game scene so that it steps. It goes with the layer's reset, or when a
// game mode sets its own camera, and nothing points at it afterwards.
TEST_F(TestLoad, WithoutAGameObjectTheLayerFliesItsOwnCamera)
{
    enum class Ends { Reset, GameMode };
    for (const Ends ends : {Ends::Reset, Ends::GameMode}) {
        SCOPED_TRACE(ends == Ends::Reset ? "reset" : "game mode");
        Choose(2, 0);
        MakeScreen();
        ASSERT_TRUE(LoadToTheGame());
        ASSERT_EQ(game->GetGame(), nullptr);
        dcEntityCamera* own = game->GetCamera();
        ASSERT_NE(own, nullptr);
        EXPECT_EQ(World().GetCamera(), own);
        EXPECT_EQ(own->mode, dcEntityCamera::kFreeMode);
        EXPECT_EQ(game->FreeCamera(), 1);
        EXPECT_EQ(own->GetScene(), Scene());
        EXPECT_EQ(own->flag, 1) << "it reads the keys and sets the viewport";
        // A step in the free mode keeps its pose: above the world, not at
        // the origin's floor.
        const dcVector3 before = own->freePosition;
        Frame(125);
        EXPECT_EQ(game->GetCamera(), own);
        EXPECT_EQ(own->GetPosition().x, before.x);
        EXPECT_EQ(own->GetPosition().y, before.y);
        EXPECT_EQ(own->GetPosition().z, before.z);

        if (ends == Ends::Reset) {
            game->Reset();
            EXPECT_EQ(game->GetCamera(), nullptr);
        } else {
            auto* mode = new dcMPGame_C;
            Scene()->Add(mode);
            EXPECT_NE(game->GetCamera(), nullptr);
            EXPECT_NE(game->GetCamera(), own);
            EXPECT_EQ(World().GetCamera(), game->GetCamera());
            game->Reset();
        }
        EXPECT_EQ(World().GetCamera(), nullptr);
        EXPECT_EQ(game->FreeCamera(), 0);
        // Frames after it went touch no camera.
        Frame(125);
        frames.reset();
        screen.reset();
    }
}

// The entry at the test index chooses: 1 makes a plain multiplayer game (the
// client form offline), anything else none; an index outside the table
// chooses no level and no game, and leaves the current level alone.
TEST_F(TestLoad, TheTestTableChoosesTheGameObject)
{
    const struct {
        int32_t index;
        int32_t entry;
        bool game;
        int32_t levelSet;
        int32_t level;
    } cases[] = {
        {2, 0, false, 2, 0}, {0, 1, true, 0, 1},   {1, 1, true, 1, 1},     {1, 5, false, 1, 5},
        {3, 1, false, 7, 8}, {-1, 1, false, 7, 8}, {100, 1, false, 7, 8}, {-100000, 1, false, 7, 8},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "index " << c.index << " entry " << c.entry);
        dcGetConfig() = saved;
        dcGetConfig().currentLevelSet = 7;
        dcGetConfig().currentLevel = 8;
        // The table's entries all 1, so that reading past it would find one.
        dcGetConfig().testTable[0] = dcGetConfig().testTable[1] = dcGetConfig().testTable[2] = 1;
        Choose(c.index, c.entry);
        dcLoadScreen load(S("Maps\\Test.DCW"));
        load.Update(); // reset
        load.Update(); // the game object
        EXPECT_EQ(game->GetGame() != nullptr, c.game);
        if (c.game) {
            EXPECT_NE(dynamic_cast<dcMPGame_C*>(game->GetGame()), nullptr);
            EXPECT_EQ(game->GetGame()->GetScene(), Scene());
        }
        EXPECT_EQ(load.GetLevelValue(), c.game || c.levelSet != 7 ? c.entry : -1);
        EXPECT_EQ(dcGetConfig().currentLevelSet, c.levelSet);
        EXPECT_EQ(dcGetConfig().currentLevel, c.level);
        game->Reset();
    }
}

// The menu music plays on through the whole load and the fade; in the frame
// the fade ends it is gone (out of the music group) and the level's music
// (text 10, streamed, plain) loops in the group as the current music.
TEST_F(TestLoad, TheLevelMusicReplacesTheMenuMusicOnlyAfterTheFadeOut)
{
    dcSoundVoice* menu = audio->PlaySound("Menu.WAV", false, true);
    ASSERT_NE(menu, nullptr);
    dcGetMusicGroup()->AddMember(menu);
    menu->Play(true);
    dcCurrentMusic() = menu;
    Choose(2, 0);
    MakeScreen();
    bool switched = false;
    float lastMenuVolume = 1.0f;
    for (int32_t i = 0; i < 400 && !switched; ++i) {
        Frame(125);
        switched = dcGetEngine()->GetActiveMLP() == game.get();
        if (!switched) {
            ASSERT_EQ(dcCurrentMusic(), menu) << "frame " << i << " fade " << screen->GetFade();
            ASSERT_TRUE(dcGetMusicGroup()->HasMember(menu));
            lastMenuVolume = menu->GetVolume();
        }
    }
    ASSERT_TRUE(switched);
    EXPECT_FLOAT_EQ(screen->GetFade(), 1.0f);
    // Still there in the last frame of the fade, at its last sixteenth.
    EXPECT_FLOAT_EQ(lastMenuVolume, 1.0f / 16.0f);
    // The menu's voice is gone (the level's may take its place in memory):
    // the group holds one voice, the level's, at full volume.
    dcSoundVoice* level = dcCurrentMusic();
    ASSERT_NE(level, nullptr);
    EXPECT_EQ(dcGetMusicGroup()->MemberCount(), 1);
    EXPECT_TRUE(dcGetMusicGroup()->HasMember(level));
    EXPECT_FLOAT_EQ(level->GetVolume(), 1.0f);
    EXPECT_TRUE(level->IsPlaying());
    EXPECT_NE(level->Stream(), nullptr);
    EXPECT_FALSE(level->Is3D());
}

// A host with the test value 1 and a client on loopback: the host's screen
// waits for both reports at 1, then sends "dcStartMessage" to both (its own
// client takes it too) and makes its plain host game.
TEST_F(TestLoad, AHostAndAClientOnLoopbackStartTogether)
{
    Choose(2, 1);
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
    const int32_t ownId = NextConnection();
    own->SetClientId(ownId);
    screen->rows.push_back({ownId, S("Host")});
    machines.push_back(std::make_unique<Machine>());
    Machine& client = *machines.back();
    ASSERT_TRUE(client.Join(server->GetPort()));
    client.id = NextConnection();
    screen->rows.push_back({client.id, S("Guest")});
    ASSERT_TRUE(screen->Register(kScreenId));

    // Loaded on the host; the client has not reported: nobody starts.
    for (int32_t i = 0; i < 200 && screen->GetProgress() < 1.0f; ++i)
        Frame(50);
    ASSERT_FLOAT_EQ(screen->GetProgress(), 1.0f);
    for (int32_t i = 0; i < 20; ++i)
        Frame(50);
    EXPECT_FALSE(screen->IsStarting());
    EXPECT_TRUE(client.screen.Of(dcMsgStartMessage).empty());
    ASSERT_NE(dynamic_cast<dcMPGame_S*>(game->GetGame()), nullptr);

    client.Report(1.0f);
    ASSERT_TRUE(nettest::PumpUntil(
        [&] { return screen->IsStarting() && !client.screen.Of(dcMsgStartMessage).empty(); }, [&] { Frame(10); }));
    EXPECT_EQ(client.screen.Of(dcMsgStartMessage).size(), 1u);
    // The records are the test screen's own.
    EXPECT_TRUE(client.screen.Of(dcMsgVurnStartMessage).empty());
    EXPECT_FALSE(client.screen.Of(dcMsgInitLoad).empty());
    EXPECT_TRUE(client.screen.Of(dcMsgVurnInitLoad).empty());
    ASSERT_TRUE(LoadToTheGame());
}

// A client's screen loads to the end and waits there for the host's
// "dcStartMessage"; the host's "dcInitLoad" registers its managers.
TEST_F(TestLoad, AClientWaitsForTheHostsStartRecord)
{
    Choose(2, 1);
    MakeScreen();
    Probe hostScreen;
    dcServerScene hostScene;
    dcSocketServer hostServer;
    hostScene.SetDefaultReceiver(&hostLobby);
    hostScene.SetTransport(&hostServer);
    ASSERT_TRUE(hostServer.Start("127.0.0.1", 0, false));
    ASSERT_TRUE(hostScene.AddWithId(&hostScreen, kScreenId));
    auto* scene = new dcClientScene;
    game->ReplaceScene(scene);
    auto* socket = new dcSocketClient;
    scene->SetTransport(socket);
    ASSERT_TRUE(socket->Connect("127.0.0.1", hostServer.GetPort()));
    game->SetClient(socket, scene);
    ASSERT_TRUE(nettest::PumpUntil([&] { return !hostLobby.Of(dcMsgConnectMessage).empty(); },
                                   [&] { hostServer.Update(0.0f); }));
    ASSERT_TRUE(screen->Register(kScreenId));
    for (int32_t i = 0; i < 300 && screen->GetProgress() < 1.0f; ++i) {
        Frame(50);
        hostServer.Update(0.0f);
    }
    ASSERT_FLOAT_EQ(screen->GetProgress(), 1.0f);
    ASSERT_NE(dynamic_cast<dcMPGame_C*>(game->GetGame()), nullptr);
    EXPECT_FALSE(hostScreen.Of(dcMsgLoadingMessage).empty()) << "the client reports its load";
    const dcInitLoadRecord ids = {501, 502};
    hostScene.Send(kScreenId, dcMsgInitLoad, &ids, sizeof(ids), 0);
    for (int32_t i = 0; i < 40; ++i) {
        Frame(50);
        hostServer.Update(0.0f);
    }
    EXPECT_FALSE(screen->IsStarting());
    EXPECT_EQ(scene->Find(501), game->traffic);
    EXPECT_EQ(scene->Find(502), game->pedestrians);
    const uint8_t start = 1;
    hostScene.Send(kScreenId, dcMsgStartMessage, &start, 1, 0);
    ASSERT_TRUE(nettest::PumpUntil([&] { return screen->IsStarting(); }, [&] { Frame(10); }));
    ASSERT_TRUE(LoadToTheGame());
}

} // namespace
