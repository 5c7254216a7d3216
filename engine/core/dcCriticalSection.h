// The engine's lock: re-entrant, entered and left explicitly. Guards the
// format buffer, message-map registration, thread start and the window.
#pragma once

#include "os/osMutex.h"

class dcCriticalSection {
public:
    dcCriticalSection() = default;
    dcCriticalSection(const dcCriticalSection&) = delete;
    dcCriticalSection& operator=(const dcCriticalSection&) = delete;

    void Enter() { m_mutex.Lock(); }
    void Leave() { m_mutex.Unlock(); }

private:
    osMutex m_mutex;
};

// Holds a critical section for the life of a scope.
class dcLockGuard {
public:
    explicit dcLockGuard(dcCriticalSection& cs) : m_cs(cs) { m_cs.Enter(); }
    ~dcLockGuard() { m_cs.Leave(); }
    dcLockGuard(const dcLockGuard&) = delete;
    dcLockGuard& operator=(const dcLockGuard&) = delete;

private:
    dcCriticalSection& m_cs;
};
