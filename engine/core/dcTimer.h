// The frame timer the engine's tick reads once per frame, and dcSleep.
// Main thread only.
#pragma once

#include <cstdint>

class osClock;

class dcTimer {
public:
    // Reads the given clock, or the machine's own when null.
    explicit dcTimer(osClock* clock = nullptr);

    // Starts the next measurement from now.
    void Reset();

    // Seconds since the last Reset or Delta. Prefers the high-resolution
    // counter, but falls back to the millisecond counter when the two
    // disagree by more than 50 ms.
    float Delta();

private:
    osClock* m_clock;
    uint32_t m_lastMilliseconds = 0;
    int64_t m_lastCount = 0;
    // Counts per second; 0 when the machine has no high-resolution counter.
    double m_frequency = 0.0;
};

// Whole milliseconds dcSleep waits for: seconds x 1000, truncated toward
// zero; negative or not-a-number gives 0.
uint32_t dcSleepMilliseconds(float seconds);

// Sleeps the calling thread; a time under a millisecond just yields.
void dcSleep(float seconds);
