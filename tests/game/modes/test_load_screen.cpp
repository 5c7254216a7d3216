// The game's camera and local player as the game mode makes them, and the
// load screen offline: its progress through the load steps, the world and
// the post-load steps, the fade-out and the switch to the game layer; the
// game factory's choice by game-type code and level type; the demo start.
#include "engine/core/dcScene.h"
#include "engine/runtime/dcEngine.h"
#include "game/modes/dcGame.h"
#include "game/modes/dcDemoGame.h"
#include "game/modes/dcGameFactory.h"
#include "game/modes/dcVurnLoadScreen.h"
#include "game/population/dcPedType.h"
#include "game/population/dcPedestrians.h"
#include "game/population/dcTraffic.h"
#include "game/vehicles/dcCarType.h"
#include "game/layer/dcEntityCamera.h"
#include "game/services/dcFrontEndServices.h"
#include "game/world/dcWorldLoadState.h"
#include "game/world/dcMusicMaker.h"
#include "game/world/dcSky.h"
#include "tests/game/GameTestKit.h"
#include "tests/game/LayerKit.h"
#include "tools/fixtures/DclWriter.h"

#include <gtest/gtest.h>

#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {

using gametest::S;

class GameCamera : public gametest::GameTest {};

TEST_F(GameCamera, TheGameModeMakesTheCameraForTheLayerTheWorldAndTheScene)
{
    {
        dcGame mode;
        dcEntityCamera& camera = mode.GetCamera();
        EXPECT_EQ(camera.flag, 1);
        EXPECT_EQ(game->GetCamera(), &camera);
        EXPECT_EQ(World().GetCamera(), &camera);
        EXPECT_EQ(camera.GetScene(), Scene());
        EXPECT_GT(camera.GetFarPlane(), camera.GetNearPlane());
        ASSERT_NE(mode.localPlayer, nullptr);
        EXPECT_EQ(mode.localPlayer->GetCar(), nullptr);
        EXPECT_TRUE(game->HasCommand(dcString::FromChars("LOADSCRIPT"))) << "the game mode's own command";
        game->SetGame(&mode);
    }
    // Gone with its game: nothing keeps naming it.
    EXPECT_EQ(game->GetCamera(), nullptr);
    EXPECT_EQ(World().GetCamera(), nullptr);
    EXPECT_EQ(game->GetGame(), nullptr);
}

TEST(GameCameraAlone, WithoutAGameLayerTheCameraIsTheGamesOwn)
{
    dcGame mode;
    EXPECT_EQ(mode.GetCamera().GetScene(), nullptr);
    EXPECT_EQ(mode.GetCamera().flag, 1);
}

// A game object that writes down what the load screen asks of it.
class ProbeGame : public dcGame {
public:
    void OnLoaded() override
    {
        calls += 'L';
        dcGame::OnLoaded();
    }
    void RestartPopulation() override
    {
        calls += 'P';
        dcGame::RestartPopulation();
    }
    static inline std::string calls;
    static inline std::vector<dcGameOrder> orders;
};

dcGame* MakeProbe(const dcGameOrder& order)
{
    ProbeGame::orders.push_back(order);
    auto* game = new ProbeGame;
    game->controlsLocked = 1;
    // The multiplayer games register themselves.
    if (order.kind >= dcGameClass::Race)
        dcGameLayer::Get()->GetScene()->Add(game);
    return game;
}

