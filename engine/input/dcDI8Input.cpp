#include "engine/input/dcDI8Input.h"

#include "engine/core/dcLogger.h"
#include "engine/core/dcWindow.h"
#include "engine/files/dcLanguage.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Language keys of the input words.
constexpr int32_t kTextNone = 32768;
constexpr int32_t kTextKey = 32769;
constexpr int32_t kTextMouseBase = 32515; // + code: 32770-32783
constexpr int32_t kTextJoystick = 32784;
constexpr int32_t kTextJoystickAxisBase = 32657; // + k: 32785-32790
constexpr int32_t kTextButton = 32791;

constexpr int32_t kKeyNameBytes = 128;

// The stick's response: a dead zone, a square-root curve that gives fine
// control near the centre, and a snap to full deflection near the end.
float ShapeAxis(int32_t raw)
{
    float v = static_cast<float>(raw) * 0.001f;
    if (std::fabs(v) <= 0.05f)
        v = 0.0f;
    const float sign = v < 0.0f ? -1.0f : 1.0f;
    v = sign * std::sqrt(std::fabs(v));
    if (std::fabs(v) >= 0.95f)
        v = sign;
    return v;
}

// Gives the string its own record before it is edited: a record shared with
// other handles may move when it grows, which would leave them dangling.
void MakeOwn(dcString& s)
{
    if (s.RefCount() > 1)
        s = dcString::FromBytes(s.c_str(), s.Length());
}

const dcJoystickAxes kNoAxes = {0.0f, 0.0f, 0.0f};

// Keys that only change what other keys type.
bool IsModifier(int32_t key)
{
    switch (key) {
    case dcKeyLeftShift:
    case dcKeyRightShift:
    case dcKeyLeftCtrl:
    case dcKeyRightCtrl:
    case dcKeyLeftAlt:
    case dcKeyRightAlt:
    case dcKeyCapsLock:
        return true;
    default:
        return false;
    }
}

// Where one poll of the keyboard must end so that typed text and key
// presses keep their order. The readers of a poll (the console's Return,
// the console key, the history arrows) act on its presses after all of its
// characters have reached the text target. A press that typed nothing the
// target takes is such an action; a character typed after it waits for the
// next poll, or Return would enter text typed after it.
class TypingOrder {
public:
    void Press(int32_t key)
    {
        if (m_owed)
            m_silent = true; // the previous press typed nothing at all
        m_owed = !IsModifier(key);
    }
    // False when the poll ends before this character. `kept`: the text
    // target takes it (the window drops some characters).
    bool Character(int32_t value, bool kept)
    {
        if (kept && m_silent)
            return false;
        if ((value & osCharStartsTyping) && m_owed) {
            // The press's own typing: Return's 13, the grave accent's '`'
            // and Escape's 27 never reach a text target.
            m_owed = false;
            m_silent = m_silent || !kept;
        }
        return true;
    }

private:
    bool m_owed = false;   // the last press has not typed yet
    bool m_silent = false; // a press of this poll typed nothing the target takes
};

} // namespace

dcDI8Input::dcDI8Input()
{
    ResetKeyboardAndMouse();
}

dcDI8Input::~dcDI8Input()
{
    Shutdown();
    if (dcGetInputDevice() == this)
        dcSetInputDevice(nullptr);
}

dcDI8Input* dcCreateInputDevice()
{
    auto* device = new dcDI8Input;
    dcSetInputDevice(device);
    return device;
}

void dcDI8Input::ResetKeyboardAndMouse()
{
    m_keyboard = Buttons();
    m_keyboard.objectBase = 0;
    m_keyboard.codeBase = dcInputKeyFirst;
    m_mouse = Buttons();
    m_mouse.objectBase = osMouseButton0;
    m_mouse.codeBase = dcInputMouseButton0;
    m_mouseMovement = {0.0f, 0.0f, 0.0f};
}

void dcDI8Input::Shutdown()
{
    delete m_keyboard.device;
    delete m_mouse.device;
    for (Joystick& j : m_joysticks)
        delete j.buttons.device;
    m_joysticks.clear();
    if (m_started)
        osInputStop();
    m_started = false;
    ResetKeyboardAndMouse();
}

