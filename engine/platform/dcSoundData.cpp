#include "engine/platform/dcSoundData.h"

#include "engine/platform/Sound.h"

#include <new>

dcSoundData* dcMakeSoundData(Sound& source, bool streamed)
{
    auto* data = new dcSoundData;
    const dcSoundFormat& format = source.Format();
    data->sampleRate = static_cast<int32_t>(format.sampleRate);
    data->is16Bit = format.bitsPerSample == 16;
    data->stereo = format.channels == 2;
    const int32_t frameBytes = format.channels * (format.bitsPerSample / 8);

    const int32_t wanted = streamed ? static_cast<int32_t>(format.bytesPerSecond) : source.DataSize();
    if (wanted <= 0 || frameBytes <= 0) {
        return data;
    }
    try {
        data->samples.assign(static_cast<size_t>(wanted), 0);
    } catch (const std::bad_alloc&) {
        // Too large to hold: plays as an empty sound.
        data->samples.clear();
        return data;
    }
    if (!streamed) {
        // One read can be one decoder block (Ogg), so read until full. The
        // decoded sound loops in the mixer, never in the source.
        source.SetLoopCount(0);
        int32_t filled = 0;
        while (filled < wanted) {
            const int32_t got = source.Read(data->samples.data() + filled, wanted - filled);
            if (got <= 0) {
                break;
            }
            filled += got;
        }
        filled -= filled % frameBytes;
        data->samples.resize(static_cast<size_t>(filled));
    }
    data->frameCount = static_cast<int32_t>(data->samples.size()) / frameBytes;
    return data;
}
