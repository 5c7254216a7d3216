// A source of 16-bit PCM read front to back: the audio device decodes a whole
// file from one, or a stream thread keeps a streamed voice's ring filled from
// one. dcSilentSound ("Default") stands in for sounds that cannot be found.
#pragma once

#include "engine/core/dcString.h"

#include <cstdint>

// Highest sample rate a source takes from a file header; anything above is
// a damaged field (a streamed voice's ring is one second of it).
constexpr uint32_t dcMaxSoundRate = 384000;

// The PCM layout a source delivers.
struct dcSoundFormat {
    uint16_t formatTag = 0; // 1 = PCM
    uint16_t channels = 0;
    uint32_t sampleRate = 0; // Hz
    uint32_t bytesPerSecond = 0;
    uint16_t blockSize = 0; // bytes per frame
    uint16_t bitsPerSample = 0;
};

class Sound {
public:
    virtual ~Sound() = default;
    Sound(const Sound&) = delete;
    Sound& operator=(const Sound&) = delete;

    // Fills `bytes` bytes and returns how many came from the sound; the rest
    // of the buffer is zeros. Never negative.
    virtual int32_t Read(void* buffer, int32_t bytes) = 0;
    // -1 endless; otherwise how many more times the source starts over from
    // the beginning when it reaches its end.
    virtual void SetLoopCount(int32_t count) = 0;
    virtual void Seek(float seconds) = 0;
    virtual float Tell() = 0;
    virtual float Length() = 0;

    const dcString& GetName() const { return m_name; }
    const dcSoundFormat& Format() const { return m_format; }
    // Bytes of PCM in the whole sound.
    int32_t DataSize() const { return m_dataSize; }
    // False when the file was refused; such a source reads as empty.
    bool IsValid() const { return m_valid; }

protected:
    // The name gets a record of its own: a source moves to a loader or
    // stream thread, and string handles count their shares without atomics.
    explicit Sound(const dcString& name) : m_name(dcString::FromBytes(name.c_str(), name.Length())) {}

    // The layout a refused file reports: an empty 22,050 Hz mono 16-bit
    // sound, so nothing downstream divides by a zero field.
    void MakeEmpty();

    dcString m_name;
    int32_t m_loopCount = 1;
    dcSoundFormat m_format;
    int32_t m_dataSize = 0;
    bool m_valid = false;
};

// One second of silence under the name "Default".
class dcSilentSound : public Sound {
public:
    dcSilentSound();

    int32_t Read(void* buffer, int32_t bytes) override;
    void SetLoopCount(int32_t) override {}
    void Seek(float) override {}
    float Tell() override { return 0.0f; }
    float Length() override;
};
