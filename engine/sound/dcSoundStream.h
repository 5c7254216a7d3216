// The thread behind a streamed voice: it keeps the voice's one-second ring
// filled from the source ahead of where the mixer reads. The voice owns it;
// stopping it wakes the thread and joins it before the ring can go away.
#pragma once

#include "engine/core/dcCriticalSection.h"
#include "engine/core/dcEvent.h"
#include "engine/core/dcThread.h"

#include <atomic>
#include <cstdint>

class Sound;
class dcSoundVoice;

class dcSoundStream {
public:
    // Owns the source from here on.
    dcSoundStream(dcSoundVoice* voice, Sound* source);
    // Stops the thread (joined) and deletes the source.
    ~dcSoundStream();
    dcSoundStream(const dcSoundStream&) = delete;
    dcSoundStream& operator=(const dcSoundStream&) = delete;

    bool Start(float priority);
    // Clears the running flag, wakes the thread and waits for it to end.
    void Stop();

    // Moves the source; a voice that is not playing also starts its ring
    // over (read position 0, write position a quarter of the ring, silence
    // before it).
    void Seek(float seconds, bool playing);
    float Tell();
    float Length();
    void SetLoopCount(int32_t count);

    // In frames of the ring.
    int32_t WritePosition() const { return m_writePosition.load(); }
    bool IsRunning() const { return m_running.load(); }

private:
    static int32_t ThreadMain(dcThreadHandle* self, void* parameter);
    void Run();
    // Up to four reads into the ring, each up to the mixer's position.
    void Fill();

    std::atomic<int32_t> m_writePosition{0};
    std::atomic<bool> m_running{false};
    dcSoundVoice* m_voice;
    Sound* m_source;
    // Guards the source and the write position against Seek.
    dcCriticalSection m_lock;
    dcEvent m_wake{true};
    dcThread m_thread;
};
