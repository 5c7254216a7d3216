// The engine's event: the audio device's loader threads sleep on one until
// the main thread hands them a job.
#pragma once

#include "os/osEvent.h"

#include <cstdint>

class dcEvent {
public:
    // Not signalled at first; manual reset when autoReset is false.
    explicit dcEvent(bool autoReset);
    ~dcEvent() = default;
    dcEvent(const dcEvent&) = delete;
    dcEvent& operator=(const dcEvent&) = delete;

    void Set();

    // Waits without a time limit.
    void Wait();

    // Waits at most the given milliseconds; true when the event was signalled.
    bool Wait(uint32_t milliseconds);

    // After Close, Set does nothing and waits return at once (timed ones
    // false). Nobody may be waiting when it is called.
    void Close();

private:
    osEvent m_event;
    bool m_open = true;
};
