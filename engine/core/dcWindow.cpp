/*
 * Creates engine windows and routes their messages to registered handler objects. Creating,
 * showing, pumping or sending to a window puts it in a shared current slot for the duration, under
 * one lock, and dcWindowProcedure looks there to learn which window a message belongs to. It then
 * offers the message to the handler list and falls back to a default answer.
 * dcRegisterWindowHandlers adds the character, size, move and close handlers, which call the
 * supplied hooks or update the window's stored rectangle.
 */
#include "engine/core/dcWindow.h"

#include "engine/core/dcCriticalSection.h"
#include "engine/core/dcLogger.h"

#include <algorithm>
#include <string>
#include <utility>

namespace {

const char kClassName[] = "dcEngine Application";

// Guards the current-window pointer while a window is created, shown or pumped.
dcCriticalSection& WindowLock()
{
    static dcCriticalSection lock;
    return lock;
}

struct WindowSystem {
    int32_t windows = 0;
    bool classRegistered = false;
    dcWindow* current = nullptr;
    // Searched in order for each message; it does not own its entries. Those also listed in
    // engineHandlers are deleted by dcUnregisterWindowHandlers.
    dcArray<dcWindowHandler*> handlers;
    dcArray<dcWindowHandler*> engineHandlers;
};

WindowSystem& System()
{
    static WindowSystem system;
    return system;
}

// Makes `window` current for a scope and puts the previous one back after.
class CurrentWindowScope {
public:
    // m_guard is declared before m_previous, so the lock is held before the old pointer is read,
    // and it is released only after the destructor body has put that pointer back.
    explicit CurrentWindowScope(dcWindow* window) : m_guard(WindowLock()), m_previous(System().current)
    {
        System().current = window;
    }
    ~CurrentWindowScope() { System().current = m_previous; }
    CurrentWindowScope(const CurrentWindowScope&) = delete;
    CurrentWindowScope& operator=(const CurrentWindowScope&) = delete;

private:
    dcLockGuard m_guard;
    dcWindow* m_previous;
};

// --- The engine's four handlers -------------------------------------------

class CharHandler : public dcWindowHandler {
public:
    explicit CharHandler(std::function<void(int32_t)> typeChar) : m_typeChar(std::move(typeChar))
    {
        messages.Add(dcWindowMsgChar);
    }
    intptr_t Handle(dcWindow*, int32_t, uintptr_t wparam, intptr_t) override
    {
        // Only the low byte counts, so 0x141 is handled as 0x41, 'A'. A dropped character still
        // counts as handled.
        const int32_t c = static_cast<int32_t>(wparam & 0xFF);
        if (!dcWindowDropsChar(c) && m_typeChar)
            m_typeChar(c);
        return 0;
    }

private:
    std::function<void(int32_t)> m_typeChar;
};

class SizeHandler : public dcWindowHandler {
public:
    explicit SizeHandler(std::function<void(int32_t, int32_t)> resize) : m_resize(std::move(resize))
    {
        messages.Add(dcWindowMsgSize);
    }
    intptr_t Handle(dcWindow* window, int32_t, uintptr_t wparam, intptr_t) override
    {
        // In fullscreen the message is consumed and the stored client size stays as it was.
        if (window->IsFullscreen())
            return 0;
        // A minimised window reports an empty client area; resetting the
        // video device to 0 x 0 would leave nothing to draw into once it is
        // restored, so the last real size stays until the restore message.
        if (wparam == osSizeMinimized || !window->RefreshClientSize())
            return 0;
        if (m_resize)
            m_resize(window->ClientWidth(), window->ClientHeight());
        return 0;
    }

private:
    std::function<void(int32_t, int32_t)> m_resize;
};

class MoveHandler : public dcWindowHandler {
public:
    MoveHandler() { messages.Add(dcWindowMsgMove); }
    intptr_t Handle(dcWindow* window, int32_t, uintptr_t, intptr_t lparam) override
    {
        // The position is packed as two signed 16-bit halves, x in the low one. The int16_t casts
        // keep positions left of or above the origin negative: 0x0014FFF6 gives x = -10, y = 20.
        const auto packed = static_cast<uint32_t>(lparam);
        const int32_t x = static_cast<int16_t>(packed & 0xFFFF);
        const int32_t y = static_cast<int16_t>((packed >> 16) & 0xFFFF);
        // The message carries no size, so the right and bottom edges come from the stored client
        // size.
        window->SetClientRect({x, y, x + window->ClientWidth(), y + window->ClientHeight()});
        return 0;
    }
};

class CloseHandler : public dcWindowHandler {
public:
    explicit CloseHandler(std::function<void()> close) : m_close(std::move(close))
    {
        messages.Add(dcWindowMsgClose);
    }
    intptr_t Handle(dcWindow*, int32_t, uintptr_t, intptr_t) override
    {
        // Only asks the main loop to stop; the window stays.
        if (m_close)
            m_close();
        return 0;
    }

private:
    std::function<void()> m_close;
};

} // namespace

