/*
 * Shows the sun's flare and hides it smoothly when the world blocks the sun. Render clears
 * `occluded` and casts the ray, whose handler is this object, so a hit reaches OnContact and sets
 * the flag again. The next Update turns the flag into a change of `fade`, which later renders use
 * as brightness.
 */
#include "game/effects/dcLensFlare.h"

#include "engine/core/dcCamera.h"
#include "engine/core/dcEngineMessages.h"
#include "engine/core/dcQuaternion.h"
#include "engine/core/dcString.h"
#include "engine/physics/dcPhysicsWorld.h"
#include "engine/render/Texture.h"
#include "engine/render/Video.h"
#include "engine/render/dcSpriteBatch.h"
#include "engine/runtime/dcEngine.h"
#include "game/layer/dcGameLayer.h"
#include "game/world/dcWorld.h"
#include "game/world/dcWorldMessages.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

constexpr float kRayLength = 10000000.0f;
// Per second: a full fade out takes 0.2 seconds, a full fade in 0.1.
constexpr float kFadeOutRate = 5.0f;
constexpr float kFadeInRate = 10.0f;

} // namespace

DC_DEFINE_ENTITY(dcLensFlare, dcEntity)

dcLensFlare::dcLensFlare(Video* video)
    : dcCollisionHandler(kContact), ray(kRayLength), direction(dcVec3Normalize({0.75f, 0.25f, 1.0f}))
{
    DC_MESSAGE(dcMsgUpdate, Update);
    DC_MESSAGE(dcMsgRender, Render);
    ray.SetCollisionHandler(this);
    if (!video) {
        if (dcWorld* w = dcGetWorld())
            video = w->GetVideo();
    }
    if (!video)
        return;
    for (int32_t i = 0; i < kSprites; ++i) {
        char name[16];
        std::snprintf(name, sizeof(name), "vlare%d.DCT", static_cast<int>(i));
        m_textures[i].reset(video->GetTexture(dcString::FromChars(name)));
    }
}

dcLensFlare::~dcLensFlare() = default;

// A blocked step of 0.05 takes `fade` from 1 to 0.75. A null dt counts as no time.
void dcLensFlare::Update(float* dt)
{
    const float step = dt ? *dt : 0.0f;
    fade += occluded ? -kFadeOutRate * step : kFadeInRate * step;
    fade = std::clamp(fade, 0.0f, 1.0f);
}

bool dcLensFlare::OnContact(dcPhysicsGeom*, dcPhysicsGeom*, dcVector3&, dcVector3&, float&)
{
    occluded = 1;
    return false;
}

void dcLensFlare::Render(dcRenderParams* params)
{
    if (!params || params->pass != kPass || !params->camera)
        return;
    spritesDrawn = 0;
    // Cleared ahead of the facing test, so a sun behind the camera counts as unblocked and `fade`
    // rises while nothing is drawn.
    occluded = 0;
    dcCamera& camera = *params->camera;
    // The camera looks along minus the third column of its rotation.
    const dcMatrix r = dcQuatToMatrix(camera.GetOrientation());
    // A positive dot product means that the sun lies behind the camera.
    if (direction.x * r(0, 2) + direction.y * r(1, 2) + direction.z * r(2, 2) > 0.0f)
        return;

    dcWorld* w = world ? world : dcGetWorld();
    if (w) {
        ray.Set(camera.GetPosition(), direction);
        dcPhysicsCollideGeoms(&w->GetPhysicsWorld(), &ray, &w->GetCollision());
    }
    // Checked only after the ray test. Leaving earlier would keep `occluded` cleared, and the next
    // Update would fade the flare in behind a wall.
    if (fade == 0.0f)
        return;
    dcSpriteBatch* sprites = dcGetEngine() ? dcGetEngine()->GetSpriteBatch() : nullptr;
    Video* video = sprites ? sprites->GetVideo() : nullptr;
    if (!video)
        return;
    // Full fade gives an alpha of about 0.45; the root makes low values rise quickly, so 0.25
    // already gives about 0.22.
    const float alpha = std::sqrt(0.2f * fade);
    const dcColor colour = {1.0f, 1.0f, 1.0f, alpha};
    const float width = static_cast<float>(video->screenWidth);
    const float height = static_cast<float>(video->screenHeight);
    const dcVector2 s = camera.ProjectPoint(camera.GetPosition() + direction);
    const dcVector2 c = {std::floor(width / 2.0f), std::floor(height / 2.0f)};
    // Half the way from the sun to the centre, in whole pixels. On 1280 by 720 with the sun at
    // (240, 160), h is (200, 100) and the sprites sit at (240, 160), (440, 260), (640, 360), (840,
    // 460) and (1040, 560).
    const dcVector2 h = {std::trunc((c.x - s.x) / 2.0f), std::trunc((c.y - s.y) / 2.0f)};
    auto draw = [&](int32_t i, const dcVector2& at) {
        Texture* t = m_textures[i].get();
        if (!t)
            return;
        const dcRect source = {0.0f, 0.0f, t->ImageWidth(), t->ImageHeight()};
        sprites->DrawSpriteAligned(t, source, dcSpriteAnchor::CentreX | dcSpriteAnchor::CentreY, at,
                                   dcSpriteAnchor::None, colour, dcSpriteBatch::AddShader());
        ++spritesDrawn;
    };
    // Drawn before the bounds test, so the sun's own sprite can still reach in from past the edge;
    // the other four need its centre inside the viewport.
    draw(0, s);
    const dcIntRect& view = camera.GetViewport();
    const bool inside = s.x >= 0.0f && s.y >= 0.0f && s.x < static_cast<float>(view.maxX - view.minX) &&
                        s.y < static_cast<float>(view.maxY - view.minY);
    if (!inside)
        return;
    draw(1, {s.x + h.x, s.y + h.y});
    draw(2, c);
    draw(3, {c.x + h.x, c.y + h.y});
    draw(4, {width - s.x, height - s.y});
}
