/*
 * Runs the game's start-up code from outside and judges it by what it leaves behind. The two
 * whole-program tests fill a work folder with Data.DCP, then call dcRunGame with a callback that
 * gets the frame number, injects input on chosen frames and returns false to stop the loop. Once
 * the run has returned, they read back Console.RTF, and in one case the screenshot Shot0001.TGA,
 * from that same folder. Command-line parsing and the pick-up hook are checked directly, without a
 * run.
 */
#include "frontend/dcGameMain.h"
#include "frontend/dcDisplayModes.h"
#include "frontend/dcMainMenu.h"

#include "engine/core/dcWindow.h"
#include "engine/gui/dcGUIScreen.h"
#include "engine/runtime/dcEngine.h"
#include "engine/runtime/dcGUIConsole.h"
#include "game/world/dcWorldLoadState.h"
#include "os/osInput.h"
#include "os/osWindow.h"
#include "tests/DemoDataCache.h"
#include "tools/fixtures/DclWriter.h"
#include "tools/fixtures/WorkDir.h"
#include "tools/fixtures/ZipWriter.h"

#include <cstring>
#include <memory>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(CommandLine, Switches)
{
    const char* none[] = {"dcgame"};
    dcCommandLine d = dcParseCommandLine(1, none);
    EXPECT_TRUE(d.fullScreen);
    EXPECT_TRUE(d.movie);
    EXPECT_FALSE(d.testStart);
    EXPECT_EQ(d.warningLevel, 1);

    // Mixed case is deliberate: "-f" and "-F" flip the same switch, so three flips from true give
    // false. "-W9" after "-w3" leaves the level at 3, neither replaced by 9 nor clamped.
    const char* args[] = {"dcgame", "-f", "-M", "-w3", "-TEST", "-W9", "-F", "-F"};
    dcCommandLine c = dcParseCommandLine(8, args);
    EXPECT_FALSE(c.fullScreen); // toggled three times
    EXPECT_FALSE(c.movie);
    EXPECT_TRUE(c.testStart);
    EXPECT_EQ(c.warningLevel, 3);
}

// The whole program in-process: start-up, the main loop with typed input,
// the console's EXIT and the shutdown.
TEST(Game, TypedExitEndsTheProgramCleanly)
{
    fixtures::WorkDir dir;
    // The package must be in place before dcRunGame starts. It holds a single text file, so this
    // run does without the demo data.
    ASSERT_TRUE(fixtures::WriteZip(dir.Path() + "/Data.DCP",
                                   {{"Misc/English.DCL", fixtures::MakeDcl({{1, "Start"}}), true}}));
    dcCommandLine cl;
    cl.fullScreen = false;
    int32_t frames = 0;
    const int rc = dcRunGame(cl, [&](int32_t frame) {
        frames = frame;
        const osWindow* window = dcGetEngine()->GetWindow()->GetHandle();
        switch (frame) {
        // Each step comes two frames after the last, so the console is open before the text
        // arrives and the text is in before Return.
        case 2: // open the console
            osInjectKey("`", true);
            osInjectKey("`", false);
            break;
        case 4:
            osInjectText(window, "exit");
            break;
        case 6:
            osInjectKey("Return", true);
            osInjectKey("Return", false);
            break;
        default:
            break;
        }
        // A backstop: if EXIT has no effect, the loop still stops at frame 200 and the check on
        // frames fails instead of the test hanging.
        return frame < 200;
    });
    EXPECT_EQ(rc, 0);
    EXPECT_LT(frames, 20) << "EXIT typed in the console ends the loop";
    const std::string log = fixtures::ReadWholeFile(dir.Path() + "/Console.RTF");
    EXPECT_NE(log.find("\\cf0 exit\\par"), std::string::npos) << "the typed line is echoed to the log";
    // The closing brace ends the RTF document, so finding it right after this line shows the log
    // was finished at shutdown and not cut off.
    EXPECT_NE(log.find("\\cf0 Shutting down...\\par\r\n}\r\n"), std::string::npos);
    EXPECT_EQ(dcGetEngine()->GetVideo(), nullptr);
    EXPECT_EQ(dcGetEngine()->GetWindow(), nullptr);
}

} // namespace

