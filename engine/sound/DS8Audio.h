// The audio device: mixes every playing voice itself into one looping ring
// of 16-bit stereo at 44,100 Hz on a mixer thread, keeps decoded sounds in a
// cache by file name, and decodes queued sounds on four loader threads.
// Made by dcCreateAudioDevice; tests hand it a manual-clock output.
#pragma once

#include "engine/core/dcCriticalSection.h"
#include "engine/core/dcThread.h"
#include "engine/sound/dcAudioDevice.h"
#include "engine/sound/dcAudioListener.h"
#include "engine/sound/dcAudioLoader.h"
#include "engine/sound/dcAudioMixer.h"
#include "engine/sound/dcSoundCache.h"

#include <atomic>
#include <memory>
#include <vector>

class osSoundOutput;

class DS8Audio : public dcAudioDevice {
public:
    // Takes `output`; null means the machine's own, opened by Init.
    explicit DS8Audio(osSoundOutput* output = nullptr);
    // Ends the mixer, loader and stream threads (each joined) before the
    // voices, the cache and the output they use go away. Voices still
    // listed (made by CreateVoice or queued) are deleted with the device.
    ~DS8Audio() override;

    bool Init(dcWindow* window) override;
    void Update(float dt) override;
    void SetMaxMixedVoices(int32_t count) override;
    dcSoundVoice* CreateVoice(dcSoundRequest& request) override;
    void DestroyVoice(dcSoundVoice* voice) override;
    void QueueSound3D(dcSoundRequest& request, const dcVector3& position, float nearDistance, float farDistance,
                      float volume, dcSoundHandle* handle) override;
    void QueueSound(dcSoundRequest& request, float volume, dcSoundHandle* handle) override;
    void ForgetHandle(dcSoundHandle* handle) override;
    void SetMixLevel(float level) override;
    void SetPlaybackRate(float factor) override;

    dcAudioMixer& Mixer() { return m_mixer; }
    const dcAudioListener& Listener() const { return m_listenerPart; }
    // Guards the voices, the pending voices, the cache and the loader slots.
    dcCriticalSection& DeviceLock() { return m_lock; }
    // Bytes of the ring the mixer writes (32,768 once Init succeeded).
    uint32_t RingSize() const { return m_ringSize; }
    bool IsMixing() const { return m_mixing.load(); }

    // For tests and diagnostics, each under the device lock.
    int32_t CacheCount();
    int32_t VoiceCount();
    int32_t PendingCount();
    int32_t ReadyLoaderCount();

    // Loader thread: decodes the slot's job under the device lock and
    // starts its voice once.
    void RunLoaderJob(dcAudioLoader& loader);
    // A voice being deleted leaves the device's lists.
    void ForgetVoice(dcSoundVoice* voice);

private:
    struct Pending {
        dcSoundVoice* voice;
        dcSoundHandle* handle;
    };

    static int32_t MixerThreadMain(dcThreadHandle* self, void* parameter);
    void RunMixer();
    // Under the device lock: the cached decoded data of the file, decoding
    // it from the source on a miss.
    dcSoundData* DecodedData(const dcString& fileName, Sound& source);
    dcAudioLoader* FreeLoader();

    dcAudioListener m_listenerPart{&m_lock};
    std::unique_ptr<osSoundOutput> m_output;
    uint32_t m_ringSize = 0;
    dcSoundCache m_cache;
    std::vector<dcSoundVoice*> m_voices;
    std::vector<Pending> m_pending;
    dcCriticalSection m_lock;
    std::unique_ptr<dcAudioLoader> m_loaders[4];
    std::atomic<bool> m_mixing{false};
    dcThread m_mixerThread;
    dcAudioMixer m_mixer;
};
