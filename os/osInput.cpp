/*
 * Feeds keyboard, mouse and game controller events from SDL into one fixed ring per device, for
 * the engine to drain at its own pace. An event watch sees each event as SDL queues it and hands
 * it to Route, which pushes it to the registered devices of the matching kind. The engine pumps,
 * then empties a ring with Fetch, or with Peek followed by Take. Rings, held states, the device
 * list and the last cursor position share one lock, because the watch may run on another thread.
 * osInputStart must succeed before events flow, and a device keeps only what arrives while it is
 * acquired.
 */
#include "os/osInput.h"

#include "os/osMutex.h"
#include "os/osWindow.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

// SDL scancodes (USB usage ids) to PC set-1 scan codes; keys sent with the
// E0 prefix are 0x80 | code. Keys that have no set-1 code are left out.
struct ScanPair {
    SDL_Scancode sdl;
    uint8_t code;
};

// Row order matters where two keys share a code: the first row wins the way back from code to key,
// so 0x2B gives Backslash and not the ISO key.
const ScanPair kScanTable[] = {
    {SDL_SCANCODE_ESCAPE, 0x01},
    {SDL_SCANCODE_1, 0x02},
    {SDL_SCANCODE_2, 0x03},
    {SDL_SCANCODE_3, 0x04},
    {SDL_SCANCODE_4, 0x05},
    {SDL_SCANCODE_5, 0x06},
    {SDL_SCANCODE_6, 0x07},
    {SDL_SCANCODE_7, 0x08},
    {SDL_SCANCODE_8, 0x09},
    {SDL_SCANCODE_9, 0x0A},
    {SDL_SCANCODE_0, 0x0B},
    {SDL_SCANCODE_MINUS, 0x0C},
    {SDL_SCANCODE_EQUALS, 0x0D},
    {SDL_SCANCODE_BACKSPACE, 0x0E},
    {SDL_SCANCODE_TAB, 0x0F},
    {SDL_SCANCODE_Q, 0x10},
    {SDL_SCANCODE_W, 0x11},
    {SDL_SCANCODE_E, 0x12},
    {SDL_SCANCODE_R, 0x13},
    {SDL_SCANCODE_T, 0x14},
    {SDL_SCANCODE_Y, 0x15},
    {SDL_SCANCODE_U, 0x16},
    {SDL_SCANCODE_I, 0x17},
    {SDL_SCANCODE_O, 0x18},
    {SDL_SCANCODE_P, 0x19},
    {SDL_SCANCODE_LEFTBRACKET, 0x1A},
    {SDL_SCANCODE_RIGHTBRACKET, 0x1B},
    {SDL_SCANCODE_RETURN, 0x1C},
    {SDL_SCANCODE_LCTRL, 0x1D},
    {SDL_SCANCODE_A, 0x1E},
    {SDL_SCANCODE_S, 0x1F},
    {SDL_SCANCODE_D, 0x20},
    {SDL_SCANCODE_F, 0x21},
    {SDL_SCANCODE_G, 0x22},
    {SDL_SCANCODE_H, 0x23},
    {SDL_SCANCODE_J, 0x24},
    {SDL_SCANCODE_K, 0x25},
    {SDL_SCANCODE_L, 0x26},
    {SDL_SCANCODE_SEMICOLON, 0x27},
    {SDL_SCANCODE_APOSTROPHE, 0x28},
    {SDL_SCANCODE_GRAVE, 0x29},
    {SDL_SCANCODE_LSHIFT, 0x2A},
    {SDL_SCANCODE_BACKSLASH, 0x2B},
    {SDL_SCANCODE_NONUSHASH, 0x2B}, // the same key position on ISO boards
    {SDL_SCANCODE_Z, 0x2C},
    {SDL_SCANCODE_X, 0x2D},
    {SDL_SCANCODE_C, 0x2E},
    {SDL_SCANCODE_V, 0x2F},
    {SDL_SCANCODE_B, 0x30},
    {SDL_SCANCODE_N, 0x31},
    {SDL_SCANCODE_M, 0x32},
    {SDL_SCANCODE_COMMA, 0x33},
    {SDL_SCANCODE_PERIOD, 0x34},
    {SDL_SCANCODE_SLASH, 0x35},
    {SDL_SCANCODE_RSHIFT, 0x36},
    {SDL_SCANCODE_KP_MULTIPLY, 0x37},
    {SDL_SCANCODE_LALT, 0x38},
    {SDL_SCANCODE_SPACE, 0x39},
    {SDL_SCANCODE_CAPSLOCK, 0x3A},
    {SDL_SCANCODE_F1, 0x3B},
    {SDL_SCANCODE_F2, 0x3C},
    {SDL_SCANCODE_F3, 0x3D},
    {SDL_SCANCODE_F4, 0x3E},
    {SDL_SCANCODE_F5, 0x3F},
    {SDL_SCANCODE_F6, 0x40},
    {SDL_SCANCODE_F7, 0x41},
    {SDL_SCANCODE_F8, 0x42},
    {SDL_SCANCODE_F9, 0x43},
    {SDL_SCANCODE_F10, 0x44},
    {SDL_SCANCODE_NUMLOCKCLEAR, 0x45},
    {SDL_SCANCODE_SCROLLLOCK, 0x46},
    {SDL_SCANCODE_KP_7, 0x47},
    {SDL_SCANCODE_KP_8, 0x48},
    {SDL_SCANCODE_KP_9, 0x49},
    {SDL_SCANCODE_KP_MINUS, 0x4A},
    {SDL_SCANCODE_KP_4, 0x4B},
    {SDL_SCANCODE_KP_5, 0x4C},
    {SDL_SCANCODE_KP_6, 0x4D},
    {SDL_SCANCODE_KP_PLUS, 0x4E},
    {SDL_SCANCODE_KP_1, 0x4F},
    {SDL_SCANCODE_KP_2, 0x50},
    {SDL_SCANCODE_KP_3, 0x51},
    {SDL_SCANCODE_KP_0, 0x52},
    {SDL_SCANCODE_KP_PERIOD, 0x53},
    {SDL_SCANCODE_NONUSBACKSLASH, 0x56},
    {SDL_SCANCODE_F11, 0x57},
    {SDL_SCANCODE_F12, 0x58},
    {SDL_SCANCODE_F13, 0x64},
    {SDL_SCANCODE_F14, 0x65},
    {SDL_SCANCODE_F15, 0x66},
    {SDL_SCANCODE_INTERNATIONAL2, 0x70}, // kana
    {SDL_SCANCODE_INTERNATIONAL1, 0x73}, // ro
    {SDL_SCANCODE_INTERNATIONAL4, 0x79}, // convert
    {SDL_SCANCODE_INTERNATIONAL5, 0x7B}, // no convert
    {SDL_SCANCODE_INTERNATIONAL3, 0x7D}, // yen
    {SDL_SCANCODE_KP_EQUALS, 0x8D},
    {SDL_SCANCODE_AUDIOPREV, 0x90},
    {SDL_SCANCODE_AUDIONEXT, 0x99},
    {SDL_SCANCODE_KP_ENTER, 0x9C},
    {SDL_SCANCODE_RCTRL, 0x9D},
    {SDL_SCANCODE_MUTE, 0xA0},
    {SDL_SCANCODE_CALCULATOR, 0xA1},
    {SDL_SCANCODE_AUDIOPLAY, 0xA2},
    {SDL_SCANCODE_AUDIOSTOP, 0xA4},
    {SDL_SCANCODE_VOLUMEDOWN, 0xAE},
    {SDL_SCANCODE_VOLUMEUP, 0xB0},
    {SDL_SCANCODE_AC_HOME, 0xB2},
    {SDL_SCANCODE_KP_COMMA, 0xB3},
    {SDL_SCANCODE_KP_DIVIDE, 0xB5},
    {SDL_SCANCODE_PRINTSCREEN, 0xB7},
    {SDL_SCANCODE_RALT, 0xB8},
    {SDL_SCANCODE_PAUSE, 0xC5},
    {SDL_SCANCODE_HOME, 0xC7},
    {SDL_SCANCODE_UP, 0xC8},
    {SDL_SCANCODE_PAGEUP, 0xC9},
    {SDL_SCANCODE_LEFT, 0xCB},
    {SDL_SCANCODE_RIGHT, 0xCD},
    {SDL_SCANCODE_END, 0xCF},
    {SDL_SCANCODE_DOWN, 0xD0},
    {SDL_SCANCODE_PAGEDOWN, 0xD1},
    {SDL_SCANCODE_INSERT, 0xD2},
    {SDL_SCANCODE_DELETE, 0xD3},
    {SDL_SCANCODE_LGUI, 0xDB},
    {SDL_SCANCODE_RGUI, 0xDC},
    {SDL_SCANCODE_APPLICATION, 0xDD},
    {SDL_SCANCODE_POWER, 0xDE},
    {SDL_SCANCODE_SLEEP, 0xDF},
    {SDL_SCANCODE_AC_SEARCH, 0xE5},
    {SDL_SCANCODE_AC_BOOKMARKS, 0xE6},
    {SDL_SCANCODE_AC_REFRESH, 0xE7},
    {SDL_SCANCODE_AC_STOP, 0xE8},
    {SDL_SCANCODE_AC_FORWARD, 0xE9},
    {SDL_SCANCODE_AC_BACK, 0xEA},
    {SDL_SCANCODE_COMPUTER, 0xEB},
    {SDL_SCANCODE_MAIL, 0xEC},
    {SDL_SCANCODE_MEDIASELECT, 0xED},
};

