/*
 * Builds the menus' pictures, sounds and texts in memory and adds them to the caller's two lists.
 * Small functions give the colour of a pixel at (x, y); Picture turns such a function into a
 * file's bytes, and LetteredPicture does the same where words go on top. Framed panels and
 * lettered pages share PanelPaint, which gets its gradient from Blend. dcAppendDemoMenus ties it
 * together: fixed files first, then a picture for each level, then the texts. The functions share
 * no mutable state, so a picture depends on its arguments and constants alone.
 */
#include "tools/dcmkdata/DemoMenus.h"
#include "tools/dcmkdata/DemoLevels.h"

#include "tools/dcmkdata/DemoKit.h"
#include "tools/dcmkdata/DemoLettering.h"
#include "tools/fixtures/LevelTexts.h"
#include "tools/fixtures/McsWriter.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>

namespace {

using demokit::Picture;
using demokit::ToneWav;

// Each part must lie in 0..255: nothing is masked, so a larger value would spill into the channel
// above it.
uint32_t Argb(uint32_t a, uint32_t r, uint32_t g, uint32_t b)
{
    return (a << 24) | (r << 16) | (g << 8) | b;
}

// Each channel of two opaque colours mixed, t 0 giving a.
uint32_t Blend(uint32_t a, uint32_t b, float t)
{
    // The result is opaque whatever alpha the inputs carry; a caller that wants another alpha sets
    // it afterwards, as PanelPaint does.
    uint32_t out = 0xFF000000u;
    for (int32_t shift = 0; shift < 24; shift += 8) {
        const float ca = static_cast<float>((a >> shift) & 255u);
        const float cb = static_cast<float>((b >> shift) & 255u);
        // Clamping t keeps each channel between its two ends, so the rounded value fits its eight
        // bits. Red 0x40 and 0x60 at t 0.5 give 0x50.
        out |= static_cast<uint32_t>(std::lround(ca + (cb - ca) * std::clamp(t, 0.0f, 1.0f))) << shift;
    }
    return out;
}

// A vertical gradient with a two-pixel frame of the edge colour.
std::function<uint32_t(int32_t, int32_t)> PanelPaint(int32_t w, int32_t h, uint32_t top, uint32_t bottom, uint32_t edge,
                                                     uint32_t alpha)
{
    // Captured by value, because the returned function is called after these parameters are gone.
    return [=](int32_t x, int32_t y) {
        const bool frame = x < 2 || y < 2 || x >= w - 2 || y >= h - 2;
        // The last row stops just short of `bottom`, since y is at most h - 1. In a panel only 6
        // high, rows 0, 1, 4 and 5 are frame, leaving two rows of gradient.
        const uint32_t c = frame ? edge : Blend(top, bottom, static_cast<float>(y) / static_cast<float>(h));
        // `alpha` replaces the top byte of all three colours, so the 0xFF written in the callers'
        // colours has no effect here. It must not exceed 255.
        return (alpha << 24) | (c & 0xFFFFFFu);
    };
}

std::string Panel(int32_t w, int32_t h, uint32_t top, uint32_t bottom, uint32_t edge, uint32_t alpha)
{
    return Picture(w, h, PanelPaint(w, h, top, bottom, edge, alpha));
}

// The credits page, at the screen's size so its letters stay sharp: the
// demo's own makers, named generically.
std::string CreditsPage()
{
    constexpr uint32_t kGold = 0xE0C060u;
    constexpr uint32_t kPale = 0xF0F0F0u;
    constexpr uint32_t kSoft = 0xA8B8D0u;
    using demokit::Lettering;
    // Each entry gives text, top, height, colour and perhaps bold; the fields left out keep their
    // defaults, so the lines are centred. A heading and its answer are 25 pixels apart and the
    // three blocks 80 apart (185, 265, 345), which a new block should follow.
    const std::vector<Lettering> lines = {
        {"CREDITS", 50, 48, kGold, true},
        {"dcEngine demo", 118, 26, kPale},
        {"PROGRAMMING", 185, 18, kGold, true},
        {"The dcEngine team", 210, 24, kPale},
        {"CITY, CARS, PICTURES AND SOUNDS", 265, 18, kGold, true},
        {"Made by the demo's own data tool", 290, 24, kPale},
        {"TESTING", 345, 18, kGold, true},
        {"Everyone who drove a cab through it", 370, 24, kPale},
        {"Thank you for playing!", 445, 26, kPale},
        {"Return, Space or Escape: back to the menu", 540, 18, kSoft},
    };
    return demokit::LetteredPicture(800, 600, PanelPaint(800, 600, 0xFF101830u, 0xFF304878u, 0xFFE0C060u, 255), lines);
}

// The unlock screen's page, at the screen's size: the new car turns in the
// lower half (the screen's own viewport), so the words stand above it; the
// screen itself draws no text.
std::string UnlockPage()
{
    using demokit::Lettering;
    // The lower line starts at y 150 and is 18 high, well above the middle of the page at 300.
    const std::vector<Lettering> lines = {
        {"CAR UNLOCKED", 70, 44, 0xE0C060u, true},
        {"Return, Space or Escape: on to the next level", 150, 18, 0xA8B8D0u},
    };
    return demokit::LetteredPicture(800, 600, PanelPaint(800, 600, 0xFF383840u, 0xFF101012u, 0xFFE0C060u, 255), lines);
}

// The mission screen's gold button that starts the free cruising game,
// labelled so that a player knows what it does.
std::string InstantButton()
{
    using demokit::Lettering;
    // Two 20-pixel lines at 6 and 29 fit within the height of 60, clear of the two-pixel frame.
    return demokit::LetteredPicture(150, 60, PanelPaint(150, 60, 0xFFE0B020u, 0xFFA07010u, 0xFFFFF0C0u, 255),
                                    {Lettering{"FREE", 6, 20, 0xFFFFFFu, true}, Lettering{"CRUISING", 29, 20, 0xFFFFFFu, true}});
}

// A round button with a triangle pointing left (-1) or right (+1).
std::string ArrowButton(int32_t size, int32_t direction, uint32_t rgb)
{
    return Picture(size, size, [=](int32_t x, int32_t y) {
        const float c = static_cast<float>(size) / 2.0f;
        // The half pixel samples each pixel at its centre, and dividing by c makes the button's
        // radius 1. With size 75, x 37 falls exactly on dx 0.
        const float dx = (static_cast<float>(x) + 0.5f - c) / c;
        const float dy = (static_cast<float>(y) + 0.5f - c) / c;
        // Outside the circle the pixel is fully transparent, which makes the square picture look
        // round.
        if (dx * dx + dy * dy > 1.0f)
            return 0u;
        // Multiplying by the direction mirrors x, so one test serves both arrows and the tip is at
        // +0.5.
        const float along = dx * static_cast<float>(direction);
        // The triangle's half height shrinks from 0.72 at its base (-0.4) to 0 at its tip (0.5),
        // so its corners stay inside the circle.
        const bool arrow = along > -0.4f && along < 0.5f && std::fabs(dy) < (0.5f - along) * 0.8f;
        return arrow ? Argb(255, 250, 250, 250) : (0xFF000000u | rgb);
    });
}

// An arrow head alone, pointing left (-1) or right (+1), transparent around it.
std::string Arrow(int32_t w, int32_t h, int32_t direction)
{
    return Picture(w, h, [=](int32_t x, int32_t y) {
        const float u = (static_cast<float>(x) + 0.5f) / static_cast<float>(w);
        // Runs from 0 at the base to 1 at the tip, whichever way the arrow points.
        const float along = direction > 0 ? u : 1.0f - u;
        const float dy = std::fabs((static_cast<float>(y) + 0.5f) / static_cast<float>(h) - 0.5f);
        // The base fills the full height and the sides close in toward the tip. At 40 x 60
        // pointing right, column 0 is solid, column 38 has two pixels and column 39 none, because
        // no row's centre lies exactly on the middle line.
        return dy < 0.5f * (1.0f - along) ? Argb(255, 255, 210, 60) : 0u;
    });
}

// A level's picture: a small city plan in the level's own colours.
std::string LevelPicture(int32_t level)
{
    const uint32_t ground = level == 0 ? 0xFF3C8C3Cu : 0xFF8C7A50u;
    return Picture(400, 250, [=](int32_t x, int32_t y) {
        // Roads 18 wide repeat every 130 pixels across, and roads 14 high every 90 down. The level
        // shifts both, so the plans differ: the first whole upright road covers x 0..17 for level
        // 0 and 70..87 for level 1.
        const bool road = (x + level * 60) % 130 < 18 || (y + level * 30) % 90 < 14;
        // Every fifth 40 x 30 cell along a row or column is a building, which forms diagonals.
        // Roads are tested first below, so they cut through buildings.
        const bool block = ((x / 40) + (y / 30) + level) % 5 == 0;
        return road ? 0xFF505058u : (block ? 0xFFB06040u : ground);
    });
}

// The sweep of light across the menu: a soft white band.
uint32_t ShinePixel(int32_t x, int32_t)
{
    // Distance from the centre of the 200-pixel picture, 0 at x 100 and 1 at x 0; a different
    // width for MenuEffect.DCT needs both 100s changed.
    const float d = std::fabs(static_cast<float>(x) - 100.0f) / 100.0f;
    // Alpha peaks at 48 in the middle and is 24 at x 50. The max keeps a negative value from
    // reaching the unsigned cast.
    const uint32_t a = static_cast<uint32_t>(std::max(0.0f, 1.0f - d) * 48.0f);
    return Argb(a, 255, 255, 255);
}

// The menu backdrop: deep red to black, with a faint grid.
uint32_t MenuPixel(int32_t x, int32_t y)
{
    // 600 is the height Menu.DCT is painted at; the two must change together.
    const uint32_t base = Blend(0xFF401018u, 0xFF080406u, static_cast<float>(y) / 600.0f);
    // Grid lines every 40 pixels are mixed half and half with the gradient, so they darken with it
    // down the page.
    return (x % 40 == 0 || y % 40 == 0) ? Blend(base, 0xFF602030u, 0.5f) : base;
}

// The showroom's dome: dark grey walls, lighter toward the top.
uint32_t ShowroomSky(int32_t, int32_t y)
{
    // 64 matches the height of the showroom's Sky.DCT, so the gradient spans the whole picture.
    return Blend(0xFF707078u, 0xFF202024u, static_cast<float>(y) / 64.0f);
}

std::string ShowroomLighting()
{
    fixtures::McsLighting l;
    l.version = 1;
    // A key light from above and in front, a dim fill, a faint back light.
    const float key[4] = {0.3827f, 0.0f, 0.0f, 0.9239f};
    // 0.3827 and 0.9239 are the sine and cosine of 22.5 degrees, so as a quaternion this is a turn
    // of 45 degrees about one axis. The other two lights keep the orientation McsLighting starts
    // with.
    std::copy(key, key + 4, l.lights[0].orientation);
    for (int32_t i = 0; i < 3; ++i) {
        const float level = i == 0 ? 1.0f : (i == 1 ? 0.4f : 0.2f);
        l.lights[i].intensity = level;
        for (int32_t c = 0; c < 3; ++c) {
            // Ambient and specular come from the key light alone; the fill and back lights add
            // only diffuse light.
            l.lights[i].ambient[c] = i == 0 ? 0.3f : 0.0f;
            l.lights[i].diffuse[c] = level;
            l.lights[i].specular[c] = i == 0 ? 0.8f : 0.0f;
        }
    }
    const float fog[4] = {0.1f, 0.1f, 0.12f, 1.0f};
    std::copy(fog, fog + 4, l.fogColour);
    l.fogRange = 1.0f;
    l.fogIntensity = 0.0f;
    return fixtures::MakeLightingMcs(l);
}

} // namespace

