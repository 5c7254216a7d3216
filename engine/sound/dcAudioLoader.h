// One of the audio device's four loader threads: it sleeps on its event
// until the main thread hands it a queued sound, then has the device decode
// and start it. The slot's job fields are read and written under the device
// lock only; the ready flag tells the main thread the loader is free.
#pragma once

#include "engine/core/dcEvent.h"
#include "engine/core/dcThread.h"

#include <atomic>

class DS8Audio;
class Sound;
class dcSoundHandle;
class dcSoundVoice;

class dcAudioLoader {
public:
    explicit dcAudioLoader(DS8Audio* device) : m_device(device) {}
    // Quits (joined) if still running.
    ~dcAudioLoader();
    dcAudioLoader(const dcAudioLoader&) = delete;
    dcAudioLoader& operator=(const dcAudioLoader&) = delete;

    // Starts the thread at the given priority; the slot is ready from then on.
    bool Start(float priority);
    // Sets the quit flag, wakes the thread and waits for it to end. A job
    // handed over but not taken stays in the slot.
    void Quit();

    bool IsReady() const { return m_ready.load(std::memory_order_acquire); }
    // Under the device lock, while ready: stores the job, clears the ready
    // flag and wakes the thread.
    void Hand(dcSoundVoice* voice, Sound* source, dcSoundHandle* handle);

    // The job; under the device lock.
    dcSoundVoice* voice = nullptr;
    Sound* source = nullptr;
    dcSoundHandle* handle = nullptr;

private:
    static int32_t ThreadMain(dcThreadHandle* self, void* parameter);
    void Run();

    DS8Audio* m_device;
    dcEvent m_wake{true};
    std::atomic<bool> m_ready{false};
    std::atomic<bool> m_quit{false};
    dcThread m_thread;
};