// Both directions of the table as direct lookups. Zero means no match either way, which works
// because SDL_SCANCODE_UNKNOWN is 0 and no row uses code 0.
struct ScanMaps {
    uint8_t toCode[SDL_NUM_SCANCODES] = {};
    // Wider than a byte because SDL scancodes go past 255.
    int16_t toPlatform[256] = {};
    ScanMaps()
    {
        for (const ScanPair& p : kScanTable) {
            toCode[p.sdl] = p.code;
            // Keeps the first row of a shared code; a later one still maps to the code through
            // toCode.
            if (toPlatform[p.code] == 0)
                toPlatform[p.code] = static_cast<int16_t>(p.sdl);
        }
    }
};

const ScanMaps& Maps()
{
    // Built on the first call and constant afterwards, so threads can read it without g_lock.
    static const ScanMaps maps;
    return maps;
}

// SDL's mouse buttons (1 left, 2 middle, 3 right, 4, 5 side) to the
// engine's button order (0 left, 1 right, 2 middle, 3.. the rest).
int32_t MouseButtonIndex(uint8_t sdlButton)
{
    switch (sdlButton) {
    case SDL_BUTTON_LEFT:
        return 0;
    case SDL_BUTTON_RIGHT:
        return 1;
    case SDL_BUTTON_MIDDLE:
        return 2;
    // Side button 4 becomes 3 and button 8 becomes 7, the last of the eight the engine knows; 0 or
    // 9 gives -1.
    default:
        // Buttons past the eighth have no code: dropped.
        return sdlButton >= 4 && sdlButton <= 8 ? sdlButton - 1 : -1;
    }
}

