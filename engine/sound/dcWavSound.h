// A RIFF/WAVE file read through the mounted file systems. The audio device
// decodes it whole or streams it; 8-bit files are delivered as 16-bit.
#pragma once

#include "engine/sound/Sound.h"

class dcFile;

class dcWavSound : public Sound {
public:
    // Opens the resolved name and reads the header; a refused file logs why
    // and reads as an empty source.
    explicit dcWavSound(const dcString& name);
    ~dcWavSound() override;

    // Reads on from the play position, starting over while the loop count
    // allows, and reports every byte it filled from the file.
    int32_t Read(void* buffer, int32_t bytes) override;
    void SetLoopCount(int32_t count) override { m_loopCount = count; }
    // Moves to trunc(seconds x bytes per second), kept on a whole frame and
    // inside the data.
    void Seek(float seconds) override;
    float Tell() override;
    float Length() override;

    // Bytes from the start of the data (in delivered, 16-bit terms).
    int32_t Position() const { return m_position; }

private:
    bool ParseHeader();
    void SeekBytes(int32_t position);
    // Reads `bytes` delivered bytes at the play position; returns how many
    // the file gave.
    int32_t ReadRaw(uint8_t* out, int32_t bytes);

    dcFile* m_file = nullptr;
    int32_t m_dataStart = 0;
    int32_t m_position = 0;
    // 2 when the file holds 8-bit samples that are widened on reading.
    int32_t m_widen = 1;
};
