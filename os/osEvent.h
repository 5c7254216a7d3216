// A signal one thread sets and others wait for, standing in for the
// platform's event objects; the engine's dcEvent wraps it.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>

class osEvent {
public:
    // Starts not signalled. An auto-reset event lets one waiter through per
    // Set and clears itself; a manual-reset one stays signalled once set.
    explicit osEvent(bool autoReset);
    osEvent(const osEvent&) = delete;
    osEvent& operator=(const osEvent&) = delete;

    // Setting an event that is already signalled changes nothing.
    void Set();

    void Wait();

    // Waits at most the given milliseconds; true when the event was signalled.
    bool Wait(uint32_t milliseconds);

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    const bool m_autoReset;
    bool m_signalled = false;
};