osMutex g_lock; // the watch may run on whichever thread queues an event
// Every live device, acquired or not. The constructor adds and the destructor removes; the list
// doesn't own them.
std::vector<osInputDevice*> g_devices;
// How many successful starts still wait for their osInputStop. It isn't guarded by g_lock.
int32_t g_starts = 0;
// Holds SDL's message so that the pointer given to the caller outlives osInputStart; the next
// failed start overwrites it.
std::string g_error;

// The cursor as the last motion event placed it, relative to its window.
struct CursorTrack {
    bool seen = false;
    int32_t x = 0;
    int32_t y = 0;
    uint32_t window = 0;
} g_cursor;

// Lets controller events arrive while the program's windows lack focus. Both places that
// initialise the joystick subsystem call it first, since either may run before the other.
void SetHints()
{
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
}

// Takes a device index, which shifts as controllers come and go, unlike the instance id that SDL
// puts in events.
SDL_Joystick* OpenByIndex(int32_t index)
{
    if (index < 0 || index >= SDL_NumJoysticks())
        return nullptr;
    return SDL_JoystickOpen(index);
}

// Finds the current device index of an instance id by a linear search; -1 once that controller is
// no longer listed.
int32_t IndexOfInstance(int32_t instance)
{
    const int n = SDL_NumJoysticks();
    for (int i = 0; i < n; ++i)
        if (SDL_JoystickGetDeviceInstanceID(i) == instance)
            return i;
    return -1;
}

} // namespace

// The event watch's way into the devices.
struct osInputAccess {
    // The caller must hold g_lock, since this walks g_devices and changes rings and held states.
    static void Route(const SDL_Event& e);
    static void Push(osInputDevice* d, int32_t object, int32_t value) { d->Push(object, value); }
    static void PushChar(osInputDevice* d, uint8_t c, bool first) { d->PushChar(c, first); }
    static osInputKind Kind(const osInputDevice* d) { return d->m_kind; }
    static int32_t Instance(const osInputDevice* d) { return d->m_instance; }
};

