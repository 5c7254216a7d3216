#include "tools/dcmkdata/DemoDashboard.h"

#include "tools/dcmkdata/DemoKit.h"

#include <cstdlib>

namespace {

constexpr uint32_t kClear = 0x00000000u;
constexpr uint32_t kNeedle = 0xFFFF2020u;

using demokit::Picture;
using demokit::Radius;

// A round dial: a dark face inside a light rim.
std::string Dial(int32_t size)
{
    return Picture(size, size, [size](int32_t x, int32_t y) {
        const float r = Radius(x, y, size);
        const float outer = static_cast<float>(size) / 2.0f;
        if (r >= outer)
            return kClear;
        return r >= outer - 3.0f ? 0xFFD0D0D0u : 0xE0181818u;
    });
}

// A needle from the picture's centre straight up, 4 pixels wide, reaching
// 6 pixels short of the edge; the rest is clear, so the needle turns about
// the centre with the picture.
std::string Needle(int32_t size)
{
    return Picture(size, size, [size](int32_t x, int32_t y) {
        const int32_t c = size / 2;
        return std::abs(x - c) <= 1 && y >= 6 && y < c ? kNeedle : kClear;
    });
}

// A side panel behind the dashboard texts: dark, half see-through, with a
// light edge along its bottom. The left one reaches past the street and
// destination names that start 240 pixels in; the right one holds the
// clock and ends above the health bar.
std::string Panel(int32_t w, int32_t h)
{
    return Picture(w, h, [h](int32_t, int32_t y) { return y >= h - 2 ? 0xC0E0E0E0u : 0x80101820u; });
}

// The tip meter: green at the top shading to red at the bottom, so the part
// a happy passenger adds is green.
std::string TipMeter()
{
    constexpr int32_t h = 64;
    return Picture(12, h, [](int32_t, int32_t y) {
        const uint32_t g = static_cast<uint32_t>(255 - y * 255 / (h - 1));
        return 0xFF000000u | ((255u - g) << 16) | (g << 8);
    });
}

} // namespace

void dcAppendDemoDashboard(std::vector<fixtures::ZipMember>& members,
                           std::vector<std::pair<int32_t, std::string>>& texts)
{
    members.insert(members.end(), {
                                      {"Textures/fooibalk.DCT", TipMeter(), true},
                                      {"Textures/LeftH.DCT", Panel(480, 72), true},
                                      {"Textures/RightH.DCT", Panel(128, 96), true},
                                      {"Textures/SpeedoMeter.DCT", Dial(128), true},
                                      {"Textures/SpeedoArrow.DCT", Needle(128), true},
                                      {"Textures/TachoMeter.DCT", Dial(64), true},
                                      {"Textures/TachoArrow.DCT", Needle(64), true},
                                  });
    texts.push_back({7706, "Boost"});
}