// --- The window -----------------------------------------------------------

dcWindow* dcCreateWindow(const dcString& title, const dcWindowRect& rect, bool fullscreen)
{
    dcLogger* log = dcGetLogger();
    WindowSystem& sys = System();
    dcWindow* window = new dcWindow(fullscreen);
    // Made current before the platform window exists, so that messages arriving during
    // osWindow::Create already find their dcWindow.
    CurrentWindowScope scope(window);

    std::string error;
    // A failed registration leaves the flag false, so the next window created tries again.
    if (!sys.classRegistered) {
        if (osRegisterWindowClass(kClassName, dcWindowProcedure, &error)) {
            sys.classRegistered = true;
            dcLogger::Info(log, "dcWindow: Windowing system inited");
        } else {
            dcLogger::Error(log, "dcWindow: Unable to start the windowing system: %s", error.c_str());
        }
    }
    // Counted even if creation fails below, because the destructor takes one off for every
    // dcWindow.
    ++sys.windows;

    const int32_t width = rect.right - rect.left;
    const int32_t height = rect.bottom - rect.top;
    // The window manager draws the frame around the client area we ask for,
    // so the client area lands exactly at the rectangle.
    osWindow* handle =
        sys.classRegistered
            ? osWindow::Create(title.c_str(), rect.left, rect.top, width, height, fullscreen, &error)
            : nullptr;
    if (!handle) {
        // A registration failure has already been logged above.
        if (sys.classRegistered)
            dcLogger::Error(log, "dcWindow: Unable to create the window: %s", error.c_str());
        // The caller gets an object even on failure. Its handle is null, so Show does nothing,
        // NativeHandle returns null and IsForeground is false.
        return window;
    }
    window->m_handle = handle; // the procedure already took it from the first message
    window->RefreshClientSize();
    if (fullscreen)
        osShowCursor(false);
    return window;
}

dcWindowRect dcStartupWindowRect(int32_t width, int32_t height, bool fullscreen)
{
    if (fullscreen)
        return {0, 0, width, height};
    // Preset to the window's own size, so a query that leaves them untouched places the window at
    // 0, 0.
    int32_t desktopWidth = width;
    int32_t desktopHeight = height;
    osGetDesktopSize(&desktopWidth, &desktopHeight);
    // Centres the window: 1280 x 720 on a 1920 x 1080 desktop gives left 320 and top 180. A window
    // larger than the desktop starts at 0 instead of a negative position.
    const int32_t left = std::max(0, (desktopWidth - width) / 2);
    const int32_t top = std::max(0, (desktopHeight - height) / 2);
    return {left, top, left + width, top + height};
}

dcWindow::~dcWindow()
{
    dcLockGuard guard(WindowLock());
    WindowSystem& sys = System();
    // Cleared before the handle is deleted, so messages sent during the teardown go to the default
    // procedure and not to this half-destroyed object.
    if (sys.current == this)
        sys.current = nullptr;
    delete m_handle;
    m_handle = nullptr;
    // The last window takes the class registration with it, after its handle is gone; clearing the
    // flag lets a later dcCreateWindow register again.
    if (--sys.windows <= 0) {
        sys.windows = 0;
        if (sys.classRegistered) {
            osUnregisterWindowClass(kClassName);
            sys.classRegistered = false;
        }
    }
}

void dcWindow::Show()
{
    CurrentWindowScope scope(this);
    if (m_handle)
        m_handle->Show();
}

void dcWindow::Pump()
{
    CurrentWindowScope scope(this);
    osPumpWindowMessages();
}

