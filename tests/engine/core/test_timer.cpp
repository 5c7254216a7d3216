// Frame timer, sleep, threads and events of the engine.
#include "engine/core/dcEvent.h"
#include "engine/core/dcThread.h"
#include "engine/core/dcTimer.h"
#include "os/osClock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <future>
#include <limits>
#include <memory>
#include <thread>
#include <vector>

namespace {

// ms a test waits for something that should happen at once: generous, for a
// sanitizer build on two busy cores; only a failing test waits it out.
constexpr uint32_t kPatience = 60000;

// A clock the test moves by hand; the counter runs at one count per microsecond.
class TestClock : public osClock {
public:
    uint32_t milliseconds = 0;
    int64_t count = 0;
    bool hasCounter = true;
    bool counterFails = false;

    uint32_t Milliseconds() const override { return milliseconds; }
    bool QueryFrequency(int64_t& frequency) const override
    {
        // At 1000000 counts per second, a step of 16000 in count reads as 0.016 s.
        frequency = 1000000;
        return hasCounter;
    }
    bool QueryCounter(int64_t& value) const override
    {
        // The value is written even when the read reports failure, so a caller that ignored the
        // result would measure a plausible time instead of failing visibly.
        value = count;
        return hasCounter && !counterFails;
    }
};

// One Delta call: where the millisecond clock starts, how far each clock then advances, and the
// seconds expected back.
struct DeltaCase {
    const char* what;
    bool hasCounter;
    uint32_t startMilliseconds;
    uint32_t elapsedMilliseconds;
    int64_t elapsedCount;
    bool counterFails;
    float expected;
};

// The counter's time is expected while it lies within 50 ms of the millisecond clock, and the
// millisecond time otherwise. 64000 counts against 15 ms differ by 49 ms and give 0.064; 66000
// against 15 differ by 51 ms and give 0.015. In the failed-read row the counter would say 0.040,
// only 24 ms off, so 0.016 shows that the failure itself was noticed.
TEST(dcTimer, DeltaPicksTheTrustedCounter)
{
    const DeltaCase cases[] = {
        {"no counter: 16 ms", false, 1000, 16, 0, false, 0.016f},
        {"counter 0.016 against 0.015", true, 1000, 15, 16000, false, 0.016f},
        {"counter 0.016 against 0.09", true, 1000, 90, 16000, false, 0.09f},
        {"disagreement just under 50 ms", true, 1000, 15, 64000, false, 0.064f},
        {"disagreement just over 50 ms", true, 1000, 15, 66000, false, 0.015f},
        {"ms counter wraps, no counter", false, 0xFFFFFFFFu, 11, 0, false, 0.011f},
        {"ms counter wraps, counter agrees", true, 0xFFFFFFFFu, 11, 11500, false, 0.0115f},
        {"counter read fails", true, 1000, 16, 40000, true, 0.016f},
    };
    for (const DeltaCase& c : cases) {
        SCOPED_TRACE(c.what);
        TestClock clock;
        clock.hasCounter = c.hasCounter;
        clock.milliseconds = c.startMilliseconds;
        clock.count = 5000000;
        dcTimer timer(&clock);
        timer.Reset();
        // Unsigned addition wraps: 0xFFFFFFFF plus 11 becomes 10, and the unsigned difference from
        // the start is still 11.
        clock.milliseconds += c.elapsedMilliseconds;
        clock.count += c.elapsedCount;
        // Set only after Reset, so the starting reading succeeds and just the reading inside Delta
        // fails.
        clock.counterFails = c.counterFails;
        EXPECT_FLOAT_EQ(timer.Delta(), c.expected);
    }
}

TEST(dcTimer, EachReadingMeasuresFromThePreviousOne)
{
    TestClock clock;
    clock.milliseconds = 500;
    clock.count = 7000000;
    dcTimer timer(&clock); // measures from construction without a Reset

    clock.milliseconds += 20;
    clock.count += 20500;
    EXPECT_FLOAT_EQ(timer.Delta(), 0.0205f);

    // Were the start not moved on by the previous Delta, this step would come out as 0.05375
    // instead of 0.03325.
    clock.milliseconds += 33;
    clock.count += 33250;
    EXPECT_FLOAT_EQ(timer.Delta(), 0.03325f);

    // This second passes before Reset and must vanish from the next reading, which would otherwise
    // be 1.016.
    clock.milliseconds += 1000;
    clock.count += 1000000;
    timer.Reset();
    clock.milliseconds += 16;
    clock.count += 16000;
    EXPECT_FLOAT_EQ(timer.Delta(), 0.016f);
}

// The fraction is cut off, not rounded: 0.0025 s is 2.5 ms and gives 2, and 0.0009 s gives 0.
// Negative and NaN inputs must give 0 explicitly, because converting such a float to an unsigned
// integer is undefined in C++.
TEST(dcSleep, MillisecondsAreTruncated)
{
    const struct {
        float seconds;
        uint32_t milliseconds;
    } cases[] = {
        {0.05f, 50}, {0.0025f, 2}, {0.001f, 1}, {0.0009f, 0}, {1.5f, 1500},
        {0.0f, 0}, {-1.0f, 0}, {std::numeric_limits<float>::quiet_NaN(), 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(dcSleepMilliseconds(c.seconds), c.milliseconds) << c.seconds;
    }
}

TEST(dcThread, PriorityTable)
{
    const struct {
        float value;
        int32_t priority;
    } cases[] = {
        {0.0f, -15}, {-0.0f, -15}, {0.2f, -1}, {0.5f, 0}, {0.75f, 1}, {1.0f, 15},
        {1.5f, 0}, {-0.5f, -1},
        // Bounds compared in single precision: each float bound is just
        // above its double value and must still fall in the lower band.
        {0.33f, -1}, {0.66f, 0}, {0.99f, 1}, {std::nextafter(0.99f, 1.0f), 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(dcThreadPriorityFromValue(c.value), c.priority) << c.value;
    }
}

// Filled in before Start and read back after Join, so the plain fields need no lock.
struct Job {
    int32_t value = 0;
    uint32_t selfId = 0;
};

template <int32_t Base>
int32_t AddBase(dcThreadHandle* self, void* parameter)
{
    // Each Base makes a separate function, so the sum tells both which entry ran and which
    // parameter it got: job 4 runs with base 2000 and returns 2004.
    auto* job = static_cast<Job*>(parameter);
    job->selfId = self->Id();
    return Base + job->value;
}

TEST(dcThread, BackToBackStartsRunTheirOwnEntryAndParameter)
{
    const dcThreadEntry entries[] = {AddBase<1000>, AddBase<2000>, AddBase<3000>};
    const int32_t bases[] = {1000, 2000, 3000};
    constexpr int kThreads = 12;
    // Sized once up front, because the running threads hold pointers to the elements and a
    // reallocation would leave those dangling.
    std::vector<Job> jobs(kThreads);
    std::vector<dcThread> threads(kThreads);
    for (int i = 0; i < kThreads; ++i) {
        jobs[i].value = i;
        ASSERT_TRUE(threads[i].Start(entries[i % 3], &jobs[i], 0.5f));
    }
    for (int i = 0; i < kThreads; ++i) {
        ASSERT_NE(threads[i].Handle(), nullptr);
        // Taken before Join, which drops the handle.
        const uint32_t id = threads[i].Handle()->Id();
        EXPECT_EQ(threads[i].Join(), bases[i % 3] + i);
        EXPECT_EQ(jobs[i].selfId, id) << "the entry's own handle names its thread";
        EXPECT_NE(id, 0u);
        EXPECT_EQ(threads[i].Handle(), nullptr);
        EXPECT_EQ(threads[i].Join(), -1) << "nothing left to join";
    }
}

TEST(dcThread, StartWithoutEntryHoldsNothing)
{
    dcThread thread;
    EXPECT_FALSE(thread.Start(nullptr, nullptr, 0.5f));
    EXPECT_EQ(thread.Handle(), nullptr);
    EXPECT_EQ(thread.Join(), -1);
}

// Runs work on a helper thread; false when it has not finished in time (it
// is then left behind, holding only what it shares).
template <class Work>
bool FinishesInTime(Work work)
{
    // Shared with the helper, which may outlive this call after a timeout. A future taken from a
    // promise does not block when destroyed, unlike one from std::async, so the time limit holds.
    auto finished = std::make_shared<std::promise<void>>();
    std::future<void> done = finished->get_future();
    std::thread([work, finished]() mutable {
        work();
        finished->set_value();
    }).detach();
    return done.wait_for(std::chrono::milliseconds(kPatience)) == std::future_status::ready;
}

TEST(dcThread, FailedCreationReturnsAtOnceAndLeavesTheStartLock)
{
    // Stays -1 if the check never ran, which tells that apart from a check that ran and failed
    // with 0.
    auto failed = std::make_shared<std::atomic<int>>(-1);
    {
        const osThreadCreateHook previous = osSetThreadCreateHook([] { return false; });
        const bool finished = FinishesInTime([failed] {
            dcThread thread;
            // The null parameter is harmless only because creation fails; AddBase would
            // dereference it.
            const bool started = thread.Start(AddBase<0>, nullptr, 0.5f);
            *failed = !started && thread.Handle() == nullptr;
        });
        // Restored before the assertion, whose early return would otherwise leave thread creation
        // failing for later tests.
        osSetThreadCreateHook(previous);
        ASSERT_TRUE(finished) << "Start kept waiting for a thread that was never made";
    }
    EXPECT_EQ(failed->load(), 1);

    // Another thread must get the lock now, and the next start must work.
    auto result = std::make_shared<std::atomic<int32_t>>(0);
    EXPECT_TRUE(FinishesInTime([result] {
        Job job;
        job.value = 5;
        dcThread thread;
        if (thread.Start(AddBase<100>, &job, 0.5f)) {
            *result = thread.Join();
        }
    }));
    EXPECT_EQ(result->load(), 105);
}

// The first event resets itself after one wait; the second stays set once the thread has passed.
struct Gate {
    dcEvent go{true};
    dcEvent done{false};
};

int32_t PassGate(dcThreadHandle*, void* parameter)
{
    auto* gate = static_cast<Gate*>(parameter);
    gate->go.Wait();
    gate->done.Set();
    return 9;
}

// The gate is declared outside the inner block because the thread still uses it after its dcThread
// object is gone.
TEST(dcThread, LettingGoOfARunningThreadLeavesItRunning)
{
    enum class LetGo { Close, Destroy, StartAgain };
    for (LetGo how : {LetGo::Close, LetGo::Destroy, LetGo::StartAgain}) {
        SCOPED_TRACE(static_cast<int>(how));
        Gate gate;
        {
            dcThread thread;
            ASSERT_TRUE(thread.Start(PassGate, &gate, 0.75f));
            if (how == LetGo::Close) {
                thread.Close();
                EXPECT_EQ(thread.Handle(), nullptr);
            } else if (how == LetGo::StartAgain) {
                Job job;
                ASSERT_TRUE(thread.Start(AddBase<40>, &job, 0.5f));
                // Joins the second thread, giving 40 + 0. Waiting for the first one would hang
                // here, since its gate is still shut.
                EXPECT_EQ(thread.Join(), 40);
            }
        }
        // Opened only after the letting go, so the thread is certain to have been unfinished at
        // that moment.
        gate.go.Set();
        EXPECT_TRUE(gate.done.Wait(kPatience));
    }
}

TEST(dcEvent, ResetModeIsKept)
{
    for (bool autoReset : {true, false}) {
        SCOPED_TRACE(autoReset);
        dcEvent event(autoReset);
        // A new event starts unset, so this wait runs out.
        EXPECT_FALSE(event.Wait(1u));
        event.Set();
        EXPECT_TRUE(event.Wait(0u));
        // The successful wait before this one used up the signal in auto-reset mode; in manual
        // mode it is still there.
        EXPECT_EQ(event.Wait(0u), !autoReset);
    }
}

struct Handover {
    dcEvent ready{true};
    int32_t value = 0;
};

int32_t TakeHandover(dcThreadHandle*, void* parameter)
{
    auto* handover = static_cast<Handover*>(parameter);
    handover->ready.Wait();
    return handover->value;
}

TEST(dcEvent, WakesAWaitingThreadWithItsJob)
{
    Handover handover;
    dcThread thread;
    ASSERT_TRUE(thread.Start(TakeHandover, &handover, 0.5f));
    osSleep(2); // let it reach the wait; the handover is right either way
    // Must come before Set: the event is what orders this plain write ahead of the thread's read,
    // and in reverse order the thread could return 0.
    handover.value = 77;
    handover.ready.Set();
    EXPECT_EQ(thread.Join(), 77);
}

TEST(dcEvent, ClosedEventNeverBlocks)
{
    dcEvent event(false);
    event.Close();
    event.Set();
    EXPECT_FALSE(event.Wait(kPatience));
    // No time limit here and nobody left to signal, so the test ends only if a closed event
    // returns from the wait by itself.
    event.Wait();
}

} // namespace
