/*
 * Steps a bound index through a set of texts and draws the current one beside the caption. Clicks
 * and Return arrive through Activate, the arrows through Update, and both end in Step, which looks
 * for the next selectable item and applies its index to the bound value. That value may hold an
 * index outside the items, so drawing and hit testing go through CurrentItem, which checks it.
 */
#include "engine/gui/dcGUIList.h"

#include "engine/gui/dcGUIShared.h"
#include "engine/input/dcInputCode.h"

dcGUIList::dcGUIList(const dcString& caption, dcStringArray& items, dcGUIListValue* value, dcFont* font)
    : dcGUIText(caption, font)
{
    m_items.CopyFrom(items);
    items.Clear();
    // One flag per item; the item count does not change afterwards, so a check against Count
    // covers both arrays.
    m_selectable.assign(static_cast<size_t>(m_items.Count()), true);
    // The value's Set runs inside this call, before m_value is assigned, so it must not ask the
    // list for its index yet.
    m_value = dcBindValue(value, m_ownValue, this);
}

const dcString* dcGUIList::CurrentItem() const
{
    // A stored index may be stale (fewer items than when it was saved).
    const int32_t i = m_value->value;
    return i >= 0 && i < m_items.Count() ? &m_items[i] : nullptr;
}

void dcGUIList::SetSelectable(int32_t item, bool on)
{
    if (item >= 0 && item < m_items.Count())
        m_selectable[static_cast<size_t>(item)] = on;
}

bool dcGUIList::IsSelectable(int32_t item) const
{
    return item >= 0 && item < m_items.Count() && m_selectable[static_cast<size_t>(item)];
}

void dcGUIList::Step(int32_t direction)
{
    const int32_t count = m_items.Count();
    const int32_t index = m_value->value;
    const int32_t last = count - 1;
    if (!wraps && index == (direction > 0 ? last : 0))
        return;
    int32_t found = index;
    int32_t candidate = index;
    // At most one round, so it ends even when nothing is selectable. With four items, item 0 not
    // selectable and index 3, a step forward tries 0, then settles on 1.
    for (int32_t tried = 0; tried < count; ++tried) {
        candidate += direction;
        // Wrapping also brings a stale index back among the items.
        if (candidate < 0 || candidate > last)
            candidate = direction > 0 ? 0 : last;
        if (m_selectable[static_cast<size_t>(candidate)]) {
            found = candidate;
            break;
        }
    }
    changed = true;
    // The value is told only of a real move, though the sound and `changed` come either way.
    if (found != index)
        m_value->Apply(found);
    dcGUIPlaySound("Click.WAV");
}

void dcGUIList::StepForward()
{
    Step(1);
}

void dcGUIList::StepBack()
{
    Step(-1);
}

void dcGUIList::Update(const dcGUIPoint& cursor)
{
    dcGUIControl::Update(cursor);
    if (m_items.Count() == 0 || !IsEnabled())
        return;
    if (dcGUIRepeat(dcKeyLeft, repeatDelay, repeatInterval))
        StepBack();
    if (dcGUIRepeat(dcKeyRight, repeatDelay, repeatInterval))
        StepForward();
}

bool dcGUIList::HitTest(const dcGUIPoint& point)
{
    if (dcGUIText::HitTest(point))
        return true;
    const dcString* item = CurrentItem();
    // The item's text is drawn without the focus offset, so its area is tested without it too.
    return item && HitArea(TextArea(*item, m_font, itemOffset.x, itemOffset.y), point, false);
}

void dcGUIList::Activate(int32_t kind)
{
    if (kind == dcGUIActivation::Key || kind == dcGUIActivation::LeftClick)
        StepForward();
    else if (kind == dcGUIActivation::RightClick)
        StepBack();
}

void dcGUIList::Render()
{
    dcGUIText::Render();
    const dcString* item = CurrentItem();
    if (!item)
        return;
    const dcVector2 at{static_cast<float>(rect.minX + itemOffset.x), static_cast<float>(rect.minY + itemOffset.y)};
    dcGUIDrawText(*item, m_font, at, TextColour({1.0f, 1.0f, 1.0f, 1.0f}));
}
