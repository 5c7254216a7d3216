#include "engine/sound/dcAudioMixer.h"

#include <algorithm>

namespace {

// Higher priority first, then the higher gain volume.
bool HeardBefore(const dcSoundChannel* a, const dcSoundChannel* b)
{
    const float pa = a->priority.load(std::memory_order_relaxed);
    const float pb = b->priority.load(std::memory_order_relaxed);
    if (pa != pb) {
        return pa > pb;
    }
    return a->gainVolume.load(std::memory_order_relaxed) > b->gainVolume.load(std::memory_order_relaxed);
}

} // namespace

dcAudioMixer::dcAudioMixer()
{
    // Room for the largest chunk the device asks for, so mixing only resizes.
    m_sums.reserve(4096);
    m_active.reserve(m_maxMixed);
    m_removals.reserve(m_maxMixed);
}

int32_t dcAudioMixer::Mix(int32_t bytes)
{
    dcLockGuard guard(m_lock);
    const int32_t count = static_cast<int32_t>(m_active.size());
    if (count > m_maxMixed) {
        // A stable insertion sort in place: the list is nearly in order from
        // the chunk before, and std::stable_sort would take a buffer from the
        // heap on this thread every chunk. It also stays sound while the main
        // thread changes a priority in the middle of it.
        for (size_t i = 1; i < m_active.size(); ++i) {
            dcSoundChannel* channel = m_active[i];
            size_t j = i;
            for (; j > 0 && HeardBefore(channel, m_active[j - 1]); --j) {
                m_active[j] = m_active[j - 1];
            }
            m_active[j] = channel;
        }
    }
    m_frames = std::max(0, bytes / 4);
    m_sums.assign(static_cast<size_t>(m_frames), dcStereoSum{0, 0});

    const int32_t heard = m_mute.load() ? 0 : std::min(m_maxMixed, count);
    m_removals.clear();
    for (int32_t i = 0; i < count; ++i) {
        dcSoundChannel* channel = m_active[static_cast<size_t>(i)];
        const bool ended = i < heard ? channel->Mix(m_sums.data(), m_frames, m_playbackRate)
                                     : channel->Advance(m_frames, m_playbackRate);
        if (ended) {
            m_removals.push_back(channel);
        }
    }
    for (dcSoundChannel* channel : m_removals) {
        channel->playing.store(false);
        RemoveChannel(channel);
    }
    return m_frames;
}

void dcAudioMixer::WriteClipped(void* destination) const
{
    auto* out = static_cast<int16_t*>(destination);
    for (int32_t i = 0; i < m_frames; ++i) {
        const dcStereoSum& s = m_sums[static_cast<size_t>(i)];
        out[2 * i] = static_cast<int16_t>(std::clamp(s.left, -32768, 32767));
        out[2 * i + 1] = static_cast<int16_t>(std::clamp(s.right, -32768, 32767));
    }
}

void dcAudioMixer::AddChannel(dcSoundChannel* channel)
{
    dcLockGuard guard(m_lock);
    m_active.push_back(channel);
    // Every active channel may end in one chunk: the mixer thread then never
    // grows the removal list.
    m_removals.reserve(m_active.capacity());
}

void dcAudioMixer::RemoveChannel(dcSoundChannel* channel)
{
    dcLockGuard guard(m_lock);
    auto it = std::find(m_active.begin(), m_active.end(), channel);
    if (it != m_active.end()) {
        m_active.erase(it);
    }
}

void dcAudioMixer::SetMaxMixed(int32_t count)
{
    dcLockGuard guard(m_lock);
    m_maxMixed = std::max(0, count);
}

void dcAudioMixer::SetPlaybackRate(float rate)
{
    dcLockGuard guard(m_lock);
    m_playbackRate = rate;
}
