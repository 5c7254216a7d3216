#include "engine/physics/dcPhysicsLibrary.h"

#include "engine/core/dcLogger.h"

#include <ode/ode.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace {

void Forward(int32_t level, const char* kind, int num, const char* msg, va_list ap)
{
    char text[512];
    std::vsnprintf(text, sizeof(text), msg, ap);
    if (level == 1) {
        // The process stops right after: the log may never be flushed.
        std::fprintf(stderr, "dcPhysics: ODE %s %d: %s\n", kind, num, text);
        dcLogger::Error(dcGetLogger(), "dcPhysics: ODE %s %d: %s", kind, num, text);
    } else {
        dcLogger::Warning(dcGetLogger(), "dcPhysics: ODE %s %d: %s", kind, num, text);
    }
}

// The library stops the process after an error or a failed check; the line
// at least reaches the log first.
void OnError(int num, const char* msg, va_list ap)
{
    Forward(1, "error", num, msg, ap);
}

void OnDebug(int num, const char* msg, va_list ap)
{
    Forward(1, "check failed", num, msg, ap);
}

void OnMessage(int num, const char* msg, va_list ap)
{
    Forward(2, "message", num, msg, ap);
}

void CloseLibrary()
{
    dCloseODE();
}

thread_local bool threadReady = false;

} // namespace

void dcPhysicsStartLibrary()
{
    static std::once_flag once;
    std::call_once(once, [] {
        dInitODE2(0);
        dSetErrorHandler(OnError);
        dSetDebugHandler(OnDebug);
        dSetMessageHandler(OnMessage);
        // Registered while the first physics object is still being made, so
        // static objects that hold physics handles are destroyed before it.
        std::atexit(CloseLibrary);
    });
    if (!threadReady) {
        dAllocateODEDataForThread(dAllocateMaskAll);
        threadReady = true;
    }
}

void dcPhysicsEndThread()
{
    if (!threadReady)
        return;
    dCleanupODEAllDataForThread();
    threadReady = false;
}
