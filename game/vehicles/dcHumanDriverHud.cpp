// The driving HUD in pass 30: speed, armour, boost, the tachometer, the
// current message line and the mini-map in the bottom-right corner. The
// frame's items are built first and then drawn, so what is drawn where can
// be read without a device.
#include "engine/core/dcCamera.h"
#include "engine/core/dcString.h"
#include "engine/render/Texture.h"
#include "engine/render/dcFont.h"
#include "engine/render/dcSpriteBatch.h"
#include "engine/runtime/dcEngine.h"
#include "game/vehicles/dcCar.h"
#include "game/vehicles/dcCharacter.h"
#include "game/vehicles/dcDriver.h"
#include "game/layer/dcGameLayer.h"
#include "game/services/dcGameMode.h"
#include "game/layer/dcPlayer.h"
#include "game/world/dcWorldMessages.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int32_t kHudPass = 30;

struct Screen {
    float w;
    float h;
    // A bottom-left offset (y grows downward) as a top-left position.
    dcVector2 BottomLeft(float x, float y) const { return {x, h + y}; }
};

dcHudItem Sprite(Texture* texture, const dcRect& source, const dcVector2& at)
{
    dcHudItem item;
    item.texture = texture;
    item.source = source;
    item.at = at;
    return item;
}

dcRect Whole(Texture* texture)
{
    return {0.0f, 0.0f, texture->ImageWidth(), texture->ImageHeight()};
}

// The lowest `fraction` of the texture, its bottom-left corner at the
// screen's, so the gauge fills upward.
void Gauge(std::vector<dcHudItem>& items, Texture* texture, float fraction, const Screen& screen)
{
    if (!texture)
        return;
    const float h = texture->ImageHeight();
    const float fill = h * std::clamp(fraction, 0.0f, 1.0f);
    if (fill > 0.0f)
        items.push_back(Sprite(texture, {0.0f, h - fill, texture->ImageWidth(), h}, {0.0f, screen.h - fill}));
}

// The whole texture with its bottom-left corner at the bottom-left offset.
void AtBottomLeft(std::vector<dcHudItem>& items, Texture* texture, const Screen& screen, float x, float y)
{
    if (texture)
        items.push_back(Sprite(texture, Whole(texture), screen.BottomLeft(x, y - texture->ImageHeight())));
}

void Text(std::vector<dcHudItem>& items, const dcString& text, const dcFont* font, const dcVector2& at)
{
    dcHudItem item;
    item.kind = dcHudItem::kText;
    item.text = text;
    item.font = font;
    item.at = at;
    items.push_back(item);
}

float Width(const dcFont* font, const dcString& text)
{
    return font ? font->GetTextWidth(text) : 0.0f;
}

void Turned(std::vector<dcHudItem>& items, Texture* texture, const dcVector2& centre, const dcMatrix2& turn,
            Shader* shader)
{
    if (!texture)
        return;
    dcHudItem item = Sprite(texture, Whole(texture), centre);
    item.kind = dcHudItem::kTurned;
    item.turn = turn;
    item.shader = shader;
    items.push_back(item);
}

// The armour gauge: the car's health in the car, the figure's on foot
// (none without a figure), as a share of its maximum.
float ArmourShare(const dcCar* car, const dcCharacter* figure, bool inCar)
{
    float health = 0.0f;
    float maximum = 0.0f;
    if (inCar && car) {
        health = car->health;
        maximum = car->maxHealth;
    } else if (!inCar && figure) {
        health = figure->health;
        maximum = figure->maxHealth;
    }
    return maximum > 0.0f ? health / maximum : 0.0f;
}

dcVector3 Normalised(dcVector3 v)
{
    const float l = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    return l > 0.0f ? dcVector3{v.x / l, v.y / l, v.z / l} : dcVector3{0.0f, 0.0f, 1.0f};
}

// A figure as the HUD prints it: truncated, 0 for what is not finite and
// held to what an int holds, so that no value a peer or a fault leaves in the
// car prints as -2147483648.
int32_t Figure(float value)
{
    if (!std::isfinite(value))
        return 0;
    return static_cast<int32_t>(std::clamp(value, -1e9f, 1e9f));
}

} // namespace

void dcDrawHudItem(dcSpriteBatch& sprites, const dcHudItem& item)
{
    Shader* shader = item.shader ? item.shader : dcSpriteBatch::AlphaShader();
    switch (item.kind) {
    case dcHudItem::kSprite:
        sprites.DrawSprite(item.texture, item.source, item.at, item.colour, shader);
        break;
    case dcHudItem::kTurned:
        // The batcher turns the sprite about the position itself: any
        // anchor would move its centre off the position.
        sprites.DrawSpriteRotated(item.texture, item.source, dcSpriteAnchor::None, item.at, item.turn,
                                  dcSpriteAnchor::None, item.colour, shader);
        break;
    case dcHudItem::kStretched:
        sprites.DrawSpriteStretched(item.texture, item.source, item.rect, item.colour, shader);
        break;
    case dcHudItem::kText:
        if (item.font)
            sprites.DrawText(item.text, item.font, item.at, item.colour, shader, true);
        break;
    case dcHudItem::kRect:
        sprites.DrawRect(item.rect, item.colour, shader);
        break;
    }
}

void dcHumanDriver::OnRender(void* params)
{
    auto* render = static_cast<dcRenderParams*>(params);
    if (!render || render->pass != kHudPass)
        return;
    dcSpriteBatch* sprites = dcGetEngine()->GetSpriteBatch();
    if (!sprites)
        return;
    std::vector<dcHudItem> items;
    BuildHud(render->camera, items);
    for (const dcHudItem& item : items)
        dcDrawHudItem(*sprites, item);
}

