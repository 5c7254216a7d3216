/*
 * Shows a binding's two inputs beside the caption and rewrites one of them from live input.
 * Activate toggles the capture; while it is on, Update polls CapturedCode each frame and hands the
 * first hit to Capture, which stores the code, renames both inputs and calls Activate again to
 * finish. Edits pass through Store, so the binding's Set sees them before they are kept. The
 * selected column is one variable for the whole program, so changing it in one row changes it in
 * the others.
 */
#include "engine/gui/dcGUIKeyBinding.h"

#include "engine/gui/dcGUIScreen.h"
#include "engine/gui/dcGUIShared.h"
#include "engine/input/dcInputDevice.h"
#include "engine/render/dcFont.h"
#include "engine/runtime/dcEngine.h"

namespace {

// The column every row edits.
int32_t g_column = 0;

// A mouse axis must move further than this in one frame to be captured.
constexpr float kMouseThreshold = 5.0f;

const dcColor kCaptureColour = dcColor::FromBytes(64, 128, 160, 1.0f);
const dcColor kWhite = {1.0f, 1.0f, 1.0f, 1.0f};

dcString NameOf(dcInputCode code)
{
    dcInputDevice* input = dcGUIInput();
    return input ? input->GetName(code) : dcString::MakeEmpty();
}

} // namespace

int32_t dcGUIKeyBinding::Column()
{
    return g_column;
}

void dcGUIKeyBinding::SetColumn(int32_t column)
{
    // Anything but 1 becomes 0, which keeps the column usable as an index into columnOffsets and
    // makes `1 - Column()` a toggle.
    g_column = column == 1 ? 1 : 0;
}

dcGUIKeyBinding::dcGUIKeyBinding(const dcString& caption, dcKeyBinding* binding) : dcGUIText(caption, nullptr)
{
    if (!binding) {
        m_ownBinding = std::make_unique<dcKeyBinding>();
        binding = m_ownBinding.get();
    }
    m_binding = binding;
    m_binding->control = this;
}

dcGUIKeyBinding::~dcGUIKeyBinding()
{
    // A binding handed to another row since then keeps its newer link. The binding is read here,
    // so a caller's one must outlive the row; the row's own is still alive, as members go after
    // this body.
    if (m_binding->control == this)
        m_binding->control = nullptr;
}

dcString dcGUIKeyBinding::FitName(const dcString& name, const dcFont* font)
{
    if (!font || font->GetTextWidth(name) <= NameWidth)
        return name;
    // The dots are not counted: the cut text fits NameWidth and they come on top of it.
    int32_t n = name.Length();
    while (n > 0 && font->GetRangeWidth(name, 0, n) > NameWidth)
        --n;
    return dcFormat("%s...", name.Substring(0, n).c_str());
}

const dcString& dcGUIKeyBinding::ColumnName(int32_t column) const
{
    return column == 0 ? m_binding->name1 : m_binding->name2;
}

dcIntRect dcGUIKeyBinding::ColumnArea(int32_t column) const
{
    const dcGUIPoint& offset = columnOffsets[column];
    return TextArea(FitName(ColumnName(column), m_font), m_font, offset.x, offset.y);
}

void dcGUIKeyBinding::Store()
{
    // Set works on a copy and may change it; codes and names are then both taken back from the
    // copy.
    dcKeyPair pair{m_binding->code1, m_binding->name1, m_binding->code2, m_binding->name2};
    m_binding->Set(&pair);
    m_binding->code1 = pair.code1;
    m_binding->name1 = pair.name1;
    m_binding->code2 = pair.code2;
    m_binding->name2 = pair.name2;
}

void dcGUIKeyBinding::Activate(int32_t)
{
    m_capturing = !m_capturing;
    Store();
    dcGUIPlaySound("Click.WAV");
    if (auto* screen = dynamic_cast<dcGUIScreen*>(dcGetEngine()->GetActiveMLP())) {
        // Navigation is off during a capture so that an arrow key or the wheel being bound does
        // not also move the selection.
        screen->SetKeyboardNavigation(!m_capturing);
        screen->SetMouseNavigation(!m_capturing);
        screen->SetCursorVisible(!m_capturing);
    }
}

