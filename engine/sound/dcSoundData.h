// The samples voices play: a whole decoded sound, shared by name through the
// audio device's cache, or the one-second ring a stream thread keeps filled.
#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

class Sound;

struct dcSoundData {
    // Interleaved 16-bit little-endian PCM.
    std::vector<uint8_t> samples;
    int32_t frameCount = 0;
    int32_t sampleRate = 0;
    // Voice channels playing it; the cache frees data nobody uses.
    std::atomic<int32_t> useCount{0};
    uint8_t stereo = 0;
    uint8_t is16Bit = 0;
    // A stream thread bumps this (release) after each write into the ring and
    // the mixer reads it (acquire) before mixing, so the new samples are seen.
    std::atomic<uint32_t> published{0};

    int32_t Channels() const { return stereo ? 2 : 1; }
    int32_t BytesPerFrame() const { return Channels() * 2; }
    const int16_t* Samples16() const { return reinterpret_cast<const int16_t*>(samples.data()); }
};

// Streamed: an empty one-second ring in the source's format, nothing read.
// Otherwise the whole source, read until it is filled or the source runs dry
// (the source is not started over); a source that delivers less than its
// header promised gives only what it delivered. Never null.
dcSoundData* dcMakeSoundData(Sound& source, bool streamed);
