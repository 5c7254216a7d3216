#include "os/osThread.h"

#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <new>
#include <thread>

// Shared by the owner and the running thread, so either may go first.
struct osThreadState {
    pthread_t thread{};
    osThreadRoutine routine = nullptr;
    void* parameter = nullptr;

    std::mutex lock;
    std::condition_variable started;
    bool idKnown = false;
    // Set under the lock as the routine returns: while it is clear and the
    // lock is held the thread is alive, so its kernel id cannot be reused.
    bool finished = false;
    uint32_t id = 0;
    int32_t exitCode = 0;
};

namespace {

std::atomic<osThreadCreateHook> g_createHook{nullptr};

void* ThreadMain(void* argument)
{
    auto* handOver = static_cast<std::shared_ptr<osThreadState>*>(argument);
    std::shared_ptr<osThreadState> state = std::move(*handOver);
    delete handOver;

    {
        std::lock_guard<std::mutex> guard(state->lock);
        state->id = osCurrentThreadId();
        state->idKnown = true;
    }
    state->started.notify_all();

    const int32_t exitCode = state->routine(state->parameter);

    std::lock_guard<std::mutex> guard(state->lock);
    state->exitCode = exitCode;
    state->finished = true;
    return nullptr;
}

// Threads run under the normal time-sharing policy, where the only per-thread
// knob is the nice value (19 lowest, -20 highest).
int NiceFromPriority(int32_t priority)
{
    if (priority <= -15) {
        return 19;
    }
    if (priority >= 15) {
        return -20;
    }
    return std::clamp(-priority * 5, -20, 19);
}

} // namespace

osThread::~osThread()
{
    Detach();
}

osThread::osThread(osThread&& other) noexcept
    : m_state(std::move(other.m_state))
{
}

osThread& osThread::operator=(osThread&& other) noexcept
{
    if (this != &other) {
        Detach();
        m_state = std::move(other.m_state);
    }
    return *this;
}

bool osThread::Create(osThreadRoutine routine, void* parameter)
{
    if (m_state || routine == nullptr) {
        return false;
    }
    const osThreadCreateHook hook = g_createHook.load();
    if (hook != nullptr && !hook()) {
        return false;
    }

    std::shared_ptr<osThreadState> state;
    try {
        state = std::make_shared<osThreadState>();
    } catch (...) {
        return false;
    }
    state->routine = routine;
    state->parameter = parameter;

    auto* handOver = new (std::nothrow) std::shared_ptr<osThreadState>(state);
    if (handOver == nullptr) {
        return false;
    }
    pthread_t thread;
    if (pthread_create(&thread, nullptr, ThreadMain, handOver) != 0) {
        delete handOver;
        return false;
    }
    state->thread = thread;

    // The caller gets the id with the thread, as it would from the platform.
    std::unique_lock<std::mutex> guard(state->lock);
    state->started.wait(guard, [&] { return state->idKnown; });
    guard.unlock();

    m_state = std::move(state);
    return true;
}

bool osThread::Join(int32_t& exitCode)
{
    if (!m_state || pthread_equal(m_state->thread, pthread_self())) {
        return false;
    }
    if (pthread_join(m_state->thread, nullptr) != 0) {
        return false;
    }
    exitCode = m_state->exitCode;
    m_state.reset();
    return true;
}

void osThread::Detach()
{
    if (!m_state) {
        return;
    }
    pthread_detach(m_state->thread);
    m_state.reset();
}

void osThread::SetPriority(int32_t priority)
{
    if (!m_state) {
        return;
    }
    std::lock_guard<std::mutex> guard(m_state->lock);
    if (!m_state->finished) {
        // On Linux, PRIO_PROCESS with a thread id reaches that one thread.
        setpriority(PRIO_PROCESS, static_cast<id_t>(m_state->id), NiceFromPriority(priority));
    }
}

uint32_t osThread::Id() const
{
    return m_state ? m_state->id : 0;
}

uint32_t osCurrentThreadId()
{
    return static_cast<uint32_t>(gettid());
}

void osSleep(uint32_t milliseconds)
{
    if (milliseconds == 0) {
        std::this_thread::yield();
        return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

osThreadCreateHook osSetThreadCreateHook(osThreadCreateHook hook)
{
    return g_createHook.exchange(hook);
}
