/*
 * Fills the memory file system once per process; later calls do nothing, so a support file
 * replaced since then stays replaced.
 */
#include "tests/fuzz/FuzzSupportFiles.h"

#include "tests/fuzz/FuzzKit.h"
#include "tools/fixtures/FuzzCorpus.h"

#include <mutex>

namespace fuzzkit {

void ServeSupportFiles()
{
    static std::once_flag once;
    std::call_once(once, [] {
        Init();
        for (const fixtures::FuzzSeed& file : fixtures::FuzzSupportFiles())
            SetFile(file.name, file.bytes);
    });
}

} // namespace fuzzkit
