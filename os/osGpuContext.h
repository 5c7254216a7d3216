// The GL context under an osGpuDevice: a 4.5 core context on an SDL window,
// or one on EGL's surfaceless platform when there is no window. Only the
// os/osGpu* sources use it.
#pragma once

#include <cstdint>
#include <string>

class osGpuContext {
public:
    // Null with `error` filled when no GL 4.5 core context can be made.
    static osGpuContext* CreateForWindow(void* sdlWindow, std::string& error);
    static osGpuContext* CreateHeadless(std::string& error);
    ~osGpuContext();
    osGpuContext(const osGpuContext&) = delete;
    osGpuContext& operator=(const osGpuContext&) = delete;

    // Makes the context current on this thread unless it already is.
    void MakeCurrent() const;
    bool HasWindow() const { return m_window != nullptr; }
    // Shows what was drawn into the window's own framebuffer.
    void SwapWindow() const;
    // The window's drawable size in pixels.
    void DrawableSize(int32_t& width, int32_t& height) const;

private:
    osGpuContext() = default;

    void* m_window = nullptr;     // SDL_Window
    void* m_sdlContext = nullptr; // SDL_GLContext
    void* m_eglContext = nullptr; // EGLContext
};
