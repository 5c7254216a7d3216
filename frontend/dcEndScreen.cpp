#include "frontend/dcEndScreen.h"

#include "engine/gui/dcGUIShared.h"
#include "engine/render/Video.h"
#include "engine/render/dcSpriteBatch.h"
#include "engine/runtime/dcEngine.h"
#include "frontend/dcProgression.h"
#include "game/layer/dcGameLayer.h"

#include <memory>

namespace {

// Held for the run and deleted by dcDeleteEndScreen while the devices
// live, never by the program's exit.
std::unique_ptr<dcEndScreen>& Instance()
{
    static auto* screen = new std::unique_ptr<dcEndScreen>;
    return *screen;
}

} // namespace

dcEndScreen::dcEndScreen() : dcGUIScreen("EndScreen", dcString::FromChars("End.DCT"))
{
}

void dcEndScreen::Input()
{
    dcGUIScreen::Input();
    if (dcIsConfirmKeyDown() || dcGUIPressed(1))
        dcShowCredits();
}

void dcEndScreen::Update()
{
    dcGUIScreen::Update();
    fade -= 0.25f * dcGUIFrameTime();
}

void dcEndScreen::DrawBackground()
{
    dcGUIScreen::DrawBackground();
    Video* video = dcGUIVideo();
    dcSpriteBatch* sprites = dcGUISprites();
    if (fade <= 0.0f || !video || !sprites)
        return;
    const float w = static_cast<float>(dcGetEngine()->ViewportWidth());
    const float h = static_cast<float>(dcGetEngine()->ViewportHeight());
    sprites->DrawRect({0.0f, 0.0f, w, h}, {0.0f, 0.0f, 0.0f, fade}, dcGUIShader());
}

void dcShowEndScreen()
{
    std::unique_ptr<dcEndScreen>& screen = Instance();
    dcEngine* engine = dcGetEngine();
    // The screen is made per use; one still shown or fading out on the
    // engine's stack is kept and started again instead.
    bool inUse = screen && engine->GetActiveMLP() == screen.get();
    for (MLP* m : engine->GetStack())
        inUse = inUse || (screen && m == screen.get());
    if (!inUse)
        screen = std::make_unique<dcEndScreen>();
    else
        screen->Restart();
    engine->SwitchMLP(screen.get(), true);
}

void dcDeleteEndScreen()
{
    Instance().reset();
}
