// Mixes the playing voices' channels into 16-bit stereo at 44,100 Hz for the
// audio device's mixer thread, 10 ms at a time, with a linear pan law and
// clipping. Voices add and remove their channels under its lock.
#pragma once

#include "engine/core/dcCriticalSection.h"
#include "engine/sound/dcSoundChannel.h"

#include <atomic>
#include <cstdint>
#include <vector>

class dcAudioMixer {
public:
    dcAudioMixer();
    dcAudioMixer(const dcAudioMixer&) = delete;
    dcAudioMixer& operator=(const dcAudioMixer&) = delete;

    // Mixes bytes / 4 frames into the accumulation buffer and returns the
    // frame count. Holds the lock for the whole chunk.
    int32_t Mix(int32_t bytes);
    // Writes the last chunk as interleaved 16-bit samples, each sum clamped
    // to -32,768..32,767. Mixer thread only.
    void WriteClipped(void* destination) const;

    // Guards the active list, the maximum mixed count and the playback rate.
    // Whoever also needs the device lock takes that one first.
    dcCriticalSection& Lock() { return m_lock; }

    // Under the lock.
    void AddChannel(dcSoundChannel* channel);
    void RemoveChannel(dcSoundChannel* channel);
    void SetMaxMixed(int32_t count);
    void SetPlaybackRate(float rate);

    // Muted, every channel keeps its time but none is heard.
    void SetMute(bool mute) { m_mute.store(mute); }
    bool IsMuted() const { return m_mute.load(); }

    int32_t GetMaxMixed() const { return m_maxMixed; }
    float GetPlaybackRate() const { return m_playbackRate; }
    int32_t OutputRate() const { return m_outputRate; }
    int32_t OutputBytesPerSecond() const { return m_outputBytesPerSecond; }
    // Under the lock.
    int32_t ActiveCount() const { return static_cast<int32_t>(m_active.size()); }

private:
    std::vector<dcStereoSum> m_sums;
    int32_t m_frames = 0;
    std::vector<dcSoundChannel*> m_removals;
    std::vector<dcSoundChannel*> m_active;
    dcCriticalSection m_lock;
    const int32_t m_outputRate = dcMixOutputRate;
    const int32_t m_outputBytesPerSecond = dcMixOutputRate * 4;
    int32_t m_maxMixed = 256;
    float m_playbackRate = 1.0f;
    std::atomic<bool> m_mute{false};
};