void dcAppendDemoMenus(std::vector<fixtures::ZipMember>& members, std::vector<std::pair<int32_t, std::string>>& texts)
{
    // The last value of each entry is the member's deflate flag. Panel and the other painters get
    // the picture's size as arguments, so a size is changed here, except where a painter has it
    // built in.
    const std::vector<fixtures::ZipMember> files = {
        {"Menu/Menu.DCT", Picture(800, 600, MenuPixel), true},
        {"Menu/MenuEffect.DCT", Picture(200, 600, ShinePixel), true},
        {"Menu/Credits.DCT", CreditsPage(), true},
        {"Menu/MissionSelect.DCT", Panel(256, 256, 0xFF182028u, 0xFF405060u, 0xFF80A0C0u, 255), true},
        {"Menu/sp_back.dct", ArrowButton(75, -1, 0xB03020u), true},
        {"Menu/sp_next.dct", ArrowButton(75, 1, 0x30A040u), true},
        {"Menu/sp_mapback.dct", Panel(430, 280, 0xFF202830u, 0xFF101418u, 0xFFC0C8D0u, 255), true},
        {"Menu/sp_instant.dct", InstantButton(), true},
        {"Menu/sp_bottom.dct", Panel(800, 200, 0xFF283038u, 0xFF101418u, 0xFF80A0C0u, 200), true},
        {"Menu/sp_borderline.dct", Panel(820, 6, 0xFFE0C060u, 0xFFE0C060u, 0xFFE0C060u, 255), true},
        {"Menu/spnext.dct", Arrow(40, 60, 1), true},
        {"Menu/spprev.dct", Arrow(40, 60, -1), true},
        {"Menu/spbgnext.dct", Panel(60, 80, 0xFF303840u, 0xFF181C20u, 0xFF80A0C0u, 220), true},
        {"Menu/spbgprev.dct", Panel(60, 80, 0xFF303840u, 0xFF181C20u, 0xFF80A0C0u, 220), true},
        {"Menu/sp_txtbox.dct", Panel(600, 130, 0xFF101820u, 0xFF080C10u, 0xFF80A0C0u, 210), true},
        {"Menu/Unlock.DCT", UnlockPage(), true},
        {"Skies/Showroom/Sky.DCT", Picture(64, 64, ShowroomSky), true},
        {"Skies/Showroom/Flare.MCS", fixtures::MakeFlareMcs(0.0f, 1.0f, 0.0f), true},
        {"Skies/Showroom/Lighting.MCS", ShowroomLighting(), true},
        {"Audio/MenuOver.WAV", ToneWav(900.0f, 1400.0f, 0.08f, 30.0f, 0.3f), true},
        {"Audio/MenuChar.WAV", ToneWav(3000.0f, 3000.0f, 0.015f, 300.0f, 0.2f, true), true},
        {"Audio/MenuBar.WAV", ToneWav(200.0f, 600.0f, 0.15f, 15.0f, 0.25f), true},
        {"Audio/SPLeave.WAV", ToneWav(700.0f, 250.0f, 0.25f, 8.0f, 0.3f), true},
        {"Audio/SPGo.WAV", ToneWav(400.0f, 1200.0f, 0.3f, 6.0f, 0.3f), true},
        {"Audio/SPInstant.WAV", ToneWav(600.0f, 1800.0f, 0.3f, 5.0f, 0.3f, true), true},
        {"Audio/SPTrack.WAV", ToneWav(1500.0f, 1000.0f, 0.06f, 40.0f, 0.3f), true},
    };
    members.insert(members.end(), files.begin(), files.end());
    // File names count from 1 while levels count from 0: level 0 is painted into
    // Menu/MissionImg_1.dct.
    for (int32_t level = 0; level < kDemoLevels; ++level)
        members.push_back({"Menu/MissionImg_" + std::to_string(level + 1) + ".dct", LevelPicture(level), true});

    // Captions and explanations run in the same order: 700..705 go with 60000..60005, and 710..713
    // with 60100..60103. So 703, OPTIONS, is explained by 60003; a new caption needs its partner.
    const std::vector<std::pair<int32_t, std::string>> more = {
        {700, "SINGLE PLAYER"},
        {701, "MULTIPLAYER"},
        {702, "RESUME GAME"},
        {703, "OPTIONS"},
        {704, "CREDITS"},
        {705, "QUIT"},
        {710, "VIDEO"},
        {711, "AUDIO"},
        {712, "CONTROLS"},
        {713, "BACK"},
        {60000, "Drive the cab through the city's levels"},
        {60001, "Race other drivers on the network"},
        {60002, "Back to the game you left"},
        {60003, "Picture, sound and keys"},
        {60004, "Who made this"},
        {60005, "Leave the game"},
        {60100, "Screen size, detail and gamma"},
        {60101, "Sample rate, voices and volumes"},
        {60102, "The keys of every action"},
        {60103, "Back to the main menu"},
        {908076, "Player"},
        {3004, "Player 2"},
    };
    // A plain append that does not look for a key already in the list, unlike
    // dcAppendDemoLevelTexts, which replaces the first entry it finds.
    texts.insert(texts.end(), more.begin(), more.end());
    // Raising kDemoLevels extends this count and the pictures above, but the descriptions below
    // are written out level by level and need a new block.
    fixtures::AddLevelCount(texts, kDemoLevels);
    // The levels' descriptions: a title and six lines each; the panel has room for four.
    fixtures::AddLevelTexts(texts, 0,
                            {{50, "DEMO CITY"},
                             {51, "The first fares of the day: pick up"},
                             {52, "the passengers waiting at the kerb"},
                             {53, "and drive them where they ask to go."},
                             {54, "Earn " + std::to_string(kDemoCabLevelTarget) + " before the clock runs out."},
                             {55, ""},
                             {56, ""}});
    // No amount or time is quoted here, so changing this level's clock needs no edit, while level
    // 0 takes its sum from kDemoCabLevelTarget.
    fixtures::AddLevelTexts(texts, 1,
                            {{50, "ANNA'S TRAIN"},
                             {51, "Anna must reach Central Station"},
                             {52, "before her train leaves."},
                             {53, "Find her and drive her there"},
                             {54, "in time."},
                             {55, ""},
                             {56, ""}});
}
