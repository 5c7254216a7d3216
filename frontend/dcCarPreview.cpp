/*
 * Borrows the in-game world's renderer to paint one car into a part of the screen, then puts the
 * full viewport back. The car type supplies the camera's position and orientation, the view
 * supplies the window, field of view and car position, and the caller's camera object is
 * overwritten with them on each call.
 */
#include "frontend/dcCarPreview.h"

#include "engine/core/dcCamera.h"
#include "engine/gui/dcGUIShared.h"
#include "engine/render/Video.h"
#include "game/vehicles/dcCarType.h"
#include "game/layer/dcGameLayer.h"
#include "game/world/dcWorldRender.h"

bool dcDrawCarPreview(dcCamera& camera, dcCarType& type, const dcCarPreviewView& view, float angle)
{
    Video* video = dcGUIVideo();
    dcGameLayer* layer = dcGameLayer::Get();
    if (!video || !layer || layer->GetWorld().GetVideo() != video)
        return false;
    dcWorld& world = layer->GetWorld();
    // Copied before the first SetViewport, because the last step restores the screen from it.
    const dcRect whole = video->viewport;
    video->SetViewport(&world, view.window, 0.0f, 1.0f);
    // Opaque black: a screen's picture goes out with its own alpha, so a
    // clear one would open a hole onto whatever the back buffer held last.
    video->Clear(view.clearFlags, {0.0f, 0.0f, 0.0f, 1.0f}, 1.0f, 0);
    camera.SetViewport(static_cast<int32_t>(view.window.minX), static_cast<int32_t>(view.window.minY),
                       static_cast<int32_t>(view.window.maxX), static_cast<int32_t>(view.window.maxY));
    camera.SetFieldOfView(view.fieldOfView);
    camera.SetPosition(type.selectCamPos);
    camera.SetOrientation(type.selectCamRot);
    camera.Update();
    dcMatrix viewMatrix = dcMatrixTranspose(camera.GetViewMatrix());
    dcMatrix proj = dcMatrixTranspose(camera.GetProjectionMatrix());
    world.SetViewProjection(viewMatrix, proj);
    world.GetRender().SetShaderConstants(&camera);
    // The angle turns the car and never the camera, so the camera stays put while the caller
    // advances the angle.
    const dcMatrix place = dcMatrixFromAxisAngle({0.0f, 1.0f, 0.0f}, angle, view.place);
    type.DrawPreview(&world, place);
    video->SetViewport(nullptr, whole, 0.0f, 1.0f);
    return true;
}