intptr_t dcWindow::Send(int32_t message, uintptr_t wparam, intptr_t lparam)
{
    CurrentWindowScope scope(this);
    // Bypasses the message queue: the procedure runs before Send returns, and its result is passed
    // back.
    return dcWindowProcedure(m_handle, message, wparam, lparam);
}

void* dcWindow::NativeHandle() const
{
    return m_handle ? m_handle->NativeHandle() : nullptr;
}

bool dcWindow::IsForeground() const
{
    return m_handle && m_handle->IsForeground();
}

void dcWindow::SetForegroundOverride(int32_t state)
{
    osSetForegroundOverride(state);
}

void dcWindow::SetClientSize(int32_t width, int32_t height)
{
    m_clientWidth = width;
    m_clientHeight = height;
}

bool dcWindow::RefreshClientSize()
{
    if (!m_handle)
        return false;
    int32_t w = 0;
    int32_t h = 0;
    m_handle->GetClientSize(&w, &h);
    // An empty area is refused and the last real size kept; SizeHandler relies on the false to
    // skip the video reset.
    if (w <= 0 || h <= 0)
        return false;
    SetClientSize(w, h);
    return true;
}

// --- Dispatch -------------------------------------------------------------

dcWindow* dcGetCurrentWindow()
{
    return System().current;
}

intptr_t dcWindowProcedure(osWindow* handle, int32_t message, uintptr_t wparam, intptr_t lparam)
{
    dcWindow* window = System().current;
    if (!window)
        return osDefWindowProc(handle, message, wparam, lparam);
    // During osWindow::Create messages arrive before the handle is returned; taking it here lets
    // handlers query the window already.
    if (!window->m_handle)
        window->m_handle = handle;

    // By index: a handler may take itself out of the list while it runs.
    dcArray<dcWindowHandler*>& handlers = System().handlers;
    // The first handler listing the message wins and later ones never see it. Its result is
    // returned at once, so neither loop touches the list after Handle has run.
    for (int32_t i = 0; i < handlers.Count(); ++i) {
        dcWindowHandler* h = handlers[i];
        for (int32_t id : h->messages)
            if (id == message)
                return h->Handle(window, message, wparam, lparam);
    }
    // Size and activate messages that no handler claimed are answered with 0 and kept from the
    // default procedure.
    switch (message) {
    case dcWindowMsgSize:
    case dcWindowMsgActivate:
        return 0;
    default:
        return osDefWindowProc(handle, message, wparam, lparam);
    }
}

void dcAddWindowHandler(dcWindowHandler* handler)
{
    if (handler)
        System().handlers.Add(handler);
}

bool dcRemoveWindowHandler(dcWindowHandler* handler)
{
    dcArray<dcWindowHandler*>& handlers = System().handlers;
    const int32_t i = handlers.IndexOf(handler);
    if (i < 0)
        return false;
    // Only takes the pointer off the list; deleting the handler is left to its owner.
    handlers.RemoveAt(i);
    return true;
}

int32_t dcWindowHandlerCount()
{
    return System().handlers.Count();
}

void dcRegisterWindowHandlers(const dcWindowHooks& hooks)
{
    // Drops the previous set first, so registering again replaces the hooks instead of leaving the
    // old handlers ahead of the new ones.
    dcUnregisterWindowHandlers();
    dcWindowHandler* handlers[] = {
        new CharHandler(hooks.typeChar),
        new SizeHandler(hooks.resizeVideo),
        new MoveHandler,
        new CloseHandler(hooks.close),
    };
    // These go behind handlers already in the list, which therefore get first claim on a shared
    // message.
    for (dcWindowHandler* h : handlers) {
        dcAddWindowHandler(h);
        System().engineHandlers.Add(h);
    }
}

void dcUnregisterWindowHandlers()
{
    dcArray<dcWindowHandler*>& mine = System().engineHandlers;
    for (dcWindowHandler* h : mine) {
        // Off the dispatch list before the delete, so no message can reach a freed handler. Do not
        // call this from inside a hook: the handler running it would be deleted.
        dcRemoveWindowHandler(h);
        delete h;
    }
    mine.Clear();
}

bool dcWindowDropsChar(int32_t character)
{
    // Tab, line feed, carriage return and escape, then the two printable exceptions. Other control
    // codes pass, such as backspace (8).
    switch (character) {
    case 9:
    case 10:
    case 13:
    case 27:
    case '`':
    case '~':
        return true;
    default:
        return false;
    }
}
