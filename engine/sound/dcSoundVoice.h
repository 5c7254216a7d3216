// One playing instance of a sound: game code gets it from the audio device,
// keeps it and plays, stops, pans, pitches and places it. Its channel is the
// record the mixer thread reads; a streamed voice also owns the stream
// thread that keeps its one-second ring filled. Main thread only (the
// device's loader threads start queued voices under the device lock).
#pragma once

#include "engine/core/dcVector.h"
#include "engine/sound/dcSoundChannel.h"
#include "engine/sound/dcVolumeGroup.h"

#include <memory>

class DS8Audio;
class Sound;
class dcAudioListener;
class dcSoundStream;
struct dcSoundData;

class dcSoundVoice : public dcVolumeNode {
public:
    // Plays `data` (which may come later, for a queued voice), holding one
    // use of it.
    dcSoundVoice(DS8Audio* device, dcSoundData* data);

    // Clamped to 0..1; effective volume = own x the group's effective volume.
    void SetVolume(float volume) override;
    // The own volume.
    float GetVolume() override { return m_volume; }
    // Stops it, ends its stream thread (joined), releases its data and
    // leaves its group and the device's lists.
    ~dcSoundVoice() override;

    // A new voice on the same data (positional when this one is); volume,
    // pitch, pan, priority and place are not copied, and the device does not
    // list it: the caller deletes it.
    virtual dcSoundVoice* Clone();
    // Starts it (placing a positional voice first) or, when it already plays,
    // only changes whether it loops.
    virtual void Play(bool loop);
    virtual void Stop();
    virtual void Rewind();
    virtual void StopAndRewind();
    // Clamped to 0.1..10.
    virtual void SetPitch(float pitch);
    virtual void SetIgnorePlaybackRate(bool ignore);
    // Higher priorities are heard first when more voices play than are mixed.
    virtual void SetPriority(float priority);
    virtual void Seek(float seconds);
    virtual float Tell();
    virtual float Length();
    virtual bool IsPlaying();
    virtual void Disable3D();
    // Makes it positional: at the origin, range 0..1, until placed.
    virtual void Enable3D();
    // Clamped to -1..1; a positional voice takes its pan from its place.
    virtual void SetPan(float pan);
    // Full volume up to `nearDistance`, silent from `farDistance`.
    virtual void SetRange(float nearDistance, float farDistance);
    virtual void Set3DPosition(const dcVector3& position);
    virtual void Set3DVelocity(const dcVector3& velocity);

    // A per-voice factor game code sets (1.0); stored only.
    void SetFactor(float factor) { m_factor = factor; }
    float GetFactor() const { return m_factor; }

    // Gain and pan from the place relative to the listener, and the pitch.
    void Update3D(const dcAudioListener& listener);
    bool Is3D() const { return m_3d != nullptr; }
    float GetEffectiveVolume() const { return m_effectiveVolume; }
    float GetPitch() const { return m_pitch; }

    dcSoundChannel& Channel() { return m_channel; }
    dcSoundData* Data() const { return m_channel.data.load(); }
    dcSoundStream* Stream() const { return m_stream; }
    DS8Audio* Device() const { return m_device; }

    // Device use: the data a queued voice plays once it is decoded; the
    // volume a queued voice was asked at; the stream of a streamed voice.
    void SetData(dcSoundData* data);
    void SetEffectiveVolume(float volume);
    bool AttachStream(Sound* source);

private:
    // The place of a positional voice.
    struct Placement {
        dcVector3 position = dcVector3Zero;
        dcVector3 velocity = dcVector3Zero;
        float nearDistance = 0.0f;
        float farDistance = 1.0f;
        float farSquared = 1.0f;
    };

    DS8Audio* m_device;
    dcSoundChannel m_channel;
    dcSoundStream* m_stream = nullptr;
    float m_effectiveVolume = 1.0f;
    float m_pitch = 1.0f;
    std::unique_ptr<Placement> m_3d;
    float m_factor = 1.0f;
};
