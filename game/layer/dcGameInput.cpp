/*
 * Turns one input step into pausing, opening the main menu, editing the sky or a car camera, and
 * flying the free camera. Run is the gate: a locked game mode, a fresh pause or Escape ends the
 * step before the editing methods are reached, in that order. The methods share no state of their
 * own: they read the switches from dcGetGameEdit and write straight into the sky, the camera slot
 * or the camera that the layer hands out. A part that is absent is reported to the layer's missing
 * log and its work skipped.
 */
#include "game/layer/dcGameInput.h"

#include "engine/core/dcLogger.h"
#include "engine/core/dcQuaternion.h"
#include "engine/input/dcInputDevice.h"
#include "engine/runtime/dcEngine.h"
#include "engine/core/dcEngineMessages.h"
#include "game/layer/dcEntityCamera.h"
#include "game/layer/dcGameCommands.h"
#include "game/layer/dcGameLayer.h"
#include "game/layer/dcPlayer.h"
#include "game/world/dcSky.h"
#include "game/world/dcWorldCar.h"

#include <algorithm>
#include <cmath>

namespace {

// Pause and Escape are tested with WasPressed, so that holding them does not repeat the action;
// the other keys are tested with IsDown and act for as long as they are held.
constexpr dcInputCode kPause = 197;
constexpr dcInputCode kEscape = 1;
constexpr dcInputCode kPad4 = 75;
constexpr dcInputCode kPad6 = 77;
constexpr dcInputCode kPad8 = 72;
constexpr dcInputCode kPad2 = 80;
constexpr dcInputCode kPad1 = 79;
constexpr dcInputCode kPad0 = 82;
constexpr dcInputCode kPadPlus = 78;
constexpr dcInputCode kPadMinus = 74;
constexpr dcInputCode kEquals = 13;
constexpr dcInputCode kMinus = 12;
constexpr dcInputCode kLeftShift = 42;
constexpr dcInputCode kLeftCtrl = 29;
constexpr dcInputCode kW = 17;
constexpr dcInputCode kS = 31;
constexpr dcInputCode kA = 30;
constexpr dcInputCode kD = 32;

// Radians per unit of mouse movement, about one degree: a movement of 10 turns the view by 0.175.
constexpr float kMouseTurn = 0.0175f;
// The free camera looks at most this far above or below the horizon (85
// degrees): past straight up or down the picture would turn upside down.
constexpr float kFreePitchLimit = 1.4835299f;
// Only for the log: the field of view is kept in radians, so 1.0471976 is printed as 60.00.
constexpr float kRadToDeg = 57.29578f;

constexpr dcVector3 kAxisY = {0.0f, 1.0f, 0.0f};
constexpr dcVector3 kAxisZ = {0.0f, 0.0f, 1.0f};
constexpr dcVector3 kAxisNegX = {-1.0f, 0.0f, 0.0f};

// The identity turned about the axis, as a matrix, carrying the direction.
dcVector3 Turn(const dcVector3& direction, const dcVector3& axis, float angle)
{
    dcQuaternion q = dcQuaternionIdentity;
    dcQuatRotateAxis(q, axis, angle);
    return dcVec3TransformNormal(direction, dcQuatToMatrix(q));
}

// Where the free camera looks: down its -z axis.
dcVector3 FreeForward(const dcQuaternion& orientation)
{
    // The third column is the camera's z axis in the world. MoveFreeCamera moves along the same
    // column, so W goes where this vector points.
    const dcMatrix r = dcQuatToMatrix(orientation);
    return {-r(0, 2), -r(1, 2), -r(2, 2)};
}

// The mouse turns the free camera about the world's up axis and tilts it up
// or down, never past the pitch limit; the horizon stays level.
void TurnFreeCamera(dcEntityCamera& camera, const dcMouseMovement& mouse)
{
    // The pose is rebuilt below with the pitch clamped, so going on without movement would alter a
    // steeper pose set from outside.
    if (mouse.x == 0.0f && mouse.y == 0.0f)
        return;
    dcQuaternion heading = dcQuaternionIdentity;
    dcQuatRotateAxis(heading, kAxisY, mouse.x * -kMouseTurn);
    const dcVector3 forward = FreeForward(dcQuatMultiply(heading, camera.freeOrientation));
    dcVector3 flat = {forward.x, 0.0f, forward.z};
    // The horizontal part is shorter than 0.0001 here, too short to give a dependable heading when
    // normalized.
    if (flat.LengthSq() < 1e-8f) {
        // Looking straight up or down (a pose set from outside): the
        // picture's top points along the heading when looking down.
        const dcMatrix r = dcQuatToMatrix(dcQuatMultiply(heading, camera.freeOrientation));
        // Looking up, the picture's top points backwards, so the sign flips to keep the same
        // heading.
        const float side = forward.y < 0.0f ? 1.0f : -1.0f;
        flat = {r(0, 1) * side, 0.0f, r(2, 1) * side};
        if (flat.LengthSq() < 1e-8f)
            flat = {0.0f, 0.0f, 1.0f};
    }
    flat = dcVec3Normalize(flat);
    // Rounding can leave forward.y slightly beyond 1, for which asin would return NaN.
    const float pitch = std::asin(std::clamp(forward.y, -1.0f, 1.0f));
    // From a pitch of 1.4, a mouse.y of -10 asks for 1.575 and gets 1.4835.
    const float turned = std::clamp(pitch - mouse.y * kMouseTurn, -kFreePitchLimit, kFreePitchLimit);
    // With flat of length one, cosine and sine give a direction of length one. The limit keeps the
    // cosine above zero, so the heading is still there to read on the next call.
    const dcVector3 direction = flat * std::cos(turned) + dcVector3{0.0f, std::sin(turned), 0.0f};
    camera.LookFreely(camera.freePosition, direction);
}

} // namespace

