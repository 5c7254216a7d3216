// Threads of the engine: the audio device's mixer, loader and stream threads
// are started, given a 0..1 priority and joined through dcThread.
#pragma once

#include "os/osThread.h"

#include <cstdint>

// A thread and its id. The one a dcThread holds owns the thread; the one
// handed to a running entry function only names the thread it runs on.
class dcThreadHandle {
public:
    dcThreadHandle() = default;
    explicit dcThreadHandle(uint32_t id) : m_id(id) {}
    virtual ~dcThreadHandle() = default;
    dcThreadHandle(const dcThreadHandle&) = delete;
    dcThreadHandle& operator=(const dcThreadHandle&) = delete;

    uint32_t Id() const { return m_id; }

private:
    friend class dcThread;

    osThread m_thread;
    uint32_t m_id = 0;
};

// What a started thread runs: its own handle object and the parameter given
// to Start; the result is the thread's exit code.
using dcThreadEntry = int32_t (*)(dcThreadHandle* self, void* parameter);

class dcThread {
public:
    dcThread() = default;
    // Closes: a thread still running is left to run on.
    ~dcThread();
    dcThread(const dcThread&) = delete;
    dcThread& operator=(const dcThread&) = delete;

    // Runs entry(self, parameter) on a new thread at a 0..1 priority. A null
    // entry is refused and changes nothing; otherwise a thread held before is
    // closed, and false means the new one could not be made.
    bool Start(dcThreadEntry entry, void* parameter, float priority);

    // Lets go of the thread without waiting; it runs on to its end.
    void Close();

    // Waits for the thread to end, lets go of it and returns its exit code;
    // -1 when no thread is held or a thread tries to join itself.
    int32_t Join();

    // Null when no thread is held.
    dcThreadHandle* Handle() const { return m_handle; }

private:
    dcThreadHandle* m_handle = nullptr;
};

// The platform priority (-15 idle .. 15 time critical) for a 0..1 value.
int32_t dcThreadPriorityFromValue(float value);
