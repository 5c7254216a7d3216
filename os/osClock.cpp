#include "os/osClock.h"

#include <time.h>

namespace {

constexpr int64_t kNanosecondsPerSecond = 1000000000;

// Monotonic, so a change of the wall clock never shows up as a frame time.
bool ReadNanoseconds(int64_t& nanoseconds)
{
    timespec now;
    if (clock_gettime(CLOCK_MONOTONIC, &now) != 0) {
        return false;
    }
    nanoseconds = static_cast<int64_t>(now.tv_sec) * kNanosecondsPerSecond + now.tv_nsec;
    return true;
}

class osMonotonicClock final : public osClock {
public:
    uint32_t Milliseconds() const override
    {
        int64_t nanoseconds = 0;
        if (!ReadNanoseconds(nanoseconds)) {
            return 0;
        }
        // Truncation to 32 bits is the wrap the timer expects.
        return static_cast<uint32_t>(nanoseconds / 1000000);
    }

    bool QueryFrequency(int64_t& frequency) const override
    {
        int64_t probe = 0;
        if (!ReadNanoseconds(probe)) {
            return false;
        }
        frequency = kNanosecondsPerSecond;
        return true;
    }

    bool QueryCounter(int64_t& count) const override
    {
        return ReadNanoseconds(count);
    }
};

} // namespace

osClock& osSystemClock()
{
    static osMonotonicClock clock;
    return clock;
}
