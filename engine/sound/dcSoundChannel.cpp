/*
 * Turns a voice's volume, pan and pitch into integer gains and a frame step, then adds its samples
 * to the mixer's sums or only moves its position. SetGains picks the routine from the volume and
 * the data present at that moment, so it must run after the data is set. MixSamples and Advance
 * both take their speed from Rate and ask LastPass at the end of the data, so a silent channel
 * uses up its loops too.
 */
#include "engine/sound/dcSoundChannel.h"

#include "engine/sound/dcSoundData.h"

#include <algorithm>
#include <cmath>

namespace {

// Keeps the per-frame steps well inside int32 however the pitch and the
// playback rate are set.
constexpr float kMaxRate = 100000000.0f;

int32_t GainFromLevel(float level)
{
    return static_cast<int32_t>(std::clamp(level, 0.0f, 1.0f) * 65535.0f);
}

} // namespace

void dcSoundChannel::SetGains(float volume, float newPan)
{
    if (std::isnan(newPan)) {
        newPan = 0.0f;
    }
    gainVolume.store(volume, std::memory_order_relaxed);
    pan.store(newPan, std::memory_order_relaxed);
    const dcSoundData* d = data.load(std::memory_order_acquire);
    // Written this way round so that a NaN volume counts as silent. The integer gains keep their
    // old values, which AdvanceOnly does not read.
    if (!(volume > 0.0f)) {
        routine.store(d != nullptr ? dcMixRoutine::AdvanceOnly : dcMixRoutine::None, std::memory_order_relaxed);
        return;
    }
    float left = volume;
    float right = volume;
    // Only the side away from the pan is turned down: volume 1 with pan 0.5 gives left 32767 and
    // right 65535. A pan beyond 1 makes that level negative, and GainFromLevel clamps it to 0.
    if (newPan > 0.0f) {
        left = volume * (1.0f - newPan);
    } else {
        right = volume * (1.0f + newPan);
    }
    leftGain.store(GainFromLevel(left), std::memory_order_relaxed);
    rightGain.store(GainFromLevel(right), std::memory_order_relaxed);
    dcMixRoutine r = dcMixRoutine::None;
    // The mixer reads 16-bit data only (8-bit files are widened when read).
    if (d != nullptr && d->is16Bit) {
        r = d->stereo ? dcMixRoutine::Stereo : dcMixRoutine::Mono;
    }
    routine.store(r, std::memory_order_relaxed);
}

int32_t dcSoundChannel::Rate(float playbackRate) const
{
    const dcSoundData* d = data.load(std::memory_order_acquire);
    if (d == nullptr) {
        return 0;
    }
    float r = static_cast<float>(d->sampleRate) * pitch.load(std::memory_order_relaxed);
    if (!ignoresPlaybackRate.load(std::memory_order_relaxed)) {
        r *= playbackRate;
    }
    // Zero, negative and NaN rates all become 0, which holds the position still.
    if (!(r > 0.0f)) {
        return 0;
    }
    return static_cast<int32_t>(std::min(r, kMaxRate));
}

// A count of 3 gives three passes: two calls lower it to 1 and return false, the third returns
// true. A count of 0 acts like 1.
bool dcSoundChannel::LastPass()
{
    if (loopCount == -1) {
        return false;
    }
    if (loopCount <= 1) {
        return true;
    }
    --loopCount;
    return false;
}

bool dcSoundChannel::Mix(dcStereoSum* sums, int32_t frames, float playbackRate)
{
    switch (routine.load(std::memory_order_relaxed)) {
    case dcMixRoutine::Stereo:
        return MixSamples(sums, frames, playbackRate, true);
    case dcMixRoutine::Mono:
        return MixSamples(sums, frames, playbackRate, false);
    case dcMixRoutine::AdvanceOnly:
        return Advance(frames, playbackRate);
    case dcMixRoutine::None:
        break;
    }
    return false;
}

bool dcSoundChannel::MixSamples(dcStereoSum* sums, int32_t n, float playbackRate, bool stereo)
{
    const dcSoundData* d = data.load(std::memory_order_acquire);
    if (d == nullptr) {
        return false;
    }
    const int32_t frames = d->frameCount;
    if (frames <= 0) {
        // Nothing to play: end at once instead of wrapping forever.
        position.store(0, std::memory_order_relaxed);
        return true;
    }
    (void)d->published.load(std::memory_order_acquire);
    const int16_t* s = d->Samples16();
    const int32_t lg = leftGain.load(std::memory_order_relaxed);
    const int32_t rg = rightGain.load(std::memory_order_relaxed);
    auto add = [&](int32_t i, int32_t g) {
        const int32_t l = stereo ? s[2 * g] : s[g];
        const int32_t r = stereo ? s[2 * g + 1] : s[g];
        // The product fits int32 even at the extremes: 32768 * 65535 is 2147450880.
        sums[i].left += l * lg / 65535;
        sums[i].right += r * rg / 65535;
    };

    const int32_t rate = Rate(playbackRate);
    int32_t pos = std::max(0, position.load(std::memory_order_relaxed));
    if (rate == dcMixOutputRate) {
        for (int32_t i = 0; i < n; ++i) {
            // Tested before the read, so a sound that ends exactly with a chunk is reported as
            // ended only in the next one.
            if (pos >= frames) {
                pos = 0;
                if (LastPass()) {
                    position.store(0, std::memory_order_release);
                    return true;
                }
            }
            add(i, pos);
            ++pos;
        }
        position.store(pos, std::memory_order_release);
        return false;
    }

    const float step = static_cast<float>(rate) / static_cast<float>(dcMixOutputRate);
    for (int32_t i = 0; i < n; ++i) {
        const int32_t f = static_cast<int32_t>(step * static_cast<float>(i));
        int32_t g = pos + f;
        if (g >= frames) {
            if (LastPass()) {
                position.store(0, std::memory_order_release);
                return true;
            }
            // From here on positions count from the start of the data again.
            pos = -f;
            // With 100 frames, pos 90 and step 2, i = 5 gives f = 10 and g = 100: pos becomes -10,
            // g wraps to 0 and the next frame reads 2.
            g %= frames;
        }
        add(i, g);
    }
    // May lie at or past the end; the first frame of the next chunk then wraps it.
    position.store(pos + static_cast<int32_t>(step * static_cast<float>(n)), std::memory_order_release);
    return false;
}

bool dcSoundChannel::Advance(int32_t n, float playbackRate)
{
    const dcSoundData* d = data.load(std::memory_order_acquire);
    if (d == nullptr) {
        return false;
    }
    const int32_t frames = d->frameCount;
    if (frames <= 0) {
        position.store(0, std::memory_order_relaxed);
        return true;
    }
    const int32_t rate = Rate(playbackRate);
    const int32_t moved =
        rate == dcMixOutputRate ? n
                                : static_cast<int32_t>(static_cast<float>(rate) / dcMixOutputRate * static_cast<float>(n));
    int32_t pos = std::max(0, position.load(std::memory_order_relaxed)) + moved;
    if (pos >= frames && loopCount == -1) {
        pos %= frames;
    }
    // One chunk can cross the end several times, and each crossing costs a pass: position 250 in
    // 100 frames with 3 passes left ends at 50 with 1 left.
    while (pos >= frames) {
        if (LastPass()) {
            position.store(0, std::memory_order_release);
            return true;
        }
        pos -= frames;
    }
    position.store(pos, std::memory_order_release);
    return false;
}