class LoadScreen : public gametest::GameTest {
protected:
    void SetUp() override
    {
        GameTest::SetUp();
        ProbeGame::calls.clear();
        ProbeGame::orders.clear();
        // Level 1 is a cab level with its sky and densities; 2 a special
        // passenger's, 3 of a type nobody knows; 4 has no texts at all.
        ASSERT_TRUE(dir.Write("Misc\\English.DCL",
                              fixtures::MakeDcl({{9990101, "VURN"},
                                                 {9990103, "Dusk"},
                                                 {9990104, "0.25"},
                                                 {9990105, "0.5"},
                                                 {9990201, "SPECIALPED"},
                                                 {9990301, "RALLY"}})));
        dcGetEngine()->Init(1);
        ASSERT_TRUE(dcGetEngine()->SelectLanguageByName(S("English")));
    }
    void TearDown() override
    {
        for (int32_t k = 0; k < static_cast<int32_t>(dcGameClass::Count); ++k)
            dcSetGameMaker(static_cast<dcGameClass>(k), nullptr);
        dcGetPopulationMakers() = dcPopulationMakers();
        // The screens read the car types of the test's folder; the next
        // test begins without them.
        dcFreeCarTypes();
        // The game and the managers go with the game's end.
        if (game)
            game->Reset();
        // The engine's window handlers, as at the program's end.
        dcGetEngine()->Shutdown();
        GameTest::TearDown();
    }
    void SetAllMakers()
    {
        for (int32_t k = 0; k < static_cast<int32_t>(dcGameClass::Count); ++k)
            dcSetGameMaker(static_cast<dcGameClass>(k), &MakeProbe);
    }
};

// Progress seen after each frame of 125 ms until the game layer takes over.
struct LoadRun {
    std::vector<float> progress;
    // Frames from the first at 1.0 to the switch, and the fade's time.
    int32_t framesAtOne = 0;
    bool switched = false;
};

LoadRun LoadToTheGame(dcVurnLoadScreen& screen, dcGameLayer& layer)
{
    LoadRun run;
    gametest::EngineFrames frames(&screen);
    for (int32_t i = 0; i < 400 && !run.switched; ++i) {
        frames.Frame(125);
        run.switched = dcGetEngine()->GetActiveMLP() == &layer;
        run.progress.push_back(screen.GetProgress());
        run.framesAtOne += screen.GetProgress() == 1.0f ? 1 : 0;
    }
    return run;
}

TEST_F(LoadScreen, OfflineProgressRunsThroughTheThreePhasesThenSwitchesAfterTheTwoSecondFade)
{
    // Codes without a game object: above 33, a level whose class makes
    // none, a multiplayer code offline whose class makes none. Every call
    // to the game object is skipped and the load still reaches the game.
    dcSetGameMaker(dcGameClass::Cab, [](const dcGameOrder&) -> dcGame* { return nullptr; });
    dcSetGameMaker(dcGameClass::Deathmatch, [](const dcGameOrder&) -> dcGame* { return nullptr; });
    for (const int32_t code : {40, 1, 33}) {
        SCOPED_TRACE(code);
        dcVurnLoadScreen screen(code);
        screen.deleteOnPop = false;
        const LoadRun run = LoadToTheGame(screen, *game);
        ASSERT_TRUE(run.switched);
        EXPECT_EQ(game->GetGame(), nullptr);
        EXPECT_STREQ(World().GetFileName().c_str(), "Maps\\World.DCW");
        ASSERT_GT(run.progress.size(), 20u);
        for (size_t i = 0; i < 10; ++i)
            EXPECT_NEAR(run.progress[i], 0.01f * static_cast<float>(i + 1), 1e-6f) << "load step " << i;
        // The world's steps, then the ten post-load steps.
        size_t i = 10;
        float last = 0.1f;
        for (; i < run.progress.size() && run.progress[i] < 0.905f; ++i) {
            EXPECT_GE(run.progress[i], last);
            last = run.progress[i];
        }
        // The layer keeps its world: only the first load steps through it.
        EXPECT_EQ(i > 10u, code == 40) << "the world loads in steps of its own";
        ASSERT_GE(run.progress.size(), i + 10);
        for (size_t k = 0; k < 10; ++k)
            EXPECT_NEAR(run.progress[i + k], 0.9f + 0.01f * static_cast<float>(k + 1), 1e-6f) << "post step " << k;
        // The last post step reads 1.0; the fade then takes 2 s (16 frames
        // of 125 ms), the switch coming in the frame it completes.
        EXPECT_EQ(run.framesAtOne, 1 + 16);
        EXPECT_FLOAT_EQ(screen.GetFade(), 1.0f);
        EXPECT_FALSE(screen.HasStarted() && game->GetGame());
        game->Reset();
    }
}

