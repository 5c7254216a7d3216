// The engine's sound service: plays sounds by name, plain or positional,
// decoded whole or streamed, now or through its loader threads. The engine
// makes the one device at start-up (dcCreateAudioDevice), updates it once a
// tick and deletes it at shutdown; game code plays and places voices on it.
#pragma once

#include "engine/core/dcString.h"
#include "engine/core/dcVector.h"
#include "engine/sound/dcAudioListener.h"

#include <cstdint>

class dcWindow;
class dcSoundVoice;
class Sound;

// The caller's object told when a queued sound has finished. The device
// fills `voice` when it makes the voice and clears it after the call.
class dcSoundHandle {
public:
    virtual void OnFinished() = 0;

    dcSoundVoice* voice = nullptr;

protected:
    ~dcSoundHandle() = default;
};

// What a voice is made from: the resolved file and the source that reads it.
struct dcSoundRequest {
    dcSoundRequest() = default;
    ~dcSoundRequest() { Release(); }
    dcSoundRequest(const dcSoundRequest&) = delete;
    dcSoundRequest& operator=(const dcSoundRequest&) = delete;

    // Deletes the source unless it was handed on (to a stream or a loader).
    void Release();
    // Hands the source on; the request no longer owns it.
    Sound* TakeSource();

    dcString fileName;
    bool positional = false;
    bool streamed = false;
    Sound* source = nullptr;
};

class dcAudioDevice {
public:
    virtual ~dcAudioDevice() = default;
    dcAudioDevice(const dcAudioDevice&) = delete;
    dcAudioDevice& operator=(const dcAudioDevice&) = delete;

    // Opens the sound output for the window (which only identifies the
    // application to the output; null will do). False leaves the device
    // silent: voices can still be made, nothing is heard.
    virtual bool Init(dcWindow* window) = 0;
    virtual void BeginFrame() {}
    // Places the positional voices and reaps at most one finished queued voice.
    virtual void Update(float dt) = 0;
    virtual void EndFrame() {}
    // The mix always runs at 44,100 Hz: accepted and ignored.
    virtual void SetSampleRate(int32_t kiloHertz) { (void)kiloHertz; }
    // How many voices are heard at most; the rest keep time silently.
    virtual void SetMaxMixedVoices(int32_t count) = 0;
    // A stopped voice for the request (which keeps owning a source it did
    // not hand on); the device lists it until DestroyVoice.
    virtual dcSoundVoice* CreateVoice(dcSoundRequest& request) = 0;
    virtual void DestroyVoice(dcSoundVoice* voice) = 0;
    // Hands the request to a free loader thread, which decodes it and plays
    // it once; dropped when all loaders are busy.
    virtual void QueueSound3D(dcSoundRequest& request, const dcVector3& position, float nearDistance,
                              float farDistance, float volume, dcSoundHandle* handle) = 0;
    virtual void QueueSound(dcSoundRequest& request, float volume, dcSoundHandle* handle) = 0;
    // The handle is never called back (its owner is going away).
    virtual void ForgetHandle(dcSoundHandle* handle) = 0;
    // 0 mutes the mix; any other level plays it at full level.
    virtual void SetMixLevel(float level) = 0;
    // Multiplies the rate of every voice that does not ignore it.
    virtual void SetPlaybackRate(float factor) = 0;

    // The options screen's name for SetMaxMixedVoices.
    void SetVoiceCount(int32_t count) { SetMaxMixedVoices(count); }

    dcAudioListener* GetListener() const { return m_listener; }
    // No other device of the run has it, not even one made later at this
    // one's address: what is kept for a device beyond its life (shared
    // voices) is keyed by it.
    uint64_t GetSerial() const { return m_serial; }

    // Resolves the name through the sound factory and makes the source for
    // it; false when the name resolves to nothing or no loader takes it.
    bool ResolveSound(const dcString& name, dcSoundRequest& request);
    // A stopped voice; a name that does not resolve gives one second of
    // silence ("Default"), neither positional nor streamed. `unused` is
    // accepted for callers that pass it.
    dcSoundVoice* PlaySound(const dcString& name, bool positional, bool streamed, bool unused = false);
    dcSoundVoice* PlaySound(const char* name, bool positional, bool streamed, bool unused = false);
    // Fire and forget; nothing when the volume is 0 or less or the name
    // does not resolve.
    void PlaySoundAsync(const dcString& name, float volume, dcSoundHandle* handle);
    void PlaySoundAsync(const char* name, float volume, dcSoundHandle* handle);
    void PlaySound3DAsync(const dcString& name, const dcVector3& position, float nearDistance, float farDistance,
                          float volume, dcSoundHandle* handle);
    void PlaySound3DAsync(const char* name, const dcVector3& position, float nearDistance, float farDistance,
                          float volume, dcSoundHandle* handle);

protected:
    explicit dcAudioDevice(dcAudioListener* listener);

    dcAudioListener* m_listener;

private:
    uint64_t m_serial;
};

// The program's audio device (a DS8Audio on the machine's sound output).
dcAudioDevice* dcCreateAudioDevice();
