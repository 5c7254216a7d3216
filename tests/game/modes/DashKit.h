// The single-player base and the cab's driver on the headless device with
// the demo data: a 640 x 480 screen, the engine started on it, a test game
// of the single-player base as the running game, and a cab with its driver
// for the local player when a test asks for one.
#pragma once

#include "engine/core/dcEngineMessages.h"
#include "engine/files/dcPackageFileSystem.h"
#include "engine/render/dcSpriteBatch.h"
#include "game/modes/dcVurnBaseGame.h"
#include "game/modes/dcVurnDriver.h"
#include "game/modes/dcVurn_S.h"
#include "game/population/dcPedType.h"
#include "game/vehicles/dcCarType.h"
#include "game/services/dcKeyBindings.h"
#include "game/layer/dcPlayer.h"
#include "tests/game/GameTestKit.h"
#include "tests/DemoDataCache.h"
#include "tools/fixtures/DclWriter.h"
#include "tools/fixtures/KeyDevice.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace dashtest {

using gametest::S;

inline std::string Str(const dcString& s)
{
    return std::string(s.c_str(), s.Length());
}

// The single-player base is never made by itself; the games derive from it.
class TestVurnGame : public dcVurnBaseGame {
    DC_DECLARE_ENTITY(TestVurnGame);
};

class DashTest : public gametest::GameTest {
protected:
    static constexpr int32_t kW = 640;
    static constexpr int32_t kH = 480;

    DashTest() : GameTest(true) {}

    void SetUp() override
    {
        GameTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_TRUE(dcTestDemoData(dir.Path()));
        dcMountFileSystem(new dcPackageFileSystem(S("Data.DCP")));
        // Anew with the demo's shaders at hand (its line shader).
        video->Init(nullptr, {kW, kH});
        dcEngine* engine = dcGetEngine();
        engine->Init(1);
        engine->Start(video.get(), nullptr, nullptr, S("English"));
        engine->Begin();
        engine->SetFont(game->Fonts().Arial(12));
        dcSetDefaultKeyBindings();
        dcSetInputDevice(&keys);
        mode = std::make_unique<TestVurnGame>();
        game->SetGame(mode.get());
        type = dcCarType::Make(S("Cab"));
    }

    void TearDown() override
    {
        if (Scene()) {
            if (driver)
                Scene()->DestroyById(driver->GetInstanceId());
            if (cab)
                Scene()->DestroyById(cab->GetInstanceId());
            Scene()->FlushDeletions();
            Scene()->FlushDeletions();
        }
        if (game)
            game->SetGame(nullptr);
        mode.reset();
        // The types' meshes go while the device is there.
        dcFreePedTypes();
        dcSetInputDevice(nullptr);
        dcGetConfig() = dcConfig();
        game.reset();
        if (video) {
            dcGetEngine()->SetFont(nullptr);
            dcGetEngine()->Shutdown();
            (void)video.release();
        }
        GameTest::TearDown();
    }

    // The briefing tests' own language table, chosen: levels 2 to 4 with
    // their line counts and lines.
    void UseBriefingTexts()
    {
        std::vector<std::pair<int32_t, std::string>> texts = {
            {dcVurnLevelKey(2, 30), "2"},
            {dcVurnLevelKey(2, 31), "Take your fares across the city"},
            {dcVurnLevelKey(2, 32), "and earn 500"},
            {dcVurnLevelKey(3, 30), "0"},
            {dcVurnLevelKey(4, 30), "2000000000"},
            {dcVurnLevelKey(4, 31), "One"},
            {dcVurnLevelKey(5, 30), "2"},
            {dcVurnLevelKey(5, 31), "Drive Anna to the station"},
            {dcVurnLevelKey(5, 32), "She has a train to catch and the clock is running, so take the bridge over the "
                                    "canal, keep off the tram lines, mind the walkers at the crossings and stop "
                                    "inside the ring at the station's door"},
        };
        ASSERT_TRUE(dir.Write("Misc\\Brief.DCL", fixtures::MakeDcl(texts)));
        // The folder's tables now hide the package's.
        dcEngine* engine = dcGetEngine();
        engine->Init(1);
        ASSERT_TRUE(engine->SelectLanguageByName(S("Brief")));
    }

    // The local player's cab at the origin with its driver.
    void SeatCab()
    {
        cab = new dcVurn_S(type.get());
        ASSERT_TRUE(cab->SpawnAt(0, {0.0f, 0.0f, 0.0f}, dcQuaternionIdentity, {0.0f, 0.0f, 0.0f}));
        mode->localPlayer->SetCarId(cab->GetInstanceId());
        driver = new dcVurnDriver;
        ASSERT_TRUE(Scene()->Add(driver));
        driver->Attach(mode->localPlayer, &mode->GetCamera());
        ASSERT_EQ(driver->GetCar(), cab);
    }

    // A frame of one render pass of the entity (or the dashboard strip for
    // pass 31 with none); the picture.
    std::vector<uint32_t> Frame(dcEntity* entity, int32_t pass, bool whiteBackground = false)
    {
        BeginFrame();
        if (whiteBackground)
            if (dcSpriteBatch* sprites = dcGetEngine()->GetSpriteBatch())
                sprites->DrawRect({0.0f, 0.0f, float(kW), float(kH)}, {1.0f, 1.0f, 1.0f, 1.0f},
                                  dcSpriteBatch::SolidShader());
        dcRenderParams render{&mode->GetCamera(), pass, dcPassBit(pass)};
        if (entity)
            entity->HandleMessage(dcMsgRender, &render, sizeof(render), 0);
        else
            mode->DrawDashboard(&render);
        return EndFrame();
    }

    static uint32_t At(const std::vector<uint32_t>& shot, int32_t x, int32_t y)
    {
        if (x < 0 || y < 0 || x >= kW || y >= kH || shot.size() != static_cast<size_t>(kW * kH))
            return 0;
        return shot[static_cast<size_t>(y) * kW + x] | 0xFF000000u;
    }
    static int32_t Red(uint32_t p) { return static_cast<int32_t>((p >> 16) & 0xFF); }
    static int32_t Green(uint32_t p) { return static_cast<int32_t>((p >> 8) & 0xFF); }
    static int32_t Blue(uint32_t p) { return static_cast<int32_t>(p & 0xFF); }

    fixtures::KeyDevice keys;
    std::unique_ptr<TestVurnGame> mode;
    std::unique_ptr<dcCarType> type;
    dcVurn_S* cab = nullptr;
    dcVurnDriver* driver = nullptr;
};

} // namespace dashtest
