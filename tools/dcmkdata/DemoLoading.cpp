#include "tools/dcmkdata/DemoLoading.h"

#include "tools/fixtures/DctWriter.h"

#include <cstdint>
#include <functional>
#include <string>

namespace {

std::string Picture(int32_t w, int32_t h, const std::function<uint32_t(int32_t, int32_t)>& pixel)
{
    fixtures::DctImage image;
    image.width = w;
    image.height = h;
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
            image.pixels.push_back(pixel(x, y));
    return fixtures::MakeDctFile(0, {image}).Bytes();
}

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
        {"Menu/Loading.DCT", Picture(256, 256, Background), true},
        {"Menu/LoadingBar.DCT", Picture(512, 16, Bar(0xE0A020u)), true},
        {"Menu/LoadingBar2.DCT", Picture(128, 8, Bar(0x40C040u)), true},
    });
}
