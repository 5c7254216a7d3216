// Platform clock, threads and events.
#include "os/osClock.h"
#include "os/osEvent.h"
#include "os/osThread.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <atomic>
#include <chrono>
#include <climits>
#include <thread>
#include <vector>

namespace {

// ms a test waits for something that should happen at once: generous, for a
// sanitizer build on two busy cores; only a failing test waits it out.
constexpr uint32_t kPatience = 60000;

// Polls until the condition holds or kPatience has passed.
template <class Condition>
bool Eventually(Condition condition)
{
    // The steady clock does not jump when the system time is changed, so the deadline holds. The
    // condition is tested before the deadline, so one that already holds returns true without a
    // sleep.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kPatience);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        osSleep(1);
    }
    return true;
}

// Installs a creation hook for one scope and puts the previous one back in the destructor, so an
// ASSERT that returns early cannot leave the hook in place for later tests.
class ScopedCreateHook {
public:
    explicit ScopedCreateHook(osThreadCreateHook hook) : m_previous(osSetThreadCreateHook(hook)) {}
    ~ScopedCreateHook() { osSetThreadCreateHook(m_previous); }

private:
    osThreadCreateHook m_previous;
};

TEST(OsClock, MillisecondsAreTheCounterInMilliseconds)
{
    osClock& clock = osSystemClock();
    int64_t frequency = 0;
    ASSERT_TRUE(clock.QueryFrequency(frequency));
    // Below 1000 the whole-number division by 1000 further down would give 0, and the conversions
    // would then divide by zero.
    ASSERT_GE(frequency, 1000);

    int64_t before = 0;
    int64_t after = 0;
    ASSERT_TRUE(clock.QueryCounter(before));
    const uint32_t milliseconds = clock.Milliseconds();
    ASSERT_TRUE(clock.QueryCounter(after));
    EXPECT_LE(before, after);

    // Unsigned differences, so the check holds across a wrap as well.
    const int64_t perMillisecond = frequency / 1000;
    const uint32_t low = static_cast<uint32_t>(before / perMillisecond);
    const uint32_t high = static_cast<uint32_t>(after / perMillisecond);
    // The millisecond reading was taken between the two counter readings, so it must lie between
    // them. Across a wrap with low 0xFFFFFFFE, reading 0 and high 1, this compares 2 with 3. A
    // reading before low would wrap to a huge difference and fail.
    EXPECT_LE(milliseconds - low, high - low);
}

// The test sets result before the thread starts, and the thread writes seenId. The test reads
// seenId back after Join, or when no thread was created, so no lock is needed.
struct Probe {
    int32_t result = 0;
    uint32_t seenId = 0;
};

int32_t ReportAndReturn(void* parameter)
{
    auto* probe = static_cast<Probe*>(parameter);
    probe->seenId = osCurrentThreadId();
    return probe->result;
}

TEST(OsThread, JoinReturnsEachExitCodeAndTheIdIsTheThreads)
{
    // Sized in full before the first thread starts and never grown, since each thread holds a
    // pointer to its element.
    std::vector<Probe> probes(4);
    const int32_t results[] = {0, 7, -3, INT32_MAX};
    std::vector<osThread> threads(probes.size());
    for (size_t i = 0; i < probes.size(); ++i) {
        probes[i].result = results[i];
        ASSERT_TRUE(threads[i].Create(ReportAndReturn, &probes[i]));
        EXPECT_TRUE(threads[i].Owns());
    }
    for (size_t i = 0; i < probes.size(); ++i) {
        // Read before Join, after which the object no longer owns a thread.
        const uint32_t id = threads[i].Id();
        // 12345 is none of the expected results, so a Join that left the exit code untouched would
        // be noticed.
        int32_t exitCode = 12345;
        ASSERT_TRUE(threads[i].Join(exitCode));
        EXPECT_EQ(exitCode, results[i]);
        EXPECT_EQ(id, probes[i].seenId);
        EXPECT_NE(id, osCurrentThreadId());
        EXPECT_FALSE(threads[i].Owns());
        EXPECT_FALSE(threads[i].Join(exitCode)) << "a joined thread cannot be joined again";
    }
}

TEST(OsThread, CreationRefusedByTheHookFailsWithoutRunningAnything)
{
    Probe probe;
    probe.result = 1;
    osThread thread;
    {
        ScopedCreateHook refuse([] { return false; });
        EXPECT_FALSE(thread.Create(ReportAndReturn, &probe));
        EXPECT_FALSE(thread.Owns());
        EXPECT_EQ(thread.Id(), 0u);
    }
    // Still the initial 0, so the thread function never wrote its id. The hook is restored by now,
    // and the same object can go on to create a thread.
    EXPECT_EQ(probe.seenId, 0u);

    ASSERT_TRUE(thread.Create(ReportAndReturn, &probe));
    int32_t exitCode = 0;
    ASSERT_TRUE(thread.Join(exitCode));
    EXPECT_EQ(exitCode, 1);
}

