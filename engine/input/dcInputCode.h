// One integer for every input, so that key bindings, menus and the engine
// treat keys, mouse buttons and movement and controller buttons and axes
// alike: -1 none, 0-254 keys by scan code, 255-262 mouse buttons, 263-268
// mouse half-axes, then 134 codes per controller.
#pragma once

#include <cstdint>

using dcInputCode = int32_t;

constexpr dcInputCode dcInputNone = -1;

// Keyboard: PC scan codes, extended keys 0x80 | code.
constexpr dcInputCode dcInputKeyFirst = 0;
constexpr dcInputCode dcInputKeyLast = 254;
constexpr dcInputCode dcKeyEscape = 1;
constexpr dcInputCode dcKeyBackspace = 14;
constexpr dcInputCode dcKeyTab = 15;
constexpr dcInputCode dcKeyReturn = 28;
constexpr dcInputCode dcKeyLeftCtrl = 29;
constexpr dcInputCode dcKeyGrave = 41;
constexpr dcInputCode dcKeyLeftShift = 42;
constexpr dcInputCode dcKeyRightShift = 54;
constexpr dcInputCode dcKeyLeftAlt = 56;
constexpr dcInputCode dcKeySpace = 57;
constexpr dcInputCode dcKeyCapsLock = 58;
constexpr dcInputCode dcKeyScrollLock = 70;
constexpr dcInputCode dcKeyPadEnter = 156;
constexpr dcInputCode dcKeyRightCtrl = 157;
constexpr dcInputCode dcKeyPrintScreen = 183;
constexpr dcInputCode dcKeyRightAlt = 184;
constexpr dcInputCode dcKeyPause = 197;
constexpr dcInputCode dcKeyHome = 199;
constexpr dcInputCode dcKeyUp = 200;
constexpr dcInputCode dcKeyPageUp = 201;
constexpr dcInputCode dcKeyLeft = 203;
constexpr dcInputCode dcKeyRight = 205;
constexpr dcInputCode dcKeyEnd = 207;
constexpr dcInputCode dcKeyDown = 208;
constexpr dcInputCode dcKeyPageDown = 209;
constexpr dcInputCode dcKeyInsert = 210;
constexpr dcInputCode dcKeyDelete = 211;

// Mouse buttons 0-7 (0 left, 1 right, 2 middle).
constexpr dcInputCode dcInputMouseButton0 = 255;
constexpr int32_t dcInputMouseButtonCount = 8;
// Mouse half-axes.
constexpr dcInputCode dcInputMouseXNeg = 263;
constexpr dcInputCode dcInputMouseXPos = 264;
constexpr dcInputCode dcInputMouseYNeg = 265;
constexpr dcInputCode dcInputMouseYPos = 266;
constexpr dcInputCode dcInputMouseWheelNeg = 267;
constexpr dcInputCode dcInputMouseWheelPos = 268;

// Controllers: 269 + 134 j + k, k = 0-127 buttons, 128-133 half-axes
// (x-, x+, y-, y+, z-, z+).
constexpr dcInputCode dcInputJoystickFirst = 269;
constexpr int32_t dcInputJoystickStride = 134;
constexpr int32_t dcInputJoystickButtonCount = 128;
constexpr int32_t dcInputJoystickAxisFirst = 128;
// Where key capture stops scanning: room for nine controllers.
constexpr dcInputCode dcInputCodeEnd = 1474;

constexpr dcInputCode dcJoystickCode(int32_t joystick, int32_t k)
{
    return dcInputJoystickFirst + dcInputJoystickStride * joystick + k;
}
constexpr bool dcIsKeyCode(dcInputCode c) { return c >= dcInputKeyFirst && c <= dcInputKeyLast; }
constexpr bool dcIsMouseButtonCode(dcInputCode c)
{
    return c >= dcInputMouseButton0 && c < dcInputMouseButton0 + dcInputMouseButtonCount;
}
constexpr bool dcIsMouseAxisCode(dcInputCode c) { return c >= dcInputMouseXNeg && c <= dcInputMouseWheelPos; }
constexpr bool dcIsJoystickCode(dcInputCode c) { return c >= dcInputJoystickFirst; }
// For a controller code: the controller's index and the code within it.
constexpr int32_t dcJoystickOf(dcInputCode c) { return (c - dcInputJoystickFirst) / dcInputJoystickStride; }
constexpr int32_t dcJoystickPart(dcInputCode c) { return (c - dcInputJoystickFirst) % dcInputJoystickStride; }
