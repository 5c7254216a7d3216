#include "tools/dcmkdata/DemoMPLobby.h"

#include "tools/dcmkdata/DemoKit.h"
#include "tools/dcmkdata/DemoLettering.h"

namespace {

bool In(int32_t x, int32_t y, int32_t x0, int32_t y0, int32_t x1, int32_t y1)
{
    return x >= x0 && x <= x1 && y >= y0 && y <= y1;
}

// Dark green felt; the two boxes that open the panels (car at y 32..63,
// players at 126..157), the chat's field on the right, the settings' panel
// from y 270 and the Start button's place.
uint32_t LobbyPixel(int32_t x, int32_t y)
{
    if (In(x, y, 32, 32, 287, 63) || In(x, y, 32, 126, 287, 157))
        return 0xFF2E5A3Cu;
    if (In(x, y, 345, 30, 780, 170))
        return 0xFF0C1C12u;
    if (In(x, y, 40, 265, 310, 460))
        return 0xFF16301Eu;
    const uint32_t v = static_cast<uint32_t>(20 + (x / 8 + y / 8) % 2 * 4);
    return 0xFF000000u | v << 16 | (v + 18) << 8 | (v + 6);
}

std::string LobbyPage()
{
    using demokit::Lettering;
    return demokit::LetteredPicture(800, 600, LobbyPixel, {{"CHOOSE YOUR CAR", 38, 18, 0xE8E0C0u, true, false, 44}, {"PLAYERS", 132, 18, 0xE8E0C0u, true, false, 44}});
}

// A panel laid over the page: a frame with a close box at its top right
// (screen 615..639, 57..81 when centred on 800 x 600) and, for the car
// panel, the two arrow boxes beside the preview.
std::string Overlay(const char* title, bool arrows)
{
    using demokit::Lettering;
    return demokit::LetteredPicture(512, 512, [arrows](int32_t x, int32_t y) -> uint32_t {
        if (In(x, y, 471, 13, 495, 37))
            return 0xFFB03020u;
        if (x < 4 || y < 4 || x > 507 || y > 507)
            return 0xFFD0C090u;
        if (arrows && (In(x, y, 19, 256, 78, 477) || In(x, y, 441, 256, 500, 477))) {
            // The boxes that step through the cars, each with its arrow.
            const bool left = x < 256;
            const int32_t tip = left ? 34 : 485;
            const int32_t reach = left ? x - tip : tip - x;
            const int32_t off = y < 366 ? 366 - y : y - 366;
            return reach >= 0 && reach <= 26 && off * 26 <= reach * 24 ? 0xFFE0D8B0u : 0xFF506070u;
        }
        // Nearly opaque, so the page's text under it does not crowd the
        // panel's own.
        return 0xF4182028u;
    }, {{title, 16, 20, 0xF0E0B0u}});
}

std::string StartButton(bool glow)
{
    using demokit::Lettering;
    return demokit::LetteredPicture(150, 50, [glow](int32_t x, int32_t y) -> uint32_t {
        if (x < 3 || y < 3 || x > 146 || y > 46)
            return glow ? 0xFFFFF080u : 0xFF807040u;
        return glow ? 0xFF60A040u : 0xFF305020u;
    }, {{"START", 12, 22, glow ? 0xFFFFFFu : 0xD0D0D0u}});
}

} // namespace

void dcAppendDemoMPLobby(std::vector<fixtures::ZipMember>& members,
                         std::vector<std::pair<int32_t, std::string>>& texts)
{
    members.push_back({"Menu/MPStart.DCT", LobbyPage(), true});
    members.push_back({"Menu/MPOverlay1.DCT", Overlay("YOUR NAME AND CAR", true), true});
    members.push_back({"Menu/MPOverlay2.DCT", Overlay("PLAYERS", false), true});
    members.push_back({"Menu/ServerPlay_1.dct", StartButton(false), true});
    members.push_back({"Menu/ServerPlay_2.dct", StartButton(true), true});
    texts.insert(texts.end(), {
        // Skies.
        {1100110, "Morning"},
        {1100111, "Noon"},
        {1100112, "Evening"},
        {1100113, "Night"},
        // The host's name before it chooses one.
        {1100114, "Demo Server"},
        {1100115, "The host does not answer..."},
        // Game types.
        {1100210, "Race"},
        {1100211, "Shared race"},
        {1100212, "Capture"},
        {1100213, "Deathmatch"},
        // Setting labels and units.
        {1100310, "Server"},
        {1100311, "Game"},
        {1100312, "Time"},
        {1100313, "Pick-ups"},
        {1100314, "Pedestrians"},
        {1100315, "Sky"},
        {1100316, "minutes"},
        {1100317, "minute"},
        {1100318, "Players"},
        // What the browser shows as the lobby's state.
        {1100319, "In the lobby"},
        // Chat notices.
        {1100400, "has joined"},
        {1100401, "is now known as"},
        {1100402, "has left"},
    });
}