dcInputCode dcGUIKeyBinding::CapturedCode()
{
    dcInputDevice* input = dcGUIInput();
    if (!input)
        return dcInputNone;
    // Keys and buttons go before the mouse axes and the sticks, and the lowest code wins when
    // several are pressed in one frame.
    for (dcInputCode code = 0; code <= dcInputCodeEnd; ++code)
        if (input->WasPressed(code))
            return code;
    if (const dcMouseMovement* m = input->GetMouseMovement()) {
        const float moved[3] = {m->x, m->y, m->wheel};
        for (int32_t i = 0; i < 3; ++i) {
            // Each axis has two codes, one per direction: y moved by -8 is i = 1 and gives
            // dcInputMouseXNeg + 2, while a movement of exactly 5 is ignored.
            if (moved[i] < -kMouseThreshold)
                return dcInputMouseXNeg + 2 * i;
            if (moved[i] > kMouseThreshold)
                return dcInputMouseXPos + 2 * i;
        }
    }
    for (int32_t j = 0; j < input->JoystickCount(); ++j) {
        const dcJoystickAxes* a = input->GetJoystickAxes(j);
        const float axes[3] = {a->x, a->y, a->z};
        for (int32_t i = 0; i < 3; ++i) {
            // Only a stick pushed to its end counts, so a resting stick's
            // drift is never taken.
            if (axes[i] == -1.0f)
                return dcJoystickCode(j, dcInputJoystickAxisFirst + 2 * i);
            // For example z at 1.0 is i = 2 and gives dcInputJoystickAxisFirst + 5.
            if (axes[i] == 1.0f)
                return dcJoystickCode(j, dcInputJoystickAxisFirst + 1 + 2 * i);
        }
    }
    return dcInputNone;
}

void dcGUIKeyBinding::Capture(dcInputCode code)
{
    if (Column() == 0)
        m_binding->code1 = code;
    else
        m_binding->code2 = code;
    // One input cannot fill both columns, and the first column wins: binding the second column to
    // the code already in the first leaves the second empty.
    if (m_binding->code1 == m_binding->code2)
        m_binding->code2 = dcInputNone;
    m_binding->name1 = NameOf(m_binding->code1);
    m_binding->name2 = NameOf(m_binding->code2);
    // The row is still capturing here, so this toggles the capture off, stores the pair and gives
    // navigation back.
    Activate(dcGUIActivation::Key);
}

void dcGUIKeyBinding::Update(const dcGUIPoint& cursor)
{
    if (m_capturing) {
        const dcInputCode code = CapturedCode();
        if (code != dcInputNone)
            Capture(code);
        // Nothing else is read during a capture: Delete, Return and the arrows are then inputs to
        // bind, not commands.
        return;
    }
    dcGUIControl::Update(cursor);
    // The call above may just have started a capture; the same frame's arrows or Delete must not
    // alter the binding as well.
    if (m_capturing || !IsEnabled())
        return;
    if (twoColumns) {
        if (dcGUIRepeat(dcKeyLeft, repeatDelay, repeatInterval) || dcGUIRepeat(dcKeyRight, repeatDelay, repeatInterval)) {
            SetColumn(1 - Column());
            dcGUIPlaySound("Click.WAV");
        }
    } else {
        SetColumn(0);
    }
    if (dcGUIPressed(dcKeyDelete)) {
        if (Column() == 0) {
            m_binding->code1 = dcInputNone;
            m_binding->name1 = NameOf(dcInputNone);
        } else {
            m_binding->code2 = dcInputNone;
            m_binding->name2 = NameOf(dcInputNone);
        }
        dcGUIPlaySound("Click.WAV");
        Store();
    }
}

bool dcGUIKeyBinding::HitTest(const dcGUIPoint& point)
{
    if (dcGUIText::HitTest(point))
        return true;
    if (!IsEnabled())
        return false;
    if (dcRectContains(ColumnArea(0), point)) {
        // The test itself changes the column. dcGUIScreen::Input also runs it when the pointer
        // merely moves, so hovering over a key name is enough.
        SetColumn(0);
        return true;
    }
    if (twoColumns && dcRectContains(ColumnArea(1), point)) {
        SetColumn(1);
        return true;
    }
    return false;
}

void dcGUIKeyBinding::Render()
{
    dcGUIText::Render();
    const int32_t columns = twoColumns ? 2 : 1;
    for (int32_t c = 0; c < columns; ++c) {
        const bool selected = c == Column();
        dcColor colour = kWhite;
        if (m_capturing && selected)
            colour = kCaptureColour;
        else if (selected)
            colour.a = m_glow;
        dcVector2 at{static_cast<float>(rect.minX + columnOffsets[c].x), static_cast<float>(rect.minY + columnOffsets[c].y)};
        if (selected && IsFocused()) {
            at.x += static_cast<float>(FocusOffset.x);
            at.y += static_cast<float>(FocusOffset.y);
        }
        dcGUIDrawText(FitName(ColumnName(c), m_font), m_font, at, colour);
    }
}
