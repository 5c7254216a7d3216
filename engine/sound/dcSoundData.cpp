#include "engine/sound/dcSoundData.h"

#include "engine/sound/Sound.h"

#include <algorithm>
#include <new>

namespace {

// What a full decode holds before the source has delivered more: enough for
// most effects in one read, and the buffer doubles from there.
constexpr int32_t kFirstDecodeBytes = 1 << 20;

} // namespace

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
        if (streamed) {
            // The rate was bounded when the source read its header.
            data->samples.assign(static_cast<size_t>(wanted), 0);
        } else {
            // The size a header claims (an Ogg stream's last granule) is
            // allocated only as far as samples arrive.
            const auto first = static_cast<size_t>(std::min(wanted, kFirstDecodeBytes));
            data->samples.assign(first, 0);
            // One read can be one decoder block (Ogg), so read until full. The
            // decoded sound loops in the mixer, never in the source.
            source.SetLoopCount(0);
            int32_t filled = 0;
            while (filled < wanted) {
                const auto size = static_cast<int32_t>(data->samples.size());
                if (filled == size) {
                    const auto grown = static_cast<size_t>(std::min(wanted - size, size) + size);
                    data->samples.reserve(grown); // exactly: the claim is the most there is
                    data->samples.resize(grown, 0);
                    continue;
                }
                const int32_t got = source.Read(data->samples.data() + filled, size - filled);
                if (got <= 0) {
                    break;
                }
                filled += std::min(got, size - filled);
            }
            filled -= filled % frameBytes;
            data->samples.resize(static_cast<size_t>(filled));
            data->samples.shrink_to_fit();
        }
    } catch (const std::bad_alloc&) {
        // Too large to hold: plays as an empty sound.
        data->samples.clear();
        data->samples.shrink_to_fit();
    }
    data->frameCount = static_cast<int32_t>(data->samples.size()) / frameBytes;
    return data;
}
