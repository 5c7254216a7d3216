/*
 * Turns the keys into the cab's input record and builds the dashboard as a list of HUD items. The
 * constructor binds three messages and loads the textures, which the driver owns until its
 * destructor. Each user input message sends one record, either the keys or a stop. The render
 * message acts in the dashboard pass only: it draws the inspection lines, then has BuildDashboard
 * fill the list and draws it in order, so later items lie over earlier ones. The shown flags
 * decide what goes into it.
 */
#include "game/modes/dcVurnDriver.h"

#include "engine/core/dcEngineMessages.h"
#include "engine/core/dcScene.h"
#include "engine/input/dcInputDevice.h"
#include "engine/render/Texture.h"
#include "engine/render/Video.h"
#include "engine/render/dcFont.h"
#include "engine/render/dcSpriteBatch.h"
#include "engine/runtime/dcEngine.h"
#include "game/vehicles/dcCar.h"
#include "game/layer/dcEntityCamera.h"
#include "game/layer/dcGameLayer.h"
#include "game/world/dcNodeGraph.h"
#include "game/services/dcGameMode.h"
#include "game/services/dcKeyBindings.h"
#include "game/layer/dcPlayer.h"
#include "game/world/dcWorldMessages.h"

#include <algorithm>
#include <cmath>

DC_DEFINE_ENTITY(dcVurnDriver, dcDriver)

const int32_t dcMsgVurnSpecialGetName = dcHashName("dcVurnSpecialGetName");

// Null until something installs it; a car with a special then gets no status text, and its boost
// is not shown instead.
dcEntity* (*dcVurnDriver::specialEntity)(dcCarSpecial* special) = nullptr;

namespace {

constexpr dcInputCode kScrollLock = 70;
// The car's flag bit that mirrors its in-water byte.
constexpr uint32_t kInWater = 8;
// The language key of the boost's name on the dashboard.
constexpr int32_t kBoostKey = 7706;
constexpr float kPi = 3.14159265f;

// In load order.
constexpr const char* kTextureNames[dcVurnDriver::kTextureCount] = {
    "SpeedoArrow.DCT", "TachoArrow.DCT", "SpeedoMeter.DCT", "TachoMeter.DCT", "LeftH.DCT", "RightH.DCT",
};

float Length(const dcVector3& v)
{
    return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}

dcRect Whole(Texture* texture)
{
    return {0.0f, 0.0f, texture->ImageWidth(), texture->ImageHeight()};
}

void Sprite(std::vector<dcHudItem>& items, Texture* texture, float x, float y)
{
    // A texture that is missing leaves its sprite out; the rest of the dashboard still draws.
    if (!texture)
        return;
    dcHudItem item;
    item.texture = texture;
    item.source = Whole(texture);
    item.at = {x, y};
    items.push_back(item);
}

// A needle turned by the angle about the point it is placed at.
void Needle(std::vector<dcHudItem>& items, Texture* texture, float x, float y, float degrees)
{
    if (!texture)
        return;
    // The angle is negated before it goes into the 2x2 turn. For 90 degrees a is -pi/2, so the
    // turn comes out as {0, 1, -1, 0}.
    const float a = -degrees * kPi / 180.0f;
    dcHudItem item;
    item.kind = dcHudItem::kTurned;
    item.texture = texture;
    item.source = Whole(texture);
    item.at = {x, y};
    item.turn = {std::cos(a), -std::sin(a), std::sin(a), std::cos(a)};
    items.push_back(item);
}

} // namespace

dcVurnDriver::dcVurnDriver()
{
    DC_MESSAGE(dcMsgSceneDel, OnSceneDel);
    DC_MESSAGE(dcMsgUserInput, OnUserInput);
    DC_MESSAGE(dcMsgRender, OnRender);
    // Names and slots share the index, so the name table must keep the order of the Textures enum.
    // Without a Video every slot stays null, which the drawing code allows for.
    if (Video* video = dcGetEngine()->GetVideo())
        for (int32_t i = 0; i < kTextureCount; ++i)
            m_textures[i] = video->GetTexture(dcString::FromChars(kTextureNames[i]));
}

dcVurnDriver::~dcVurnDriver()
{
    for (Texture*& texture : m_textures) {
        delete texture;
        texture = nullptr;
    }
}

void dcVurnDriver::OnUserInput(void*)
{
    dcCar* car = GetCar();
    if (!car)
        return;
    const bool inWater = (car->flags & kInWater) != 0;
    if (inWater)
        car->ClearControls();
    dcGameMode* game = dcGetGameMode();
    dcPlayer* player = GetPlayer();
    const bool locked = game && game->controlsLocked;
    // Keys count only while nothing locks the controls and a living player sits in a dry car.
    // Looking back and Scroll Lock are read in here as well, so the HUD cannot be switched in the
    // other cases.
    if (!locked && player && !player->IsDead() && !inWater) {
        SendInput(dcReadCarInputKeys());
        if (dcEntityCamera* camera = GetCamera())
            camera->lookBack = KeyCamera.IsDown() ? 1 : 0;
        if (dcInputPressed(kScrollLock))
            hudShown = hudShown ? 0 : 1;
        return;
    }
    // Sent on every step the keys are refused, because returning without a record would leave the
    // last one standing in place of a stop. It is a default record with only the reverse key set.
    dcCarInputRecord stop;
    stop.reverseKey = 1.0f;
    SendInput(stop);
}

float dcVurnDriver::SpeedNeedleDegrees(float speed)
{
    // Comes to 0.306 degrees per unit of speed from a rest at -180: speed 500 gives -27, 1000
    // gives 126, and from about 1177 on the needle stays at 180.
    return std::clamp(0.85f * speed * 0.36f - 180.0f, -180.0f, 180.0f);
}

