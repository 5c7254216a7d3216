// Our window layer on SDL: the engine's one top-level window, its message
// pump and the handful of window messages the engine's handlers know. Used by
// dcWindow (engine/core); the video layer makes its GL context on NativeHandle.
#pragma once

#include <cstdint>
#include <string>

class osWindow;

// The messages the pump delivers, in our own numbering.
enum osWindowMessage : int32_t {
    osMsgMove = 1,     // lparam: client-area x in the low 16 bits, y in the high 16 bits (signed)
    osMsgSize = 2,     // wparam: osSizeRestored / osSizeMinimized / osSizeMaximized
    osMsgClose = 3,    // the user asked to close the window (or the process to quit)
    osMsgKeyDown = 4,  // wparam: 13 for Return (and keypad Enter), 27 for Escape
    osMsgChar = 5,     // wparam: one typed character as a code page 1252 byte
    osMsgActivate = 6, // wparam: 1 when the window gained the keyboard focus, 0 when it lost it
};

enum : uintptr_t { osSizeRestored = 0, osSizeMinimized = 1, osSizeMaximized = 2 };

// The procedure every message of every window goes to.
using osWindowProc = intptr_t (*)(osWindow* window, int32_t message, uintptr_t wparam, intptr_t lparam);

// Starts the window system (SDL video) and makes proc the procedure of the
// named class. False with a reason in `error` when no display can be had.
bool osRegisterWindowClass(const char* name, osWindowProc proc, std::string* error);
// Forgets the class and stops the window system again.
void osUnregisterWindowClass(const char* name);

// What a message gets when no handler took it: 0, and nothing happens
// (a close request in particular never destroys the window).
intptr_t osDefWindowProc(osWindow* window, int32_t message, uintptr_t wparam, intptr_t lparam);

class osWindow {
public:
    // Makes the window, hidden, with its client area at (x, y) and w x h
    // pixels; full screen ignores the position. The size and then the move
    // message are delivered to the class procedure before this returns, as
    // the platform does during creation. Null with a reason on failure.
    static osWindow* Create(const char* title, int32_t x, int32_t y, int32_t w, int32_t h, bool fullscreen,
                            std::string* error);
    ~osWindow();
    osWindow(const osWindow&) = delete;
    osWindow& operator=(const osWindow&) = delete;

    void Show();
    // The client area in pixels; 0 x 0 while the window is minimised.
    void GetClientSize(int32_t* w, int32_t* h) const;
    // Position of the client area on the desktop.
    void GetClientPosition(int32_t* x, int32_t* y) const;
    bool IsFullscreen() const { return m_fullscreen; }
    bool IsMinimized() const { return m_minimized; }
    // False when the video driver had no GL (the headless dummy driver).
    bool HasGL() const { return m_hasGL; }
    // The SDL_Window*, for the video layer only.
    void* NativeHandle() const { return m_window; }
    // The SDL window id that events carry.
    uint32_t Id() const { return m_id; }
    // Whether this window has the keyboard focus (or what the override says).
    bool IsForeground() const;

    // Used by the pump.
    void SetMinimized(bool minimized) { m_minimized = minimized; }
    static osWindow* FromId(uint32_t id);

private:
    osWindow() = default;

    void* m_window = nullptr;
    uint32_t m_id = 0;
    bool m_fullscreen = false;
    bool m_minimized = false;
    bool m_hasGL = false;
};

// Handles every queued event without waiting: window events, typed text and
// the keys that type control characters become messages to the procedure.
// Typed characters are left to the input layer while its keyboard takes
// them (osKeyboardTakesText): the input device then hands them on in the
// order they were typed among the key presses.
void osPumpWindowMessages();

// Size of the desktop the window is placed on (also before the first
// window exists); false without a display.
bool osGetDesktopSize(int32_t* w, int32_t* h);

// Shows or hides the mouse cursor over our windows.
void osShowCursor(bool show);

// The foreground test answers this instead of asking SDL: -1 asks SDL
// (the default), 0 never in the foreground, 1 always. The dummy video
// driver never gives a window the focus, so tests set it.
void osSetForegroundOverride(int32_t state);

// Accessibility shortcuts (sticky keys) have no counterpart here.
void osDisableStickyKeys();

// The control character a key-down types besides the platform's text:
// 13 Return and keypad Enter, 27 Escape, 8 Backspace, 9 Tab; 0 for the rest.
int32_t osControlCharOfKey(int32_t sdlScancode);

// Code page 1252 bytes for UTF-8 text; characters the code page lacks
// become '?', malformed bytes are skipped.
std::string osUtf8ToCp1252(const char* utf8);

// Test injection: real SDL events pushed on the queue, so they take the
// same path as the platform's own.
bool osInjectWindowMoved(const osWindow* window, int32_t x, int32_t y);
bool osInjectWindowSizeChanged(const osWindow* window, int32_t w, int32_t h);
bool osInjectWindowMinimized(const osWindow* window);
bool osInjectWindowRestored(const osWindow* window);
bool osInjectWindowClose(const osWindow* window);
bool osInjectQuit();
// Typed text as the platform delivers it (UTF-8).
bool osInjectText(const osWindow* window, const char* utf8);
