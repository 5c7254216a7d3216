// The record the mixer thread works on for one voice: the samples it plays,
// its gains, pitch, position and loop state, and the routine that adds it to
// the mix. The voice sets gains and pitch from the main thread while the
// mixer reads them without a lock, so those fields are atomics.
#pragma once

#include <atomic>
#include <cstdint>

struct dcSoundData;

// Rate of the mix in frames per second.
constexpr int32_t dcMixOutputRate = 44100;

enum class dcMixRoutine : uint8_t {
    None,        // nothing to play (no data, or data the mixer cannot read)
    Stereo,      // two-channel 16-bit data
    Mono,        // one-channel 16-bit data, the same sample on both sides
    AdvanceOnly, // keeps time without being heard
};

// One frame of the mixer's accumulation buffer.
struct dcStereoSum {
    int32_t left;
    int32_t right;
};

class dcSoundChannel {
public:
    dcSoundChannel() = default;
    dcSoundChannel(const dcSoundChannel&) = delete;
    dcSoundChannel& operator=(const dcSoundChannel&) = delete;

    // Stores volume and pan and derives the integer gains and the routine:
    // a volume of 0 or less keeps the channel's time but silences it.
    void SetGains(float volume, float pan);

    // Adds `frames` output frames of this channel to `sums` with its own
    // routine; true when its sound ended (the mixer then drops it).
    bool Mix(dcStereoSum* sums, int32_t frames, float playbackRate);
    // Moves the position as if `frames` output frames had been mixed.
    bool Advance(int32_t frames, float playbackRate);

    // Source frames per second at this pitch and playback rate.
    int32_t Rate(float playbackRate) const;

    std::atomic<dcSoundData*> data{nullptr}; // the voice holds its use count
    std::atomic<float> gainVolume{0.0f};
    std::atomic<float> pan{0.0f};
    std::atomic<float> priority{0.0f};
    std::atomic<int32_t> leftGain{0}; // 0..65,535
    std::atomic<int32_t> rightGain{0};
    std::atomic<float> pitch{1.0f};
    // -1 endless, 1 last pass, n > 1 passes left. Under the mixer lock.
    int32_t loopCount = 1;
    // In frames of the data.
    std::atomic<int32_t> position{0};
    std::atomic<dcMixRoutine> routine{dcMixRoutine::None};
    std::atomic<bool> playing{false};
    std::atomic<bool> ignoresPlaybackRate{false};

private:
    bool MixSamples(dcStereoSum* sums, int32_t frames, float playbackRate, bool stereo);
    // At the end of the data: true when this was the last pass, else one
    // pass is used up.
    bool LastPass();
};
