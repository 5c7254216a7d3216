// Joinable platform threads, thread ids, priorities and sleep for the engine's
// dcThread and dcSleep. Creation reports failure instead of throwing.
#pragma once

#include <cstdint>
#include <memory>

// What a thread runs; the result is the thread's exit code.
using osThreadRoutine = int32_t (*)(void* parameter);

// Asked before every creation; answering false makes the creation fail, so
// tests can reach the paths that handle a thread that could not be made.
using osThreadCreateHook = bool (*)();

struct osThreadState;

// Owns one started thread until it is joined or detached. Destroying it
// while it still owns a thread detaches that thread, which keeps running.
class osThread {
public:
    osThread() = default;
    ~osThread();
    osThread(osThread&& other) noexcept;
    osThread& operator=(osThread&& other) noexcept;
    osThread(const osThread&) = delete;
    osThread& operator=(const osThread&) = delete;

    // Starts routine(parameter) at once. False when this object already owns
    // a thread or the platform cannot make one. Returns once the new thread
    // is running and its id is known.
    bool Create(osThreadRoutine routine, void* parameter);

    // Waits for the thread to end and hands back its exit code. False, and
    // the thread stays owned, when none is owned or a thread joins itself.
    bool Join(int32_t& exitCode);

    // Lets the thread run on unowned; it frees its own state when it ends.
    void Detach();

    // Priority on a -15 (idle) .. 0 (normal) .. 15 (time critical) scale.
    // Best effort: raising it needs privileges most users lack, and any
    // failure is ignored. Does nothing once the thread has ended.
    void SetPriority(int32_t priority);

    bool Owns() const { return m_state != nullptr; }

    // Kernel id of the owned thread, 0 when none is owned.
    uint32_t Id() const;

private:
    std::shared_ptr<osThreadState> m_state;
};

// Kernel id of the calling thread.
uint32_t osCurrentThreadId();

// Sleeps for the given milliseconds; 0 gives up the rest of the time slice.
void osSleep(uint32_t milliseconds);

// Installs the creation hook (null removes it) and returns the previous one.
osThreadCreateHook osSetThreadCreateHook(osThreadCreateHook hook);
