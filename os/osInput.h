// Our input layer on SDL: the keyboard, the mouse and every attached game
// controller as buffered devices whose events wait in fixed rings until the
// engine's input device (dcDI8Input) drains them once per poll. The keyboard's
// ring also holds the characters typed, in their place among the key events,
// so that the engine sees presses and text in the order they were typed.
#pragma once

#include <cstdint>

// One buffered event. Keyboard: object = PC set-1 scan code (extended keys
// 0x80 | code), value 1 pressed / 0 released. Mouse: object = osMouseX,
// osMouseY (value = relative motion), osMouseWheel (value = 120 per notch
// away from the user) or osMouseButton0 + button (value 1 / 0). Controller:
// object = button 0-127, value 1 / 0. A typed character in the keyboard's
// ring: object = osKeyboardChar, value = the code page 1252 byte, plus
// osCharStartsTyping on the first character of one typing (the text of one
// key press, or one piece of text the platform delivered at once).
struct osInputEvent {
    int32_t object;
    int32_t value;
};

enum : int32_t {
    osMouseX = 0,
    osMouseY = 1,
    osMouseWheel = 2,
    osMouseButton0 = 3,
    osMouseButtonCount = 8,
};

enum : int32_t {
    osKeyboardChar = 256,
    osCharStartsTyping = 0x100,
};

enum class osInputKind { Keyboard, Mouse, Joystick };

constexpr int32_t osKeyboardRingSize = 32;
// Typed characters wait in the keyboard's ring besides its 32 key events.
constexpr int32_t osKeyboardCharRoom = 32;
constexpr int32_t osMouseRingSize = 64;
constexpr int32_t osJoystickRingSize = 32;
constexpr int32_t osJoystickButtonCount = 128;
constexpr int32_t osJoystickAxisRange = 1000;

// Starts the layer (SDL events and joysticks, background joystick events on,
// the event watch that fills the rings); counted, so every successful call
// needs one osInputStop. False with the reason when SDL refuses.
bool osInputStart(const char** error);
void osInputStop();

// Reads what the platform has waiting, so the rings are current before a poll.
void osInputPump();

class osInputDevice {
public:
    ~osInputDevice();
    osInputDevice(const osInputDevice&) = delete;
    osInputDevice& operator=(const osInputDevice&) = delete;

    osInputKind Kind() const { return m_kind; }

    // Only an acquired device buffers events.
    bool Acquire();
    void Unacquire();
    bool IsAcquired() const { return m_acquired; }

    // Moves up to `max` buffered events into `out`, oldest first, and says
    // whether the ring overflowed since the last fetch (the events that did
    // not fit were dropped). -1 when the device cannot be read (not acquired,
    // or a controller that was unplugged): then nothing is returned.
    int32_t Fetch(osInputEvent* out, int32_t max, bool* overflowed);
    // The same in two steps, for a reader that may stop part-way: Peek
    // copies up to `max` waiting events without taking them (-1 as Fetch);
    // Take removes the `count` oldest. The overflow is reported once the
    // ring has been emptied, when the held states agree with every event
    // taken.
    int32_t Peek(osInputEvent* out, int32_t max) const;
    void Take(int32_t count, bool* overflowed);

    // Whether a key or button is held as far as the layer has seen, counting
    // the events a full ring dropped: what the engine resynchronises from.
    bool IsHeld(int32_t object) const;

    // Controllers: brings the device's state up to date, and reads its X, Y
    // and Z axes in -1000..1000 (0 for an axis it lacks). False when the
    // controller is gone.
    void Poll();
    bool ReadAxes(int32_t axes[3]) const;

private:
    friend osInputDevice* osCreateKeyboard();
    friend osInputDevice* osCreateMouse(bool exclusive);
    friend osInputDevice* osCreateJoystick(int32_t index);
    friend struct osInputAccess;
    osInputDevice(osInputKind kind, int32_t ringSize);
    int32_t Capacity() const { return m_ringSize + m_charRoom; }
    // Forgets the `count` oldest events; the caller holds the layer's lock.
    void Drop(int32_t count);

    void Push(int32_t object, int32_t value);
    void PushChar(uint8_t c, bool startsTyping);

    osInputKind m_kind;
    bool m_acquired = false;
    bool m_exclusive = false;
    void* m_joystick = nullptr;
    int32_t m_instance = -1;
    int32_t m_ringSize;
    int32_t m_charRoom = 0;
    osInputEvent m_ring[64];
    int32_t m_head = 0;
    int32_t m_count = 0;
    int32_t m_chars = 0; // of m_count
    bool m_overflowed = false;
    uint8_t m_held[256] = {};
};

osInputDevice* osCreateKeyboard();
// An exclusive mouse is captured by the focused window and reports
// relative motion without a cursor.
osInputDevice* osCreateMouse(bool exclusive);
int32_t osJoystickCount();
// Null when the controller cannot be opened.
osInputDevice* osCreateJoystick(int32_t index);

// Whether an acquired keyboard takes the typed characters into its ring;
// the window's pump then leaves them to the input device.
bool osKeyboardTakesText();

// Where the mouse last was over one of our windows, in desktop pixels.
bool osGetCursorPos(int32_t* x, int32_t* y);

// The name of a set-1 scan code as the platform calls that key, in code
// page 1252, at most size - 1 bytes. False for a code no key has.
bool osGetKeyName(int32_t code, char* out, int32_t size);

// Set-1 scan code of an SDL scancode number (0 none), and the way back.
int32_t osScanCodeFromPlatform(int32_t sdlScancode);
int32_t osPlatformFromScanCode(int32_t code);

// Test injection: real SDL events pushed on the queue, which the event
// watch buffers exactly as the platform's own. Keys are named as SDL names
// them ("Left", "Return", "Keypad Enter", "Right Ctrl", "A").
bool osInjectKey(const char* keyName, bool down, bool repeat = false);
// Motion relative by (dx, dy), the cursor ending at (x, y) in the window.
bool osInjectMouseMotion(int32_t dx, int32_t dy, int32_t x, int32_t y, uint32_t windowId = 0);
// SDL's button numbers: 1 left, 2 middle, 3 right, 4 and 5 the side buttons.
bool osInjectMouseButton(int32_t sdlButton, bool down);
// Notches, positive away from the user.
bool osInjectMouseWheel(int32_t notches);

// A virtual game controller for tests, attached until destroyed.
class osVirtualJoystick {
public:
    osVirtualJoystick(int32_t axes, int32_t buttons);
    ~osVirtualJoystick();
    osVirtualJoystick(const osVirtualJoystick&) = delete;
    osVirtualJoystick& operator=(const osVirtualJoystick&) = delete;

    bool IsValid() const { return m_joystick != nullptr; }
    int32_t DeviceIndex() const { return m_index; }
    // Raw SDL values: axes -32768..32767, buttons 0 / 1; seen at the next poll.
    bool SetAxis(int32_t axis, int16_t value);
    bool SetButton(int32_t button, bool down);

private:
    void* m_joystick = nullptr;
    int32_t m_index = -1;
    int32_t m_instance = -1;
};
