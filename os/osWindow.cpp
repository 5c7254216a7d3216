#include "os/osWindow.h"

#include "os/osInput.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <vector>

namespace {

struct WindowClass {
    std::string name;
    osWindowProc proc = nullptr;
};

// One class at a time is all the engine registers; a second name shares
// the video subsystem, which SDL counts.
std::vector<WindowClass> g_classes;
std::vector<osWindow*> g_windows;
int32_t g_foregroundOverride = -1;

osWindowProc CurrentProc()
{
    return g_classes.empty() ? nullptr : g_classes.back().proc;
}

intptr_t Deliver(osWindow* window, int32_t message, uintptr_t wparam, intptr_t lparam)
{
    osWindowProc proc = CurrentProc();
    if (!proc)
        return osDefWindowProc(window, message, wparam, lparam);
    return proc(window, message, wparam, lparam);
}

intptr_t PackPoint(int32_t x, int32_t y)
{
    // Two signed 16-bit halves, as the move message carries them.
    uint32_t packed = (static_cast<uint32_t>(y & 0xFFFF) << 16) | static_cast<uint32_t>(x & 0xFFFF);
    return static_cast<intptr_t>(packed);
}

// The window an event belongs to; events without one (keys pushed by hand,
// the quit request) go to the first window, events of a window that is gone
// to none.
osWindow* Target(uint32_t id)
{
    if (id != 0)
        return osWindow::FromId(id);
    return g_windows.empty() ? nullptr : g_windows.front();
}

void TranslateWindowEvent(const SDL_WindowEvent& ev)
{
    osWindow* w = Target(ev.windowID);
    if (!w)
        return;
    switch (ev.event) {
    case SDL_WINDOWEVENT_MOVED:
        Deliver(w, osMsgMove, 0, PackPoint(ev.data1, ev.data2));
        break;
    case SDL_WINDOWEVENT_SIZE_CHANGED:
        Deliver(w, osMsgSize, w->IsMinimized() ? osSizeMinimized : osSizeRestored, 0);
        break;
    case SDL_WINDOWEVENT_MINIMIZED:
        w->SetMinimized(true);
        Deliver(w, osMsgSize, osSizeMinimized, 0);
        break;
    case SDL_WINDOWEVENT_MAXIMIZED:
        w->SetMinimized(false);
        Deliver(w, osMsgSize, osSizeMaximized, 0);
        break;
    case SDL_WINDOWEVENT_RESTORED:
        w->SetMinimized(false);
        Deliver(w, osMsgSize, osSizeRestored, 0);
        break;
    case SDL_WINDOWEVENT_CLOSE:
        Deliver(w, osMsgClose, 0, 0);
        break;
    case SDL_WINDOWEVENT_FOCUS_GAINED:
        Deliver(w, osMsgActivate, 1, 0);
        break;
    case SDL_WINDOWEVENT_FOCUS_LOST:
        Deliver(w, osMsgActivate, 0, 0);
        break;
    default:
        break;
    }
}

// The keys whose key-down also types a control character. While the input
// layer's keyboard takes the typed characters (in order with its key events)
// only the key-down messages come from here.
void TranslateKeyDown(const SDL_KeyboardEvent& ev)
{
    osWindow* w = Target(ev.windowID);
    if (!w)
        return;
    const int32_t typed = osControlCharOfKey(ev.keysym.scancode);
    if (typed == 13 || typed == 27)
        Deliver(w, osMsgKeyDown, static_cast<uintptr_t>(typed), 0);
    if (typed != 0 && !osKeyboardTakesText())
        Deliver(w, osMsgChar, static_cast<uintptr_t>(typed), 0);
}

void TranslateText(const SDL_TextInputEvent& ev)
{
    osWindow* w = Target(ev.windowID);
    if (!w || osKeyboardTakesText())
        return;
    std::string bytes = osUtf8ToCp1252(ev.text);
    for (char c : bytes)
        if (c != '\0')
            Deliver(w, osMsgChar, static_cast<uint8_t>(c), 0);
}

// Code page 1252 in 0x80-0x9F; the rest of 0xA0-0xFF is Latin-1.
const uint16_t kCp1252High[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

char ToCp1252(uint32_t cp)
{
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF))
        return static_cast<char>(cp);
    for (int i = 0; i < 32; ++i)
        if (kCp1252High[i] != 0 && kCp1252High[i] == cp)
            return static_cast<char>(0x80 + i);
    return '?';
}

bool PushWindowEvent(const osWindow* window, uint8_t kind, int32_t data1, int32_t data2)
{
    if (!window)
        return false;
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.windowID = window->Id();
    e.window.event = kind;
    e.window.data1 = data1;
    e.window.data2 = data2;
    return SDL_PushEvent(&e) == 1;
}

} // namespace