void dcDI8Input::Init(dcWindow* window, bool exclusiveMouse)
{
    if (m_started)
        Shutdown();
    m_window = window;
    dcLogger* log = dcGetLogger();

    const char* error = nullptr;
    if (!osInputStart(&error)) {
        dcLogger::Info(log, "ENGINE: Failed initing input");
        return;
    }
    m_started = true;

    m_keyboard.device = osCreateKeyboard();
    if (!m_keyboard.device || !m_keyboard.device->Acquire())
        return;
    dcLogger::Info(log, "ENGINE: Keyboard inited");

    m_mouse.device = osCreateMouse(exclusiveMouse);
    if (!m_mouse.device || !m_mouse.device->Acquire())
        return;
    dcLogger::Info(log, "ENGINE: Mouse inited");

    // Controllers are enumerated here only; one plugged in later waits for
    // the next Init.
    const int32_t count = osJoystickCount();
    for (int32_t i = 0; i < count; ++i) {
        osInputDevice* device = osCreateJoystick(i);
        if (!device)
            continue;
        const int32_t j = static_cast<int32_t>(m_joysticks.size());
        m_joysticks.emplace_back();
        Joystick& joy = m_joysticks.back();
        joy.buttons.device = device;
        joy.buttons.codeBase = dcJoystickCode(j, 0);
        dcLogger::Info(log, "ENGINE: Setting up joystick %d", j);
        if (device->Acquire())
            dcLogger::Info(log, "ENGINE: Joystick %d set up", j);
    }
}

void dcDI8Input::ApplyButton(Buttons& b, int32_t index, dcInputCode code, bool down)
{
    b.states[index] = down ? 1 : 0;
    if (down) {
        // Of several presses in one poll the first stays the last pressed:
        // the timer is 0 after it.
        if (b.timer != 0.0f) {
            b.lastPressed = code;
            b.timer = 0.0f;
        }
    } else if (b.lastPressed == code) {
        b.lastPressed = dcInputNone;
    }
}

void dcDI8Input::Resync(Buttons& b, int32_t count)
{
    for (int32_t i = 0; i < count; ++i)
        b.states[i] = b.device->IsHeld(b.objectBase + i) ? 1 : 0;
    if (b.lastPressed != dcInputNone) {
        const int32_t i = b.lastPressed - b.codeBase;
        if (i < 0 || i >= count || !b.states[i])
            b.lastPressed = dcInputNone;
    }
}

void dcDI8Input::Update(float frameTime)
{
    if (!m_started)
        return;
    osInputPump();
    UpdateKeyboard(frameTime);
    UpdateMouse(frameTime);
    for (int32_t j = 0; j < static_cast<int32_t>(m_joysticks.size()); ++j)
        UpdateJoystick(j, frameTime);
}

void dcDI8Input::UpdateKeyboard(float dt)
{
    Buttons& b = m_keyboard;
    b.eventCount = 0;
    b.repeated = false;
    if (!b.device)
        return;
    osInputEvent waiting[osKeyboardRingSize + osKeyboardCharRoom];
    const int32_t n = b.device->Peek(waiting, osKeyboardRingSize + osKeyboardCharRoom);
    if (n < 0) {
        // Not acquired: the held keys are kept, as the layer never loses a
        // keyboard any other way.
        b.device->Acquire();
        return;
    }
    b.timer += dt;
    TypingOrder order;
    int32_t taken = 0;
    for (; taken < n; ++taken) {
        const osInputEvent& e = waiting[taken];
        if (e.object == osKeyboardChar) {
            const int32_t c = e.value & 0xFF;
            if (!order.Character(e.value, m_window && !dcWindowDropsChar(c)))
                break; // the rest waits for the next poll
            // Through the window's character handler, as a typed character.
            if (m_window)
                m_window->Send(dcWindowMsgChar, static_cast<uintptr_t>(c), 0);
            continue;
        }
        const int32_t key = e.object;
        if (key < dcInputKeyFirst || key > dcInputKeyLast)
            continue;
        const bool down = e.value != 0;
        if (down)
            order.Press(key);
        b.events[b.eventCount++] = e;
        ApplyButton(b, key, key, down);
    }
    bool overflowed = false;
    b.device->Take(taken, &overflowed);
    // Lost events must not leave a key stuck down (or up).
    if (overflowed)
        Resync(b, dcInputKeyLast + 1);
}

