// The main and options menus on the demo data: the slide-in, the keys, the
// pointer, the resume item and where each item leads.
#include "tests/frontend/test_menus_kit.h"

#include "frontend/dcCredits.h"
#include "frontend/dcMainMenu.h"
#include "frontend/dcMaskMenu.h"
#include "frontend/dcOptionsMenu.h"
#include "engine/render/dcFont.h"

#include <cmath>

namespace {

using menutest::MenuTest;

dcMainMenu* Main()
{
    return static_cast<dcMainMenu*>(dcGetMainMenu());
}

// Enough frames for every item to slide in and settle.
constexpr int32_t kSettle = 150;

TEST_F(MenuTest, EnteringStartsEachItemFurtherLeft)
{
    dcMainMenu* menu = Main();
    // Twice: entering again restarts the slide-in.
    for (int32_t pass = 0; pass < 2; ++pass) {
        ShowMLP(menu);
        const struct {
            int32_t item;
            float x;
        } cases[] = {{0, -200.0f}, {1, -280.0f}, {2, -200.0f - std::pow(2.0f, 0.9f) * 80.0f}, {5, -540.5f}};
        for (const auto& c : cases)
            EXPECT_NEAR(menu->GetItem(c.item)->x, c.x, 0.05f) << "item " << c.item << ", pass " << pass;
        EXPECT_EQ(menu->GetSelected(), 0);
        EXPECT_STREQ(menu->GetItem(0)->caption.c_str(), "SINGLE PLAYER");
        EXPECT_STREQ(menu->GetItem(5)->caption.c_str(), "QUIT");
        Frames(kSettle);
        for (int32_t i = 0; i < dcMainMenu::Items; ++i)
            EXPECT_NEAR(menu->GetItem(i)->x, 0.0f, 0.5f) << "item " << i << " slid in";
    }
    // Each item passes the end of its fast slide once per entry, with a sound.
    EXPECT_EQ(Played("MENUBAR.WAV"), 2 * dcMainMenu::Items);
}

TEST_F(MenuTest, KeysSkipTheDisabledResumeItemAndWrapWithoutRunningAnything)
{
    dcMainMenu* menu = Main();
    ShowMLP(menu);
    Frames(kSettle);
    ASSERT_EQ(menu->GetItem(dcMainMenuResumeItem)->enabled, 0) << "no game runs yet";

    Tap("Down");
    Frame();
    EXPECT_EQ(menu->GetSelected(), 1);
    Tap("Down");
    Frame();
    EXPECT_EQ(menu->GetSelected(), 3) << "Down from item 1 passes the disabled resume item";
    EXPECT_EQ(Played("MENUOVER.WAV"), 2);

    Tap("Escape");
    Frame();
    EXPECT_EQ(engine->GetActiveMLP(), menu) << "Escape does nothing without a game to resume";
    EXPECT_EQ(menu->GetSelected(), 3);

    Tap("Up");
    Frame();
    Tap("Up");
    Frame();
    EXPECT_EQ(menu->GetSelected(), 0);
    Tap("Up");
    Frame();
    EXPECT_EQ(menu->GetSelected(), 5) << "Up on the first item wraps to quit";
    EXPECT_TRUE(engine->IsRunning()) << "selecting quit does not quit";
    EXPECT_EQ(engine->GetActiveMLP(), menu);

    Tap("Return");
    Frame();
    EXPECT_FALSE(engine->IsRunning()) << "Return on quit clears the running flag";
}

TEST_F(MenuTest, EscapeResumesTheGameOnceTheItemIsEnabled)
{
    dcMainMenu* menu = Main();
    ShowMLP(menu);
    Frames(kSettle);
    dcSetResumeItem(1);
    Tap("Down");
    Frame();
    Tap("Down");
    Frame();
    EXPECT_EQ(menu->GetSelected(), 2) << "the enabled item is reached";
    Tap("Up");
    Frame();
    const int sounds = Played("MENUOVER.WAV");
    Tap("Escape");
    Frame();
    EXPECT_EQ(engine->GetActiveMLP(), layer) << "Escape runs the resume item";
    EXPECT_EQ(menu->GetSelected(), dcMainMenuResumeItem);
    EXPECT_EQ(Played("MENUOVER.WAV"), sounds) << "selected silently";
}

TEST_F(MenuTest, PointerSelectsOnlyOnAnItemAndAClickRunsIt)
{
    dcMainMenu* menu = Main();
    ShowMLP(menu);
    Frames(kSettle);
    const dcRect first = menu->ItemBox(0);
    const dcRect second = menu->ItemBox(1);
    ASSERT_GT(first.maxX, first.minX);
    ASSERT_LT(first.maxY, second.minY) << "the rows leave a gap";

    // In the gap below item 0, then on its last row of pixels' far side
    // (the box is half-open): neither selects, and a click runs nothing.
    const struct {
        int32_t x, y;
    } misses[] = {{static_cast<int32_t>(first.minX) + 5, static_cast<int32_t>(first.maxY) + 1},
                  {static_cast<int32_t>(first.minX) + 5, static_cast<int32_t>(second.minY) - 1},
                  {static_cast<int32_t>(std::ceil(first.maxX)), static_cast<int32_t>(first.minY) + 5}};
    Tap("Down");
    Frame();
    ASSERT_EQ(menu->GetSelected(), 1);
    for (const auto& m : misses) {
        Point(m.x, m.y);
        Click();
        Frame();
        EXPECT_EQ(menu->GetSelected(), 1) << m.x << ", " << m.y;
        EXPECT_EQ(engine->GetActiveMLP(), menu) << m.x << ", " << m.y;
    }

    // On item 4 (credits): moving there selects it, a click opens the credits.
    const dcRect credits = menu->ItemBox(4);
    Point(static_cast<int32_t>(credits.minX) + 3, static_cast<int32_t>(credits.minY) + 3);
    Frame();
    EXPECT_EQ(menu->GetSelected(), 4);
    EXPECT_EQ(engine->GetActiveMLP(), menu);
    Click();
    Frame();
    EXPECT_EQ(engine->GetActiveMLP(), dcGetCreditsScreen());
}

TEST_F(MenuTest, ItemsLeadToTheirScreens)
{
    dcMainMenu* menu = Main();
    dcSetResumeItem(1);
    const struct {
        int32_t item;
        MLP* expected;
    } cases[] = {
        {0, dcGetMissionSelect()}, {1, dcGetMPScreen()}, {2, layer}, {3, dcGetOptionsMenu()}, {4, dcGetCreditsScreen()},
    };
    for (const auto& c : cases) {
        ShowMLP(menu);
        menu->Select(c.item, true);
        menu->Activate();
        EXPECT_EQ(engine->GetActiveMLP(), c.expected) << "item " << c.item;
        EXPECT_TRUE(engine->IsRunning());
    }
}

TEST_F(MenuTest, OptionsMenuLeadsToItsPagesAndGoesBackOnEscape)
{
    auto* options = static_cast<dcOptionsMenu*>(dcGetOptionsMenu());
    ShowMLP(options);
    EXPECT_STREQ(options->GetItem(3)->caption.c_str(), "BACK");
    MLP* const pages[] = {dcGetVideoOptions(), dcGetAudioOptions(), dcGetControlsOptions()};
    for (int32_t item = 0; item < 3; ++item) {
        ShowMLP(options);
        options->Select(item, true);
        options->Activate();
        ASSERT_NE(pages[item], nullptr) << "item " << item;
        EXPECT_EQ(engine->GetActiveMLP(), pages[item]) << "item " << item;
    }
    ShowMLP(options);
    Frames(kSettle);
    Tap("Escape");
    Frame();
    EXPECT_EQ(engine->GetActiveMLP(), dcGetMainMenu());
    EXPECT_EQ(options->GetSelected(), dcOptionsMenu::BackItem);
}

TEST_F(MenuTest, TheSelectedItemsDescriptionIsHeardTypedAfterTheSlide)
{
    dcMainMenu* menu = Main();
    ShowMLP(menu);
    // A tenth of a second a frame types one or two characters each frame.
    Frames(60, 100);
    const dcMenuItem* item = menu->GetItem(0);
    EXPECT_FLOAT_EQ(item->typed, static_cast<float>(item->description.Length()));
    EXPECT_GE(Played("MENUCHAR.WAV"), item->description.Length() / 2);
    EXPECT_FLOAT_EQ(menu->GetItem(1)->typed, -10.0f) << "only the selected item types";
}

// A press of Return, numeric Enter, Space or Escape leaves the credits; a
// confirm key still held from the press that opened them (a hand holds a
// key for a few frames) does not, nor does one held from before.
TEST_F(MenuTest, CreditsLeaveOnAPressNotOnAKeyHeldIntoThem)
{
    dcMainMenu* menu = Main();
    for (const char* opener : {"Return", "Keypad Enter"}) {
        SCOPED_TRACE(opener);
        ShowMLP(menu);
        Frames(kSettle);
        for (int32_t i = 0; i < 3; ++i) {
            Tap("Down");
            Frame();
        }
        ASSERT_EQ(menu->GetSelected(), 4) << "credits, past the disabled resume item";
        // Held for 160 ms, as a hand presses a key.
        Key(opener, true);
        Frames(8);
        EXPECT_EQ(engine->GetActiveMLP(), dcGetCreditsScreen()) << "the press opened the credits, held";
        Key(opener, false);
        Frames(5);
        EXPECT_EQ(engine->GetActiveMLP(), dcGetCreditsScreen()) << "let go";
    }
    const char* keys[] = {"Return", "Keypad Enter", "Space", "Escape"};
    for (const char* key : keys) {
        SCOPED_TRACE(key);
        ShowMLP(dcGetCreditsScreen());
        Frame();
        ASSERT_EQ(engine->GetActiveMLP(), dcGetCreditsScreen());
        Key(key, true);
        Frame();
        EXPECT_EQ(engine->GetActiveMLP(), menu) << "on the frame of the press";
        Key(key, false);
        Frame();
    }
    Key("Space", true);
    Frame();
    ShowMLP(dcGetCreditsScreen());
    Frames(5);
    EXPECT_EQ(engine->GetActiveMLP(), dcGetCreditsScreen()) << "held from before";
    Key("Space", false);
    Frame();
    EXPECT_EQ(engine->GetActiveMLP(), dcGetCreditsScreen()) << "let go";
}

// The page with the headless device: the render target exists while the
// menu is entered, and the items and the backdrop reach the screen.
class MenuDrawTest : public MenuTest {
protected:
    MenuDrawTest() : MenuTest(true) {}
};

TEST_F(MenuDrawTest, ThePageIsDrawnIntoItsTargetAndFreedWhenPopped)
{
    dcMainMenu* menu = Main();
    ShowMLP(menu);
    Frames(kSettle);
    ASSERT_NE(menu->GetRenderTarget(), nullptr);
    EXPECT_EQ(menu->TargetUses(), 1);
    dcArray<uint32_t> pixels;
    ASSERT_TRUE(video->GetScreenshot(pixels));
    const dcRect box = menu->ItemBox(0);
    int32_t bright = 0;
    for (int32_t y = static_cast<int32_t>(box.minY); y < static_cast<int32_t>(box.maxY); ++y)
        for (int32_t x = static_cast<int32_t>(box.minX); x < static_cast<int32_t>(box.maxX); ++x)
            bright += ((pixels[y * 800 + x] >> 8) & 0xFF) > 150;
    EXPECT_GT(bright, 50) << "the caption's letters";
    const uint32_t backdrop = pixels[590 * 800 + 790];
    EXPECT_LT(backdrop & 0xFF, 0x40u) << std::hex << backdrop;

    engine->SwitchMLP(dcGetCreditsScreen(), true);
    Frames(80);
    EXPECT_EQ(menu->TargetUses(), 0) << "popped once the credits faded in";
    EXPECT_EQ(menu->GetRenderTarget(), nullptr);
}

// The selected item stands out from the others: its letters are lit white
// and its glow reaches round them, while the others stay grey. Measured
// over each item's box and a margin of a few pixels, with item 1 and then
// item 3 selected in turn so that the same captions are compared.
TEST_F(MenuDrawTest, TheSelectedItemIsClearlyBrighterThanTheOthers)
{
    dcMainMenu* menu = Main();
    ShowMLP(menu);
    Frames(kSettle);
    struct Light {
        int32_t white = 0; // every channel above 235
        int64_t sum = 0;   // green channel summed
    };
    auto measure = [&](int32_t item) {
        dcArray<uint32_t> pixels;
        EXPECT_TRUE(video->GetScreenshot(pixels));
        Light l;
        if (pixels.Count() != 800 * 600)
            return l;
        const dcRect box = menu->ItemBox(item);
        for (int32_t y = static_cast<int32_t>(box.minY) - 4; y < static_cast<int32_t>(box.maxY) + 4; ++y)
            for (int32_t x = static_cast<int32_t>(box.minX) - 4; x < static_cast<int32_t>(box.maxX) + 4; ++x) {
                const uint32_t px = pixels[y * 800 + x];
                const uint32_t r = px >> 16 & 0xFF, g = px >> 8 & 0xFF, b = px & 0xFF;
                l.white += r > 235 && g > 235 && b > 235;
                l.sum += g;
            }
        return l;
    };
    const int32_t items[] = {1, 3};
    Light lit[2];
    Light plain[2];
    for (int32_t k = 0; k < 2; ++k) {
        Tap("Down");
        Frames(60);
        ASSERT_EQ(menu->GetSelected(), items[k]);
        lit[k] = measure(items[k]);
        plain[1 - k] = measure(items[1 - k]);
    }
    for (int32_t k = 0; k < 2; ++k) {
        SCOPED_TRACE(items[k]);
        EXPECT_GT(lit[k].white, 4 * plain[k].white + 50) << "white letters";
        EXPECT_GT(lit[k].sum, plain[k].sum + plain[k].sum / 5) << "a fifth brighter over its box and margin";
    }
}

// The demo's credits page carries its text: lines of lettering, each a band
// of light pixels between dark gaps, inside the page's frame.
TEST_F(MenuDrawTest, TheCreditsPageShowsLinesOfText)
{
    ShowMLP(dcGetCreditsScreen());
    Frames(3);
    dcArray<uint32_t> pixels;
    ASSERT_TRUE(video->GetScreenshot(pixels));
    ASSERT_EQ(pixels.Count(), 800 * 600);
    int32_t lit = 0;
    int32_t bands = 0;
    bool inBand = false;
    for (int32_t y = 20; y < 580; ++y) {
        int32_t row = 0;
        for (int32_t x = 20; x < 780; ++x) {
            const uint32_t px = pixels[y * 800 + x];
            row += ((px >> 16 & 0xFF) + (px >> 8 & 0xFF) + (px & 0xFF)) > 3 * 170;
        }
        lit += row;
        if (row > 0 && !inBand)
            ++bands;
        inBand = row > 0;
    }
    EXPECT_GT(lit, 3000) << "the letters";
    EXPECT_GE(bands, 6) << "lines of text";
}

} // namespace