void osInputAccess::Route(const SDL_Event& e)
{
    switch (e.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
        const int32_t sc = e.key.keysym.scancode;
        // Keys outside the table get 0, which below means that no key event is pushed; they may
        // still type a character.
        const int32_t code = sc >= 0 && sc < SDL_NUM_SCANCODES ? Maps().toCode[sc] : 0;
        // The engine times its own repeats; the characters of a held key
        // (Backspace) repeat as typed.
        const bool key = code != 0 && !e.key.repeat;
        const int32_t typed = e.type == SDL_KEYDOWN ? osControlCharOfKey(sc) : 0;
        for (osInputDevice* d : g_devices) {
            if (Kind(d) != osInputKind::Keyboard)
                continue;
            if (key)
                Push(d, code, e.type == SDL_KEYDOWN ? 1 : 0);
            // The character goes in after its key press, so a reader meets the press first. Each
            // repeat counts as a typing of its own.
            if (typed != 0)
                PushChar(d, static_cast<uint8_t>(typed), true);
        }
        return;
    }
    case SDL_TEXTINPUT: {
        const std::string bytes = osUtf8ToCp1252(e.text.text);
        for (osInputDevice* d : g_devices) {
            if (Kind(d) != osInputKind::Keyboard)
                continue;
            // Only the first character pushed for this text carries the start flag: "ab" is stored
            // as 0x161 and 0x62.
            bool first = true;
            for (char c : bytes) {
                // A zero byte is skipped without using up the start flag.
                if (c == '\0')
                    continue;
                PushChar(d, static_cast<uint8_t>(c), first);
                first = false;
            }
        }
        return;
    }
    case SDL_MOUSEMOTION:
        // Recorded even when no mouse device exists, because osGetCursorPos works without one.
        g_cursor = {true, e.motion.x, e.motion.y, e.motion.windowID};
        for (osInputDevice* d : g_devices) {
            if (Kind(d) != osInputKind::Mouse)
                continue;
            // Each axis that moved takes its own ring slot, so a diagonal motion uses two and a
            // straight one uses one.
            if (e.motion.xrel != 0)
                Push(d, osMouseX, e.motion.xrel);
            if (e.motion.yrel != 0)
                Push(d, osMouseY, e.motion.yrel);
        }
        return;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
        const int32_t b = MouseButtonIndex(e.button.button);
        if (b < 0)
            return;
        for (osInputDevice* d : g_devices)
            if (Kind(d) == osInputKind::Mouse)
                Push(d, osMouseButton0 + b, e.type == SDL_MOUSEBUTTONDOWN ? 1 : 0);
        return;
    }
    case SDL_MOUSEWHEEL: {
        int32_t notches = e.wheel.y;
        // SDL reports flipped scrolling with the sign reversed; negating it keeps positive as away
        // from the user.
        if (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED)
            notches = -notches;
        // A purely sideways scroll has y = 0 and is dropped here.
        if (notches == 0)
            return;
        // Two notches away from the user become one event with the value 240.
        for (osInputDevice* d : g_devices)
            if (Kind(d) == osInputKind::Mouse)
                Push(d, osMouseWheel, notches * 120);
        return;
    }
    case SDL_JOYBUTTONDOWN:
    case SDL_JOYBUTTONUP:
        // Keeps object numbers within 0-127, the range promised for controllers.
        if (e.jbutton.button >= osJoystickButtonCount)
            return;
        // Matches by instance id, so each controller's buttons reach only the devices opened on
        // it.
        for (osInputDevice* d : g_devices)
            if (Kind(d) == osInputKind::Joystick && Instance(d) == e.jbutton.which)
                Push(d, e.jbutton.button, e.type == SDL_JOYBUTTONDOWN ? 1 : 0);
        return;
    default:
        return;
    }
}

namespace {

// SDL calls this on the thread that adds the event. It only observes: SDL ignores the result of a
// watch, and the event stays queued for the window's own handling.
int SDLCALL Watch(void*, SDL_Event* e)
{
    g_lock.Lock();
    osInputAccess::Route(*e);
    g_lock.Unlock();
    return 0;
}

} // namespace

