// Ogg Vorbis files: the input written as a file of the process's temporary
// folder (the reader opens paths itself), decoded to its end or a bound,
// sought, looped once and decoded again.
#include "engine/sound/dcOggSound.h"
#include "tests/fuzz/FuzzKit.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string path = fuzzkit::WriteTemp("Fuzz.OGG", data, size);
    if (path.empty())
        return 0;
    fuzzkit::Init();
    dcOggSound sound(dcString::FromChars(path.c_str()));
    std::vector<uint8_t> buffer(4096);
    for (int32_t i = 0; i < 64; ++i) {
        if (sound.Read(buffer.data(), i % 2 ? 4096 : 5) <= 0)
            break;
    }
    sound.Seek(sound.Length() * 0.5f);
    sound.Tell();
    sound.Seek(-1.0f);
    sound.SetLoopCount(1);
    for (int32_t i = 0; i < 8; ++i)
        sound.Read(buffer.data(), static_cast<int32_t>(buffer.size()));
    return 0;
}
