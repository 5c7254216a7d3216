// An element the player can focus, enable and activate: a hit area, a state
// and the key-repeat timing its buttons use. Every control of a menu is one
// (through dcGUIText); this class holds what they share.
#pragma once

#include "engine/core/dcColor.h"
#include "engine/gui/dcGUIObject.h"

#include <cstdint>

class dcGUIControl : public dcGUIObject {
public:
    enum State : uint32_t {
        Focused = 1u << 0,
        Enabled = 1u << 1,
        // Drawn in full colour even while disabled.
        ShowsEnabled = 1u << 2,
        // Reachable by the arrow keys and the pointer.
        Navigable = 1u << 4,
    };

    // Where a focused control is drawn and hit-tested, relative to its place.
    static constexpr dcGUIPoint FocusOffset = {-2, 2};

    dcGUIControl() = default;

    // Inside the hit area (shifted by the focus offset while focused) and
    // enabled. A disabled control says no, and plays "False.WAV" when the
    // left or right button was pressed this frame.
    bool HitTest(const dcGUIPoint& point) override;
    // Taking the focus is refused unless the control is enabled and either
    // navigable or reached by a shortcut; giving it up never is.
    bool SetFocus(bool on) override;
    // Clicks (with key repeat) on the control activate it, the third or
    // fourth button anywhere does, and so do Return and keypad Enter (those
    // two ways only while it is enabled).
    void Update(const dcGUIPoint& cursor) override;
    // Switching off takes the focus first.
    virtual void SetEnabled(bool on);

    bool IsFocused() const { return (state & Focused) != 0; }
    bool IsEnabled() const { return (state & Enabled) != 0; }
    bool IsNavigable() const { return (state & Navigable) != 0; }
    void SetNavigable(bool on) { state = on ? (state | Navigable) : (state & ~static_cast<uint32_t>(Navigable)); }

    dcIntRect controlRect = {0, 0, 0, 0}; // the hit area
    uint32_t state = Enabled | Navigable;
    float repeatDelay = 0.25f;
    float repeatInterval = 0.05f;
    dcColor colour = {1.0f, 1.0f, 1.0f, 1.0f};

protected:
    // The common test on any area of the control: the disabled rule and,
    // when `followsFocus`, the focus offset.
    bool HitArea(dcIntRect area, const dcGUIPoint& point, bool followsFocus);
};
