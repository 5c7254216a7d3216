// Re-entrant lock standing in for the platform's critical section; the
// engine's dcCriticalSection wraps it.
#pragma once

#include <mutex>

class osMutex {
public:
    void Lock() { m_mutex.lock(); }
    void Unlock() { m_mutex.unlock(); }

private:
    std::recursive_mutex m_mutex;
};