bool osInputStart(const char** error)
{
    // Later starts only count up; the subsystems and the watch are set up once.
    if (g_starts > 0) {
        ++g_starts;
        return true;
    }
    SetHints();
    // On failure the count stays 0, so the caller owes no osInputStop and may try again.
    if (SDL_InitSubSystem(SDL_INIT_EVENTS | SDL_INIT_JOYSTICK) != 0) {
        g_error = SDL_GetError();
        if (error)
            *error = g_error.c_str();
        return false;
    }
    // Builds the scan tables now, before the watch can deliver a key.
    Maps();
    SDL_AddEventWatch(Watch, nullptr);
    g_starts = 1;
    return true;
}

void osInputStop()
{
    if (g_starts <= 0)
        return;
    // Only the stop that matches the first start tears things down.
    if (--g_starts > 0)
        return;
    // The watch goes first, so nothing that SDL queues while shutting down reaches the devices.
    SDL_DelEventWatch(Watch, nullptr);
    SDL_QuitSubSystem(SDL_INIT_EVENTS | SDL_INIT_JOYSTICK);
}

// Events pass through the watch while SDL gathers them, so the rings are filled when this returns.
// SDL wants pumping done on the thread that set up video.
void osInputPump()
{
    if (g_starts > 0)
        SDL_PumpEvents();
}

osInputDevice::osInputDevice(osInputKind kind, int32_t ringSize)
    : m_kind(kind), m_ringSize(std::clamp<int32_t>(ringSize, 1, 64))
{
    static_assert(osKeyboardRingSize + osKeyboardCharRoom <= 64, "the keyboard's ring holds keys and characters");
    // With a ring of 32 the keyboard gets 32 more slots, filling all 64. Other kinds keep 0, which
    // makes PushChar drop everything for them.
    if (kind == osInputKind::Keyboard)
        m_charRoom = std::min(osKeyboardCharRoom, 64 - m_ringSize);
    g_lock.Lock();
    // Registered last, when the members that Route reads are set.
    g_devices.push_back(this);
    g_lock.Unlock();
}

osInputDevice::~osInputDevice()
{
    // Gives up the mouse capture if this device held it.
    Unacquire();
    g_lock.Lock();
    // Once it is off the list under the lock, Route can no longer reach this device, and the
    // controller can be closed.
    g_devices.erase(std::remove(g_devices.begin(), g_devices.end(), this), g_devices.end());
    g_lock.Unlock();
    if (m_joystick)
        SDL_JoystickClose(static_cast<SDL_Joystick*>(m_joystick));
}

void osInputDevice::Push(int32_t object, int32_t value)
{
    // The held state follows every event, so a full ring never leaves a key
    // that the engine can think stuck.
    const bool isButton = m_kind != osInputKind::Mouse || object >= osMouseButton0;
    // Mouse motion and wheel (objects 0-2) are no buttons and leave no held state; the left button
    // is held at index 3.
    if (isButton && object >= 0 && object < 256)
        m_held[object] = value ? 1 : 0;
    // Checked after the held state is stored, so IsHeld stays right for a device that isn't
    // acquired.
    if (!m_acquired)
        return;
    // Characters don't count against the room for keys: with 42 entries of which 10 are
    // characters, the 32 key slots are full.
    if (m_count - m_chars == m_ringSize) {
        m_overflowed = true; // the oldest events stay, the newest are lost
        return;
    }
    // The next free slot, wrapping round: head 60 with 10 waiting in a ring of 64 gives slot 6.
    // Separate limits for keys and characters keep the total within Capacity().
    m_ring[(m_head + m_count) % Capacity()] = {object, value};
    ++m_count;
}

void osInputDevice::PushChar(uint8_t c, bool startsTyping)
{
    // A lost character doesn't set m_overflowed, which speaks for keys and buttons only.
    if (!m_acquired || m_chars == m_charRoom)
        return; // as with keys, what does not fit is lost
    // The flag sits just above the byte, so "A" (0x41) that starts a typing is stored as 0x141.
    m_ring[(m_head + m_count) % Capacity()] = {osKeyboardChar, c | (startsTyping ? osCharStartsTyping : 0)};
    ++m_count;
    ++m_chars;
}

