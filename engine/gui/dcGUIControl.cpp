#include "engine/gui/dcGUIControl.h"

#include "engine/gui/dcGUIShared.h"
#include "engine/input/dcInputCode.h"

bool dcGUIControl::HitArea(dcIntRect area, const dcGUIPoint& point, bool followsFocus)
{
    if (followsFocus && IsFocused()) {
        area.minX += FocusOffset.x;
        area.maxX += FocusOffset.x;
        area.minY += FocusOffset.y;
        area.maxY += FocusOffset.y;
    }
    if (!dcRectContains(area, point))
        return false;
    if (IsEnabled())
        return true;
    if (dcGUIPressed(dcInputMouseButton0) || dcGUIPressed(dcInputMouseButton0 + 1))
        dcGUIPlaySound("False.WAV");
    return false;
}

bool dcGUIControl::HitTest(const dcGUIPoint& point)
{
    return HitArea(controlRect, point, true);
}

bool dcGUIControl::SetFocus(bool on)
{
    if (!on) {
        // Never refused: a control reached by a shortcut is not navigable,
        // and must still lose the focus when the selection moves on.
        state &= ~static_cast<uint32_t>(Focused);
        return true;
    }
    if (!IsEnabled() || (!IsNavigable() && !(flags & ShortcutAccess)))
        return false;
    state |= Focused;
    return true;
}

void dcGUIControl::SetEnabled(bool on)
{
    if (!on)
        SetFocus(false);
    state = on ? (state | Enabled) : (state & ~static_cast<uint32_t>(Enabled));
}

void dcGUIControl::Update(const dcGUIPoint& cursor)
{
    const bool left = dcGUIRepeat(dcInputMouseButton0, repeatDelay, repeatInterval);
    const bool right = dcGUIRepeat(dcInputMouseButton0 + 1, repeatDelay, repeatInterval);
    const bool other = dcGUIPressed(dcInputMouseButton0 + 2) || dcGUIPressed(dcInputMouseButton0 + 3);
    if ((left || right) && HitTest(cursor))
        Activate(left ? dcGUIActivation::LeftClick : dcGUIActivation::RightClick);
    // A disabled control may still be the selection (a screen enters on its
    // default index); keys and buttons that act wherever the pointer is
    // must not run it.
    if (!IsEnabled())
        return;
    if (other)
        Activate(dcGUIActivation::OtherButton);
    if (dcGUIPressed(dcKeyReturn) || dcGUIPressed(dcKeyPadEnter))
        Activate(dcGUIActivation::Key);
}
