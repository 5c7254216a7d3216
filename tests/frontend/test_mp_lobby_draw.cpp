// The lobby as drawn on the headless device: the settings' lines, the host's
// Start button and its glow, the car panel with its turning preview and the
// player list, by pixels and the preview's counter.
#include "engine/render/D3D9Video.h"
#include "tests/frontend/LobbyKit.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using lobbytest::Machine;

class LobbyPixels : public lobbytest::LobbyTest {
protected:
    LobbyPixels() : LobbyTest(true) {}

    void Shoot()
    {
        Frame();
        Frame();
        dcArray<uint32_t> p;
        ASSERT_TRUE(video->GetScreenshot(p));
        ASSERT_EQ(p.Count(), 800 * 600);
        m_shot.assign(p.begin(), p.end());
    }
    uint32_t At(int32_t x, int32_t y) const { return m_shot[static_cast<size_t>(y) * 800 + static_cast<size_t>(x)]; }
    // Pixels of a box that pass the test.
    template <typename F>
    int32_t Count(int32_t x0, int32_t y0, int32_t x1, int32_t y1, F pass) const
    {
        int32_t n = 0;
        for (int32_t y = y0; y < y1; ++y)
            for (int32_t x = x0; x < x1; ++x)
                n += pass(At(x, y)) ? 1 : 0;
        return n;
    }
    static bool White(uint32_t px) { return (px >> 16 & 0xFF) > 200 && (px >> 8 & 0xFF) > 200 && (px & 0xFF) > 200; }
    static int32_t Green(uint32_t px) { return static_cast<int32_t>(px >> 8 & 0xFF); }

    // The host's lobby on the screen, its own client named.
    Machine& ShowHost()
    {
        machines.push_back(std::make_unique<Machine>());
        Machine& host = *machines.back();
        dcGetConfig().playerName = dcString::FromChars("Host");
        ShowMLP(&host.lobby);
        host.entered = true;
        EXPECT_TRUE(host.Host());
        EXPECT_TRUE(nettest::PumpUntil([&] { return Named(host, 1); }, [&] { Frame(0); }));
        return host;
    }

    std::vector<uint32_t> m_shot;
};

TEST_F(LobbyPixels, TheSettingsAndTheStartButtonAreDrawnAndTheButtonGlows)
{
    Machine& host = ShowHost();
    Point(20, 580);
    Shoot();
    // Each setting's line at x 50 on its row; nothing between the rows'
    // text and the chat.
    for (int32_t y : {280, 330, 355, 380, 405, 430}) {
        SCOPED_TRACE(y);
        EXPECT_GT(Count(50, y, 150, y + 16, White), 10);
    }
    const int32_t plainGreen = Green(At(610, 540));
    // Over the button it glows within half a second.
    Point(675, 525);
    for (int32_t i = 0; i < 30; ++i)
        Frame(20);
    EXPECT_NEAR(host.lobby.startGlow, 1.0f, 1e-4f);
    Point(20, 580);
    Frame(20);
    Shoot();
    EXPECT_LT(host.lobby.startGlow, 1.0f) << "fading once the cursor has gone";
    Point(675, 525);
    for (int32_t i = 0; i < 30; ++i)
        Frame(20);
    Shoot();
    EXPECT_GT(Green(At(610, 540)), plainGreen + 30) << "the glowing picture over the plain one";
}

TEST_F(LobbyPixels, TheCarPanelShowsTheTurningCarAndThePlayerListTheNames)
{
    Machine& host = ShowHost();
    Point(100, 45);
    Frame();
    Click(1);
    for (int32_t i = 0; i < 60; ++i)
        Frame(20);
    EXPECT_EQ(host.lobby.carPanelOpen, 1);
    EXPECT_NEAR(host.lobby.carPanelFade, 1.0f, 1e-4f);
    Point(20, 580);
    const int32_t drawn = host.lobby.previewsDrawn;
    Shoot();
    EXPECT_GT(host.lobby.previewsDrawn, drawn);
    // The panel's close box, the name in its field, and a car in the
    // preview's window: more than one colour there.
    const uint32_t close = At(627, 69);
    EXPECT_GT(close >> 16 & 0xFF, 150u) << std::hex << close;
    EXPECT_LT(close >> 8 & 0xFF, 100u) << std::hex << close;
    EXPECT_GT(Count(390, 128, 470, 150, White), 10) << "the player's name";
    const uint32_t corner = At(232, 320);
    EXPECT_GT(Count(228, 316, 572, 538, [corner](uint32_t px) { return px != corner; }), 500) << "the car";
    // Round the car the window is black: the lobby page drawn there before
    // the panel opened does not show through it.
    EXPECT_EQ(corner & 0xFFFFFFu, 0u) << std::hex << corner;
    // Escape closes it; the player list shows the name at its first row.
    Tap("Escape");
    for (int32_t i = 0; i < 60; ++i)
        Frame(20);
    EXPECT_EQ(host.lobby.carPanelOpen, 0);
    Point(100, 140);
    Frame();
    Click(1);
    for (int32_t i = 0; i < 60; ++i)
        Frame(20);
    EXPECT_EQ(host.lobby.listPanelOpen, 1);
    Point(20, 580);
    Shoot();
    EXPECT_GT(Count(185, 177, 260, 197, White), 10) << "the host's name";
    EXPECT_GT(Count(400, 177, 500, 197, White), 10) << "its car's name";
    EXPECT_EQ(Count(185, 211, 260, 231, White), 0) << "one player";
    engine->SetMLP(&idle, false);
    host.entered = false;
}

} // namespace
