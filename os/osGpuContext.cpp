#include "os/osGpuContext.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <SDL.h>

namespace {

// The context current on this thread, so repeated MakeCurrent calls cost
// nothing.
thread_local const osGpuContext* t_current = nullptr;

// One EGL display for the process; it is never terminated, as other devices
// may still hold contexts on it.
EGLDisplay SurfacelessDisplay(std::string& error)
{
    static EGLDisplay display = EGL_NO_DISPLAY;
    static bool tried = false;
    if (tried) {
        if (display == EGL_NO_DISPLAY)
            error = "EGL surfaceless display not available";
        return display;
    }
    tried = true;
    auto getPlatformDisplay =
        reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
    EGLDisplay d = EGL_NO_DISPLAY;
    if (getPlatformDisplay)
        d = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    if (d == EGL_NO_DISPLAY) {
        error = "EGL surfaceless display not available";
        return EGL_NO_DISPLAY;
    }
    EGLint major = 0;
    EGLint minor = 0;
    if (!eglInitialize(d, &major, &minor)) {
        error = "eglInitialize failed";
        return EGL_NO_DISPLAY;
    }
    display = d;
    return display;
}

} // namespace

osGpuContext* osGpuContext::CreateForWindow(void* sdlWindow, std::string& error)
{
    if (!sdlWindow) {
        error = "no window";
        return nullptr;
    }
    auto* window = static_cast<SDL_Window*>(sdlWindow);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 4);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 5);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GLContext context = SDL_GL_CreateContext(window);
    if (!context) {
        error = SDL_GetError();
        return nullptr;
    }
    // Presentation does not wait for the vertical retrace.
    SDL_GL_SetSwapInterval(0);
    auto* c = new osGpuContext;
    c->m_window = window;
    c->m_sdlContext = context;
    t_current = c;
    return c;
}

osGpuContext* osGpuContext::CreateHeadless(std::string& error)
{
    EGLDisplay display = SurfacelessDisplay(error);
    if (display == EGL_NO_DISPLAY)
        return nullptr;
    if (!eglBindAPI(EGL_OPENGL_API)) {
        error = "EGL cannot bind the OpenGL API";
        return nullptr;
    }
    const EGLint configAttribs[] = {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT, EGL_NONE};
    EGLConfig config = nullptr;
    EGLint configs = 0;
    eglChooseConfig(display, configAttribs, &config, 1, &configs);
    const EGLint contextAttribs[] = {EGL_CONTEXT_MAJOR_VERSION,
                                     4,
                                     EGL_CONTEXT_MINOR_VERSION,
                                     5,
                                     EGL_CONTEXT_OPENGL_PROFILE_MASK,
                                     EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT,
                                     EGL_NONE};
    EGLContext context =
        eglCreateContext(display, configs > 0 ? config : EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, contextAttribs);
    if (context == EGL_NO_CONTEXT) {
        error = "eglCreateContext failed for GL 4.5 core";
        return nullptr;
    }
    if (!eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context)) {
        eglDestroyContext(display, context);
        error = "eglMakeCurrent failed";
        return nullptr;
    }
    auto* c = new osGpuContext;
    c->m_eglContext = context;
    t_current = c;
    return c;
}

osGpuContext::~osGpuContext()
{
    if (t_current == this)
        t_current = nullptr;
    if (m_sdlContext) {
        SDL_GL_MakeCurrent(static_cast<SDL_Window*>(m_window), nullptr);
        SDL_GL_DeleteContext(static_cast<SDL_GLContext>(m_sdlContext));
    }
    if (m_eglContext) {
        std::string ignored;
        EGLDisplay display = SurfacelessDisplay(ignored);
        eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        eglDestroyContext(display, static_cast<EGLContext>(m_eglContext));
    }
}

void osGpuContext::MakeCurrent() const
{
    if (t_current == this)
        return;
    if (m_sdlContext) {
        SDL_GL_MakeCurrent(static_cast<SDL_Window*>(m_window), static_cast<SDL_GLContext>(m_sdlContext));
    } else {
        std::string ignored;
        eglMakeCurrent(SurfacelessDisplay(ignored), EGL_NO_SURFACE, EGL_NO_SURFACE,
                       static_cast<EGLContext>(m_eglContext));
    }
    t_current = this;
}

void osGpuContext::SwapWindow() const
{
    if (m_window)
        SDL_GL_SwapWindow(static_cast<SDL_Window*>(m_window));
}

void osGpuContext::DrawableSize(int32_t& width, int32_t& height) const
{
    width = 0;
    height = 0;
    if (!m_window)
        return;
    int w = 0;
    int h = 0;
    SDL_GL_GetDrawableSize(static_cast<SDL_Window*>(m_window), &w, &h);
    width = w;
    height = h;
}