float dcVurnDriver::TachoNeedleDegrees(float revShare)
{
    // A share of 0 rests at -180, 0.5 gives -60 and 1 gives 60. The stop at 170 is reached at a
    // share of about 1.46, so values above 1 still move the needle.
    return std::clamp(revShare * 240.0f - 180.0f, -180.0f, 170.0f);
}

dcColor dcVurnDriver::HealthColour(float share)
{
    // Squaring turns the bar red sooner. A share of 0.8 gives q = 0.64 and {0.72, 1, 0}; a share
    // of 0.5 gives q = 0.25 and {1, 0.5, 0}. Both branches meet in yellow at q = 0.5, a share of
    // about 0.71.
    const float q = share * share;
    if (q < 0.5f)
        return {1.0f, 2.0f * q, 0.0f, 1.0f};
    return {1.0f - 2.0f * (q - 0.5f), 1.0f, 0.0f, 1.0f};
}

void dcVurnDriver::DrawInspectionLines()
{
    dcGameLayer* layer = dcGameLayer::Get();
    Video* video = dcGetEngine()->GetVideo();
    dcCar* car = GetCar();
    if (!layer || !layer->GetWorld().showNodes || !video || !car)
        return;
    dcVector3 at;
    car->GetPosition(at);
    const dcColor yellow = {1.0f, 1.0f, 0.0f, 1.0f};
    for (const dcGraphNode& node : dcGetRoadGraph().Nodes())
        video->DrawLine(at, node.position, yellow);
    video->DrawLine({0.0f, 0.0f, 0.0f}, at, yellow);
}

void dcVurnDriver::OnRender(void* params)
{
    auto* render = static_cast<dcRenderParams*>(params);
    if (!render || render->pass != kDashboardPass)
        return;
    // Comes before the HUD test, so the lines show even while Scroll Lock has the dashboard off.
    DrawInspectionLines();
    if (!hudShown)
        return;
    dcSpriteBatch* sprites = dcGetEngine()->GetSpriteBatch();
    if (!sprites)
        return;
    std::vector<dcHudItem> items;
    BuildDashboard(GetCamera() ? static_cast<const dcCamera*>(GetCamera()) : render->camera, items);
    for (const dcHudItem& item : items)
        dcDrawHudItem(*sprites, item);
}

void dcVurnDriver::BuildDashboard(const dcCamera* camera, std::vector<dcHudItem>& items)
{
    dcCar* car = GetCar();
    if (!car)
        return;
    dcEngine* engine = dcGetEngine();
    const float w = static_cast<float>(engine->ViewportWidth());
    const float h = static_cast<float>(engine->ViewportHeight());

    // A car whose maximum is 0 gets an empty bar instead of a division by zero.
    const float share = car->maxHealth > 0.0f ? std::clamp(car->health / car->maxHealth, 0.0f, 1.0f) : 0.0f;
    dcHudItem bar;
    bar.kind = dcHudItem::kRect;
    // The left edge is fixed 90 pixels from the screen's right side and the right edge moves: half
    // health ends the bar at w - 45.
    bar.rect = {w - 90.0f, 100.0f, w - 90.0f + 90.0f * share, 105.0f};
    bar.colour = HealthColour(share);
    items.push_back(bar);

    dcString status = dcString::MakeEmpty();
    if (car->special) {
        // The message carries the address of this pointer, not of the string, so the receiver
        // follows two steps to fill status. If it writes nothing, status stays empty and no text
        // item is made.
        dcString* text = &status;
        if (dcEntity* special = specialEntity ? specialEntity(car->special) : nullptr)
            special->HandleMessage(dcMsgVurnSpecialGetName, &text, sizeof(text), 0);
    } else if (const float boost = car->GetBoost()->amount; boost != 0.0f) {
        // The cast cuts off the fraction: a boost of 0.57 shows as 5.
        status = dcFormat("%s: %d", engine->GetText(kBoostKey)->c_str(), static_cast<int32_t>(boost * 10.0f));
    }
    if (status.Length() > 0) {
        const dcFont* font = engine->GetFont();
        dcHudItem text;
        text.kind = dcHudItem::kText;
        text.text = status;
        text.font = font;
        // Sets the text's right end 10 pixels from the screen edge: 80 pixels of text on a 1024
        // wide screen start at 934.
        text.at = {w - ((font ? font->GetTextWidth(status) : 0.0f) + 10.0f), 110.0f};
        items.push_back(text);
    }

    if (leftPanelShown)
        Sprite(items, m_textures[kLeftPanel], 0.0f, 0.0f);
    if (Texture* right = m_textures[kRightPanel]; right && rightPanelShown)
        Sprite(items, right, w - right->ImageWidth(), 0.0f);

    if (Texture* speedo = m_textures[kSpeedoMeter])
        Sprite(items, speedo, 0.0f, h - speedo->ImageHeight());
    // The needle's point is its pivot on the meter, counted from the bottom left corner. It must
    // be added after the meter, or the meter would cover it.
    Needle(items, m_textures[kSpeedoArrow], 64.0f, h - 64.0f, SpeedNeedleDegrees(Length(car->GetLinearVelocity())));
    if (Texture* tacho = m_textures[kTachoMeter])
        Sprite(items, tacho, 128.0f, h - tacho->ImageHeight());
    Needle(items, m_textures[kTachoArrow], 160.0f, h - 32.0f, TachoNeedleDegrees(car->rpm));

    dcBuildMiniMap(camera, items);
}
