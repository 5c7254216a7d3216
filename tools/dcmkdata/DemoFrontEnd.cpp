#include "tools/dcmkdata/DemoFrontEnd.h"

#include "tools/dcmkdata/DemoKit.h"
#include "tools/dcmkdata/DemoLettering.h"
#include "tools/fixtures/LevelTexts.h"

namespace {

// Dark slate with a lighter band behind the headers (drawn at y 100).
uint32_t TablePixel(int32_t x, int32_t y)
{
    const bool band = y >= 94 && y < 122;
    const uint32_t v = band ? 70u : static_cast<uint32_t>(24 + (x + y) % 16 / 8 * 4);
    return 0xFF000000u | v << 16 | (v + 6) << 8 | (v + 14);
}

// The table's page at the screen's size: a title above the headers and,
// below the twenty rows, how to name a new result and how to go on.
std::string TablePage()
{
    using demokit::Lettering;
    const std::vector<Lettering> lines = {
        {"HIGH SCORES", 28, 44, 0xE0C060u, true},
        {"A new result shows in red: type your name, then press Return.", 540, 18, 0xF0F0F0u},
        {"Return, Space or Escape: go on", 566, 18, 0xA8B8D0u},
    };
    return demokit::LetteredPicture(800, 600, TablePixel, lines);
}

// A dusk sky over a dark skyline.
uint32_t EndPixel(int32_t x, int32_t y)
{
    const int32_t roof = 170 + (x / 24 % 3) * 14;
    if (y >= roof)
        return 0xFF101018u;
    const auto t = static_cast<uint32_t>(y * 255 / 256);
    return 0xFF000000u | (60 + t * 3 / 4) << 16 | (30 + t / 3) << 8 | (90 - t / 4);
}

} // namespace

void dcAppendDemoFrontEnd(std::vector<fixtures::ZipMember>& members,
                          std::vector<std::pair<int32_t, std::string>>& texts)
{
    members.insert(members.end(), {
        {"Menu/HighScores.DCT", TablePage(), true},
        {"Menu/End.DCT", demokit::Picture(256, 256, EndPixel), true},
    });
    texts.insert(texts.end(), {
        {1000, "#"},
        {1001, "NAME"},
        {1002, "CAR"},
        {1003, "LEVEL"},
        {1004, "CASH"},
        {1005, "CASH/SEC"},
        // The default table's names: their count, then the names.
        {5550000, "3"},
        {5550001, "Ria"},
        {5550002, "Okke"},
        {5550003, "Tamar"},
    });
    // Level 0 won unlocks the DEMO car; level 1 won ends the game.
    fixtures::AddLevelTexts(texts, 0, {{40, "UNLOCK DEMO"}});
    fixtures::AddLevelTexts(texts, 1, {{40, "END"}});
}
