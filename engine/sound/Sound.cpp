/*
 * Sets up the layout of an empty sound and builds on it a source that delivers only zeros.
 */
#include "engine/sound/Sound.h"

#include <cstring>

void Sound::MakeEmpty()
{
    m_format.formatTag = 1;
    m_format.channels = 1;
    m_format.sampleRate = 22050;
    m_format.bytesPerSecond = 44100;
    m_format.blockSize = 2;
    m_format.bitsPerSample = 16;
    m_dataSize = 0;
    m_valid = false;
}

dcSilentSound::dcSilentSound() : Sound(dcString::FromChars("Default"))
{
    // The empty layout, one second long.
    MakeEmpty();
    // 22,050 samples of 2 bytes give 44,100 bytes, so Length returns 1.0. Read does not count
    // against this size and never runs out.
    m_dataSize = static_cast<int32_t>(m_format.bytesPerSecond);
    m_valid = true;
}

int32_t dcSilentSound::Read(void* buffer, int32_t bytes)
{
    if (bytes <= 0) {
        return 0;
    }
    std::memset(buffer, 0, static_cast<size_t>(bytes));
    return bytes;
}

float dcSilentSound::Length()
{
    return static_cast<float>(m_dataSize) / static_cast<float>(m_format.bytesPerSecond);
}