void dcGameInput::Run(dcGameLayer& layer, float dt)
{
    dcMissingLog& missing = layer.Missing();
    if (dcGameMode* game = layer.GetGame()) {
        // The lock holds back everything, the message to the entities included. Without a game
        // mode the step goes on unlocked.
        if (game->inputLock)
            return;
    } else {
        missing.Skip("game mode", "input lock");
    }

    // The entities receive the physics world's last step time, not dt.
    float stepTime = layer.GetWorld().GetPhysicsWorld().GetLastStepTime();
    layer.InputGroup().Broadcast(dcMsgUserInput, &stepTime, sizeof(stepTime), 0);

    dcInputDevice* input = dcGetEngine()->GetInput();
    // The entities have had their message by now; only the key handling needs the device.
    if (!input)
        return;
    if (input->WasPressed(kPause)) {
        // Only the step that starts the pause ends here. Later steps during the pause still reach
        // Escape and the editing below, and so does the step that lifts it.
        layer.paused = layer.paused ? 0 : 1;
        if (layer.paused)
            return;
    }
    if (input->WasPressed(kEscape)) {
        const dcFrontEndHooks& hooks = dcGetFrontEndHooks();
        MLP* menu = hooks.getMainMenu ? hooks.getMainMenu() : nullptr;
        if (!menu) {
            missing.Skip("main menu", "Escape");
            return;
        }
        // The hook runs before the menu is pushed. Escape ends the step whether or not a menu was
        // found.
        if (hooks.setResumeItem)
            hooks.setResumeItem(1);
        dcGetEngine()->PushMLP(menu, false);
        return;
    }
    const dcGameEditState& edit = dcGetGameEdit();
    if (edit.flareEdit)
        EditFlare(layer, *input, dt);
    if (edit.lightEdit)
        EditLight(layer, *input, dt);
    // Called without testing the switch, because camera modes 10 and 11 can be turned with it off.
    EditCarCamera(layer, *input);
    MoveFreeCamera(layer, *input, dt);
}

void dcGameInput::EditFlare(dcGameLayer& layer, dcInputDevice& input, float dt)
{
    dcSky* sky = layer.GetWorld().GetSky();
    if (!sky) {
        layer.Missing().Skip("sky", "flare editing");
        return;
    }
    // A held key turns by a third of a radian per unit of dt, whatever the frame rate. Opposite
    // keys held together cancel out.
    const float a = dt / 3.0f;
    dcVector3& d = sky->flareDirection;
    if (input.IsDown(kPad4))
        d = Turn(d, kAxisY, -a);
    if (input.IsDown(kPad6))
        d = Turn(d, kAxisY, a);
    if (input.IsDown(kPad8))
        d = Turn(d, kAxisZ, a);
    if (input.IsDown(kPad2))
        d = Turn(d, kAxisZ, -a);
}

void dcGameInput::EditLight(dcGameLayer& layer, dcInputDevice& input, float dt)
{
    dcSky* sky = layer.GetWorld().GetSky();
    if (!sky) {
        layer.Missing().Skip("sky", "light editing");
        return;
    }
    const int32_t selected = dcGetGameEdit().selectedLight;
    // The selection indexes the lights below, so a value outside 0..2 must stop here.
    if (selected < 0 || selected > 2)
        return;
    const float a = dt / 3.0f;
    dcQuaternion& q = sky->lighting.lights[selected].orientation;
    if (input.IsDown(kPad4))
        dcQuatRotateAxis(q, kAxisY, -a);
    if (input.IsDown(kPad6))
        dcQuatRotateAxis(q, kAxisY, a);
    if (input.IsDown(kPad8))
        dcQuatRotateAxis(q, kAxisNegX, a);
    if (input.IsDown(kPad2))
        dcQuatRotateAxis(q, kAxisNegX, -a);
}

dcCameraSlot* dcGameInput::EditedSlot(dcGameLayer& layer, dcEntityCamera& camera)
{
    // The car's slots come first and need the switch. Once this branch is taken, a missing part
    // gives null and does not fall back to the camera's own slot.
    if (dcGetGameEdit().carCameraEdit && camera.mode >= 0 && camera.mode < kCarCameraSlots) {
        dcGameMode* game = layer.GetGame();
        if (!game)
            return layer.Missing().Skip("game mode", "car-camera editing"), nullptr;
        if (!game->localPlayer)
            return layer.Missing().Skip("local player", "car-camera editing"), nullptr;
        dcWorldCar* car = game->localPlayer->GetCar();
        if (!car)
            return layer.Missing().Skip("car", "car-camera editing"), nullptr;
        return car->GetCameraSlot(camera.mode);
    }
    if (camera.mode == 10 || camera.mode == 11)
        return &camera.slot;
    return nullptr;
}

