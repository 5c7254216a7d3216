// The unlock screen: the showroom sky, the car turning in its window as the
// page fades in, and where leaving goes once the page is black again.
#include "tests/frontend/test_menus_kit.h"

#include "frontend/dcHighScores.h"
#include "frontend/dcMissionSelect.h"
#include "frontend/dcProgression.h"
#include "frontend/dcUnlockScreen.h"
#include "game/modes/dcGame.h"
#include "game/modes/dcGameFactory.h"
#include "game/vehicles/dcCarType.h"
#include "game/world/dcSky.h"
#include "tools/dcmkdata/DemoMenus.h"

#include <string>

namespace {

using menutest::MenuTest;

dcUnlockScreen* ShowUnlock(const char* car)
{
    dcShowUnlockScreen(dcString::FromChars(car));
    auto* screen = dynamic_cast<dcUnlockScreen*>(dcGetEngine()->GetActiveMLP());
    if (screen)
        screen->transition = 1.0f;
    return screen;
}

// Leaving loads the current level; after the last of the demo's levels
// (the game leaves the current level one past it) and at level 19 the end
// screen follows instead.
TEST_F(MenuTest, LeavingTheUnlockScreenLoadsTheCurrentLevelOrShowsTheEnd)
{
    const struct {
        int32_t level;
        const char* next;
    } cases[] = {{1, "Loading"}, {kDemoLevels, "EndScreen"}, {dcUnlockScreen::LastLevel, "EndScreen"}};
    for (const auto& c : cases) {
        dcGetConfig().currentLevel = c.level;
        dcUnlockScreen* screen = ShowUnlock("DEMO");
        ASSERT_NE(screen, nullptr);
        ASSERT_NE(layer->GetWorld().GetSky(), nullptr);
        EXPECT_STREQ(layer->GetWorld().GetSky()->GetFolder().c_str(), "Skies\\Showroom");
        Frames(40, 100);
        EXPECT_FLOAT_EQ(screen->fade, 0.0f) << "faded in over three seconds";
        Key("Return", true);
        Frame(100);
        Key("Return", false);
        EXPECT_TRUE(screen->leaving);
        Frames(20, 100);
        EXPECT_EQ(engine->GetActiveMLP(), screen) << "still fading out, level " << c.level;
        Frames(12, 100);
        ASSERT_NE(engine->GetActiveMLP(), screen) << "level " << c.level;
        EXPECT_STREQ(engine->GetActiveMLP()->GetName().c_str(), c.next) << "level " << c.level;
        // Back to a screen of the menus, so the next case starts afresh (the
        // load screen is popped and goes).
        engine->SwitchMLP(dcGetMainMenu(), true);
        dcGetMainMenu()->transition = 1.0f;
        Frame();
    }
}

// A won level's table through the real input device, Return held for
// 160 ms each time as a hand holds it: the press that ends the typed name
// leaves the table standing, the next press opens what follows (the unlock
// screen after the demo's level 0, the end screen after its level 1), and
// that screen stays until a press of its own.
TEST_F(MenuTest, EachReturnPressAfterTheNameLeavesOneScreen)
{
    const struct {
        int32_t currentLevel;
        const char* next;
        const char* after;
    } cases[] = {{1, "UnlockScreen", "UnlockScreen"}, {2, "EndScreen", "Credits"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.next);
        dcGetConfig().currentLevel = c.currentLevel;
        dcHighScoreEntry entry;
        entry.carName = dcString::FromChars("DEMO");
        entry.level = c.currentLevel;
        entry.cash = 1000000;
        dcShowHighScores(entry);
        dcHighScoreScreen* table = dcGetHighScoreScreen();
        ASSERT_EQ(engine->GetActiveMLP(), table);
        table->transition = 1.0f;
        ASSERT_EQ(table->EntryRow(), 0);
        Frame();
        for (char ch : std::string("Mo"))
            input->TypeChar(ch);
        auto holdReturn = [&] {
            Key("Return", true);
            Frames(8);
        };
        auto letGo = [&] {
            Key("Return", false);
            Frames(3);
        };
        holdReturn();
        EXPECT_EQ(table->EntryRow(), -1) << "the name is done";
        EXPECT_EQ(engine->GetActiveMLP(), table) << "and the table stays while Return is held";
        letGo();
        EXPECT_EQ(engine->GetActiveMLP(), table);
        EXPECT_EQ(guitest::Str(dcGetConfig().highScores[0].playerName), "Mo");

        holdReturn();
        MLP* next = engine->GetActiveMLP();
        ASSERT_NE(next, nullptr);
        ASSERT_STREQ(next->GetName().c_str(), c.next) << "the next press leaves the table";
        next->transition = 1.0f;
        auto* unlock = dynamic_cast<dcUnlockScreen*>(next);
        if (unlock) {
            EXPECT_FALSE(unlock->leaving) << "held from the table";
        }
        letGo();
        EXPECT_EQ(engine->GetActiveMLP(), next) << "let go";

        Key("Return", true);
        Frame();
        Key("Return", false);
        Frame();
        ASSERT_NE(engine->GetActiveMLP(), nullptr);
        EXPECT_STREQ(engine->GetActiveMLP()->GetName().c_str(), c.after) << "a press of its own";
        if (unlock) {
            EXPECT_TRUE(unlock->leaving);
        }
        engine->SwitchMLP(dcGetMainMenu(), true);
        dcGetMainMenu()->transition = 1.0f;
        Frame();
    }
}

class UnlockDrawTest : public MenuTest {
protected:
    UnlockDrawTest() : MenuTest(true) {}

