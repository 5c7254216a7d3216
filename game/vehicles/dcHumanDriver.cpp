/*
 * Turns the keys and the mouse into control of a car or of a figure on foot, once per world step.
 * OnUserInput picks one of three paths: Freeze while the controls are locked or the player is
 * dead, a key record sent to the car while the player is in it, or Walk for the figure. Only the
 * last two go on to the HUD switch and to getting in or out. The scope flags are shared: Walk
 * reads them, Freeze clears them and the HUD draws by them.
 */
#include "engine/core/dcEngineMessages.h"
#include "engine/core/dcScene.h"
#include "engine/input/dcInputDevice.h"
#include "engine/render/Texture.h"
#include "engine/render/Video.h"
#include "engine/runtime/dcEngine.h"
#include "game/vehicles/dcCar.h"
#include "game/vehicles/dcCharacter.h"
#include "game/vehicles/dcDriver.h"
#include "game/layer/dcEntityCamera.h"
#include "game/services/dcGameMode.h"
#include "game/services/dcKeyBindings.h"
#include "game/layer/dcPlayer.h"
#include "game/world/dcWorldMessages.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

DC_DEFINE_ENTITY(dcHumanDriver, dcDriver)

namespace {

constexpr dcInputCode kScrollLock = 0x46;
constexpr dcInputCode kEnter = 0x1C;
constexpr dcInputCode kPadEnter = 0x9C;
constexpr dcInputCode kPadOne = 0x4F;
// Getting out or in only below this speed, and in only this near the car.
constexpr float kEnterSpeed = 10.0f;
constexpr float kEnterDistance = 50.0f;
// On foot the view widens back to 40 degrees at 4 radians a second.
constexpr float kWideView = 40.0f * std::numbers::pi_v<float> / 180.0f;
constexpr float kWidenRate = 4.0f;
// Look rate per unit of mouse movement.
constexpr float kLookRate = 0.0175f;

// Indexed by the HudTexture enum, so the order must match it: entry 4, the sniper picture, is
// loaded into m_hud[kHudSniper].
constexpr const char* kHudNames[dcHumanDriver::kHudTextures] = {
    "HUD_main.DCT", "HUD_objective.DCT", "HUD_tachometer.DCT", "HUD_ammometer.DCT",
    "Sniper.DCT",   "Gun_Crosshair.DCT", "HUD_XM8.DCT",
};

uint8_t Byte(bool b)
{
    return b ? 1 : 0;
}

float Length(const dcVector3& v)
{
    return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}

} // namespace

dcCarInputRecord dcReadCarInputKeys()
{
    dcCarInputRecord record;
    record.throttleKey = KeyThrottle.GetValue();
    record.reverseKey = KeyReverse.GetValue();
    // Right counts as positive; equal values on both sides cancel to 0.
    record.steer = KeySteerRight.GetValue() - KeySteerLeft.GetValue();
    record.handbrake = KeyHandbrake.GetValue();
    record.hornHeld = Byte(KeyHorn.IsDown());
    record.hornPressed = Byte(KeyHorn.WasPressed());
    record.boostHeld = Byte(KeyBoost.IsDown());
    record.fireHeld = Byte(KeyFire.IsDown());
    record.firePressed = Byte(KeyFire.WasPressed());
    record.fireReleased = Byte(KeyFire.WasReleased());
    record.secondFireHeld = Byte(KeySecondFire.IsDown());
    record.actionPressed = Byte(KeyAction.WasPressed());
    record.lightsPressed = Byte(KeyToggle.WasPressed());
    return record;
}

dcHumanDriver::dcHumanDriver()
{
    DC_MESSAGE(dcMsgUserInput, OnUserInput);
    DC_MESSAGE(dcMsgRender, OnRender);
    DC_MESSAGE(dcMsgSceneDel, OnSceneDel);
    // Without a video device the slots stay null, and the HUD builder leaves out the items whose
    // texture is null.
    if (Video* video = dcGetEngine()->GetVideo())
        for (int32_t i = 0; i < kHudTextures; ++i)
            m_hud[i] = video->GetTexture(dcString::FromChars(kHudNames[i]));
}

dcHumanDriver::~dcHumanDriver()
{
    // The driver owns these textures, so a pointer got from HudTexture must not be used after
    // this.
    for (Texture*& texture : m_hud) {
        delete texture;
        texture = nullptr;
    }
}

void dcHumanDriver::Send(const dcCarInputRecord& record)
{
    if (SendInput(record))
        ++m_sent;
}

void dcHumanDriver::PlaceCar(const dcVector3& position, const dcQuaternion& orientation)
{
    dcDriver::PlaceCar(position, orientation);
    if (dcCharacter* figure = GetCharacter()) {
        // This does nothing when the player is already in the car, but the health below is
        // restored either way. Without a figure the in-car flag is left alone.
        EnterCar();
        figure->health = figure->maxHealth;
    }
}