void dcDI8Input::UpdateMouse(float dt)
{
    Buttons& b = m_mouse;
    b.eventCount = 0;
    b.repeated = false;
    if (!b.device)
        return;
    bool overflowed = false;
    const int32_t n = b.device->Fetch(b.events, osMouseRingSize, &overflowed);
    if (n < 0)
        b.device->Acquire();
    else
        b.eventCount = n;
    b.timer += dt;

    float x = 0.0f;
    float y = 0.0f;
    float wheel = 0.0f;
    for (int32_t i = 0; i < b.eventCount; ++i) {
        const osInputEvent& e = b.events[i];
        if (e.object == osMouseX) {
            x += static_cast<float>(e.value);
        } else if (e.object == osMouseY) {
            y += static_cast<float>(e.value);
        } else if (e.object == osMouseWheel) {
            wheel -= static_cast<float>(e.value);
        } else {
            const int32_t button = e.object - osMouseButton0;
            if (button >= 0 && button < dcInputMouseButtonCount)
                ApplyButton(b, button, dcInputMouseButton0 + button, e.value != 0);
        }
    }
    if (overflowed)
        Resync(b, dcInputMouseButtonCount);
    m_mouseMovement = {x, y, wheel};

    if (!m_window)
        return;
    if (m_window->IsFullscreen()) {
        m_cursor.x = static_cast<int32_t>(static_cast<float>(m_cursor.x) + x);
        m_cursor.y = static_cast<int32_t>(static_cast<float>(m_cursor.y) + y);
    } else {
        int32_t sx = 0;
        int32_t sy = 0;
        osGetCursorPos(&sx, &sy);
        m_cursor.x = sx - m_window->ClientRect().left;
        m_cursor.y = sy - m_window->ClientRect().top;
    }
    // Clamped from above first, so an empty client area still gives 0.
    m_cursor.x = std::max(0, std::min(m_cursor.x, m_window->ClientWidth() - 1));
    m_cursor.y = std::max(0, std::min(m_cursor.y, m_window->ClientHeight() - 1));
}

void dcDI8Input::UpdateJoystick(int32_t j, float dt)
{
    Joystick& joy = m_joysticks[j];
    Buttons& b = joy.buttons;
    b.eventCount = 0;
    b.repeated = false;
    b.device->Poll();
    b.timer += dt;

    int32_t raw[3] = {0, 0, 0};
    if (b.device->ReadAxes(raw))
        joy.axes = {ShapeAxis(raw[0]), ShapeAxis(raw[1]), ShapeAxis(raw[2])};
    else
        joy.axes = {0.0f, 0.0f, 0.0f};

    bool overflowed = false;
    const int32_t n = b.device->Fetch(b.events, osJoystickRingSize, &overflowed);
    if (n < 0) {
        // An unplugged controller holds nothing: its buttons would otherwise
        // stay down for good.
        std::memset(b.states, 0, sizeof(b.states));
        b.lastPressed = dcInputNone;
        b.device->Acquire();
        return;
    }
    b.eventCount = n;
    for (int32_t i = 0; i < n; ++i) {
        const int32_t button = b.events[i].object;
        if (button < 0 || button >= dcInputJoystickButtonCount)
            continue;
        ApplyButton(b, button, dcJoystickCode(j, button), b.events[i].value != 0);
    }
    if (overflowed)
        Resync(b, dcInputJoystickButtonCount);
}

dcDI8Input::Buttons* dcDI8Input::ButtonsOf(dcInputCode code, int32_t* index)
{
    if (dcIsKeyCode(code)) {
        *index = code;
        return &m_keyboard;
    }
    if (dcIsMouseButtonCode(code)) {
        *index = code - dcInputMouseButton0;
        return &m_mouse;
    }
    if (dcIsJoystickCode(code)) {
        const int32_t j = dcJoystickOf(code);
        const int32_t k = dcJoystickPart(code);
        if (j >= static_cast<int32_t>(m_joysticks.size()) || k >= dcInputJoystickButtonCount)
            return nullptr;
        *index = k;
        return &m_joysticks[j].buttons;
    }
    return nullptr; // none, negative codes and the half-axes
}

bool dcDI8Input::HasEvent(dcInputCode code, int32_t value)
{
    int32_t index = 0;
    const Buttons* b = ButtonsOf(code, &index);
    if (!b)
        return false;
    const int32_t object = b->objectBase + index;
    for (int32_t i = 0; i < b->eventCount; ++i)
        if (b->events[i].object == object && (b->events[i].value != 0) == (value != 0))
            return true;
    return false;
}

