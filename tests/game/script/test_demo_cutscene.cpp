// The demo data's script in a game without a window: its cut-scene runs on
// the world's steps (bars, the camera's flight, the title, the welcome text
// in the ticker with its voice), its car gets its computer driver and the
// junction's volume watches the car.
#include "engine/core/dcEngineMessages.h"
#include "engine/core/dcScene.h"
#include "engine/files/dcDirectoryFileSystem.h"
#include "engine/files/dcPackageFileSystem.h"
#include "game/modes/dcGame.h"
#include "game/modes/dcMessageTicker.h"
#include "game/script/dcEntityDetector.h"
#include "game/script/dcScreenTriggers.h"
#include "game/vehicles/dcCar.h"
#include "game/vehicles/dcCarType.h"
#include "game/vehicles/dcAIDriver.h"
#include "game/vehicles/dcDriver.h"
#include "game/layer/dcEntityCamera.h"
#include "engine/runtime/dcEngine.h"
#include "game/layer/dcGameLayer.h"
#include "tests/game/script/ScriptTestKit.h"
#include "tests/DemoDataCache.h"
#include "tools/fixtures/LogCapture.h"
#include "tools/fixtures/WorkDir.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

dcString S(const char* s) { return dcString::FromChars(s); }

class DemoCutScene : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dcTestDemoData(dir.Path()));
        dcMountFileSystem(new dcDirectoryFileSystem);
        dcMountFileSystem(new dcPackageFileSystem(S("Data.DCP")));
        dcPlayerCarTypes().clear();
        dcTrafficCarTypes().clear();
        dcLoadCarTypes();
        // The language tables of the package: the welcome text.
        dcGetEngine()->Init(1);
        dcGetEngine()->Start(nullptr, nullptr, nullptr, S("English"));
        layer = std::make_unique<dcGameLayer>(nullptr);
        game = std::make_unique<dcGame>();
        layer->SetGame(game.get());
        layer->SetCamera(&camera);
    }
    void TearDown() override
    {
        // The game mode first: its camera is its own, not the scene's.
        layer->SetCamera(nullptr);
        layer->SetGame(nullptr);
        game.reset();
        scripttest::DeleteAll(layer->GetScene());
        layer.reset();
        dcPlayerCarTypes().clear();
        dcTrafficCarTypes().clear();
        dcGetEngine()->Shutdown();
    }
    template <typename T>
    T* Find()
    {
        for (const auto& [id, e] : layer->GetScene()->Entities())
            if (auto* t = dynamic_cast<T*>(e))
                return t;
        return nullptr;
    }
    void Steps(int32_t n)
    {
        for (int32_t i = 0; i < n; ++i) {
            float dt = 0.125f;
            layer->GetScene()->Broadcast(dcMsgUpdate, &dt, sizeof(dt), 0);
        }
    }

    fixtures::WorkDir dir;
    std::unique_ptr<dcGameLayer> layer;
    std::unique_ptr<dcGame> game;
    dcEntityCamera camera;
};