// Both events are manual-reset, so a Set that comes before the matching Wait is not lost.
struct Gate {
    osEvent go{false};
    osEvent done{false};
};

int32_t PassGate(void* parameter)
{
    auto* gate = static_cast<Gate*>(parameter);
    gate->go.Wait();
    gate->done.Set();
    return 0;
}

TEST(OsThread, ALetGoThreadRunsToItsEnd)
{
    enum class LetGo { Detach, Destroy, MoveOver };
    // Destroy has no branch of its own: the thread object is simply left to go out of scope. The
    // thread is held at go until after that scope, so it is let go while still running, and done
    // shows that it carried on.
    for (LetGo how : {LetGo::Detach, LetGo::Destroy, LetGo::MoveOver}) {
        SCOPED_TRACE(static_cast<int>(how));
        // Declared outside the inner scope because the thread goes on using it after its osThread
        // object is gone.
        Gate gate;
        {
            osThread thread;
            ASSERT_TRUE(thread.Create(PassGate, &gate));
            if (how == LetGo::Detach) {
                thread.Detach();
                EXPECT_FALSE(thread.Owns());
            } else if (how == LetGo::MoveOver) {
                thread = osThread();
                EXPECT_FALSE(thread.Owns());
            }
        }
        gate.go.Set();
        EXPECT_TRUE(gate.done.Wait(kPatience));
    }
}

TEST(OsThread, LowerPriorityReachesThatThreadOnly)
{
    const int mainNice = getpriority(PRIO_PROCESS, 0);
    Gate gate;
    osThread thread;
    ASSERT_TRUE(thread.Create(PassGate, &gate));

    // The thread is still waiting at the gate, so its id is valid for getpriority. On Linux nice
    // values belong to single threads, and 19 is the weakest, so the main thread's value must stay
    // as it was.
    thread.SetPriority(-15);
    EXPECT_EQ(getpriority(PRIO_PROCESS, thread.Id()), 19);
    EXPECT_EQ(getpriority(PRIO_PROCESS, 0), mainNice);

    gate.go.Set();
    int32_t exitCode = -1;
    ASSERT_TRUE(thread.Join(exitCode));
    EXPECT_EQ(exitCode, 0);
}

TEST(OsEvent, AutoResetLetsOneWaiterThroughPerSet)
{
    osEvent event(true);
    event.Set();
    event.Set(); // already signalled: no second pass
    EXPECT_TRUE(event.Wait(0u));
    EXPECT_FALSE(event.Wait(0u));

    std::atomic<int> passed{0};
    std::vector<std::thread> waiters;
    for (int i = 0; i < 3; ++i) {
        waiters.emplace_back([&] {
            if (event.Wait(kPatience)) {
                ++passed;
            }
        });
    }
    // Waits for one waiter to pass before the next Set, because setting an event that is still
    // signalled adds no second pass. The short sleep then gives a waiter let through wrongly time
    // to show up in the count.
    for (int expected = 1; expected <= 3; ++expected) {
        event.Set();
        EXPECT_TRUE(Eventually([&] { return passed.load() >= expected; }));
        osSleep(2);
        EXPECT_EQ(passed.load(), expected);
    }
    for (auto& waiter : waiters) {
        waiter.join();
    }
    EXPECT_FALSE(event.Wait(0u));
}

TEST(OsEvent, ManualResetStaysSignalledForEveryWaiter)
{
    osEvent event(false);
    std::atomic<int> passed{0};
    std::vector<std::thread> waiters;
    for (int i = 0; i < 3; ++i) {
        waiters.emplace_back([&] {
            if (event.Wait(kPatience)) {
                ++passed;
            }
        });
    }
    // The waiters need not be waiting yet: the event stays signalled, so one that starts late
    // passes too.
    event.Set();
    for (auto& waiter : waiters) {
        waiter.join();
    }
    EXPECT_EQ(passed.load(), 3);
    EXPECT_TRUE(event.Wait(0u));
    // The untimed form must return at once as well, since the timed wait before it did not use up
    // the signal.
    event.Wait();
}

TEST(OsEvent, TimedWaitTimesOutUnlessSetMeanwhile)
{
    osEvent event(true);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(event.Wait(5u));
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(5));

    // Either order passes: if Set comes before the wait below begins, the event keeps the signal
    // for it. The thread is joined before the event it refers to goes out of scope.
    std::thread setter([&] {
        osSleep(2);
        event.Set();
    });
    EXPECT_TRUE(event.Wait(kPatience));
    setter.join();
}

} // namespace