void dcHumanDriver::WidenView(float dt)
{
    // At a step of 0.01 s the view gains 0.04 radians, so widening from 20 to 40 degrees (0.349 to
    // 0.698) takes about 0.09 s. A view already wider than the limit is cut to it at once.
    if (m_camera)
        m_camera->SetFieldOfView(std::min(m_camera->GetFieldOfView() + kWidenRate * dt, kWideView));
}

void dcHumanDriver::Freeze(dcCar* car, dcCharacter* figure, float dt)
{
    // A full stop, sent once; no HUD switch, no getting out or in.
    if (car) {
        dcCarInputRecord record;
        record.reverseKey = 1.0f;
        // SendInput drops a record equal to the last one, which is what keeps the stop from being
        // sent again on every frozen step.
        Send(record);
    }
    m_scope[0] = m_scope[1] = 0;
    if (figure) {
        figure->SetSteer(0, 0, false, false);
        figure->Fire(0);
        // Walk does not run while frozen, so the rates of the last mouse movement would otherwise
        // stay in the figure.
        figure->yawRate = 0.0f;
        figure->pitchRate = 0.0f;
        WidenView(dt);
        figure->aiming = 0;
    }
}

void dcHumanDriver::Walk(dcCharacter& figure, float dt)
{
    const int32_t direction = (KeyThrottle.IsDown() ? 1 : 0) - (KeyReverse.IsDown() ? 1 : 0);
    const int32_t turn = (KeySteerRight.IsDown() ? 1 : 0) - (KeySteerLeft.IsDown() ? 1 : 0);
    figure.SetSteer(direction, turn, dcInputHeld(dcKeyRightShift), dcInputPressed(kPadOne));
    figure.Fire(dcInputHeld(dcInputMouseButton0) ? 1 : 0);
    if (m_scope[0] == 0 && m_scope[1] == 0) {
        WidenView(dt);
        figure.aiming = 0;
    } else {
        figure.aiming = 1;
    }
    if (m_camera && m_camera->mode == 0) {
        // A narrow view turns slower under the same mouse movement.
        const float f = m_camera->GetFieldOfView() / kWideView;
        // The scale is f to the power 1.5: 1 at 40 degrees, but 0.25 * 0.5 = 0.125 at 10 degrees,
        // where 8 units of mouse movement turn as far as 1 does in the wide view. The max keeps
        // the root from a negative argument.
        const float scale = f * std::sqrt(std::max(f, 0.0f));
        dcInputDevice* device = dcGetInputDevice();
        const dcMouseMovement* mouse = device ? device->GetMouseMovement() : nullptr;
        const float x = mouse ? mouse->x * scale : 0.0f;
        const float y = mouse ? mouse->y * scale : 0.0f;
        figure.yawRate = x * kLookRate;
        figure.pitchRate = y * kLookRate;
    }
}

void dcHumanDriver::OnUserInput(void* stepTime)
{
    dcPlayer* player = GetPlayer();
    if (!player)
        return;
    const float dt = stepTime ? *static_cast<const float*>(stepTime) : 0.0f;
    dcCar* car = GetCar();
    dcCharacter* figure = GetCharacter();
    dcGameMode* game = dcGetGameMode();

    // Tested before anything else, so a locked or dead player can neither switch the HUD nor get
    // in or out.
    if ((game && game->controlsLocked) || player->IsDead()) {
        Freeze(car, figure, dt);
        return;
    }

    if (player->inCar) {
        if (!car)
            return;
        Send(dcReadCarInputKeys());
        if (m_camera)
            m_camera->lookBack = Byte(KeyCamera.IsDown());
    } else if (figure) {
        Walk(*figure, dt);
    } else {
        // On foot without a figure nothing walks and nothing gets in.
        return;
    }

    if (dcInputPressed(kScrollLock))
        m_hudShown = m_hudShown ? 0 : 1;

    // On foot the figure may get in near an intact car.
    player->canEnterCar = 0;
    // The figure is not null here: a player on foot without one has already returned above.
    if (!player->inCar && car && car->health != 0.0f) {
        const dcVector3 apart = car->GetPosition() - figure->GetPosition();
        // Compared as squares, height included, and the limit itself is too far: 30 along x and 40
        // along z give 2500, which is not below 50 * 50.
        player->canEnterCar = Byte(apart.LengthSq() < kEnterDistance * kEnterDistance);
    }

    if (car && Length(car->GetLinearVelocity()) < kEnterSpeed &&
        (dcInputPressed(kEnter) || dcInputPressed(kPadEnter))) {
        if (player->inCar) {
            // Getting out needs the game mode's leave and a figure to walk with. The else keeps
            // one key press from getting out and back in within the same step.
            if (game && game->leaveCar && figure)
                LeaveCarBeside();
        } else if (player->canEnterCar) {
            EnterCar();
        }
    }
}