void dcHumanDriver::BuildHud(const dcCamera* camera, std::vector<dcHudItem>& items)
{
    dcEngine* engine = dcGetEngine();
    dcPlayer* player = GetPlayer();
    if (!player)
        return;
    const Screen screen{static_cast<float>(engine->ViewportWidth()), static_cast<float>(engine->ViewportHeight())};

    if (!player->inCar && (m_scope[0] || m_scope[1])) {
        if (Texture* scope = m_hud[kHudSniper]) {
            dcHudItem item = Sprite(scope, Whole(scope), {0.0f, 0.0f});
            item.kind = dcHudItem::kStretched;
            item.rect = {0.0f, 0.0f, screen.w, screen.h};
            items.push_back(item);
        }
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

    AtBottomLeft(items, m_hud[kHudMain], screen, 0.0f, 0.0f);

    // 0.24 of the speed is what the gauge has always read as km/h.
    const dcVector3 v = car ? car->GetLinearVelocity() : dcVector3{0.0f, 0.0f, 0.0f};
    const dcString speed = dcFormat("%d", Figure(std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z) * 0.24f));
    Text(items, speed, large, screen.BottomLeft(5.0f, -120.0f));
    Text(items, dcString::FromChars("km/h"), small, screen.BottomLeft(5.0f + Width(large, speed), -78.0f));

    const dcString armorLabel = dcString::FromChars("Armor:");
    Text(items, armorLabel, small, screen.BottomLeft(5.0f, -50.0f));
    const float armour = ArmourShare(car, GetCharacter(), player->inCar != 0);
    Text(items, dcFormat("%d%%", Figure(armour * 100.0f)), medium,
         screen.BottomLeft(Width(small, armorLabel) + 10.0f, -57.0f));

    const dcString boostLabel = dcString::FromChars("Boost:");
    Text(items, boostLabel, small, screen.BottomLeft(5.0f, -20.0f));
    const float boost = car && player->inCar ? car->GetBoost()->amount : 0.0f;
    Text(items, dcFormat("%d%%", Figure(boost * 100.0f)), medium,
         screen.BottomLeft(Width(small, boostLabel) + 10.0f, -27.0f));

    const float rpm = car ? std::clamp(car->rpm, 0.0f, 1.0f) : 0.0f;
    Gauge(items, m_hud[kHudTachometer], rpm * rpm, screen);

    // In the car the weapon's gauge and icon; without a weapon neither. On
    // foot the figure's gun.
    if (player->inCar && car && car->weapon) {
        const dcCarServices& services = dcGetCarServices();
        Gauge(items, m_hud[kHudAmmometer], services.weaponAmmo ? services.weaponAmmo(car->weapon) : 0.0f, screen);
        AtBottomLeft(items, services.weaponIcon ? services.weaponIcon(car->weapon) : nullptr, screen, 173.0f, -4.0f);
    } else if (!player->inCar) {
        AtBottomLeft(items, m_hud[kHudAmmometer], screen, 0.0f, 0.0f);
        AtBottomLeft(items, m_hud[kHudXM8], screen, 173.0f, -4.0f);
    }

    if (const dcString* line = game ? game->HudMessage() : nullptr) {
        if (Texture* panel = m_hud[kHudObjective])
            items.push_back(Sprite(panel, Whole(panel), {10.0f, 20.0f}));
        Text(items, *line, small, {15.0f, 30.0f});
    }

    dcBuildMiniMap(camera, items);
}

void dcBuildMiniMap(const dcCamera* camera, std::vector<dcHudItem>& items)
{
    dcGameMode* game = dcGetGameMode();
    dcGameLayer* layer = dcGameLayer::Get();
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
        // Measured from the box's centre in half extents, as the dots of
        // dcGameLayer::WorldToScreen are: measured from its minimum corner
        // the map slid half its size away from the dots at half their scale.
        const float ex = box.halfExtents.x;
        const float ez = box.halfExtents.z;
        const float u = ex > 0.0f ? (at.x - box.centre.x) / ex : 0.0f;
        const float v = ez > 0.0f ? (at.z - box.centre.z) / ez : 0.0f;
        const dcVector2 m{-u * map->ImageWidth() / 2.0f, v * map->ImageHeight() / 2.0f};
        q = {p.x + m.x * r.m00 + m.y * r.m10, p.y + m.x * r.m01 + m.y * r.m11};
    }
    const dcMatrix2 identity{1.0f, 0.0f, 0.0f, 1.0f};
    Turned(items, game->mapMaskTexture, p, identity, game->mapMaskShader);
    Turned(items, game->mapTexture, q, r, game->mapShader);

    // The arrow only in the frame its target was set in.
    if (game->guideFrame == engine->GetFrameCount() && arrow) {
        const dcVector3& at = camera->GetPosition();
        dcVector3 d{-(at.x - game->guideTarget[0]), at.y - game->guideTarget[1], at.z - game->guideTarget[2]};
        d = {d.x * look(0, 0) + d.y * look(1, 0) + d.z * look(2, 0), 0.0f,
             d.x * look(0, 2) + d.y * look(1, 2) + d.z * look(2, 2)};
        dcMatrix l2;
        dcMatrixLookDirection(l2, Normalised(d));
        Turned(items, arrow, p, {l2(0, 0), l2(0, 2), l2(2, 0), l2(2, 2)}, nullptr);
    } else {
        Turned(items, game->mapBorderTexture, p, identity, nullptr);
    }
    dcHudItem dot;
    dot.kind = dcHudItem::kRect;
    dot.rect = {p.x - 1.0f, p.y - 1.0f, p.x + 2.0f, p.y + 2.0f};
    dot.colour = {0.0f, 0.0f, 0.0f, 1.0f};
    items.push_back(dot);
}