// The game's display is readied a piece a frame behind the black screen:
// the hook is called once a frame until it answers true, and the game takes
// over in the frame after.
TEST_F(LoadScreen, TheGameModeIsPreparedAPieceAFrameBeforeTheSwitch)
{
    static int32_t calls;
    calls = 0;
    const dcFrontEndHooks saved = dcGetFrontEndHooks();
    dcGetFrontEndHooks().prepareGameMode = [] { return ++calls == 3; };
    dcVurnLoadScreen screen(40);
    screen.deleteOnPop = false;
    const LoadRun run = LoadToTheGame(screen, *game);
    dcGetFrontEndHooks() = saved;
    ASSERT_TRUE(run.switched);
    EXPECT_EQ(calls, 3);
    // The 2 s fade, the three calls, the switch in the frame after.
    EXPECT_EQ(run.framesAtOne, 1 + 16 + 3);
    game->Reset();
}

TEST_F(LoadScreen, CodesChooseTheirClassAndTheMultiplayerOnesSetTheGameKind)
{
    SetAllMakers();
    const struct {
        int32_t code;
        dcGameClass kind;
        int32_t gameKind; // 7: left as it was
        int32_t raceVariant;
    } cases[] = {
        {1, dcGameClass::Cab, 7, 0},        {2, dcGameClass::Special, 7, 0},
        {3, dcGameClass::Cab, 7, 0},        {4, dcGameClass::Cab, 7, 0},
        {21, dcGameClass::Cruising, 7, 0},  {30, dcGameClass::Race, 0, 0},
        {31, dcGameClass::Race, 1, 1},      {32, dcGameClass::Capture, 2, 0},
        {33, dcGameClass::Deathmatch, 3, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        ProbeGame::orders.clear();
        game->gameKind = 7;
        dcVurnLoadScreen screen(c.code);
        screen.Update(); // reset
        screen.Update(); // the game object
        ASSERT_EQ(ProbeGame::orders.size(), 1u);
        EXPECT_EQ(ProbeGame::orders[0].kind, c.kind);
        EXPECT_EQ(ProbeGame::orders[0].raceVariant, c.raceVariant);
        EXPECT_FALSE(ProbeGame::orders[0].host) << "offline makes the client form";
        EXPECT_EQ(game->gameKind, c.gameKind);
        ASSERT_NE(screen.GetGame(), nullptr);
        EXPECT_EQ(game->GetGame(), screen.GetGame());
        EXPECT_EQ(screen.GetGame()->GetScene(), Scene()) << "in the game scene";
        game->Reset();
        EXPECT_EQ(game->GetGame(), nullptr) << "the game goes with the reset";
    }
    // Above 33: nothing is made and the kind stays.
    ProbeGame::orders.clear();
    game->gameKind = 7;
    dcVurnLoadScreen screen(34);
    screen.Update();
    screen.Update();
    EXPECT_TRUE(ProbeGame::orders.empty());
    EXPECT_EQ(game->gameKind, 7);
}

// The configuration's pedestrians switch (as the configuration file or the
// old-adapter rule sets it) keeps the level's pedestrians in.
TEST_F(LoadScreen, AGameIsLoadedOnceAndStartedOnceUnderItsLevelsSkyAndDensities)
{
    SetAllMakers();
    for (const int32_t noPedestrians : {0, 1}) {
        SCOPED_TRACE(noPedestrians);
        const bool pedestriansOff = noPedestrians != 0;
        dcGetConfig().noPedestrians.Apply(noPedestrians);
        ProbeGame::calls.clear();
        dcVurnLoadScreen screen(1);
        screen.deleteOnPop = false;
        ASSERT_TRUE(LoadToTheGame(screen, *game).switched);
        EXPECT_EQ(ProbeGame::calls, "LP");
        ASSERT_NE(game->GetGame(), nullptr);
        EXPECT_EQ(game->GetGame()->controlsLocked, 0);
        ASSERT_NE(World().GetSky(), nullptr);
        EXPECT_STREQ(World().GetSky()->GetFolder().c_str(), "Skies\\Dusk");
        auto* peds = dynamic_cast<dcPedestrians*>(game->pedestrians);
        ASSERT_NE(peds, nullptr);
        EXPECT_EQ(peds->GetScene(), Scene());
        EXPECT_FLOAT_EQ(peds->density, pedestriansOff ? 0.0f : 0.5f);
        game->Reset();
        EXPECT_EQ(game->pedestrians, nullptr);
        EXPECT_EQ(game->GetGame(), nullptr);
    }
    dcGetConfig().noPedestrians = 0;
}

// The standing points serve the level set and the level of the game being
// loaded: after loading level 1 of level set 1 in the demo city, a point for
// that set and level (or for any) gets its pedestrian near the camera, one
// for another set or level stays empty.
TEST_F(LoadScreen, TheStandingPointsServeTheLevelSetAndLevelBeingLoaded)
{
    MountDemoData();
    dcFreePedTypes();
    SetAllMakers();
    dcGetConfig().currentLevelSet = 1;
    dcVurnLoadScreen screen(1);
    screen.deleteOnPop = false;
    ASSERT_TRUE(LoadToTheGame(screen, *game).switched);
    auto* peds = dynamic_cast<dcPedestrians*>(game->pedestrians);
    ASSERT_NE(peds, nullptr);
    ASSERT_FALSE(dcPedestrians::StandingTypes().empty()) << "the demo's HOOKER type";
    const dcCamera* camera = game->GetCamera() ? game->GetCamera() : World().GetCamera();
    ASSERT_NE(camera, nullptr);
    const struct {
        int32_t levelSet;
        int32_t level;
        bool served;
    } cases[] = {{-1, -1, true}, {1, 1, true}, {-1, 1, true}, {1, -1, true},
                 {0, 1, false},  {1, 2, false}, {-1, 0, false}, {0, -1, false}};
    auto& points = World().GetLoadState().hookers;
    const size_t first = points.size();
    for (const auto& c : cases) {
        auto pair = std::make_unique<dcPedSpawnPair>();
        pair->a.position = camera->GetPosition() + dcVector3{0.0f, 0.0f, 30.0f};
        pair->b.position = camera->GetPosition() + dcVector3{10.0f, 0.0f, 30.0f};
        pair->levelSet = c.levelSet;
        pair->level = c.level;
        points.push_back(std::move(pair));
    }
    peds->Step();
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(peds->StandingAt(points[first + i].get()) != nullptr, cases[i].served)
            << "set " << cases[i].levelSet << " level " << cases[i].level;
    game->Reset();
    dcFreePedTypes();
}

// A traffic or tram manager stand-in.
class Manager : public dcEntity {
public:
    dcString GetClassName() const override { return dcString::FromChars("Manager"); }
    int32_t GetClassId() const override { return 12; }
    bool HandlesMessage(int32_t id) const override { return id == dcMsgGameReset; }
    bool HandleMessage(int32_t id, void*, int32_t, int32_t) override
    {
        if (id == dcMsgGameReset)
            Destroy();
        return true;
    }
    float density = -1.0f;
    int32_t starts = 0;
};

TEST_F(LoadScreen, OfflineTrafficAndTramsAreMadeInTheSceneWithTheLevelsDensityAndStarted)
{
    dcPopulationMakers& makers = dcGetPopulationMakers();
    makers.makeTraffic = [](bool client) -> dcEntity* { return client ? nullptr : new Manager; };
    makers.makeTrams = [](bool client) -> dcEntity* { return client ? nullptr : new Manager; };
    makers.setDensity = [](dcEntity* m, float d) { static_cast<Manager*>(m)->density = d; };
    makers.start = [](dcEntity* m) { ++static_cast<Manager*>(m)->starts; };
    dcVurnLoadScreen screen(1);
    for (int32_t i = 0; i < 10; ++i)
        screen.Update();
    auto* traffic = static_cast<Manager*>(game->traffic);
    auto* trams = static_cast<Manager*>(game->trams);
    ASSERT_NE(traffic, nullptr);
    ASSERT_NE(trams, nullptr);
    EXPECT_EQ(traffic->GetScene(), Scene());
    EXPECT_EQ(trams->GetScene(), Scene());
    EXPECT_FLOAT_EQ(traffic->density, 0.25f);
    EXPECT_FLOAT_EQ(trams->density, 1.0f);
    EXPECT_EQ(traffic->starts, 1);
    EXPECT_EQ(trams->starts, 1) << "offline the trams start too";
}

// A traffic start made in slices holds the load step until it is done,
// one slice a frame, the progress standing still meanwhile; the trams are
// started once the traffic is.
TEST_F(LoadScreen, ATrafficStartInSlicesHoldsItsLoadStepUntilDone)
{
    dcPopulationMakers& makers = dcGetPopulationMakers();
    makers.makeTraffic = [](bool client) -> dcEntity* { return client ? nullptr : new Manager; };
    makers.makeTrams = [](bool client) -> dcEntity* { return client ? nullptr : new Manager; };
    makers.start = [](dcEntity* m) { ++static_cast<Manager*>(m)->starts; };
    // Done at the third slice.
    makers.startFor = [](dcEntity* m, float seconds) {
        EXPECT_GT(seconds, 0.0f);
        EXPECT_LT(seconds, 0.02f) << "a slice leaves most of the frame";
        return ++static_cast<Manager*>(m)->starts == 3;
    };
    dcVurnLoadScreen screen(1);
    for (int32_t i = 0; i < 7; ++i)
        screen.Update();
    ASSERT_EQ(screen.GetStep(), 7);
    auto* traffic = static_cast<Manager*>(game->traffic);
    auto* trams = static_cast<Manager*>(game->trams);
    ASSERT_NE(traffic, nullptr);
    ASSERT_NE(trams, nullptr);
    for (int32_t slice = 1; slice <= 2; ++slice) {
        screen.Update();
        EXPECT_EQ(traffic->starts, slice);
        EXPECT_EQ(screen.GetStep(), 7);
        EXPECT_FLOAT_EQ(screen.GetProgress(), 0.07f);
        EXPECT_EQ(trams->starts, 0);
    }
    screen.Update();
    EXPECT_EQ(traffic->starts, 3);
    EXPECT_EQ(screen.GetStep(), 8);
    EXPECT_FLOAT_EQ(screen.GetProgress(), 0.08f);
    EXPECT_EQ(trams->starts, 1);
}

// The game's makers: the simulating traffic on a host or alone, the
// client's mirror on a network client; the density and the start reach
// the traffic manager handed over.
TEST_F(LoadScreen, TheGamesMakersMakeTheTrafficInTheFormTheMachineNeeds)
{
    dcInstallPopulationMakers();
    dcPopulationMakers& makers = dcGetPopulationMakers();
    std::unique_ptr<dcEntity> host(makers.makeTraffic(false));
    std::unique_ptr<dcEntity> client(makers.makeTraffic(true));
    ASSERT_NE(dynamic_cast<dcTraffic_S*>(host.get()), nullptr);
    ASSERT_NE(dynamic_cast<dcTraffic_C*>(client.get()), nullptr);
    makers.setDensity(host.get(), 0.25f);
    EXPECT_FLOAT_EQ(static_cast<dcTraffic*>(host.get())->density, 0.25f);
    // Without car types there is no fleet and nothing is populated.
    makers.start(host.get());
    EXPECT_EQ(static_cast<dcTraffic*>(host.get())->populated, 0);
    Manager other;
    makers.setDensity(&other, 0.5f);
    makers.start(&other);
    EXPECT_FLOAT_EQ(other.density, -1.0f) << "another manager is none of the traffic's business";
}

// A level the language does not describe keeps the defaults: the sky "Day"
// and the whole city out, rather than the sky folder "Undefined key ..."
// and densities of nothing. A level that names its own keeps them, and a
// key asked for earlier (whose placeholder the language then holds) counts
// as missing all the same.
TEST_F(LoadScreen, ALevelWithoutTextsKeepsTheDefaultSkyAndDensities)
{
    SetAllMakers();
    dcPopulationMakers& makers = dcGetPopulationMakers();
    makers.makeTraffic = [](bool client) -> dcEntity* { return client ? nullptr : new Manager; };
    makers.setDensity = [](dcEntity* m, float d) { static_cast<Manager*>(m)->density = d; };
    const struct {
        int32_t code;
        const char* sky;
        float traffic;
        float pedestrians;
    } cases[] = {{4, "Skies\\Day", 1.0f, 1.0f}, {21, "Skies\\Day", 1.0f, 1.0f}, {1, "Skies\\Dusk", 0.25f, 0.5f}};
    (void)dcGetEngine()->GetText(9990403);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        dcVurnLoadScreen screen(c.code);
        for (int32_t i = 0; i < 10; ++i)
            screen.Update();
        ASSERT_NE(World().GetSky(), nullptr);
        EXPECT_STREQ(World().GetSky()->GetFolder().c_str(), c.sky);
        auto* traffic = static_cast<Manager*>(game->traffic);
        ASSERT_NE(traffic, nullptr);
        EXPECT_FLOAT_EQ(traffic->density, c.traffic);
        auto* peds = dynamic_cast<dcPedestrians*>(game->pedestrians);
        ASSERT_NE(peds, nullptr);
        EXPECT_FLOAT_EQ(peds->density, c.pedestrians);
        game->Reset();
    }
}

