// HLSL programs: the input's first byte picks one of the profiles the
// engine compiles with, the rest is the program's source; it is compiled
// with an include handler that serves one small file, and a program that
// compiles has its constant table turned into the engine's records.
#include "engine/render/D3D9HlslShader.h"
#include "os/osHlsl.h"
#include "os/osHlslCompilerProcess.h"
#include "tests/fuzz/FuzzKit.h"

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    fuzzkit::Init();
    // Each input goes through the compiler program; its cache lives in the
    // process's temporary folder and is emptied after every input, so that
    // every input is really compiled and the disk does not fill.
    static const std::string cache = [] {
        // Without the compiler program every input would fail at once and
        // nothing would be fuzzed.
        if (osHlslCompilerPath().empty()) {
            std::fprintf(stderr, "fuzz_hlsl: the compiler program dchlslc was not found\n");
            std::abort();
        }
        std::string folder = fuzzkit::TempFolder() + "/hlslcache";
        osHlslSetCacheFolder(folder);
        return folder;
    }();
    static const char* const kProfiles[] = {"vs_1_1", "vs_2_0", "vs_3_0", "ps_1_1", "ps_1_4", "ps_2_0", "ps_3_0"};
    osHlslSource src;
    src.profile = kProfiles[data[0] % 7];
    src.text.assign(reinterpret_cast<const char*>(data + 1), size - 1);
    src.name = "Fuzz.HLSL";
    src.include = [](const std::string& name, std::string& bytes) {
        if (name != "Common.h")
            return false;
        bytes = "float4 Scale(float4 v, float s) { return v * s; }\n";
        return true;
    };
    osHlslResult result;
    if (osCompileHlsl(src, result)) {
        std::vector<HlslConstantRecord> records;
        EnumerateHlslConstants(result.constants, records);
    }
    std::error_code ec;
    std::filesystem::remove_all(cache, ec);
    return 0;
}
