#include "engine/sound/dcOggSound.h"

#include "engine/core/dcLogger.h"
#include "os/osFiles.h"

#include <vorbis/vorbisfile.h>

#include <climits>
#include <cstdio>
#include <cstring>

namespace {

// A damaged page may report several holes in a row before good data.
constexpr int32_t kHoleRetries = 16;

} // namespace

dcOggSound::dcOggSound(const dcString& name) : Sound(name), m_vorbis(new OggVorbis_File)
{
    MakeEmpty();
    FILE* file = std::fopen(osResolvePath(name.c_str()).c_str(), "rb");
    if (file != nullptr && ov_open(file, m_vorbis.get(), nullptr, 0) == 0) {
        // vorbisfile owns the file from here; ov_clear closes it.
        m_open = true;
        const vorbis_info* info = ov_info(m_vorbis.get(), -1);
        const ogg_int64_t frames = ov_pcm_total(m_vorbis.get(), -1);
        // The mixer plays mono and stereo only; a rate beyond any real one is
        // a damaged header, and would size a streamed ring to match.
        if (info != nullptr && (info->channels == 1 || info->channels == 2) && info->rate > 0 &&
            info->rate <= static_cast<long>(dcMaxSoundRate) && frames >= 0) {
            const uint16_t block = static_cast<uint16_t>(info->channels * 2);
            m_format.formatTag = 1;
            m_format.channels = static_cast<uint16_t>(info->channels);
            m_format.sampleRate = static_cast<uint32_t>(info->rate);
            m_format.bytesPerSecond = m_format.sampleRate * block;
            m_format.blockSize = block;
            m_format.bitsPerSample = 16;
            // Total time x rate is the frame count; counting frames keeps the
            // size on a whole frame.
            const ogg_int64_t bytes = frames * block;
            m_dataSize = bytes > INT32_MAX - block ? (INT32_MAX / block) * block : static_cast<int32_t>(bytes);
            m_loopCount = 1;
            m_valid = true;
        }
    } else if (file != nullptr) {
        // A rejected file stays ours to close.
        std::fclose(file);
    }
    if (!m_valid) {
        dcLogger::Print(dcGetLogger(), "OGGLOADER: %s is not a valid OGG file", name.c_str());
    }
}

dcOggSound::~dcOggSound()
{
    dcLockGuard guard(m_lock);
    if (m_open) {
        ov_clear(m_vorbis.get());
    }
}

int32_t dcOggSound::Decode(char* out, int32_t bytes)
{
    for (int32_t attempt = 0; attempt < kHoleRetries; ++attempt) {
        int bitstream = 0;
        const long got = ov_read(m_vorbis.get(), out, bytes, 0, 2, 1, &bitstream);
        if (got >= 0) {
            return static_cast<int32_t>(got);
        }
        if (got != OV_HOLE) {
            break;
        }
    }
    return 0;
}

int32_t dcOggSound::Read(void* buffer, int32_t bytes)
{
    dcLockGuard guard(m_lock);
    if (bytes <= 0) {
        return 0;
    }
    auto* out = static_cast<char*>(buffer);
    if (!m_valid) {
        std::memset(out, 0, static_cast<size_t>(bytes));
        return 0;
    }
    int32_t got = Decode(out, bytes);
    if (got == 0) {
        if (m_loopCount != 0) {
            if (m_loopCount != -1) {
                --m_loopCount;
            }
            ov_time_seek(m_vorbis.get(), 0.0);
            got = Decode(out, bytes);
        }
    }
    // What the decoder did not deliver reads as silence.
    std::memset(out + got, 0, static_cast<size_t>(bytes - got));
    return got;
}

void dcOggSound::SetLoopCount(int32_t count)
{
    dcLockGuard guard(m_lock);
    m_loopCount = count;
}

void dcOggSound::Seek(float seconds)
{
    dcLockGuard guard(m_lock);
    if (m_valid) {
        ov_time_seek(m_vorbis.get(), seconds);
    }
}

float dcOggSound::Tell()
{
    dcLockGuard guard(m_lock);
    return m_valid ? static_cast<float>(ov_time_tell(m_vorbis.get())) : 0.0f;
}

float dcOggSound::Length()
{
    dcLockGuard guard(m_lock);
    return m_valid ? static_cast<float>(ov_time_total(m_vorbis.get(), -1)) : 0.0f;
}
