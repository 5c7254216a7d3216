#include "os/osEvent.h"

#include <chrono>

osEvent::osEvent(bool autoReset)
    : m_autoReset(autoReset)
{
}

void osEvent::Set()
{
    // Notified under the lock: a woken waiter may destroy the event as soon
    // as it returns, so Set must be done with it by then.
    std::lock_guard<std::mutex> guard(m_lock);
    if (m_signalled) {
        return;
    }
    m_signalled = true;
    // An auto-reset signal is consumed by a single waiter, so waking more is waste.
    if (m_autoReset) {
        m_changed.notify_one();
    } else {
        m_changed.notify_all();
    }
}

void osEvent::Wait()
{
    std::unique_lock<std::mutex> guard(m_lock);
    m_changed.wait(guard, [this] { return m_signalled; });
    if (m_autoReset) {
        m_signalled = false;
    }
}

bool osEvent::Wait(uint32_t milliseconds)
{
    // A fixed deadline, so wake-ups that find nothing do not stretch the wait.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    std::unique_lock<std::mutex> guard(m_lock);
    if (!m_changed.wait_until(guard, deadline, [this] { return m_signalled; })) {
        return false;
    }
    if (m_autoReset) {
        m_signalled = false;
    }
    return true;
}