bool dcDI8Input::WasPressed(dcInputCode code)
{
    return HasEvent(code, 1);
}

bool dcDI8Input::WasReleased(dcInputCode code)
{
    return HasEvent(code, 0);
}

bool dcDI8Input::IsDown(dcInputCode code)
{
    int32_t index = 0;
    const Buttons* b = ButtonsOf(code, &index);
    return b && b->states[index] != 0;
}

bool dcDI8Input::Repeat(dcInputCode code, float delay, float interval)
{
    if (WasPressed(code))
        return true;
    int32_t index = 0;
    Buttons* b = ButtonsOf(code, &index);
    if (!b || !b->states[index] || b->lastPressed != code)
        return false;
    const float t = b->timer;
    if (!(t > 0.0f && t >= delay))
        return false;
    // Once per poll: a remainder of exactly 0 below leaves the timer at the
    // delay, where a second reader would otherwise get another repeat.
    if (b->repeated)
        return false;
    const float d = t - delay;
    if (d == 0.0f) {
        b->repeated = true;
        return true;
    }
    // A zero interval would divide by zero below: it repeats every poll.
    if (interval <= 0.0f) {
        b->repeated = true;
        return true;
    }
    if (d < interval)
        return false;
    b->timer = delay + std::fmod(d, interval);
    b->repeated = true;
    return true;
}

bool dcDI8Input::IsHeldFor(dcInputCode code, float seconds)
{
    if (WasPressed(code))
        return true;
    int32_t index = 0;
    const Buttons* b = ButtonsOf(code, &index);
    if (!b || !b->states[index] || b->lastPressed != code)
        return false;
    return b->timer > 0.0f && b->timer >= seconds;
}

dcString dcDI8Input::Text(int32_t key)
{
    dcLanguage* language = m_language ? m_language() : nullptr;
    if (language) {
        if (const dcString* text = language->GetText(key))
            return *text;
    }
    return dcFormat("Undefined key ^1%d^7", key);
}

dcString dcDI8Input::GetName(dcInputCode code)
{
    if (code < 0)
        return Text(kTextNone);
    if (dcIsKeyCode(code)) {
        char name[kKeyNameBytes];
        if (m_keyboard.device && osGetKeyName(code, name, kKeyNameBytes))
            return dcString::FromChars(name);
        return dcFormat("%s %d", Text(kTextKey).c_str(), code);
    }
    if (code <= dcInputMouseWheelPos)
        return Text(kTextMouseBase + code);
    const int32_t n = dcJoystickOf(code) + 1;
    const int32_t k = dcJoystickPart(code);
    if (k < dcInputJoystickButtonCount)
        return dcFormat("%s%d %s %d", Text(kTextJoystick).c_str(), n, Text(kTextButton).c_str(), k + 1);
    return dcFormat("%s%d %s", Text(kTextJoystick).c_str(), n, Text(kTextJoystickAxisBase + k).c_str());
}

void dcDI8Input::PushTextTarget(dcTextTarget* target)
{
    m_textTargets.Add(target);
    for (int32_t i = m_textTargets.Count() - 1; i > 0; --i)
        m_textTargets[i] = m_textTargets[i - 1];
    m_textTargets[0] = target;
}

void dcDI8Input::RemoveTextTarget(dcTextTarget* target)
{
    m_textTargets.RemoveAt(m_textTargets.IndexOf(target));
}

void dcDI8Input::TypeChar(int32_t character)
{
    if (m_textTargets.Count() == 0)
        return;
    dcTextTarget* target = m_textTargets[0];
    if (!target || !target->text)
        return;
    dcString& text = *target->text;
    const auto c = static_cast<uint8_t>(character & 0xFF);
    if (c == 8) {
        if (text.Length() > 0) {
            MakeOwn(text);
            text.Resize(text.Length() - 1);
        }
        target->caret = std::max(0, target->caret - 1);
        return;
    }
    if (c == 0)
        return; // not a character: it would end the text early for every reader
    MakeOwn(text);
    const int32_t n = text.Length();
    text.Resize(n + 1);
    text.Data()[n] = static_cast<char>(c);
    ++target->caret;
}

const dcJoystickAxes* dcDI8Input::GetJoystickAxes(int32_t index)
{
    if (index < 0 || index >= static_cast<int32_t>(m_joysticks.size()))
        return &kNoAxes;
    return &m_joysticks[index].axes;
}