// Video started by the desktop-size question at start-up and kept for the
// window class that follows: stopping and starting SDL's video again can
// come back on another driver (now and then the off-screen one, which
// shows no window at all).
static bool g_desktopVideo = false;

bool osRegisterWindowClass(const char* name, osWindowProc proc, std::string* error)
{
    if (g_desktopVideo) {
        g_desktopVideo = false; // that start is this class's now
    } else if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        if (error)
            *error = SDL_GetError();
        return false;
    }
    g_classes.push_back({name ? name : "", proc});
    return true;
}

void osUnregisterWindowClass(const char* name)
{
    std::string n = name ? name : "";
    auto it = std::find_if(g_classes.begin(), g_classes.end(), [&](const WindowClass& c) { return c.name == n; });
    if (it == g_classes.end())
        return;
    g_classes.erase(it);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

intptr_t osDefWindowProc(osWindow*, int32_t, uintptr_t, intptr_t)
{
    return 0;
}

osWindow* osWindow::Create(const char* title, int32_t x, int32_t y, int32_t w, int32_t h, bool fullscreen,
                           std::string* error)
{
    if (!SDL_WasInit(SDL_INIT_VIDEO)) {
        if (error)
            *error = "the window system is not started";
        return nullptr;
    }
    Uint32 flags = SDL_WINDOW_HIDDEN;
    if (fullscreen) {
        flags |= SDL_WINDOW_FULLSCREEN;
        x = 0;
        y = 0;
    } else {
        flags |= SDL_WINDOW_RESIZABLE;
    }
    w = std::max(w, 1);
    h = std::max(h, 1);
    // The video layer wants a GL-capable window; the headless dummy driver
    // has no GL and renders off screen, so a plain window does there.
    bool hasGL = true;
    SDL_Window* sdl = SDL_CreateWindow(title ? title : "", x, y, w, h, flags | SDL_WINDOW_OPENGL);
    if (!sdl) {
        hasGL = false;
        sdl = SDL_CreateWindow(title ? title : "", x, y, w, h, flags);
    }
    if (!sdl) {
        if (error)
            *error = SDL_GetError();
        return nullptr;
    }
    osWindow* window = new osWindow;
    window->m_window = sdl;
    window->m_id = SDL_GetWindowID(sdl);
    window->m_fullscreen = fullscreen;
    window->m_hasGL = hasGL;
    g_windows.push_back(window);

    // The platform tells a new window its size and place at once.
    Deliver(window, osMsgSize, osSizeRestored, 0);
    int32_t cx = 0;
    int32_t cy = 0;
    window->GetClientPosition(&cx, &cy);
    Deliver(window, osMsgMove, 0, PackPoint(cx, cy));
    return window;
}

osWindow::~osWindow()
{
    g_windows.erase(std::remove(g_windows.begin(), g_windows.end(), this), g_windows.end());
    if (m_window)
        SDL_DestroyWindow(static_cast<SDL_Window*>(m_window));
}

osWindow* osWindow::FromId(uint32_t id)
{
    for (osWindow* w : g_windows)
        if (w->m_id == id)
            return w;
    return nullptr;
}

void osWindow::Show()
{
    SDL_ShowWindow(static_cast<SDL_Window*>(m_window));
    // Typed text arrives only while text input is on.
    SDL_StartTextInput();
}

void osWindow::GetClientSize(int32_t* w, int32_t* h) const
{
    int cw = 0;
    int ch = 0;
    if (!m_minimized)
        SDL_GetWindowSize(static_cast<SDL_Window*>(m_window), &cw, &ch);
    if (w)
        *w = cw;
    if (h)
        *h = ch;
}

void osWindow::GetClientPosition(int32_t* x, int32_t* y) const
{
    int px = 0;
    int py = 0;
    SDL_GetWindowPosition(static_cast<SDL_Window*>(m_window), &px, &py);
    if (x)
        *x = px;
    if (y)
        *y = py;
}

bool osWindow::IsForeground() const
{
    if (g_foregroundOverride >= 0)
        return g_foregroundOverride != 0;
    return (SDL_GetWindowFlags(static_cast<SDL_Window*>(m_window)) & SDL_WINDOW_INPUT_FOCUS) != 0;
}

void osPumpWindowMessages()
{
    if (!SDL_WasInit(SDL_INIT_VIDEO))
        return;
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        switch (e.type) {
        case SDL_WINDOWEVENT:
            TranslateWindowEvent(e.window);
            break;
        case SDL_KEYDOWN:
            TranslateKeyDown(e.key);
            break;
        case SDL_TEXTINPUT:
            TranslateText(e.text);
            break;
        case SDL_QUIT:
            // Ctrl+C in the terminal or the last window closing: end the game
            // the way the close box does.
            if (osWindow* w = Target(0))
                Deliver(w, osMsgClose, 0, 0);
            break;
        default:
            // Keyboard, mouse and controller state reaches the input layer
            // through its own event watch.
            break;
        }
    }
}

