/*
 * Paints each option picture in code and hands it, with the captions, to two lists the caller
 * owns. A painter gives the colour of one pixel from its place; Page, Dialog and Answer pair such
 * a painter with lines of lettering, and LetteredPicture turns the pair into the bytes of one
 * member. Nothing is kept between calls, so a second call of dcAppendDemoOptions appends the same
 * entries again.
 */
#include "tools/dcmkdata/DemoOptions.h"

#include "tools/dcmkdata/DemoKit.h"
#include "tools/dcmkdata/DemoLettering.h"

#include <algorithm>

namespace {

using demokit::Lettering;

constexpr uint32_t kGold = 0xE0C060u;
constexpr uint32_t kSoft = 0xA8B8D0u;

// Deep teal fading to black, with a darker band behind the column of
// controls (x 120..720 from y 150, one row every 27 pixels).
uint32_t PagePixel(int32_t x, int32_t y)
{
    // Loses one step every nine rows: 70 at the top, 70 - 66 = 4 at row 599. The clamp takes
    // effect only from row 639 on, where a negative value would wrap to a huge one in the cast.
    const uint32_t fade = static_cast<uint32_t>(std::max(0, 70 - y / 9));
    const bool band = x >= 120 && x < 720 && y >= 150 && y < 530;
    // At row 150 the fade is 54, which gives green 66 and blue 78 outside the band but 28 and 45
    // inside it. The largest values, 82 and 94 in the top rows, fit a byte, so no channel spills
    // into the next.
    const uint32_t g = band ? fade / 3 + 10 : fade + 12;
    const uint32_t b = band ? fade / 2 + 18 : fade + 24;
    return 0xFF000000u | 8u << 16 | g << 8 | b;
}

std::string Page(const char* title)
{
    const std::vector<Lettering> lines = {
        {title, 50, 48, kGold, true},
        {"Arrows or the mouse change a setting; Escape or << goes back", 555, 16, kSoft},
    };
    return demokit::LetteredPicture(800, 600, PagePixel, lines);
}

// The question: a framed slate 400 x 200, its answers drawn over its lower
// half at (50, 120) and (230, 120) from its corner.
std::string Dialog()
{
    const std::vector<Lettering> lines = {
        {"Keep the new settings?", 40, 26, 0xF0F0F0u, true},
    };
    return demokit::LetteredPicture(400, 200, [](int32_t x, int32_t y) {
        const bool frame = x < 3 || y < 3 || x >= 397 || y >= 197;
        // kGold carries no alpha, so the frame adds it; the slate's own alpha of 0xF0 is just
        // short of opaque.
        return frame ? 0xFF000000u | kGold : 0xF0182838u;
    }, lines);
}

// An answer button 120 x 75 in its own colour.
std::string Answer(const char* word, uint32_t rgb)
{
    const std::vector<Lettering> lines = {{word, 22, 30, 0xFFFFFFu, true}};
    return demokit::LetteredPicture(120, 75, [rgb](int32_t x, int32_t y) {
        const bool frame = x < 2 || y < 2 || x >= 118 || y >= 73;
        return frame ? 0xFFF0F0F0u : 0xFF000000u | rgb;
    }, lines);
}

} // namespace

void dcAppendDemoOptions(std::vector<fixtures::ZipMember>& members,
                         std::vector<std::pair<int32_t, std::string>>& texts)
{
    members.push_back({"Menu/Video.DCT", Page("VIDEO"), true});
    members.push_back({"Menu/Audio.DCT", Page("AUDIO"), true});
    members.push_back({"Menu/Controls.DCT", Page("CONTROLS"), true});
    members.push_back({"Menu/OptionsDlg.dct", Dialog(), true});
    members.push_back({"Menu/Options_ja.dct", Answer("YES", 0x2E7D32u), true});
    members.push_back({"Menu/Options_nee.dct", Answer("NO", 0xA83232u), true});
    // Ids are not checked against those already in the list. Low, Medium and High stand under two
    // sets of ids, 66400 to 66402 and 531 to 533.
    texts.insert(texts.end(), {
        // Video: captions, then the choices of the lists.
        {66405, "Video card"},
        {66406, "Resolution"},
        {66407, "Texture detail"},
        {66409, "Reflections"},
        {66411, "Light effects"},
        {66412, "Gamma"},
        {66413, "Pedestrians"},
        {66414, "Street props"},
        {66400, "Low"},
        {66401, "Medium"},
        {66402, "High"},
        {640, "Still"},
        {641, "Moving"},
        {530, "None"},
        {531, "Low"},
        {532, "Medium"},
        {533, "High"},
        {520, "Off"},
        {521, "On"},
        // Audio.
        {66500, "Sample rate"},
        {66501, "Voices"},
        {100, "Effects volume"},
        {103, "Music volume"},
        // Controls, one per action.
        {140, "Accelerate"},
        {141, "Steer left"},
        {142, "Steer right"},
        {143, "Brake / reverse"},
        {144, "Handbrake"},
        {145, "Horn"},
        {146, "Boost"},
        {147, "Fire"},
        {149, "Action"},
        {150, "Look back"},
        {151, "Lights"},
        {152, "Eject passenger"},
    });
}
