/*
 * Turns the calls of game code into state on one mixer channel: gains, pitch, position, loop count
 * and data. Plain settings are stored straight into the channel, while joining or leaving the
 * mixer happens under the mixer's lock. A positional voice keeps its volume and pitch until
 * Update3D combines them with its place. With a stream attached, Seek, Tell and Length go to the
 * stream instead of the data. The data must be set before AttachStream, since the stream takes its
 * first write position from it.
 */
#include "engine/sound/dcSoundVoice.h"

#include "engine/sound/DS8Audio.h"
#include "engine/sound/dcAudioMixer.h"
#include "engine/sound/dcSoundData.h"
#include "engine/sound/dcSoundStream.h"

#include <algorithm>
#include <cmath>

namespace {

// Clamps, and gives `fallback` for a value that is not a number.
float Clamped(float value, float low, float high, float fallback)
{
    return std::isnan(value) ? fallback : std::clamp(value, low, high);
}

} // namespace

dcSoundVoice::dcSoundVoice(DS8Audio* device, dcSoundData* data) : m_device(device)
{
    if (data != nullptr) {
        data->useCount.fetch_add(1);
    }
    m_channel.data.store(data);
    m_channel.SetGains(m_effectiveVolume, 0.0f);
}

dcSoundVoice::~dcSoundVoice()
{
    {
        // The channel leaves the mixer before its data is released below. The lock ends with this
        // block, so joining the stream thread does not hold up the mixer.
        dcLockGuard guard(m_device->Mixer().Lock());
        m_device->Mixer().RemoveChannel(&m_channel);
        m_channel.playing.store(false);
    }
    if (m_stream != nullptr) {
        // Joins the stream thread before the ring it writes can go away.
        delete m_stream;
        m_stream = nullptr;
    }
    m_3d.reset();
    if (dcSoundData* data = m_channel.data.exchange(nullptr)) {
        data->useCount.fetch_sub(1);
    }
    m_device->ForgetVoice(this);
}

void dcSoundVoice::SetVolume(float volume)
{
    // Not a number gives 0, which is silence. An own volume of 0.5 in a group at 0.4 has the
    // effective volume 0.2; a positional voice passes it on at its next Update3D.
    m_volume = Clamped(volume, 0.0f, 1.0f, 0.0f);
    m_effectiveVolume = m_volume * GroupVolume();
    if (m_3d == nullptr) {
        m_channel.SetGains(m_effectiveVolume, m_channel.pan.load());
    }
}

void dcSoundVoice::SetEffectiveVolume(float volume)
{
    // The own volume stays as it was, so the next SetVolume, even one caused by the group,
    // replaces this value.
    m_effectiveVolume = volume;
    if (m_3d == nullptr) {
        m_channel.SetGains(m_effectiveVolume, m_channel.pan.load());
    }
}

void dcSoundVoice::SetData(dcSoundData* data)
{
    // The new use is counted before the old one is dropped, so setting the same data again never
    // takes its count to zero.
    if (data != nullptr) {
        data->useCount.fetch_add(1);
    }
    if (dcSoundData* old = m_channel.data.exchange(data)) {
        old->useCount.fetch_sub(1);
    }
    // The routine depends on the data's layout.
    m_channel.SetGains(m_channel.gainVolume.load(), m_channel.pan.load());
}

bool dcSoundVoice::AttachStream(Sound* source)
{
    delete m_stream;
    m_stream = new dcSoundStream(this, source);
    return m_stream->Start(0.75f);
}

dcSoundVoice* dcSoundVoice::Clone()
{
    auto* clone = new dcSoundVoice(m_device, Data());
    if (m_3d != nullptr) {
        clone->Enable3D();
    }
    return clone;
}

void dcSoundVoice::Play(bool loop)
{
    dcAudioMixer& mixer = m_device->Mixer();
    dcLockGuard guard(mixer.Lock());
    if (m_stream != nullptr) {
        // The ring loops forever; the source decides whether the music does.
        // A source's count is how often it starts over, so played once it
        // starts over never (1 would play it twice).
        m_channel.loopCount = -1;
        m_stream->SetLoopCount(loop ? -1 : 0);
    } else {
        m_channel.loopCount = loop ? -1 : 1;
    }
    if (!m_channel.playing.load()) {
        m_channel.playing.store(true);
        // Gains and pitch are worked out before the channel joins the mixer, so the first mix does
        // not use those of an earlier place.
        if (m_3d != nullptr) {
            Update3D(m_device->Listener());
        }
        mixer.AddChannel(&m_channel);
    }
}

void dcSoundVoice::Stop()
{
    dcAudioMixer& mixer = m_device->Mixer();
    dcLockGuard guard(mixer.Lock());
    // The position is not touched here, so a later Play carries on from it. A stream thread keeps
    // running.
    mixer.RemoveChannel(&m_channel);
    m_channel.playing.store(false);
}

void dcSoundVoice::Rewind()
{
    m_channel.position.store(0);
}

void dcSoundVoice::StopAndRewind()
{
    Stop();
    Rewind();
}