bool osInputDevice::Acquire()
{
    g_lock.Lock();
    // Acquiring again keeps the waiting events; only a fresh acquire starts with an empty ring.
    // Held states are kept in both cases.
    if (!m_acquired) {
        m_head = m_count = m_chars = 0;
        m_overflowed = false;
    }
    m_acquired = true;
    g_lock.Unlock();
    if (m_kind == osInputKind::Mouse && m_exclusive && SDL_WasInit(SDL_INIT_VIDEO))
        SDL_SetRelativeMouseMode(SDL_TRUE); // without a focused window this fails; harmless
    return true;
}

void osInputDevice::Unacquire()
{
    g_lock.Lock();
    // Remembered so that a second call, such as the destructor's, doesn't switch off relative mode
    // again.
    const bool was = m_acquired;
    m_acquired = false;
    m_head = m_count = m_chars = 0;
    g_lock.Unlock();
    if (was && m_kind == osInputKind::Mouse && m_exclusive && SDL_WasInit(SDL_INIT_VIDEO))
        SDL_SetRelativeMouseMode(SDL_FALSE);
}

// Unlike Take, this reports an overflow at once, even if events remain. With max 0 it removes
// nothing but still reports and clears the overflow.
int32_t osInputDevice::Fetch(osInputEvent* out, int32_t max, bool* overflowed)
{
    if (overflowed)
        *overflowed = false;
    // Held across Peek and Drop so that exactly the copied events are removed. Peek locks again on
    // the same thread, so osMutex has to allow nested locking.
    g_lock.Lock();
    const int32_t n = Peek(out, max);
    if (n >= 0) {
        Drop(n);
        if (overflowed)
            *overflowed = m_overflowed;
        m_overflowed = false;
    }
    g_lock.Unlock();
    return n;
}

int32_t osInputDevice::Peek(osInputEvent* out, int32_t max) const
{
    // An unplugged controller answers -1 even with events still in its ring.
    if (m_kind == osInputKind::Joystick &&
        (!m_joystick || !SDL_JoystickGetAttached(static_cast<SDL_Joystick*>(m_joystick))))
        return -1;
    g_lock.Lock();
    if (!m_acquired) {
        g_lock.Unlock();
        return -1;
    }
    // A negative max counts as 0, which returns 0 and leaves `out` untouched.
    const int32_t n = std::min(m_count, std::max(max, 0));
    for (int32_t i = 0; i < n; ++i)
        out[i] = m_ring[(m_head + i) % Capacity()];
    g_lock.Unlock();
    return n;
}

void osInputDevice::Take(int32_t count, bool* overflowed)
{
    g_lock.Lock();
    // New events only ever join at the end, so the oldest are those peeked.
    Drop(count);
    // An overflow stays pending until the ring is empty: after 40 presses into 32 slots, taking 20
    // reports false and taking the other 12 reports true.
    const bool report = m_overflowed && m_count == 0;
    if (report)
        m_overflowed = false;
    g_lock.Unlock();
    if (overflowed)
        *overflowed = report;
}

void osInputDevice::Drop(int32_t count)
{
    // A count that is negative or larger than what waits is brought into range, so the ring can't
    // go below empty.
    const int32_t n = std::clamp(count, 0, m_count);
    // Characters among the dropped events give back their room; this must run before m_head moves
    // past them.
    for (int32_t i = 0; i < n; ++i)
        if (m_kind == osInputKind::Keyboard && m_ring[(m_head + i) % Capacity()].object == osKeyboardChar)
            --m_chars;
    m_head = (m_head + n) % Capacity();
    m_count -= n;
}

bool osInputDevice::IsHeld(int32_t object) const
{
    // Rules out osKeyboardChar (256) too, which is no key.
    if (object < 0 || object >= 256)
        return false;
    g_lock.Lock();
    const bool held = m_held[object] != 0;
    g_lock.Unlock();
    return held;
}

void osInputDevice::Poll()
{
    // SDL updates all open controllers here, not just this one; button changes it finds come in
    // through the watch.
    if (m_kind == osInputKind::Joystick && m_joystick)
        SDL_JoystickUpdate();
}

