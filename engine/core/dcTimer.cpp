#include "engine/core/dcTimer.h"

#include "os/osClock.h"
#include "os/osThread.h"

#include <cmath>

namespace {

// A counter reading further than this from the millisecond timer is not trusted.
constexpr double kMaxDisagreement = 0.05;

} // namespace

dcTimer::dcTimer(osClock* clock)
    : m_clock(clock != nullptr ? clock : &osSystemClock())
{
    int64_t frequency = 0;
    if (m_clock->QueryFrequency(frequency) && frequency > 0) {
        m_frequency = static_cast<double>(frequency);
    }
    // So that a Delta before the first Reset measures from here, not from boot.
    Reset();
}

void dcTimer::Reset()
{
    m_lastMilliseconds = m_clock->Milliseconds();
    if (m_frequency > 0.0) {
        m_clock->QueryCounter(m_lastCount);
    }
}

float dcTimer::Delta()
{
    const uint32_t now = m_clock->Milliseconds();
    // Unsigned difference, so a wrap of the counter still gives the true gap.
    const uint32_t milliseconds = now - m_lastMilliseconds;
    const double msSeconds = milliseconds * 0.001;
    m_lastMilliseconds = now;

    if (m_frequency <= 0.0) {
        return static_cast<float>(msSeconds);
    }

    int64_t count = 0;
    if (!m_clock->QueryCounter(count)) {
        return static_cast<float>(msSeconds);
    }
    const double counterSeconds = static_cast<double>(count - m_lastCount) / m_frequency;
    m_lastCount = count;

    if (std::fabs(counterSeconds - msSeconds) <= kMaxDisagreement) {
        return static_cast<float>(counterSeconds);
    }
    return static_cast<float>(msSeconds);
}

uint32_t dcSleepMilliseconds(float seconds)
{
    const float milliseconds = seconds * 1000.0f;
    if (!(milliseconds > 0.0f)) {
        return 0;
    }
    if (milliseconds >= 4294967295.0f) {
        return 0xFFFFFFFFu;
    }
    return static_cast<uint32_t>(milliseconds);
}

void dcSleep(float seconds)
{
    osSleep(dcSleepMilliseconds(seconds));
}
