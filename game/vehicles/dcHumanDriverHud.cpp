// The driving HUD in pass 30: speed, armour, boost, the tachometer, the
// current message line and the mini-map's frame in the bottom-right corner.
#include "engine/core/dcString.h"
#include "engine/render/Texture.h"
#include "engine/render/dcFont.h"
#include "engine/render/dcSpriteBatch.h"
#include "engine/runtime/dcEngine.h"
#include "game/vehicles/dcCar.h"
#include "game/vehicles/dcDriver.h"
#include "game/world/dcGameLayer.h"
#include "game/world/dcGameMode.h"
#include "game/world/dcPlayer.h"
#include "game/world/dcWorldMessages.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int32_t kHudPass = 30;
constexpr dcColor kWhite = {1.0f, 1.0f, 1.0f, 1.0f};
constexpr dcColor kBlack = {0.0f, 0.0f, 0.0f, 1.0f};

struct Screen {
    float w;
    float h;
    // A bottom-left offset (y grows downward) as a top-left position.
    dcVector2 BottomLeft(float x, float y) const { return {x, h + y}; }
};

// The lowest `fill` texels of the texture, its bottom-left corner at the
// screen's, so the gauge fills upward.
void Gauge(dcSpriteBatch& sprites, Texture* texture, float fraction, const Screen& screen)
{
    if (!texture)
        return;
    const float w = texture->ImageWidth();
    const float h = texture->ImageHeight();
    const float fill = h * std::clamp(fraction, 0.0f, 1.0f);
    if (fill <= 0.0f)
        return;
    sprites.DrawSprite(texture, {0.0f, h - fill, w, h}, {0.0f, screen.h - fill}, kWhite, dcSpriteBatch::AlphaShader());
}

void Whole(dcSpriteBatch& sprites, Texture* texture, const dcVector2& topLeft)
{
    if (texture)
        sprites.DrawSprite(texture, {0.0f, 0.0f, texture->ImageWidth(), texture->ImageHeight()}, topLeft, kWhite,
                           dcSpriteBatch::AlphaShader());
}

void Text(dcSpriteBatch& sprites, const dcString& text, const dcFont* font, const dcVector2& at)
{
    if (font)
        sprites.DrawText(text, font, at, kWhite, dcSpriteBatch::AlphaShader(), true);
}

float Width(const dcFont* font, const dcString& text)
{
    return font ? font->GetTextWidth(text) : 0.0f;
}

} // namespace

void dcHumanDriver::OnRender(void* params)
{
    auto* render = static_cast<dcRenderParams*>(params);
    if (!render || render->pass != kHudPass)
        return;
    dcEngine* engine = dcGetEngine();
    dcSpriteBatch* sprites = engine->GetSpriteBatch();
    dcPlayer* player = GetPlayer();
    if (!sprites || !player)
        return;
    const Screen screen{static_cast<float>(engine->ViewportWidth()), static_cast<float>(engine->ViewportHeight())};

    if (!player->inCar && (m_scope[0] || m_scope[1])) {
        if (Texture* scope = m_hud[kHudSniper])
            sprites->DrawSpriteStretched(scope, {0.0f, 0.0f, scope->ImageWidth(), scope->ImageHeight()},
                                         {0.0f, 0.0f, screen.w, screen.h}, kWhite, dcSpriteBatch::AlphaShader());
        return;
    }
    dcCar* car = GetCar();
    dcGameMode* game = dcGetGameMode();
    if ((car && !car->WeaponFlag()) || !m_hudShown || (game && !game->hud))
        return;
    dcGameLayer* layer = dcGameLayer::Get();
    const dcFont* large = layer ? layer->Fonts().Hud(40) : nullptr;
    const dcFont* medium = layer ? layer->Fonts().Hud(18) : nullptr;
    const dcFont* small = layer ? layer->Fonts().Hud(10) : nullptr;

    if (Texture* main = m_hud[kHudMain])
        Whole(*sprites, main, screen.BottomLeft(0.0f, -main->ImageHeight()));

    // 0.24 of the speed: what the gauge has always read as km/h.
    const dcVector3 v = car ? car->GetLinearVelocity() : dcVector3{0.0f, 0.0f, 0.0f};
    const dcString speed = dcFormat("%d", static_cast<int32_t>(std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z) * 0.24f));
    Text(*sprites, speed, large, screen.BottomLeft(5.0f, -120.0f));
    Text(*sprites, dcString::FromChars("km/h"), small, screen.BottomLeft(5.0f + Width(large, speed), -78.0f));

    const dcString armorLabel = dcString::FromChars("Armor:");
    Text(*sprites, armorLabel, small, screen.BottomLeft(5.0f, -50.0f));
    const float health = car && car->maxHealth > 0.0f ? car->health / car->maxHealth : 0.0f;
    Text(*sprites, dcFormat("%d%%", static_cast<int32_t>(health * 100.0f)), medium,
         screen.BottomLeft(Width(small, armorLabel) + 10.0f, -57.0f));

    const dcString boostLabel = dcString::FromChars("Boost:");
    Text(*sprites, boostLabel, small, screen.BottomLeft(5.0f, -20.0f));
    const float boost = car && player->inCar ? car->GetBoost()->amount : 0.0f;
    Text(*sprites, dcFormat("%d%%", static_cast<int32_t>(boost * 100.0f)), medium,
         screen.BottomLeft(Width(small, boostLabel) + 10.0f, -27.0f));

    const float rpm = car ? std::clamp(car->rpm, 0.0f, 1.0f) : 0.0f;
    Gauge(*sprites, m_hud[kHudTachometer], rpm * rpm, screen);

    if (!player->inCar) {
        Whole(*sprites, m_hud[kHudAmmometer], screen.BottomLeft(0.0f, -(m_hud[kHudAmmometer] ? m_hud[kHudAmmometer]->ImageHeight() : 0.0f)));
        if (Texture* xm8 = m_hud[kHudXM8])
            Whole(*sprites, xm8, screen.BottomLeft(173.0f, -4.0f - xm8->ImageHeight()));
    }

    if (const dcString* line = game ? game->HudMessage() : nullptr) {
        Whole(*sprites, m_hud[kHudObjective], {10.0f, 20.0f});
        Text(*sprites, *line, small, {15.0f, 30.0f});
    }

    DrawMiniMap(*sprites, render);
}

