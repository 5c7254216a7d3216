// Movies: the input opened as an AVI in memory, every picture read (up to a
// bound) and the sound decoded whole under a small cap, as the intro
// player does.
#include "os/osMovie.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    auto bytes = std::make_shared<const std::vector<uint8_t>>(data, data + size);
    std::unique_ptr<osMovie> pictures(osMovie::Open(bytes, nullptr));
    if (!pictures)
        return 0;
    osMovieFrame frame;
    for (int32_t i = 0; i < 64 && pictures->NextFrame(frame); ++i) {
    }
    pictures->TakeAudio();
    std::unique_ptr<osMovie> sound(osMovie::Open(bytes, nullptr));
    if (sound)
        sound->DecodeAllAudio(44100);
    return 0;
}
