/*
 * Draws a range of the world's passes and lays the layer's overlays over them. Render is the only
 * public way in: it sets up the viewport, clear and matrices, lets the world draw, then calls the
 * two private helpers. They use the video without testing it, because Render has already returned
 * when there is none. The fades come from the layer, the editing choices from the shared edit
 * state.
 */
#include "game/layer/dcGamePasses.h"

#include "engine/render/Video.h"
#include "engine/render/VideoTypes.h"
#include "engine/render/dcFont.h"
#include "engine/render/dcSpriteBatch.h"
#include "engine/runtime/dcEngine.h"
#include "game/layer/dcEntityCamera.h"
#include "game/layer/dcGameCommands.h"
#include "game/layer/dcGameLayer.h"
#include "game/world/dcSky.h"

#include <algorithm>

namespace {

dcRect ViewportRect(const Video& video)
{
    return video.viewport;
}

} // namespace

void dcGamePasses::Render(dcGameLayer& layer, int32_t first, int32_t count)
{
    dcWorld& world = layer.GetWorld();
    Video* video = world.GetVideo();
    if (!video)
        return;
    dcEntityCamera* camera = layer.GetCamera();
    if (!camera) {
        layer.Missing().Skip("camera", "render");
        return;
    }
    video->SetViewport(&world, ViewportRect(*video), 0.0f, 1.0f);
    camera->Update();
    // Only wireframe clears the colour target. Otherwise the flags name depth and stencil alone,
    // so the old pixels stay and the white given here has no effect.
    if (video->flags & Video::Wireframe)
        video->Clear(ClearFlags::Target | ClearFlags::Depth | ClearFlags::Stencil, {0.0f, 0.0f, 1.0f, 1.0f}, 1.0f,
                     0);
    else
        video->Clear(ClearFlags::Depth | ClearFlags::Stencil, {1.0f, 1.0f, 1.0f, 1.0f}, 1.0f, 0);
    // Read after Update, so the matrices are this call's and not the previous one's.
    dcMatrix view = dcMatrixTranspose(camera->GetViewMatrix());
    dcMatrix proj = dcMatrixTranspose(camera->GetProjectionMatrix());
    world.SetViewProjection(view, proj);
    world.Render(camera, first, count);

    if (layer.pauseFade != 0.0f)
        PauseOverlay(layer);
    // True only for the range that ends with pass 31: first 16 with count 16 gives 32, while first
    // 0 with count 16 gives 16 and skips it.
    if (first + count == 32)
        AfterLastPass(layer);
}

void dcGamePasses::PauseOverlay(dcGameLayer& layer)
{
    dcSpriteBatch* sprites = dcGetEngine()->GetSpriteBatch();
    Video* video = layer.GetWorld().GetVideo();
    if (!sprites)
        return;
    const float fade = layer.pauseFade;
    // The black reaches half the fade's strength, so at a fade of 1 the scene still shows through
    // at 50 percent while the text is opaque.
    sprites->DrawRect(ViewportRect(*video), {0.0f, 0.0f, 0.0f, fade * 0.5f}, dcSpriteBatch::AlphaShader());
    ++pauseOverlays;
    const dcFont* font = layer.Fonts().Arial(30);
    const dcString* text = dcGetEngine()->GetText(kPauseTextKey);
    if (!font || !text)
        return;
    // Half the width is taken off to the left: a text 200 wide starts at -100.
    const float width = font->GetTextWidth(*text);
    sprites->DrawTextAligned(*text, font, 9, {-width / 2.0f, -64.0f}, 18, {1.0f, 1.0f, 1.0f, fade}, dcSpriteBatch::AlphaShader(), true);
}

void dcGamePasses::AfterLastPass(dcGameLayer& layer)
{
    dcWorld& world = layer.GetWorld();
    Video* video = world.GetVideo();
    dcEntityCamera* camera = layer.GetCamera();
    const dcGameEditState& edit = dcGetGameEdit();
    if (edit.carCameraEdit && camera)
        video->DrawLine(camera->target, camera->target + dcVector3{0.0f, 10.0f, 0.0f}, {1.0f, 1.0f, 1.0f, 1.0f});

    dcSky* sky = world.GetSky();
    if (!sky && edit.lightEdit)
        layer.Missing().Skip("sky", "flare direction");
    if (dcGameEffects* effects = layer.GetEffects()) {
        // The range test keeps the index inside the sky's three lights. A selection outside it
        // falls through to the sky's own flare direction.
        if (edit.lightEdit && sky && edit.selectedLight >= 0 && edit.selectedLight <= 2) {
            const dcMatrix r = dcQuatToMatrix(sky->lighting.lights[edit.selectedLight].orientation);
            effects->SetFlareDirection(dcVec3TransformCoord({0.0f, 0.0f, 1.0f}, r));
        } else if (sky && sky->flareOn) {
            effects->SetFlareDirection(sky->flareDirection);
        }
    }

    if (layer.fadeIn > 0.0f) {
        if (dcSpriteBatch* sprites = dcGetEngine()->GetSpriteBatch()) {
            // A fadeIn above 1 holds the screen fully black: 2.5 draws alpha 1, and the picture
            // starts to appear only below 1.
            sprites->DrawRect(ViewportRect(*video), {0.0f, 0.0f, 0.0f, std::min(layer.fadeIn, 1.0f)},
                              dcSpriteBatch::AlphaShader());
            ++fadeOverlays;
        }
    }
}
