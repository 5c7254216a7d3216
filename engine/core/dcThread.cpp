#include "engine/core/dcThread.h"

#include "engine/core/dcCriticalSection.h"

#include <atomic>
#include <new>

namespace {

// Exit code of a thread that found no entry function waiting for it.
constexpr int32_t kNoEntryExitCode = 0xDEAD;

// Starts are serialised so that each new thread picks up its own entry
// function from the one slot. Built on first use, so a thread started
// from a static constructor still finds it.
dcCriticalSection& StartLock()
{
    static dcCriticalSection lock;
    return lock;
}

constinit std::atomic<dcThreadEntry> g_entrySlot{nullptr};

int32_t StartRoutine(void* parameter)
{
    // Taking the entry empties the slot, which releases the starter.
    const dcThreadEntry entry = g_entrySlot.exchange(nullptr);
    if (entry == nullptr) {
        return kNoEntryExitCode;
    }
    dcThreadHandle self(osCurrentThreadId());
    return entry(&self, parameter);
}

} // namespace

dcThread::~dcThread()
{
    Close();
}

bool dcThread::Start(dcThreadEntry entry, void* parameter, float priority)
{
    // A thread started without an entry would not wait for the slot and could
    // run the entry of the next start with its own parameter.
    if (entry == nullptr) {
        return false;
    }
    Close();
    auto* handle = new (std::nothrow) dcThreadHandle();
    if (handle == nullptr) {
        return false;
    }

    {
        dcLockGuard guard(StartLock());
        g_entrySlot.store(entry);
        if (!handle->m_thread.Create(StartRoutine, parameter)) {
            // Nothing will ever take the entry, so waiting for the slot would never end.
            g_entrySlot.store(nullptr);
            delete handle;
            return false;
        }
        handle->m_id = handle->m_thread.Id();
        while (g_entrySlot.load() != nullptr) {
            osSleep(0);
        }
    }

    handle->m_thread.SetPriority(dcThreadPriorityFromValue(priority));
    m_handle = handle;
    return true;
}

void dcThread::Close()
{
    // Deleting the handle object detaches a thread that is still running.
    delete m_handle;
    m_handle = nullptr;
}

int32_t dcThread::Join()
{
    if (m_handle == nullptr) {
        return -1;
    }
    int32_t exitCode = -1;
    if (!m_handle->m_thread.Join(exitCode)) {
        return -1;
    }
    Close();
    return exitCode;
}

int32_t dcThreadPriorityFromValue(float value)
{
    // Single-precision bounds, compared as floats: 0.33f itself is below normal.
    if (value == 0.0f) {
        return -15;
    }
    if (value <= 0.33f) {
        return -1;
    }
    if (value <= 0.66f) {
        return 0;
    }
    if (value <= 0.99f) {
        return 1;
    }
    if (value == 1.0f) {
        return 15;
    }
    return 0;
}
