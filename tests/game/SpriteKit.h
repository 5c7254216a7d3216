// Game tests that draw 2D overlays: the game layer on the headless device,
// with the engine started on it so its sprite batcher draws with the demo
// data's sprite shaders.
#pragma once

#include "engine/files/dcPackageFileSystem.h"
#include "tests/game/GameTestKit.h"
#include "tests/DemoDataCache.h"

namespace gametest {

class SpriteGameTest : public GameTest {
protected:
    SpriteGameTest() : GameTest(true) {}
    void SetUp() override
    {
        GameTest::SetUp();
        if (IsSkipped())
            return;
        ASSERT_TRUE(dcTestDemoData(dir.Path()));
        dcMountFileSystem(new dcPackageFileSystem(S("Data.DCP")));
        dcGetEngine()->Start(video.get(), nullptr, nullptr, S("English"));
        dcGetEngine()->Begin();
    }
    void TearDown() override
    {
        game.reset();
        if (video) {
            dcGetEngine()->Shutdown(); // the batcher and the device
            (void)video.release();
        }
        GameTest::TearDown();
    }
};

} // namespace gametest
