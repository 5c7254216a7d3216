// The game's camera and local player as the game mode makes them, and the
// load screen: one load step per frame with its progress, then the game with
// its free camera, the sky, the reflection cube and the game layer fading in.
#include "engine/core/dcScene.h"
#include "engine/runtime/dcEngine.h"
#include "game/modes/dcGame.h"
#include "game/modes/dcVurnLoadScreen.h"
#include "game/world/dcEntityCamera.h"
#include "game/world/dcMusicMaker.h"
#include "game/world/dcSky.h"
#include "tests/game/GameTestKit.h"
#include "tests/game/LayerKit.h"

#include <gtest/gtest.h>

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

class LoadScreen : public gametest::GameTest {};

TEST_F(LoadScreen, RunsOneStepAFrameThenStartsTheGameUnderTheSky)
{
    layertest::Recorder recorder;
    Scene()->Add(&recorder);
    dcVurnLoadScreen screen(S("Maps\\Test.DCW"), S("Day"));
    dcEngine* engine = dcGetEngine();
    engine->SetMLP(&screen, true);
    for (int32_t i = 1; i <= 9; ++i) {
        screen.Update();
        EXPECT_FLOAT_EQ(screen.GetProgress(), static_cast<float>(i) / 9.0f);
        EXPECT_EQ(screen.GetGame(), nullptr);
    }
    EXPECT_STREQ(World().GetFileName().c_str(), "Maps\\Test.DCW");
    EXPECT_FALSE(game->IsLoaded());
    screen.Update(); // the loaded flag
    EXPECT_TRUE(game->IsLoaded());
    screen.Update();
    ASSERT_NE(screen.GetGame(), nullptr);
    EXPECT_EQ(recorder.Count('R'), 1) << "a new game starts with a reset";
    EXPECT_EQ(game->GetGame(), screen.GetGame());
    EXPECT_EQ(game->GetCamera(), &screen.GetGame()->GetCamera());
    EXPECT_EQ(game->GetCamera()->mode, dcEntityCamera::kFreeMode);
    ASSERT_NE(World().GetSky(), nullptr);
    EXPECT_STREQ(World().GetSky()->GetFolder().c_str(), "Skies\\Day");
    EXPECT_FLOAT_EQ(game->fadeIn, 1.5f);
    EXPECT_EQ(engine->GetActiveMLP(), game.get());
    EXPECT_FLOAT_EQ(game->transition, 1.5f);
    EXPECT_EQ(game->Players().size(), 1u);
    int32_t musicMakers = 0;
    for (const auto& [id, entity] : Scene()->Entities())
        musicMakers += entity->GetClassId() == dcMusicMaker::s_classInfo.id ? 1 : 0;
    EXPECT_EQ(musicMakers, 1) << "the music follows the loaded world";
    // The end of the game takes the music maker away.
    game->Reset();

    engine->SetMLP(nullptr, false);
    Scene()->Remove(&recorder);
}

} // namespace
