// The one input device of the program behind an abstract interface: polled
// once per engine input step, it answers every query from that poll's state.
// The engine, the menus, the console and the key bindings read it.
#pragma once

#include "engine/core/dcString.h"
#include "engine/input/dcInputCode.h"

#include <cstdint>

class dcWindow;

// Mouse movement of one poll in device units; the wheel is negative for a
// turn away from the user.
struct dcMouseMovement {
    float x;
    float y;
    float wheel;
};

// The cursor in pixels within the window's client area.
struct dcCursorPos {
    int32_t x;
    int32_t y;
};

// A controller's stick, each axis in -1..1 after the dead zone and curve.
struct dcJoystickAxes {
    float x;
    float y;
    float z;
};

// Where typed characters go: the owner keeps the string, the device edits
// it in place.
struct dcTextTarget {
    dcString* text;
    int32_t caret;
};

class dcInputDevice {
public:
    virtual ~dcInputDevice() = default;
    virtual void Init(dcWindow* window, bool exclusiveMouse) = 0;
    virtual void Update(float frameTime) = 0;
    // A release event of the code in this poll.
    virtual bool WasReleased(dcInputCode code) = 0;
    // Held at this poll.
    virtual bool IsDown(dcInputCode code) = 0;
    // A press event of the code in this poll.
    virtual bool WasPressed(dcInputCode code) = 0;
    // True on the press, then every `interval` seconds once it has been held
    // for `delay + interval`; at most once per poll.
    virtual bool Repeat(dcInputCode code, float delay, float interval) = 0;
    virtual bool IsHeldFor(dcInputCode code, float seconds) = 0;
    // The display name of the code, from the current language.
    virtual dcString GetName(dcInputCode code) = 0;
    virtual void PushTextTarget(dcTextTarget* target) = 0;
    virtual void RemoveTextTarget(dcTextTarget* target) = 0;
    virtual const dcMouseMovement* GetMouseMovement() = 0;
    virtual const dcCursorPos* GetCursor() = 0;
    virtual void SetCursor(const dcCursorPos& cursor) = 0;
    virtual int32_t JoystickCount() = 0;
    // Never null: a controller that does not exist reads all 0.
    virtual const dcJoystickAxes* GetJoystickAxes(int32_t index) = 0;
};

// The program's input device (set by dcCreateInputDevice), null before.
dcInputDevice* dcGetInputDevice();
void dcSetInputDevice(dcInputDevice* device);

// Input-code tests on the program's device; code -1 (or no device) is never
// active.
bool dcInputPressed(dcInputCode code);
bool dcInputReleased(dcInputCode code);
// 1 for a held key or button; a mouse half-axis: the movement of its axis
// x 0.1 limited to -1..1, the odd code its negative half, the even code its
// positive half; a controller half-axis: that half of the axis value;
// 0 for everything else and for a controller that does not exist.
float dcInputValue(dcInputCode code);
bool dcInputHeld(dcInputCode code);
