// A choice among texts: the caption, and the current item beside it. The
// arrows, clicks and Return step through the selectable items; the index
// lives in the bound value.
#pragma once

#include "engine/core/dcStringArray.h"
#include "engine/gui/dcGUIBound.h"
#include "engine/gui/dcGUIText.h"

#include <cstdint>
#include <memory>
#include <vector>

class dcGUIList : public dcGUIText {
public:
    // Takes the items over (the caller's list is left empty); every item is
    // selectable and the list wraps. Tells the value its current index.
    // Without a value the list keeps one of its own.
    dcGUIList(const dcString& caption, dcStringArray& items, dcGUIListValue* value, dcFont* font = nullptr);

    // The common input, then the left and right arrows (with key repeat)
    // step back and forward.
    void Update(const dcGUIPoint& cursor) override;
    // Also inside the current item's text.
    bool HitTest(const dcGUIPoint& point) override;
    // Key and left click step forward, right click back, the other
    // buttons do nothing.
    void Activate(int32_t kind) override;
    // The caption, then the current item at the item offset.
    void Render() override;

    void StepForward();
    void StepBack();

    // The current index as the value holds it (it may lie outside the items).
    int32_t GetIndex() const { return m_value->value; }
    // The current item's text, or null when the index names none.
    const dcString* CurrentItem() const;
    int32_t ItemCount() const { return m_items.Count(); }
    void SetSelectable(int32_t item, bool on);
    bool IsSelectable(int32_t item) const;

    dcGUIPoint itemOffset = {250, 0};
    bool wraps = true;
    // Set by every step; screens clear it when they have looked.
    bool changed = false;

private:
    // One step; +1 forward, -1 back.
    void Step(int32_t direction);

    dcStringArray m_items;
    std::vector<bool> m_selectable;
    std::unique_ptr<dcGUIListValue> m_ownValue;
    dcGUIListValue* m_value = nullptr;
};
