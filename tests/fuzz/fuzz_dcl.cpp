// Language tables (.DCL): the input as a table file, loaded into a key map
// whose texts are then read back.
#include "engine/files/dcLanguage.h"
#include "tests/fuzz/FuzzKit.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const char* name = "Misc\\Fuzz.DCL";
    fuzzkit::SetFile(name, data, size);
    dcLanguageMap keys;
    dcLanguage table(dcString::FromChars(name), &keys);
    uint32_t sum = 0;
    for (const auto& [key, text] : keys) {
        const dcString* found = table.GetText(key);
        for (int32_t i = 0; i < found->Length(); ++i)
            sum += static_cast<uint8_t>(found->c_str()[i]);
    }
    // A key no table supplied gets its placeholder.
    table.GetText(static_cast<int32_t>(sum | 0x40000000));
    return 0;
}