void dcSoundVoice::SetPitch(float pitch)
{
    m_pitch = Clamped(pitch, 0.1f, 10.0f, 1.0f);
    if (m_3d == nullptr) {
        m_channel.pitch.store(m_pitch);
    }
}

void dcSoundVoice::SetIgnorePlaybackRate(bool ignore)
{
    m_channel.ignoresPlaybackRate.store(ignore);
}

void dcSoundVoice::SetPriority(float priority)
{
    m_channel.priority.store(priority);
}

void dcSoundVoice::Seek(float seconds)
{
    if (m_stream != nullptr) {
        m_stream->Seek(seconds, IsPlaying());
        return;
    }
    const dcSoundData* data = Data();
    // Not a number would pass through the clamp below unchanged, and converting it to an integer
    // is undefined.
    if (data == nullptr || std::isnan(seconds)) {
        return;
    }
    // Kept inside the data: a negative place would read before it.
    const double frame = std::clamp(static_cast<double>(data->sampleRate) * seconds, 0.0,
                                    static_cast<double>(data->frameCount));
    m_channel.position.store(static_cast<int32_t>(frame));
}

float dcSoundVoice::Tell()
{
    if (m_stream != nullptr) {
        return m_stream->Tell();
    }
    const dcSoundData* data = Data();
    if (data == nullptr || data->sampleRate <= 0) {
        return 0.0f;
    }
    return static_cast<float>(m_channel.position.load()) / static_cast<float>(data->sampleRate);
}

float dcSoundVoice::Length()
{
    if (m_stream != nullptr) {
        return m_stream->Length();
    }
    const dcSoundData* data = Data();
    if (data == nullptr || data->sampleRate <= 0) {
        return 0.0f;
    }
    // For example, 176400 bytes of stereo at 44100 Hz, 4 bytes per frame, last 1 second.
    return static_cast<float>(data->samples.size()) /
           (static_cast<float>(data->sampleRate) * static_cast<float>(data->BytesPerFrame()));
}

bool dcSoundVoice::IsPlaying()
{
    return m_channel.playing.load();
}

void dcSoundVoice::Disable3D()
{
    // The channel keeps the last gain, pan and pitch from Update3D until SetVolume, SetPan or
    // SetPitch stores new ones.
    m_3d.reset();
}

void dcSoundVoice::Enable3D()
{
    if (m_3d == nullptr) {
        m_3d = std::make_unique<Placement>();
    }
}

void dcSoundVoice::SetPan(float pan)
{
    pan = Clamped(pan, -1.0f, 1.0f, 0.0f);
    if (m_3d == nullptr) {
        m_channel.SetGains(m_channel.gainVolume.load(), pan);
    }
}

void dcSoundVoice::SetRange(float nearDistance, float farDistance)
{
    if (m_3d != nullptr) {
        m_3d->nearDistance = nearDistance;
        m_3d->farDistance = farDistance;
        // Must change together with farDistance, because Update3D tests the squared distance
        // against it.
        m_3d->farSquared = farDistance * farDistance;
    }
}

void dcSoundVoice::Set3DPosition(const dcVector3& position)
{
    if (m_3d != nullptr) {
        m_3d->position = position;
    }
}

void dcSoundVoice::Set3DVelocity(const dcVector3& velocity)
{
    if (m_3d != nullptr) {
        m_3d->velocity = velocity;
    }
}

void dcSoundVoice::Update3D(const dcAudioListener& listener)
{
    if (m_3d == nullptr) {
        return;
    }
    const dcVector3 d = m_3d->position - listener.GetPosition();
    const float s = d.LengthSq();
    float gain = 0.0f;
    float pan = 0.0f;
    // Beyond the range gain and pan stay 0, and no square root is needed. Exactly at the far
    // distance the code still goes in, and the fade brings the gain to 0.
    if (!(s > m_3d->farSquared)) {
        // The part of the offset that lies along the listener's axis in column 0; divided by the
        // distance it becomes the pan.
        const float x = d.x * listener.Orientation(0, 0) + d.y * listener.Orientation(1, 0) +
                        d.z * listener.Orientation(2, 0);
        const float dist = std::sqrt(s);
        const float nearDistance = m_3d->nearDistance;
        const float farDistance = m_3d->farDistance;
        // An empty fade range (near = far) is a hard edge, not a division by 0.
        float fade = 0.0f;
        if (farDistance > nearDistance) {
            // With near 10, far 30 and a distance of 20 the fade is 0.5, so half the effective
            // volume remains; an x of 12 then pans to 0.6.
            fade = Clamped((dist - nearDistance) / (farDistance - nearDistance), 0.0f, 1.0f, 1.0f);
        } else if (dist > nearDistance) {
            fade = 1.0f;
        }
        gain = (1.0f - fade) * m_effectiveVolume;
        // At the listener there is no direction: centred.
        pan = dist > 0.0f ? Clamped(x / dist, -1.0f, 1.0f, 0.0f) : 0.0f;
    }
    m_channel.SetGains(gain, pan);
    m_channel.pitch.store(m_pitch);
}
