// The two counters the engine's frame timer reads: a wrapping millisecond
// counter and a high-resolution counter. Tests hand the timer their own clock.
#pragma once

#include <cstdint>

class osClock {
public:
    virtual ~osClock() = default;

    // Milliseconds since an arbitrary start; wraps at 2^32 like any 32-bit
    // tick count, so callers take unsigned differences.
    virtual uint32_t Milliseconds() const = 0;

    // Counts per second of the high-resolution counter; false when there is none.
    virtual bool QueryFrequency(int64_t& frequency) const = 0;

    // Current value of the high-resolution counter; false when there is none.
    virtual bool QueryCounter(int64_t& count) const = 0;
};

// The machine's monotonic clock: nanosecond counter, milliseconds derived from it.
osClock& osSystemClock();