TEST_F(LoadScreen, TheDemoStartDrivesTheCityUnderItsSkyWithTheFreeCamera)
{
    dcVurnLoadScreen screen(S("Maps\\Test.DCW"), S("Day"));
    EXPECT_FALSE(screen.deleteOnPop) << "its caller keeps it";
    ASSERT_TRUE(LoadToTheGame(screen, *game).switched);
    EXPECT_STREQ(World().GetFileName().c_str(), "Maps\\Test.DCW");
    auto* demo = dynamic_cast<dcDemoGame*>(game->GetGame());
    ASSERT_NE(demo, nullptr);
    EXPECT_EQ(demo->started, 1);
    EXPECT_EQ(game->GetCamera(), &demo->GetCamera());
    EXPECT_EQ(game->GetCamera()->mode, dcEntityCamera::kFreeMode);
    ASSERT_NE(World().GetSky(), nullptr);
    EXPECT_STREQ(World().GetSky()->GetFolder().c_str(), "Skies\\Day");
    EXPECT_EQ(game->Players().size(), 1u);
    auto* peds = dynamic_cast<dcPedestrians*>(game->pedestrians);
    ASSERT_NE(peds, nullptr);
    EXPECT_FLOAT_EQ(peds->density, 1.0f);
    int32_t musicMakers = 0;
    for (const auto& [id, entity] : Scene()->Entities())
        musicMakers += entity->GetClassId() == dcMusicMaker::s_classInfo.id ? 1 : 0;
    EXPECT_EQ(musicMakers, 1) << "the music follows the loaded world";
}

} // namespace
