// The base of every element of a menu screen: a rectangle in screen pixels,
// two flags, and the operations a screen drives each frame (hit test, focus,
// input, animation, drawing, activation).
#pragma once

#include "engine/core/dcVector.h"

#include <cstdint>

// A point in screen pixels.
struct dcGUIPoint {
    int32_t x;
    int32_t y;
};

// True when left <= x < right and top <= y < bottom.
bool dcRectContains(const dcIntRect& rect, const dcGUIPoint& point);
// The rectangle moved, its size kept, so that its left edge (or, when
// `centred`, its centre, by integer halving) is at x and its top at y.
dcIntRect dcPlaceRect(const dcIntRect& rect, const dcGUIPoint& point, bool centred);

// How a control was activated.
namespace dcGUIActivation {
constexpr int32_t Key = 0;          // Return or keypad Enter, or a screen's shortcut
constexpr int32_t LeftClick = 1;    // left button (with key repeat)
constexpr int32_t RightClick = 2;   // right button (with key repeat)
constexpr int32_t OtherButton = 3;  // third or fourth button, wherever the pointer is
} // namespace dcGUIActivation

class dcGUIObject {
public:
    enum Flags : uint32_t {
        // Set only for the moment a screen's shortcut key selects the control.
        ShortcutAccess = 1u << 0,
        // The screen feeds the selected control input only while this is set.
        TakesInput = 1u << 1,
    };

    dcGUIObject() = default;
    virtual ~dcGUIObject() = default;
    dcGUIObject(const dcGUIObject&) = delete;
    dcGUIObject& operator=(const dcGUIObject&) = delete;

    // Moves the rectangle with dcPlaceRect.
    virtual void SetPosition(const dcGUIPoint& point, bool centred);
    virtual bool HitTest(const dcGUIPoint& point) = 0;
    // False when the element refuses the change.
    virtual bool SetFocus(bool on) = 0;
    // Input of one frame while selected; `cursor` is the pointer.
    virtual void Update(const dcGUIPoint& cursor) = 0;
    virtual void Animate(float frameTime) = 0;
    virtual void Render() = 0;
    // One of dcGUIActivation.
    virtual void Activate(int32_t kind) = 0;

    // The layout position; text controls draw their caption at its top-left.
    dcIntRect rect = {0, 0, 0, 0};
    uint32_t flags = TakesInput;
};