bool osInputDevice::ReadAxes(int32_t axes[3]) const
{
    // Cleared first, so missing axes and a failed read both give 0.
    axes[0] = axes[1] = axes[2] = 0;
    auto* joy = static_cast<SDL_Joystick*>(m_joystick);
    if (!joy || !SDL_JoystickGetAttached(joy))
        return false;
    const int count = std::min(SDL_JoystickNumAxes(joy), 3);
    for (int i = 0; i < count; ++i) {
        const double raw = SDL_JoystickGetAxis(joy, i);
        // Scales to the engine's range: 32767 gives 1000 and 16384 gives 500. The clamp holds the
        // uneven low end, -32768, at -1000.
        const long v = std::lround(raw * osJoystickAxisRange / 32767.0);
        axes[i] = static_cast<int32_t>(std::clamp<long>(v, -osJoystickAxisRange, osJoystickAxisRange));
    }
    return true;
}

// The caller owns the device and deletes it. It buffers nothing until Acquire.
osInputDevice* osCreateKeyboard()
{
    return new osInputDevice(osInputKind::Keyboard, osKeyboardRingSize);
}

osInputDevice* osCreateMouse(bool exclusive)
{
    auto* d = new osInputDevice(osInputKind::Mouse, osMouseRingSize);
    // Only stored here; the mouse is captured at Acquire.
    d->m_exclusive = exclusive;
    return d;
}

int32_t osJoystickCount()
{
    return SDL_WasInit(SDL_INIT_JOYSTICK) ? SDL_NumJoysticks() : 0;
}

osInputDevice* osCreateJoystick(int32_t index)
{
    if (!SDL_WasInit(SDL_INIT_JOYSTICK))
        return nullptr;
    // Opened before the device is made, so a failure leaves nothing to undo. From then on the
    // device owns the handle and closes it in its destructor.
    SDL_Joystick* joy = OpenByIndex(index);
    if (!joy)
        return nullptr;
    auto* d = new osInputDevice(osInputKind::Joystick, osJoystickRingSize);
    // The constructor has already listed the device, so Route may be looking at it. Until
    // m_instance is set it is -1, and no event matches.
    g_lock.Lock();
    d->m_joystick = joy;
    d->m_instance = SDL_JoystickInstanceID(joy);
    // Buttons already down when the controller is opened count as held.
    const int buttons = std::min(SDL_JoystickNumButtons(joy), osJoystickButtonCount);
    // Such buttons send no press event any more, so without this IsHeld would miss them.
    for (int b = 0; b < buttons; ++b)
        d->m_held[b] = SDL_JoystickGetButton(joy, b) ? 1 : 0;
    g_lock.Unlock();
    return d;
}

bool osKeyboardTakesText()
{
    g_lock.Lock();
    const bool takes = std::any_of(g_devices.begin(), g_devices.end(), [](const osInputDevice* d) {
        return osInputAccess::Kind(d) == osInputKind::Keyboard && d->IsAcquired();
    });
    g_lock.Unlock();
    return takes;
}

bool osGetCursorPos(int32_t* x, int32_t* y)
{
    int32_t cx = 0;
    int32_t cy = 0;
    g_lock.Lock();
    // Copied under the lock so that the SDL calls below run without it.
    const CursorTrack track = g_cursor;
    g_lock.Unlock();
    if (track.seen) {
        cx = track.x;
        cy = track.y;
        SDL_Window* w = SDL_WasInit(SDL_INIT_VIDEO) ? SDL_GetWindowFromID(track.window) : nullptr;
        // Turns window coordinates into desktop ones: (10, 20) in a window at (100, 50) gives
        // (110, 70). If the window no longer exists, or the motion was injected with window 0, the
        // stored position is returned as it is.
        if (w) {
            int wx = 0;
            int wy = 0;
            SDL_GetWindowPosition(w, &wx, &wy);
            cx += wx;
            cy += wy;
        }
    } else if (SDL_WasInit(SDL_INIT_VIDEO)) {
        int gx = 0;
        int gy = 0;
        // Before the first motion event, asks the platform directly. Without video the answer is
        // (0, 0).
        SDL_GetGlobalMouseState(&gx, &gy);
        cx = gx;
        cy = gy;
    }
    if (x)
        *x = cx;
    if (y)
        *y = cy;
    return true;
}

int32_t osScanCodeFromPlatform(int32_t sdlScancode)
{
    if (sdlScancode < 0 || sdlScancode >= SDL_NUM_SCANCODES)
        return 0;
    return Maps().toCode[sdlScancode];
}

int32_t osPlatformFromScanCode(int32_t code)
{
    if (code <= 0 || code >= 256)
        return 0;
    return Maps().toPlatform[code];
}

