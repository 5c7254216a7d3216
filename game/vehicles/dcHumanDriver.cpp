#include "engine/core/dcEngineMessages.h"
#include "engine/core/dcScene.h"
#include "engine/input/dcInputDevice.h"
#include "engine/render/Texture.h"
#include "engine/render/Video.h"
#include "engine/runtime/dcEngine.h"
#include "game/vehicles/dcCar.h"
#include "game/vehicles/dcDriver.h"
#include "game/world/dcGameMode.h"
#include "game/world/dcKeyBindings.h"
#include "game/world/dcPlayer.h"
#include "game/world/dcWorldMessages.h"

#include <cmath>
#include <cstring>

DC_DEFINE_ENTITY(dcHumanDriver, dcDriver)

namespace {

constexpr dcInputCode kScrollLock = 0x46;
constexpr dcInputCode kEnter = 0x1C;
constexpr dcInputCode kPadEnter = 0x9C;
// Getting out or in only below this speed, and in only this near the car.
constexpr float kEnterSpeed = 10.0f;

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
    if (Video* video = dcGetEngine()->GetVideo())
        for (int32_t i = 0; i < kHudTextures; ++i)
            m_hud[i] = video->GetTexture(dcString::FromChars(kHudNames[i]));
}

dcHumanDriver::~dcHumanDriver()
{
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

void dcHumanDriver::OnUserInput(void*)
{
    dcPlayer* player = GetPlayer();
    if (!player)
        return;
    dcCar* car = GetCar();
    dcGameMode* game = dcGetGameMode();

    dcCarInputRecord record;
    if (game && game->controlsLocked) {
        // A full stop, sent once; no HUD switch, no getting out or in.
        if (car) {
            record.reverseKey = 1.0f;
            Send(record);
        }
        m_scope[0] = m_scope[1] = 0;
        return;
    }

    if (player->inCar) {
        if (!car)
            return;
        Send(dcReadCarInputKeys());
    } else if (!player->GetCharacter()) {
        // On foot without a figure nothing walks and nothing gets in.
        return;
    }

    if (dcInputPressed(kScrollLock))
        m_hudShown = m_hudShown ? 0 : 1;

    // On foot the figure may get in near an intact car; no figure class
    // has a place to measure from yet, so none can.
    m_canEnter = 0;

    if (car && Length(car->GetLinearVelocity()) < kEnterSpeed &&
        (dcInputPressed(kEnter) || dcInputPressed(kPadEnter))) {
        if (player->inCar) {
            if (game && game->leaveCar && player->GetCharacter())
                LeaveCar();
        } else if (m_canEnter) {
            EnterCar();
        }
    }
}
