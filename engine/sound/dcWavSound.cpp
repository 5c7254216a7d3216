#include "engine/sound/dcWavSound.h"

#include "engine/core/dcLogger.h"
#include "engine/files/dcFileSystem.h"

#include <algorithm>
#include <climits>
#include <cstring>

namespace {

bool ReadTag(dcFile& file, const char* tag)
{
    bool same = true;
    for (int32_t i = 0; i < 4; ++i) {
        // Compared byte by byte; the whole tag is consumed either way.
        if (file.ReadChar() != static_cast<uint8_t>(tag[i])) {
            same = false;
        }
    }
    return same;
}

} // namespace

dcWavSound::dcWavSound(const dcString& name) : Sound(name)
{
    m_file = dcOpenFile(m_name);
    if (!ParseHeader()) {
        MakeEmpty();
    }
}

dcWavSound::~dcWavSound()
{
    delete m_file;
}

bool dcWavSound::ParseHeader()
{
    dcFile& f = *m_file;
    const char* name = m_name.c_str();
    if (!ReadTag(f, "RIFF")) {
        dcLogger::Print(dcGetLogger(), "%s is not an audiofile", name);
        return false;
    }
    (void)f.ReadInt();
    if (!ReadTag(f, "WAVE")) {
        dcLogger::Print(dcGetLogger(), "%s is not a wave file", name);
        return false;
    }
    if (!ReadTag(f, "fmt ")) {
        dcLogger::Print(dcGetLogger(), "%s has no header", name);
        return false;
    }
    if (f.ReadInt() != 16) {
        dcLogger::Print(dcGetLogger(), "%s has an invalid header", name);
        return false;
    }
    if (f.ReadShort() != 1) {
        dcLogger::Print(dcGetLogger(), "%s doesn't have PCM encoding", name);
        return false;
    }
    const uint16_t channels = static_cast<uint16_t>(f.ReadShort());
    const uint32_t rate = static_cast<uint32_t>(f.ReadInt());
    (void)f.ReadInt(); // bytes per second: derived from rate and block below
    const uint16_t block = static_cast<uint16_t>(f.ReadShort());
    const uint16_t bits = static_cast<uint16_t>(f.ReadShort());
    if (!ReadTag(f, "data")) {
        dcLogger::Print(dcGetLogger(), "%s has no data", name);
        return false;
    }
    const uint32_t declared = static_cast<uint32_t>(f.ReadInt());
    m_dataStart = f.Tell();

    // The mixer plays mono and stereo 8- or 16-bit PCM; a header outside
    // that is refused rather than trusted.
    const bool layoutOk = (channels == 1 || channels == 2) && (bits == 8 || bits == 16) && rate > 0 &&
                          rate <= dcMaxSoundRate && block == channels * (bits / 8);
    if (!layoutOk) {
        dcLogger::Print(dcGetLogger(), "%s has an invalid header", name);
        return false;
    }
    // Data that runs past the end of the file (a file cut short, or a writer
    // that never filled in the size) plays as far as it goes.
    const int32_t available = f.size >= 0 ? std::max(0, f.size - m_dataStart) : 0;
    int32_t dataSize = static_cast<int32_t>(std::min<uint32_t>(declared, static_cast<uint32_t>(available)));
    if (declared > static_cast<uint32_t>(available)) {
        dcLogger::Warning(dcGetLogger(), "%s: data of %u bytes runs past the end of the file; playing the %d there",
                          name, declared, dataSize);
    }
    dataSize -= dataSize % block;

    m_widen = bits == 8 ? 2 : 1;
    if (dataSize > INT32_MAX / m_widen) {
        dcLogger::Print(dcGetLogger(), "%s has an invalid header", name);
        return false;
    }
    m_format.formatTag = 1;
    m_format.channels = channels;
    m_format.sampleRate = rate;
    m_format.blockSize = static_cast<uint16_t>(channels * 2);
    m_format.bitsPerSample = 16;
    m_format.bytesPerSecond = rate * m_format.blockSize;
    m_dataSize = dataSize * m_widen;
    m_position = 0;
    m_loopCount = 1;
    m_valid = true;
    return true;
}

void dcWavSound::SeekBytes(int32_t position)
{
    m_position = position;
    const int32_t target = m_dataStart + position / m_widen;
    m_file->Seek(target - m_file->Tell());
}

int32_t dcWavSound::ReadRaw(uint8_t* out, int32_t bytes)
{
    int32_t got = 0;
    if (m_widen == 1) {
        got = std::max(0, m_file->Read(out, bytes));
    } else {
        // Unsigned 8-bit samples become signed 16-bit ones, widened in place
        // from the last down (a stream thread reads this way every few
        // milliseconds, so no buffer of its own).
        const int32_t want = bytes / 2;
        const int32_t n = std::clamp(m_file->Read(out, want), 0, want);
        for (int32_t i = n - 1; i >= 0; --i) {
            const auto wide = static_cast<int16_t>((static_cast<int32_t>(out[i]) - 128) * 256);
            std::memcpy(out + 2 * i, &wide, sizeof(wide));
        }
        // What the file did not give stays silence.
        std::memset(out + 2 * n, 0, static_cast<size_t>(want - n) * 2);
        got = n * 2;
    }
    m_position += got;
    return got;
}

int32_t dcWavSound::Read(void* buffer, int32_t bytes)
{
    if (bytes <= 0) {
        return 0;
    }
    auto* out = static_cast<uint8_t*>(buffer);
    std::memset(out, 0, static_cast<size_t>(bytes));
    if (!m_valid || m_dataSize == 0) {
        return 0;
    }
    // Whole 16-bit samples only, so a widened file stays aligned.
    bytes -= bytes % 2;
    int32_t total = 0;
    while (total < bytes) {
        if (m_position >= m_dataSize) {
            if (m_loopCount == 0) {
                break;
            }
            if (m_loopCount != -1) {
                --m_loopCount;
            }
            SeekBytes(0);
        }
        const int32_t want = std::min(bytes - total, m_dataSize - m_position);
        const int32_t got = ReadRaw(out + total, want);
        total += got;
        if (got < want) {
            // The file gave less than its header promised: report what we have.
            break;
        }
    }
    return total;
}

void dcWavSound::Seek(float seconds)
{
    if (!m_valid) {
        return;
    }
    double bytes = static_cast<double>(seconds) * m_format.bytesPerSecond;
    bytes = std::clamp(bytes, 0.0, static_cast<double>(m_dataSize));
    int32_t position = static_cast<int32_t>(bytes);
    position -= position % m_format.blockSize;
    SeekBytes(position);
}

float dcWavSound::Tell()
{
    return static_cast<float>(m_position) / static_cast<float>(m_format.bytesPerSecond);
}

float dcWavSound::Length()
{
    return static_cast<float>(m_dataSize) / static_cast<float>(m_format.bytesPerSecond);
}
