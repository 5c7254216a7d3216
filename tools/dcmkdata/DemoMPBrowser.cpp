#include "tools/dcmkdata/DemoMPBrowser.h"

#include "tools/dcmkdata/DemoKit.h"
#include "tools/dcmkdata/DemoLettering.h"

namespace {

// Deep teal with a darker well behind the list (headers at y 160, rows from
// y 190) and a frame around it; no white and no pure red, so the list's
// text and selection bar stand out.
uint32_t BrowserPixel(int32_t x, int32_t y)
{
    // Wide enough on the right for the last header (x 720) to clear it.
    const bool frame = (x >= 22 && x < 782) && (y >= 148 && y < 532) &&
                       (x < 25 || x >= 779 || y < 151 || y >= 529);
    if (frame)
        return 0xFF3A7A8Au;
    if (x >= 25 && x < 779 && y >= 151 && y < 529) {
        const uint32_t v = y >= 150 && y < 184 ? 34u : 16u;
        return 0xFF000000u | v << 16 | (v + 10) << 8 | (v + 14);
    }
    const uint32_t v = static_cast<uint32_t>(20 + (x / 8 + y / 8) % 2 * 4 + y / 40);
    return 0xFF000000u | (v / 2) << 16 | (v + 12) << 8 | (v + 18);
}

std::string BrowserPage()
{
    using demokit::Lettering;
    const std::vector<Lettering> lines = {
        {"MULTIPLAYER", 48, 40, 0x9CD8E0u, true, false, 40},
        {"Double click a game to join it, or create your own", 548, 18, 0xA8C8D0u},
    };
    return demokit::LetteredPicture(800, 600, BrowserPixel, lines);
}

// A button of 150 x 50: a rounded slab with its word; the glow version is
// a lighter slab with a bright rim, drawn over the plain one.
std::string ButtonPicture(const char* word, uint32_t slab, bool glow)
{
    constexpr int32_t w = 150, h = 50;
    auto paint = [=](int32_t x, int32_t y) -> uint32_t {
        const int32_t dx = x < 8 ? 8 - x : x >= w - 8 ? x - (w - 9) : 0;
        const int32_t dy = y < 8 ? 8 - y : y >= h - 8 ? y - (h - 9) : 0;
        if (dx * dx + dy * dy > 64)
            return 0x00000000u;
        const bool rim = x < 3 || x >= w - 3 || y < 3 || y >= h - 3 || dx * dx + dy * dy > 36;
        if (glow)
            return rim ? 0xFFF0FFA0u : 0xA0000000u | (slab + 0x303030u);
        return rim ? 0xFF203038u : 0xFF000000u | slab;
    };
    const uint32_t ink = glow ? 0xFFFFE0u : 0xE8F0F0u;
    return demokit::LetteredPicture(w, h, paint, {{word, 14, 22, ink, true}});
}

} // namespace

void dcAppendDemoMPBrowser(std::vector<fixtures::ZipMember>& members,
                           std::vector<std::pair<int32_t, std::string>>& texts)
{
    members.push_back({"Menu/MPJoin.DCT", BrowserPage(), true});
    members.push_back({"Menu/Create_1.dct", ButtonPicture("CREATE", 0x2E7D4Au, false), true});
    members.push_back({"Menu/Create_2.dct", ButtonPicture("CREATE", 0x2E7D4Au, true), true});
    members.push_back({"Menu/Refresh_1.dct", ButtonPicture("REFRESH", 0x2A5A8Cu, false), true});
    members.push_back({"Menu/Refresh_2.dct", ButtonPicture("REFRESH", 0x2A5A8Cu, true), true});
    texts.insert(texts.end(), {
        {1100501, "SERVER"},
        {1100502, "STATUS"},
        {1100503, "PLAYERS"},
        {1100504, "GAME"},
        {1100505, "PING"},
    });
}