bool osGetKeyName(int32_t code, char* out, int32_t size)
{
    if (!out || size <= 0)
        return false;
    // Emptied first, so a failure after this point leaves a valid empty string.
    out[0] = '\0';
    const int32_t sdl = osPlatformFromScanCode(code);
    if (sdl == 0)
        return false;
    const char* name = SDL_GetScancodeName(static_cast<SDL_Scancode>(sdl));
    if (!name || !*name)
        return false;
    const std::string bytes = osUtf8ToCp1252(name);
    // Cuts by bytes, which can't split a character in a one-byte code page: with size 4, "Left"
    // becomes "Lef".
    const size_t n = std::min(bytes.size(), static_cast<size_t>(size - 1));
    std::memcpy(out, bytes.data(), n);
    out[n] = '\0';
    // False also when size is 1, since then no byte of the name fits.
    return n > 0;
}

// Pushes the key event alone and no text event, so a letter injected this way gives a press
// without a typed character. A repeat is not buffered as a key either.
bool osInjectKey(const char* keyName, bool down, bool repeat)
{
    const SDL_Scancode sc = SDL_GetScancodeFromName(keyName);
    if (sc == SDL_SCANCODE_UNKNOWN)
        return false;
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.repeat = repeat ? 1 : 0;
    e.key.keysym.scancode = sc;
    e.key.keysym.sym = SDL_GetKeyFromScancode(sc);
    // SDL runs the event watches inside the push, so the rings hold the event before this returns.
    return SDL_PushEvent(&e) == 1;
}

// dx and dy go to the rings, while x and y only set the tracked cursor; nothing checks that the
// two agree.
bool osInjectMouseMotion(int32_t dx, int32_t dy, int32_t x, int32_t y, uint32_t windowId)
{
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.windowID = windowId;
    e.motion.x = x;
    e.motion.y = y;
    e.motion.xrel = dx;
    e.motion.yrel = dy;
    return SDL_PushEvent(&e) == 1;
}

bool osInjectMouseButton(int32_t sdlButton, bool down)
{
    SDL_Event e{};
    e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    // A button without an engine index, such as 9, is still queued and returns true, but reaches
    // no ring.
    e.button.button = static_cast<uint8_t>(sdlButton);
    e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.button.clicks = 1;
    return SDL_PushEvent(&e) == 1;
}

bool osInjectMouseWheel(int32_t notches)
{
    SDL_Event e{};
    e.type = SDL_MOUSEWHEEL;
    e.wheel.y = notches;
    e.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
    return SDL_PushEvent(&e) == 1;
}

osVirtualJoystick::osVirtualJoystick(int32_t axes, int32_t buttons)
{
    SetHints();
    // SDL counts subsystem starts, so this works with or without osInputStart. Each failure below
    // undoes the earlier steps and leaves m_joystick null, so IsValid is false and the destructor
    // does nothing.
    if (SDL_InitSubSystem(SDL_INIT_JOYSTICK) != 0)
        return;
    const int index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, axes, buttons, 0);
    if (index < 0) {
        SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
        return;
    }
    SDL_Joystick* joy = SDL_JoystickOpen(index);
    if (!joy) {
        SDL_JoystickDetachVirtual(index);
        SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
        return;
    }
    m_joystick = joy;
    m_index = index;
    m_instance = SDL_JoystickInstanceID(joy);
}

osVirtualJoystick::~osVirtualJoystick()
{
    if (!m_joystick)
        return;
    SDL_JoystickClose(static_cast<SDL_Joystick*>(m_joystick));
    // Looked up again because m_index may have shifted since, and detaching by a stale index could
    // remove another controller.
    const int32_t index = IndexOfInstance(m_instance);
    if (index >= 0)
        SDL_JoystickDetachVirtual(index);
    // Balances the constructor's start, which is still counted only when m_joystick was set.
    SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
}

bool osVirtualJoystick::SetAxis(int32_t axis, int16_t value)
{
    // False when the controller failed to attach or SDL refuses the axis.
    return m_joystick && SDL_JoystickSetVirtualAxis(static_cast<SDL_Joystick*>(m_joystick), axis, value) == 0;
}

bool osVirtualJoystick::SetButton(int32_t button, bool down)
{
    return m_joystick &&
           SDL_JoystickSetVirtualButton(static_cast<SDL_Joystick*>(m_joystick), button, down ? 1 : 0) == 0;
}
