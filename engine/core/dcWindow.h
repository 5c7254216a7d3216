// The engine's one top-level window, which the video device renders into and
// to which input and audio attach, plus the program-wide list of small
// handler objects that the window's messages are dispatched to.
#pragma once

#include "engine/core/dcArray.h"
#include "engine/core/dcString.h"
#include "os/osWindow.h"

#include <cstdint>
#include <functional>

// The window messages the handlers can take, as the platform layer numbers them.
constexpr int32_t dcWindowMsgMove = osMsgMove;
constexpr int32_t dcWindowMsgSize = osMsgSize;
constexpr int32_t dcWindowMsgClose = osMsgClose;
constexpr int32_t dcWindowMsgKeyDown = osMsgKeyDown;
constexpr int32_t dcWindowMsgChar = osMsgChar;
constexpr int32_t dcWindowMsgActivate = osMsgActivate;

// A rectangle in screen pixels.
struct dcWindowRect {
    int32_t left;
    int32_t top;
    int32_t right;
    int32_t bottom;
};

// The abstract window: the slots every window has.
class dcWindowBase {
public:
    virtual ~dcWindowBase() = default;
    // No effect; kept for the slot layout.
    virtual void Reserved1(int32_t argument) = 0;
    virtual void Show() = 0;
    // No effect; kept for the slot layout.
    virtual void Reserved3() = 0;
    virtual void Pump() = 0;
};

class dcWindow : public dcWindowBase {
public:
    // Counts the window off; the window system stops with the last one.
    ~dcWindow() override;
    dcWindow(const dcWindow&) = delete;
    dcWindow& operator=(const dcWindow&) = delete;

    void Reserved1(int32_t) override {}
    // Under the window lock, with this window current: shows it.
    void Show() override;
    void Reserved3() override {}
    // Under the window lock, with this window current: handles every queued
    // message and returns without waiting.
    void Pump() override;
    // Under the window lock, with this window current: hands one message to
    // the handlers now, as the pump would. The input device gives the typed
    // characters to the character handler this way, in their typing order.
    intptr_t Send(int32_t message, uintptr_t wparam, intptr_t lparam);

    int32_t ClientWidth() const { return m_clientWidth; }
    int32_t ClientHeight() const { return m_clientHeight; }
    // The client area on the screen; all 0 until the first move message.
    const dcWindowRect& ClientRect() const { return m_clientRect; }
    bool IsFullscreen() const { return m_fullscreen; }
    // The platform window (null if creation failed).
    osWindow* GetHandle() const { return m_handle; }
    // The SDL window the video device makes its GL context on.
    void* NativeHandle() const;
    // Whether the window has the keyboard focus; see SetForegroundOverride.
    bool IsForeground() const;
    // -1 asks the platform, 0 never foreground, 1 always (headless runs never
    // get the focus).
    static void SetForegroundOverride(int32_t state);

    // Written by the engine's size and move handlers.
    void SetClientSize(int32_t width, int32_t height);
    void SetClientRect(const dcWindowRect& rect) { m_clientRect = rect; }
    // Reads the client size from the platform; false (and nothing changes)
    // while it reports an empty area, as a minimised window does.
    bool RefreshClientSize();

private:
    friend dcWindow* dcCreateWindow(const dcString& title, const dcWindowRect& rect, bool fullscreen);
    friend intptr_t dcWindowProcedure(osWindow* handle, int32_t message, uintptr_t wparam, intptr_t lparam);
    explicit dcWindow(bool fullscreen) : m_fullscreen(fullscreen) {}

    int32_t m_clientWidth = 0;
    int32_t m_clientHeight = 0;
    dcWindowRect m_clientRect = {0, 0, 0, 0};
    bool m_fullscreen;
    osWindow* m_handle = nullptr;
};

// Makes and registers the window with its client area at the rectangle
// (full screen: at the origin). Never null; if the platform refuses, the
// window has no handle and an error is logged.
dcWindow* dcCreateWindow(const dcString& title, const dcWindowRect& rect, bool fullscreen);

// The client rectangle start-up asks for: at the origin in full screen,
// otherwise centred on the desktop (kept on it when the desktop is smaller).
dcWindowRect dcStartupWindowRect(int32_t width, int32_t height, bool fullscreen);

// One handler of window messages; it takes the ids listed in `messages`.
class dcWindowHandler {
public:
    virtual ~dcWindowHandler() = default;
    virtual intptr_t Handle(dcWindow* window, int32_t message, uintptr_t wparam, intptr_t lparam) = 0;

    dcArray<int32_t> messages;
};

// The program-wide handler list, in registration order. The first handler
// that lists a message handles it.
void dcAddWindowHandler(dcWindowHandler* handler);
// Takes the handler out of the list (not deleted); false when absent.
bool dcRemoveWindowHandler(dcWindowHandler* handler);
int32_t dcWindowHandlerCount();

// The window whose messages are being handled (set around creation, Show
// and Pump), else null.
dcWindow* dcGetCurrentWindow();

// Every message of every window goes through here.
intptr_t dcWindowProcedure(osWindow* handle, int32_t message, uintptr_t wparam, intptr_t lparam);

// What the engine's four handlers act on. Each may be empty.
struct dcWindowHooks {
    // The input device's text entry (one code page 1252 character, 8 = backspace).
    std::function<void(int32_t character)> typeChar;
    // The video device's reset to a new client size; the engine leaves it
    // empty (or ignores the call) while it has no video device.
    std::function<void(int32_t width, int32_t height)> resizeVideo;
    // Clears the engine's running flag.
    std::function<void()> close;
};

// Appends the engine's handlers: characters, size, move, close, in this
// order. A second call replaces the handlers of the first.
void dcRegisterWindowHandlers(const dcWindowHooks& hooks);
// Removes and deletes the engine's handlers again.
void dcUnregisterWindowHandlers();

// Characters the character handler never passes on: tab, line feed,
// return, escape, the grave accent and the tilde.
bool dcWindowDropsChar(int32_t character);
