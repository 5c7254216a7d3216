#include "tools/dcmkdata/DemoLoading.h"

#include "tools/dcmkdata/DemoKit.h"

#include <cstdint>
#include <functional>

namespace {

// Night blue shading to black at the bottom, with a lighter band where the
// bar runs.
uint32_t Background(int32_t, int32_t y)
{
    const uint32_t blue = static_cast<uint32_t>(96 - y * 96 / 256);
    const uint32_t band = y >= 224 && y < 236 ? 0x303030u : 0u;
    return 0xFF000000u | (blue / 3) << 16 | (blue / 2) << 8 | blue | band;
}

// A bar lit at its top edge.
std::function<uint32_t(int32_t, int32_t)> Bar(uint32_t rgb)
{
    return [rgb](int32_t, int32_t y) { return y == 0 ? 0xFFFFFFFFu : 0xFF000000u | rgb; };
}

} // namespace

void dcAppendDemoLoading(std::vector<fixtures::ZipMember>& members)
{
    members.insert(members.end(), {
        {"Menu/Loading.DCT", demokit::Picture(256, 256, Background), true},
        {"Menu/LoadingBar.DCT", demokit::Picture(512, 16, Bar(0xE0A020u)), true},
        {"Menu/LoadingBar2.DCT", demokit::Picture(128, 8, Bar(0x40C040u)), true},
    });
}