TEST_F(DemoCutScene, PlaysOnTheWorldsSteps)
{
    ASSERT_FALSE(dcPlayerCarTypes().empty());
    fixtures::LogCapture log(3);
    game->LoadScript(S("Scripts\\Demo.dcScript"));

    // At once: bars, the camera at its start frame, the title fading in.
    auto* bars = Find<dcCutSceneBars>();
    auto* title = Find<dcScreenImage>();
    ASSERT_TRUE(bars && title);
    EXPECT_TRUE(bars->shown);
    EXPECT_EQ(camera.mode, dcCreateCamera::kScriptMode);
    EXPECT_FLOAT_EQ(camera.GetPosition().x, -700.0f);
    EXPECT_FLOAT_EQ(title->Fade(), 0.0f);

    // The car and its computer driver, heading for the point east of the
    // junction; the junction's detector watches the car. The player's car
    // has the human driver.
    dcCar* car = nullptr;
    dcCar* playerCar = nullptr;
    for (const auto& [id, e] : layer->GetScene()->Entities())
        if (auto* c = dynamic_cast<dcCar*>(e))
            (dynamic_cast<dcHumanDriver*>(c->driver) ? playerCar : car) = c;
    ASSERT_TRUE(car);
    ASSERT_TRUE(playerCar);
    EXPECT_NEAR(playerCar->GetPosition().x, 200.0f, 1.0f);
    // Its front (the -z side) points west, the way its lane runs.
    EXPECT_LT(dcVec3TransformNormal({0.0f, 0.0f, -1.0f}, dcQuatToMatrix(playerCar->GetRotation())).x, -0.99f);
    // The flight's frames are offsets from the player's car, which it
    // follows: 110 units above the car (the script's frames are the old
    // ones less the car's position in the script, 10 units above the spawn
    // point).
    ASSERT_TRUE(game->localPlayer);
    EXPECT_EQ(camera.followId, game->localPlayer->GetInstanceId());
    EXPECT_FLOAT_EQ(camera.GetPosition().y - playerCar->GetPosition().y, 110.0f);
    EXPECT_STRCASEEQ(car->GetCarTypeName().c_str(), "Demo");
    auto* driver = dynamic_cast<dcAIDriver*>(car->driver);
    ASSERT_TRUE(driver);
    EXPECT_EQ(driver->candidates.size(), 1u);
    auto* detector = Find<dcEntityDetector>();
    ASSERT_TRUE(detector);
    ASSERT_EQ(detector->GetWatched().size(), 1u);
    EXPECT_EQ(detector->GetWatched()[0].id, car->GetInstanceId());

    // Two seconds in: flown 400 units east, the title shown in full.
    Steps(16);
    EXPECT_FLOAT_EQ(camera.GetPosition().x, -300.0f);
    EXPECT_FLOAT_EQ(title->Fade(), 1.0f);
    EXPECT_EQ(dcMessageTicker::Get()->Lines().size(), 0u);

    // The hold ends at 4 s: the welcome text enters the ticker and the log.
    Steps(16);
    ASSERT_EQ(dcMessageTicker::Get()->Lines().size(), 1u);
    EXPECT_STREQ(dcMessageTicker::Get()->Lines()[0].text.c_str(), "Welcome to the city. Watch the junction.");
    EXPECT_TRUE(log.Contains("Welcome to the city. Watch the junction."));

    // At 8 s the camera has arrived (short of the end by what is no longer
    // more than a step) and turned: the bars go.
    Steps(32);
    EXPECT_TRUE(bars->shown);
    Steps(1);
    EXPECT_FALSE(bars->shown);
    EXPECT_FLOAT_EQ(camera.GetPosition().x, 675.0f);
    EXPECT_LT(title->Fade(), 0.0f);

    // Then the camera is handed back: the chase view of the player's car,
    // and no later timer takes it away again.
    ASSERT_TRUE(game->localPlayer);
    EXPECT_EQ(camera.mode, 0);
    EXPECT_EQ(camera.followId, game->localPlayer->GetInstanceId());
    EXPECT_EQ(game->localPlayer->GetCarId(), playerCar->GetInstanceId());
    Steps(40);
    EXPECT_EQ(camera.mode, 0);
    EXPECT_EQ(camera.followId, game->localPlayer->GetInstanceId());
    EXPECT_FALSE(bars->shown);
}

// The test start's free camera: the flight cannot run, yet the camera
// follows the player from the start (so F1 shows the car) and the bars go.
TEST_F(DemoCutScene, FreeCameraFollowsThePlayerAndLosesTheBars)
{
    camera.mode = dcEntityCamera::kFreeMode;
    game->LoadScript(S("Scripts\\Demo.dcScript"));
    ASSERT_TRUE(game->localPlayer);
    auto* bars = Find<dcCutSceneBars>();
    ASSERT_TRUE(bars);
    EXPECT_EQ(camera.mode, dcEntityCamera::kFreeMode);
    EXPECT_EQ(camera.followId, game->localPlayer->GetInstanceId());
    EXPECT_TRUE(bars->shown);

    // The flight stands still; at 10 s the bars go all the same.
    Steps(79);
    EXPECT_TRUE(bars->shown);
    Steps(1);
    EXPECT_FALSE(bars->shown);
    EXPECT_EQ(camera.mode, dcEntityCamera::kFreeMode);
    EXPECT_EQ(camera.followId, game->localPlayer->GetInstanceId());
}

} // namespace
