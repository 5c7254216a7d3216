// What the game reads of its HLSL compiler program and of the compile cache:
// the first byte picks a compile cache file, a result or a source message as
// the compiler socket carries them, or a shader text for the effect-syntax
// pass that runs before every compile.
#include "os/hlslc/osHlslCompiler.h"
#include "os/osHlslCache.h"
#include "os/osHlslWire.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const std::string bytes(reinterpret_cast<const char*>(data + 1), size - 1);
    switch (data[0] % 4) {
    case 0: {
        osHlslCacheEntry entry;
        if (osHlslDecodeCacheEntry(bytes, entry)) {
            // A decoded entry must encode back to the same file.
            if (osHlslEncodeCacheEntry(entry) != bytes)
                __builtin_trap();
        }
        break;
    }
    case 1: {
        osHlslReader r(bytes);
        bool ok = false;
        osHlslResult result;
        osHlslGetResult(r, ok, result);
        break;
    }
    case 2: {
        osHlslReader r(bytes);
        osHlslSource src;
        osHlslGetSource(r, src);
        break;
    }
    default: {
        std::string text = bytes;
        osHlslStripEffectSyntax(text);
        // The pass blanks, it never moves lines.
        size_t before = 0, after = 0;
        for (char c : bytes)
            before += c == '\n';
        for (char c : text)
            after += c == '\n';
        if (before != after)
            __builtin_trap();
        break;
    }
    }
    return 0;
}