namespace {

void Centred(dcSpriteBatch& sprites, Texture* texture, const dcVector2& centre, const dcMatrix2& turn, Shader* shader)
{
    if (!texture)
        return;
    sprites.DrawSpriteRotated(texture, {0.0f, 0.0f, texture->ImageWidth(), texture->ImageHeight()},
                              dcSpriteAnchor::CentreX | dcSpriteAnchor::CentreY, centre, turn, dcSpriteAnchor::None,
                              kWhite, shader ? shader : dcSpriteBatch::AlphaShader());
}

dcVector3 Normalised(dcVector3 v)
{
    const float l = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    return l > 0.0f ? dcVector3{v.x / l, v.y / l, v.z / l} : dcVector3{0.0f, 0.0f, 1.0f};
}

} // namespace

void dcHumanDriver::DrawMiniMap(dcSpriteBatch& sprites, const dcRenderParams* render)
{
    dcGameMode* game = dcGetGameMode();
    dcGameLayer* layer = dcGameLayer::Get();
    const dcCamera* camera = render->camera;
    if (!game || !camera)
        return;
    dcEngine* engine = dcGetEngine();
    const float w = static_cast<float>(engine->ViewportWidth());
    const float h = static_cast<float>(engine->ViewportHeight());
    Texture* arrow = game->mapArrowTexture;
    const float hw = arrow ? std::trunc(arrow->ImageWidth() / 2.0f) : 0.0f;
    const float hh = arrow ? std::trunc(arrow->ImageHeight() / 2.0f) : 0.0f;
    const dcVector2 p{w - hw, h - hh};

    // The map turns with the camera's heading.
    const dcMatrix view = dcQuatToMatrix(camera->GetOrientation());
    dcMatrix look;
    dcMatrixLookDirection(look, Normalised({view(0, 2), 0.0f, view(2, 2)}));
    const dcMatrix2 r{-look(0, 0), -look(0, 2), -look(2, 0), -look(2, 2)};

    dcVector2 q = p;
    if (Texture* map = game->mapTexture; map && layer) {
        const dcBox& box = layer->GetWorld().GetWorldBox();
        const dcVector3& at = camera->GetPosition();
        const float ex = box.halfExtents.x * 2.0f;
        const float ez = box.halfExtents.z * 2.0f;
        const float u = ex > 0.0f ? (at.x - (box.centre.x - box.halfExtents.x)) / ex : 0.0f;
        const float v = ez > 0.0f ? (at.z - (box.centre.z - box.halfExtents.z)) / ez : 0.0f;
        const dcVector2 m{-u * map->ImageWidth() / 2.0f, v * map->ImageHeight() / 2.0f};
        q = {p.x + m.x * r.m00 + m.y * r.m10, p.y + m.x * r.m01 + m.y * r.m11};
    }
    dcMatrix2 identity;
    identity.SetIdentity();
    Centred(sprites, game->mapMaskTexture, p, identity, game->mapMaskShader);
    Centred(sprites, game->mapTexture, q, r, game->mapShader);

    if (game->guideFrame == engine->GetFrameCount() && arrow) {
        const dcVector3& at = camera->GetPosition();
        dcVector3 d{-(at.x - game->guideTarget[0]), at.y - game->guideTarget[1], at.z - game->guideTarget[2]};
        d = {d.x * look(0, 0) + d.y * look(1, 0) + d.z * look(2, 0), 0.0f,
             d.x * look(0, 2) + d.y * look(1, 2) + d.z * look(2, 2)};
        dcMatrix l2;
        dcMatrixLookDirection(l2, Normalised(d));
        Centred(sprites, arrow, p, {l2(0, 0), l2(0, 2), l2(2, 0), l2(2, 2)}, nullptr);
    } else {
        Centred(sprites, game->mapBorderTexture, p, identity, nullptr);
    }
    sprites.DrawRect({p.x - 1.0f, p.y - 1.0f, p.x + 2.0f, p.y + 2.0f}, kBlack, dcSpriteBatch::AlphaShader());
}
