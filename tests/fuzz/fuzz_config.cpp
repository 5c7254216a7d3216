// The configuration file: the input is served as "Misc\Config.MCS" and read
// over the values (first reset, so each input starts alike); every value
// it read is then touched.
#include "frontend/dcConfigFile.h"
#include "game/services/dcFrontEndServices.h"
#include "game/services/dcKeyBindings.h"
#include "tests/fuzz/FuzzKit.h"

#include <cstddef>
#include <cstdint>

namespace {

int64_t Touch(const dcString& s)
{
    int64_t sum = s.Length();
    for (int32_t i = 0; i < s.Length(); ++i)
        sum += static_cast<unsigned char>(s[i]);
    return sum;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzkit::SetFile("Misc\\Config.MCS", data, size);
    dcGetConfig() = dcConfig();
    dcReadConfigFile();

    // Each value widened before it is summed: values from the file may be
    // anything.
    const dcConfig& c = dcGetConfig();
    int64_t sum = Touch(c.playerName) + Touch(c.secondName);
    for (int32_t v : {c.resolution.value, c.gamma.value, c.currentLevel, c.highestLevel, c.lobbyCar,
                      static_cast<int32_t>(c.flagByte)})
        sum += v;
    sum += static_cast<int64_t>(c.effectsVolume * 100.0f + c.musicVolume * 100.0f);
    for (const auto& block : c.flagBlocks)
        for (const dcConfigFlagEntry& e : block)
            sum += e[0] + e[1] + e[2];
    for (const auto& list : c.recordLists)
        for (const dcConfigRecord& r : list)
            sum += Touch(r.name) + static_cast<int64_t>(r.values[0]) + r.values[4];
    for (const dcHighScoreEntry& e : c.highScores)
        sum += Touch(e.playerName) + Touch(e.carName) + static_cast<int64_t>(e.level) + e.cash +
               static_cast<int64_t>(e.ratio != 0.0f);
    for (int32_t i = 0; i < dcKeyBindingCount; ++i)
        sum += static_cast<int64_t>(dcKeyBindings()[i]->code1) + Touch(dcKeyBindings()[i]->name2);
    volatile int64_t keep = sum;
    (void)keep;
    return 0;
}