void dcGameInput::EditCarCamera(dcGameLayer& layer, dcInputDevice& input)
{
    dcEntityCamera* camera = layer.GetCamera();
    if (!camera) {
        // This runs on every unlocked step, so a missing camera is only worth logging while the
        // editing is on.
        if (dcGetGameEdit().carCameraEdit)
            layer.Missing().Skip("camera", "car-camera editing");
        return;
    }
    dcCameraSlot* slot = EditedSlot(layer, *camera);
    if (!slot)
        return;
    const dcMouseMovement* mouse = input.GetMouseMovement();
    if (!mouse)
        return;
    const bool own = camera->mode == 10 || camera->mode == 11;
    // Both turns are applied before the test, and a refused result undoes them together.
    const dcQuaternion saved = slot->orientation;
    dcQuatRotateAxis(slot->orientation, kAxisY, mouse->x * kMouseTurn);
    dcQuatRotateAxis(slot->orientation, kAxisNegX, mouse->y * kMouseTurn);
    if (own) {
        // The camera's own slot never turns upside down nor looks steeply
        // up from under the car.
        const dcMatrix r = dcQuatToMatrix(slot->orientation);
        const dcVector3 up = dcVec3TransformNormal(kAxisY, r);
        const dcVector3 forward = dcVec3TransformNormal(kAxisZ, r);
        if (up.y < 0.0f || forward.y < -0.1f)
            slot->orientation = saved;
    }
    // The wheel counts even when the turn was refused. Only the camera's own slot has a range: at
    // 295, a wheel value of 120 adds 12 and is held at 300, while a car's slot would take 307.
    slot->distance += mouse->wheel * 0.1f;
    if (own)
        slot->distance = std::clamp(slot->distance, 40.0f, 300.0f);
}

void dcGameInput::MoveFreeCamera(dcGameLayer& layer, dcInputDevice& input, float dt)
{
    dcEntityCamera* camera = layer.GetCamera();
    if (!camera) {
        if (layer.FreeCamera())
            layer.Missing().Skip("camera", "free camera");
        return;
    }
    // Both are needed: the camera in its free mode and the layer's switch on.
    if (camera->mode != dcEntityCamera::kFreeMode || !layer.FreeCamera())
        return;
    if (const dcMouseMovement* mouse = input.GetMouseMovement())
        TurnFreeCamera(*camera, *mouse);
    // The speeds are 75 plain, 1875 with Shift, 600 with Ctrl and 15000 with both.
    float speed = input.IsDown(kLeftShift) ? 1875.0f : 75.0f;
    if (input.IsDown(kLeftCtrl))
        speed *= 8.0f;
    // Read after the mouse has turned the camera, so that the move follows the new view.
    const dcMatrix r = dcQuatToMatrix(camera->freeOrientation);
    const dcVector3 zColumn = {r(0, 2), r(1, 2), r(2, 2)};
    const dcVector3 xColumn = {r(0, 0), r(1, 0), r(2, 0)};
    dcVector3& p = camera->freePosition;
    const float step = dt * speed;
    if (input.IsDown(kW))
        p += zColumn * -step;
    if (input.IsDown(kS))
        p += zColumn * step;
    if (input.IsDown(kA))
        p += xColumn * step;
    if (input.IsDown(kD))
        p += xColumn * -step;
    // These two keys move along the world's height, however the camera is tilted.
    if (input.IsDown(kPad1))
        p.y += step;
    if (input.IsDown(kPad0))
        p.y -= step;
    if (input.IsDown(kPadPlus) || input.IsDown(kPadMinus)) {
        // With both keys held, plus wins and the view narrows.
        const float change = input.IsDown(kPadPlus) ? -dt * 0.5f : dt * 0.5f;
        camera->SetFieldOfView(camera->GetFieldOfView() + change);
        dcLogger::Print(dcGetLogger(), "FOV = %.2f", static_cast<double>(camera->GetFieldOfView() * kRadToDeg));
    }
    if (input.IsDown(kEquals)) {
        camera->SetFarPlane(camera->GetFarPlane() * (1.0f + dt));
        dcLogger::Print(dcGetLogger(), "FarClipDist = %.2f", static_cast<double>(camera->GetFarPlane()));
    }
    if (input.IsDown(kMinus)) {
        // Both far-plane keys work in proportion to the distance. With dt 0.02, 20000 grows to
        // 20400, and one step back gives 19992, not quite the start.
        camera->SetFarPlane(camera->GetFarPlane() - camera->GetFarPlane() * dt);
        dcLogger::Print(dcGetLogger(), "FarClipDist = %.2f", static_cast<double>(camera->GetFarPlane()));
    }
}
