// The shadow map "Misc\Shadow.dcShadow": the input as the file (almost
// always too short, so refused), then the input at the head of a whole-size
// file, whose matrices and far distance the reader takes as they are.
#include "game/world/dcShadowMap.h"
#include "game/world/dcWorldConstants.h"
#include "tests/fuzz/FuzzKit.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const char* name = "Misc\\Shadow.dcShadow";
    {
        fuzzkit::SetFile(name, data, size);
        dcShadowMap map;
        map.Load(nullptr);
    }
    {
        static std::string whole(static_cast<size_t>(dcShadowMap::kFileBytes), '\0');
        const size_t n = size < whole.size() ? size : whole.size();
        std::memset(whole.data(), 0, dcShadowMap::kHeaderBytes);
        std::memcpy(whole.data(), data, n);
        fuzzkit::SetFile(name, whole);
        dcShadowMap map;
        map.Load(nullptr);
        std::memset(whole.data(), 0, n);
    }
    dcGetShadowProjection() = dcShadowProjection();
    return 0;
}