namespace {

// Reads one pixel of a 32-bit uncompressed TGA as 0xAARRGGBB, with y counted from the top. Nothing
// is bounds-checked, so the caller must check the file's size first.
uint32_t PixelAt(const std::string& tga, int32_t x, int32_t yFromTop)
{
    const int32_t w = static_cast<uint8_t>(tga[12]) | (static_cast<uint8_t>(tga[13]) << 8);
    const int32_t h = static_cast<uint8_t>(tga[14]) | (static_cast<uint8_t>(tga[15]) << 8);
    // The header takes 18 bytes. In an 800 by 600 picture, x 400 and y 10 lie in stored row 589,
    // at 18 + 4 * (589 * 800 + 400) = 1886418.
    const size_t offset = 18 + 4 * (static_cast<size_t>(h - 1 - yFromTop) * w + x); // rows bottom-up
    uint32_t p = 0;
    std::memcpy(&p, tga.data() + offset, 4);
    return p;
}

// The program on the demo data: the console slides down over the main menu
// with its backdrop and text, and a screenshot shows it.
TEST(Game, DemoDataDrawsTheConsole)
{
    fixtures::WorkDir dir;
    ASSERT_TRUE(dcTestDemoData(dir.Path()));
    dcCommandLine cl;
    cl.fullScreen = false;
    const int rc = dcRunGame(cl, [&](int32_t frame) {
        if (frame == 1) {
            osInjectKey("`", true);
            osInjectKey("`", false);
        }
        if (frame == 1) {
            dcGetEngine()->GetConsole()->Write(dcString::FromChars("^1red^7 and white"));
            dcGetEngine()->ExecuteLine(dcString::FromChars("FPS 1"));
        }
        // By now the console has had 29 frames to slide down; the loop goes on to frame 32 so that
        // the key press can be handled.
        if (frame == 30) {
            osInjectKey("PrintScreen", true);
            osInjectKey("PrintScreen", false);
        }
        return frame < 32;
    });
    EXPECT_EQ(rc, 0);
    const std::string log = fixtures::ReadWholeFile(dir.Path() + "/Console.RTF");
    // The two searches below would also pass on an empty log, so this has to hold first.
    ASSERT_NE(log.find("Shutting down..."), std::string::npos) << "this run's own log";
    EXPECT_EQ(log.find("not found!"), std::string::npos) << log;
    EXPECT_EQ(log.find("cannot be decoded"), std::string::npos) << log;

    const std::string shot = fixtures::ReadWholeFile(dir.Path() + "/Shot0001.TGA");
    // At least 1920018 bytes, the header plus 800 by 600 pixels of four bytes, which keeps the
    // PixelAt calls below inside the data.
    ASSERT_GT(shot.size(), 18u + 4u * 800u * 600u - 1u);
    EXPECT_EQ(shot[2], 2);
    EXPECT_EQ(static_cast<uint8_t>(shot[16]), 32);
    // The console covers the top of the screen in its bluish backdrop.
    const uint32_t top = PixelAt(shot, 400, 10);
    EXPECT_LT(top & 0xFF0000u, 0xC00000u) << std::hex << top;
    EXPECT_GT(top & 0xFFu, (top >> 16) & 0xFFu) << std::hex << top;
    int32_t reddish = 0;
    // The whole height is searched because the line's row is not fixed, and the limits are loose
    // enough to count blended glyph edges.
    for (int32_t y = 0; y < 600; ++y) {
        for (int32_t x = 0; x < 200; ++x) {
            const uint32_t p = PixelAt(shot, x, y);
            reddish += ((p >> 16) & 0xFF) > 0xC0 && ((p >> 8) & 0xFF) < 0x60 && (p & 0xFF) < 0x80;
        }
    }
    EXPECT_GT(reddish, 10) << "the red text of the log line";

    // The FPS overlay: white digits 180 pixels left of the right edge, at
    // y 20, over the console's dark backdrop.
    int32_t white = 0;
    for (int32_t y = 18; y < 45; ++y) {
        for (int32_t x = 615; x < 720; ++x)
            white += (PixelAt(shot, x, y) & 0xFFFFFFu) == 0xFFFFFFu;
    }
    EXPECT_GT(white, 10) << "the FPS overlay";
    EXPECT_EQ(PixelAt(shot, 600, 30) & 0xFFFFFFu, PixelAt(shot, 400, 30) & 0xFFFFFFu) << "nothing left of it";
}

} // namespace

// Start-up gives the world file its pick-up maker, so "BONUS?" props of the
// city become pick-ups of the right kind.
TEST(GameHooks, TheWorldFileMakesPickUpsThroughTheWeapons)
{
    // Has to come first, since the next line takes its copy of the maker from the hooks this call
    // fills.
    dcInstallGameHooks();
    auto make = dcGetWorldNameHooks().makePickup;
    ASSERT_NE(make, nullptr);
    const struct {
        char letter;
        const char* className;
    } cases[] = {{'A', "dcRepairBonus"}, {'F', "dcBoostBonus"}, {'J', "dcRocketBonus"}, {'Z', "dcRockBonus"}};
    for (const auto& c : cases) {
        std::unique_ptr<dcEntity> pickup(make(c.letter, nullptr));
        ASSERT_NE(pickup, nullptr) << c.letter;
        EXPECT_STREQ(pickup->GetClassName().c_str(), c.className) << c.letter;
    }
}