bool osGetDesktopSize(int32_t* w, int32_t* h)
{
    // Start-up asks before the first window exists: video is started here
    // and kept for the window class that start-up registers next.
    if (!SDL_WasInit(SDL_INIT_VIDEO)) {
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
            return false;
        g_desktopVideo = true;
    }
    SDL_DisplayMode mode;
    const bool ok = SDL_GetDesktopDisplayMode(0, &mode) == 0;
    if (!ok)
        return false;
    if (w)
        *w = mode.w;
    if (h)
        *h = mode.h;
    return true;
}

void osShowCursor(bool show)
{
    if (SDL_WasInit(SDL_INIT_VIDEO))
        SDL_ShowCursor(show ? SDL_ENABLE : SDL_DISABLE);
}

void osSetForegroundOverride(int32_t state)
{
    g_foregroundOverride = state < 0 ? -1 : (state ? 1 : 0);
}

void osDisableStickyKeys() {}

int32_t osControlCharOfKey(int32_t sdlScancode)
{
    switch (sdlScancode) {
    case SDL_SCANCODE_RETURN:
    case SDL_SCANCODE_RETURN2:
    case SDL_SCANCODE_KP_ENTER:
        return 13;
    case SDL_SCANCODE_ESCAPE:
        return 27;
    case SDL_SCANCODE_BACKSPACE:
        return 8;
    case SDL_SCANCODE_TAB:
        return 9;
    default:
        return 0;
    }
}

std::string osUtf8ToCp1252(const char* utf8)
{
    std::string out;
    if (!utf8)
        return out;
    const auto* s = reinterpret_cast<const uint8_t*>(utf8);
    while (*s) {
        uint8_t b = *s;
        int32_t extra = 0;
        uint32_t cp = 0;
        if (b < 0x80) {
            cp = b;
        } else if ((b & 0xE0) == 0xC0) {
            cp = b & 0x1F;
            extra = 1;
        } else if ((b & 0xF0) == 0xE0) {
            cp = b & 0x0F;
            extra = 2;
        } else if ((b & 0xF8) == 0xF0) {
            cp = b & 0x07;
            extra = 3;
        } else {
            ++s; // a stray continuation or invalid lead byte
            continue;
        }
        int32_t i = 1;
        for (; i <= extra; ++i) {
            if ((s[i] & 0xC0) != 0x80)
                break;
            cp = (cp << 6) | (s[i] & 0x3F);
        }
        if (i <= extra) {
            s += i; // truncated sequence: drop it, resume at the byte that broke it
            continue;
        }
        s += extra + 1;
        out.push_back(ToCp1252(cp));
    }
    return out;
}

bool osInjectWindowMoved(const osWindow* window, int32_t x, int32_t y)
{
    if (!window)
        return false;
    SDL_SetWindowPosition(static_cast<SDL_Window*>(window->NativeHandle()), x, y);
    return PushWindowEvent(window, SDL_WINDOWEVENT_MOVED, x, y);
}

bool osInjectWindowSizeChanged(const osWindow* window, int32_t w, int32_t h)
{
    if (!window)
        return false;
    // A real resize: the driver takes the new size and queues its own event.
    SDL_SetWindowSize(static_cast<SDL_Window*>(window->NativeHandle()), w, h);
    int cw = 0;
    int ch = 0;
    SDL_GetWindowSize(static_cast<SDL_Window*>(window->NativeHandle()), &cw, &ch);
    return cw == w && ch == h;
}

bool osInjectWindowMinimized(const osWindow* window)
{
    return PushWindowEvent(window, SDL_WINDOWEVENT_MINIMIZED, 0, 0);
}

bool osInjectWindowRestored(const osWindow* window)
{
    return PushWindowEvent(window, SDL_WINDOWEVENT_RESTORED, 0, 0);
}

bool osInjectWindowClose(const osWindow* window)
{
    return PushWindowEvent(window, SDL_WINDOWEVENT_CLOSE, 0, 0);
}

bool osInjectQuit()
{
    SDL_Event e{};
    e.type = SDL_QUIT;
    return SDL_PushEvent(&e) == 1;
}

bool osInjectText(const osWindow* window, const char* utf8)
{
    if (!utf8)
        return false;
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    e.text.windowID = window ? window->Id() : 0;
    SDL_strlcpy(e.text.text, utf8, sizeof(e.text.text));
    return SDL_PushEvent(&e) == 1;
}
