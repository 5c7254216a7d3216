// The menus' tests: the engine on the demo data as the GUI tests run it
// (injected input, a recording audio device, a hand clock, a headless video
// device where asked), with the screens and the game layer of the registry. A test may replace
// the language table by loose texts before the engine selects it.
#pragma once

#include "tests/engine/gui/GuiTestKit.h"

#include "frontend/dcMainMenu.h"
#include "frontend/dcScreens.h"
#include "game/vehicles/dcCarType.h"
#include "game/services/dcFrontEndServices.h"
#include "game/layer/dcGameLayer.h"
#include "tools/fixtures/DclWriter.h"

#include <memory>
#include <utility>
#include <vector>

namespace menutest {

using Texts = std::vector<std::pair<int32_t, std::string>>;

class MenuTest : public guitest::GuiTest {
protected:
    explicit MenuTest(bool withVideo = false) : guitest::GuiTest(withVideo) {}

    void SetUp() override
    {
        dcGetConfig() = dcConfig{};
        guitest::GuiTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        dcCreateScreens(video);
        layer = dcGetGameLayer();
    }

    void TearDown() override
    {
        if (engine) {
            // Switched away from, so the screen shown last is popped: a load
            // screen deletes itself then.
            engine->SwitchMLP(&idle, false);
            idle.transition = 1.0f;
            Frame(10);
            engine->SetMLP(nullptr, false);
        }
        // As the program ends: the running game goes with the reset.
        if (layer)
            layer->Reset();
        dcDeleteScreens();
        layer = nullptr;
        // The configuration's default high scores and the unlock screen load
        // them; their meshes go while the device is there.
        dcFreeCarTypes();
        guitest::GuiTest::TearDown();
        dcGetConfig() = dcConfig{};
    }

    // The language the engine selects is these texts alone.
    void BeforeInput() override
    {
        if (!texts.empty()) {
            ASSERT_TRUE(dir.Write("Misc\\English.DCL", fixtures::MakeDcl(texts)));
        }
    }

    // Makes the screen active, entered and fully faded in.
    void ShowMLP(MLP* screen)
    {
        ASSERT_NE(screen, nullptr);
        engine->SetMLP(screen, true);
        screen->transition = 1.0f;
    }
    void Frames(int32_t n, uint32_t ms = 20)
    {
        for (int32_t i = 0; i < n; ++i)
            Frame(ms);
    }

    Texts texts;
    dcGameLayer* layer = nullptr;
    guitest::IdleMLP idle;
};

} // namespace menutest