    dcArray<uint32_t> Shot()
    {
        dcArray<uint32_t> pixels;
        EXPECT_TRUE(video->GetScreenshot(pixels));
        return pixels;
    }
};

TEST_F(UnlockDrawTest, TheCarTurnsInsideItsWindowOnly)
{
    dcUnlockScreen* screen = ShowUnlock("demo");
    ASSERT_NE(screen, nullptr);
    const float angle = dcUnlockTurnAngle();
    Frames(35, 100);
    EXPECT_GT(dcUnlockTurnAngle(), angle + 3.0f) << "turned by the time it was drawn";
    const dcArray<uint32_t> withCar = Shot();
    // Without car types the same page has no car.
    dcFreeCarTypes();
    // The screenshot shows the frame shown last: two frames on.
    Frames(2, 100);
    const dcArray<uint32_t> empty = Shot();
    ASSERT_EQ(withCar.Count(), 800 * 600);
    int32_t inside = 0;
    int32_t outside = 0;
    for (int32_t y = 0; y < 600; ++y) {
        for (int32_t x = 0; x < 800; ++x) {
            const bool differs = (withCar[y * 800 + x] & 0xFFFFFFu) != (empty[y * 800 + x] & 0xFFFFFFu);
            const bool inWindow = x >= 100 && x < 700 && y >= 290 && y < 590;
            (inWindow ? inside : outside) += differs;
        }
    }
    EXPECT_GT(inside, 2000) << "the car's pixels";
    EXPECT_EQ(outside, 0) << "the car is clipped to its window";
}

} // namespace

namespace {

// After a level the unlock screen comes while the game layer still names
// the level's game: the load screen that holds it must not go yet.
TEST_F(MenuTest, TheUnlockScreenLeavesTheFinishedGameInPlace)
{
    // A level's game: the base game stands in for the cab game.
    struct MakerScope {
        MakerScope() { dcSetGameMaker(dcGameClass::Cab, [](const dcGameOrder&) { return new dcGame; }); }
        ~MakerScope() { dcSetGameMaker(dcGameClass::Cab, nullptr); }
    } maker;
    engine->SwitchMLP(dcMakeLevelLoadScreen(0), true);
    for (int32_t i = 0; i < 400 && engine->GetActiveMLP() != layer; ++i)
        Frame();
    ASSERT_EQ(engine->GetActiveMLP(), layer);
    dcGameMode* game = layer->GetGame();
    ASSERT_NE(game, nullptr);
    Frames(5);
    ASSERT_NE(ShowUnlock("DEMO"), nullptr);
    Frames(5);
    EXPECT_EQ(layer->GetGame(), game) << "the game is still there";
}

} // namespace
