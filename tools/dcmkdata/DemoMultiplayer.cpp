#include "tools/dcmkdata/DemoMultiplayer.h"

#include "tools/dcmkdata/DemoKit.h"
#include "tools/dcmkdata/DemoLettering.h"

namespace {

// Night blue with a lighter band behind the headers (drawn at y 150) and
// faint lines between the rows (every 20 pixels from y 200).
uint32_t ScorePixel(int32_t x, int32_t y)
{
    if (y >= 144 && y < 178)
        return 0xFF3C4658u;
    const bool rule = y >= 218 && y < 400 && (y - 218) % 20 == 0 && x >= 40 && x < 760;
    const uint32_t v = rule ? 40u : static_cast<uint32_t>(14 + (x / 4 + y / 4) % 2 * 3);
    return 0xFF000000u | v << 16 | (v + 4) << 8 | (v + 16);
}

// The page at the screen's size: a title above the headers and how to go on
// below the rows.
std::string ScorePage()
{
    using demokit::Lettering;
    const std::vector<Lettering> lines = {
        {"RESULTS", 40, 48, 0xE0C060u, true},
        {"Return, Space or Escape: back to the menu", 560, 18, 0xA8B8D0u},
    };
    return demokit::LetteredPicture(800, 600, ScorePixel, lines);
}

} // namespace

void dcAppendDemoMultiplayer(std::vector<fixtures::ZipMember>& members,
                             std::vector<std::pair<int32_t, std::string>>& texts)
{
    members.push_back({"Menu/MPScoreMenu.DCT", ScorePage(), true});
    texts.insert(texts.end(), {
        {1100601, "#"},
        {1100602, "PLAYER"},
        {1100603, "CAR"},
        // The race's points, the capture's distance, the deathmatch's
        // score and deaths.
        {1100604, "POINTS"},
        {1100605, "KM"},
        {1100606, "SCORE"},
        {1100607, "DEATHS"},
    });
}
