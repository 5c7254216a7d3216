// Wave files (.WAV): the input as a sound file, read to its end in pieces
// of several sizes, sought, looped once and read again.
#include "engine/sound/dcWavSound.h"
#include "tests/fuzz/FuzzKit.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const char* name = "Sounds\\Fuzz.WAV";
    fuzzkit::SetFile(name, data, size);
    dcWavSound sound(dcString::FromChars(name));
    static const int32_t kPieces[] = {4096, 1, 3, 2048, 7};
    std::vector<uint8_t> buffer(4096);
    // Bounded: a valid header over a long file stops after these reads.
    for (int32_t i = 0; i < 64; ++i) {
        if (sound.Read(buffer.data(), kPieces[i % 5]) <= 0)
            break;
    }
    sound.Seek(sound.Length() * 0.5f);
    sound.Tell();
    sound.Seek(-1.0f);
    sound.Seek(1e30f);
    sound.SetLoopCount(1);
    for (int32_t i = 0; i < 8; ++i)
        sound.Read(buffer.data(), static_cast<int32_t>(buffer.size()));
    return 0;
}
