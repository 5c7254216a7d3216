/*
 * Shows a car turning under the showroom sky until confirm or Escape is pressed, then fades to
 * black and moves the game on. The value fade drives the flow: Input lowers it after entry and
 * raises it once leaving is set, Update acts when it is back at 1, and DrawBackground paints it as
 * a black rectangle over page and car. The car type is looked up by name at each draw, so Enter
 * has to load the types first.
 */
#include "frontend/dcUnlockScreen.h"

#include "engine/core/dcMatrix.h"
#include "engine/gui/dcGUIShared.h"
#include "engine/input/dcInputCode.h"
#include "engine/render/Video.h"
#include "engine/render/dcSpriteBatch.h"
#include "engine/runtime/dcEngine.h"
#include "frontend/dcCarPreview.h"
#include "frontend/dcEndScreen.h"
#include "frontend/dcProgression.h"
#include "game/vehicles/dcCarType.h"
#include "game/services/dcFrontEndServices.h"
#include "game/layer/dcGameLayer.h"
#include "game/world/dcSky.h"
#include "game/world/dcWorldRender.h"

#include <algorithm>
#include <memory>

namespace {

// The car's window on the page, and how the car stands in front of the camera.
const dcRect kShowroom = {100.0f, 290.0f, 700.0f, 590.0f};
constexpr float kFieldOfView = 0.24434611f; // 14 degrees
constexpr dcVector3 kCarPlace = {0.0f, -15.0f, -130.0f};

} // namespace

float& dcUnlockTurnAngle()
{
    // One angle for the program's whole life: a screen made for the next car goes on from where
    // the last one stopped.
    static float angle = 0.0f;
    return angle;
}

dcUnlockScreen::dcUnlockScreen(const dcString& carType)
    : dcGUIScreen("UnlockScreen", dcString::FromChars("Unlock.DCT")), m_carType(carType)
{
}

void dcUnlockScreen::Enter()
{
    dcGUIScreen::Enter();
    dcGameLayer* layer = dcGameLayer::Get();
    if (!layer)
        return;
    dcWorld& world = layer->GetWorld();
    world.SetSky(nullptr);
    world.SetSky(std::make_unique<dcSky>(dcString::FromChars("Skies\\Showroom"), &world));
    // Types load as a game begins; a car shown before any game needs them too.
    dcLoadCarTypes();
}

void dcUnlockScreen::Input()
{
    dcGUIScreen::Input();
    if (dcIsConfirmKeyDown() || dcGUIPressed(dcKeyEscape))
        leaving = 1;
    // A full fade takes three seconds. Leaving while fade is still 0.4 starts from there, so black
    // comes after 1.8 s.
    const float step = dcGUIFrameTime() / 3.0f;
    fade = leaving ? std::min(fade + step, 1.0f) : std::max(fade - step, 0.0f);
}

void dcUnlockScreen::Update()
{
    dcGUIScreen::Update();
    dcEngine* engine = dcGetEngine();
    dcGameLayer* layer = dcGameLayer::Get();
    if (layer && layer->GetWorld().GetVideo() && engine->GetFrameCount() % 10 == 0) {
        dcWorld& world = layer->GetWorld();
        world.GetReflectionCube().Render(world, m_camera, [&world](dcCamera& c) { world.RenderSky(c); });
    }
    fade = std::clamp(fade, 0.0f, 1.0f);
    // Both tests are needed: fade also stands at 1 on entry, before anything has been shown.
    if (!leaving || fade < 1.0f)
        return;
    // After the last level the game leaves the current level past it, and
    // the end screen follows as it does from the high-score table.
    const int32_t level = dcGetConfig().currentLevel;
    if (level == LastLevel)
        dcShowEndScreen();
    else
        dcStartLevelOrEnd(level);
}

void dcUnlockScreen::DrawBackground()
{
    dcGUIScreen::DrawBackground();
    DrawCar();
    dcSpriteBatch* sprites = dcGUISprites();
    Video* video = dcGUIVideo();
    if (sprites && video && fade > 0.0f)
        sprites->DrawRect({0.0f, 0.0f, static_cast<float>(video->screenWidth), static_cast<float>(video->screenHeight)},
                          {0.0f, 0.0f, 0.0f, fade}, dcGUIShader());
}

void dcUnlockScreen::DrawCar()
{
    Video* video = dcGUIVideo();
    dcGameLayer* layer = dcGameLayer::Get();
    if (!video || !layer || layer->GetWorld().GetVideo() != video)
        return;
    dcCarType* type = dcFindCarType(m_carType);
    if (!type)
        return;
    float& angle = dcUnlockTurnAngle();
    // One radian per second, so a full turn takes about 6.3 s.
    angle += dcGUIFrameTime();
    // Colour is left out of the clear, so the page already drawn stays visible behind the car.
    const dcCarPreviewView view = {kShowroom, kFieldOfView, kCarPlace, ClearFlags::Depth | ClearFlags::Stencil};
    dcDrawCarPreview(m_camera, *type, view, angle);
}
