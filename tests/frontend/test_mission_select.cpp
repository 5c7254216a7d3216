// The mission select: which levels the arrows reach for the unlocked ones,
// what Go and the instant button start, the console's MAPS and UNLOCK, and
// a language table without a level count.
#include "tests/frontend/test_menus_kit.h"

#include "frontend/dcMainMenu.h"
#include "frontend/dcMissionSelect.h"
#include "frontend/dcUnlockScreen.h"

#include <string>

namespace {

using menutest::MenuTest;

// Enough frames for the panels to slide in (or out).
constexpr int32_t kIntro = 120;

class MissionSelectTest : public MenuTest {
protected:
    explicit MissionSelectTest(bool withVideo = false) : MenuTest(withVideo) {}

    // Frames until the screen hands over (at most n); false when it did not.
    bool FramesUntilLeft(MLP* screen, int32_t n)
    {
        for (int32_t i = 0; i < n && engine->GetActiveMLP() == screen; ++i)
            Frame();
        return engine->GetActiveMLP() != screen;
    }
    // Shows the screen with the configuration's levels and lets it settle.
    dcMissionSelectScreen* Open(int32_t current, int32_t highest)
    {
        dcGetConfig().currentLevel = current;
        dcGetConfig().highestLevel = highest;
        auto* screen = static_cast<dcMissionSelectScreen*>(dcGetMissionSelect());
        ShowMLP(screen);
        Frames(kIntro);
        return screen;
    }
    // The levels reached by tapping the key n times.
    std::vector<int32_t> Walk(dcMissionSelectScreen* screen, const char* key, int32_t n)
    {
        std::vector<int32_t> seen;
        for (int32_t i = 0; i < n; ++i) {
            Tap(key);
            Frame();
            seen.push_back(screen->GetSelectedLevel());
        }
        return seen;
    }
    void LevelCount(const char* count)
    {
        texts = {{700, "SINGLE PLAYER"}};
        if (count)
            texts.push_back({9980000, count});
    }
};

class TwentyLevels : public MissionSelectTest {
protected:
    void BeforeInput() override
    {
        LevelCount("20");
        MissionSelectTest::BeforeInput();
    }
};

TEST_F(TwentyLevels, ArrowsCycleOverTheUnlockedLevelsOnly)
{
    const struct {
        int32_t highest;
        const char* key;
        std::vector<int32_t> seen;
    } cases[] = {
        {0, "Right", {0, 0}},
        {0, "Left", {0, 0}},
        {3, "Right", {1, 2, 3, 0, 1}},
        {3, "Left", {3, 2, 1, 0, 3}},
    };
    for (const auto& c : cases) {
        dcMissionSelectScreen* screen = Open(0, c.highest);
        ASSERT_TRUE(screen->IntroDone());
        EXPECT_EQ(screen->LevelCount(), 20);
        const int before = Played("SPTRACK.WAV");
        EXPECT_EQ(Walk(screen, c.key, static_cast<int32_t>(c.seen.size())), c.seen)
            << "highest " << c.highest << ", " << c.key;
        EXPECT_EQ(Played("SPTRACK.WAV") - before, static_cast<int>(c.seen.size())) << "every tap clicks";
        if (c.highest == 0) {
            EXPECT_EQ(screen->slide, 0) << "the picture does not move";
        }
    }
}

TEST_F(TwentyLevels, MapsUnlocksEveryLevel)
{
    dcMissionSelectScreen* screen = Open(0, 0);
    engine->ExecuteLine(dcString::FromChars("MAPS"));
    EXPECT_EQ(dcGetConfig().highestLevel, 19);
    std::vector<int32_t> all;
    for (int32_t i = 1; i <= 20; ++i)
        all.push_back(i % 20);
    EXPECT_EQ(Walk(screen, "Right", 20), all);
}

TEST_F(TwentyLevels, ALevelAboveTheUnlockedOnesIsShownButNotStarted)
{
    dcMissionSelectScreen* screen = Open(5, 2);
    EXPECT_EQ(screen->GetSelectedLevel(), 5) << "opens on the current level";
    Tap("Return");
    Frames(kIntro);
    EXPECT_EQ(Played("SPGO.WAV"), 1);
    EXPECT_EQ(screen->GetState(), dcMissionSelectScreen::Choosing);
    EXPECT_EQ(engine->GetActiveMLP(), screen);
    // Onward from there the next level is the first, not one past the list.
    EXPECT_EQ(Walk(screen, "Right", 1), std::vector<int32_t>{0});
}

TEST_F(TwentyLevels, TheSelectionStaysInsideTheList)
{
    const struct {
        int32_t current, highest, selected, highestChoice;
    } cases[] = {{-3, 2, 0, 2}, {25, 40, 19, 19}, {4, -1, 4, 0}};
    for (const auto& c : cases) {
        dcMissionSelectScreen* screen = Open(c.current, c.highest);
        EXPECT_EQ(screen->GetSelectedLevel(), c.selected) << c.current << " / " << c.highest;
        EXPECT_EQ(screen->HighestChoice(), c.highestChoice) << c.current << " / " << c.highest;
    }
}

TEST_F(TwentyLevels, GoStartsTheLevelOnceThePanelsAreOut)
{
    dcSetResumeItem(1);
    dcMissionSelectScreen* screen = Open(0, 3);
    EXPECT_EQ(dcGetMainMenu() != nullptr, true);
    Walk(screen, "Right", 2);
    Tap("Return");
    Frame();
    EXPECT_EQ(screen->GetState(), dcMissionSelectScreen::Starting);
    EXPECT_EQ(engine->GetActiveMLP(), screen) << "the panels slide out first";
    ASSERT_TRUE(FramesUntilLeft(screen, kIntro));
    EXPECT_TRUE(screen->PanelsOut());
    EXPECT_STREQ(engine->GetActiveMLP()->GetName().c_str(), "Loading");
    EXPECT_EQ(dcGetConfig().currentLevel, 2);
}

TEST_F(TwentyLevels, EscapeGoesBackToTheMainMenuAfterThePanels)
{
    dcMissionSelectScreen* screen = Open(0, 3);
    Tap("Escape");
    Frame();
    EXPECT_EQ(Played("SPLEAVE.WAV"), 1);
    EXPECT_EQ(engine->GetActiveMLP(), screen);
    Frames(kIntro);
    EXPECT_EQ(engine->GetActiveMLP(), dcGetMainMenu());
}

TEST_F(TwentyLevels, EnteringEndsTheRunningGame)
{
    dcSetResumeItem(1);
    layer->Players().push_back(nullptr);
    Open(0, 0);
    EXPECT_TRUE(layer->Players().empty()) << "the game layer was shut down";
    EXPECT_EQ(static_cast<dcMainMenu*>(dcGetMainMenu())->GetItem(dcMainMenuResumeItem)->enabled, 0);
}

TEST_F(TwentyLevels, UnlockOpensTheUnlockScreenForTheCar)
{
    Open(0, 0);
    engine->ExecuteLine(dcString::FromChars("UNLOCK DEMO"));
    auto* unlock = dynamic_cast<dcUnlockScreen*>(engine->GetActiveMLP());
    ASSERT_NE(unlock, nullptr);
    EXPECT_STREQ(unlock->GetCarType().c_str(), "DEMO");
}

// Without a level count (missing or 0) there is no level: no picture is
// looked up, Go only clicks, the arrows stay, and cruising still starts
// (its button has the size of its picture: drawn on the headless device).
class NoLevelCount : public MissionSelectTest, public ::testing::WithParamInterface<const char*> {
protected:
    NoLevelCount() : MissionSelectTest(true) {}

    void BeforeInput() override
    {
        LevelCount(GetParam());
        MissionSelectTest::BeforeInput();
    }
};

TEST_P(NoLevelCount, OnlyTheInstantButtonStartsAGame)
{
    dcMissionSelectScreen* screen = Open(3, 5);
    EXPECT_EQ(screen->LevelCount(), 0);
    EXPECT_EQ(screen->HighestChoice(), -1);
    EXPECT_EQ(screen->LevelPicture(screen->GetSelectedLevel()), nullptr);
    Walk(screen, "Right", 2);
    Walk(screen, "Left", 1);
    EXPECT_EQ(screen->GetSelectedLevel(), 0);
    Tap("Return");
    Frames(kIntro);
    EXPECT_EQ(Played("SPGO.WAV"), 1);
    EXPECT_EQ(engine->GetActiveMLP(), screen) << "no level to start";

    // The instant button, by the pointer.
    const dcVector2 at = screen->Position(dcMissionSelectScreen::InstantButton);
    Point(static_cast<int32_t>(at.x) + 2, static_cast<int32_t>(at.y) + 2);
    Click();
    Frame();
    EXPECT_EQ(Played("SPINSTANT.WAV"), 1);
    EXPECT_TRUE(screen->Instant());
    ASSERT_TRUE(FramesUntilLeft(screen, kIntro));
    EXPECT_STREQ(engine->GetActiveMLP()->GetName().c_str(), "Loading");
    EXPECT_EQ(dcGetConfig().currentLevel, 3) << "cruising leaves the current level";
}

INSTANTIATE_TEST_SUITE_P(MissingOrZero, NoLevelCount, ::testing::Values(nullptr, "0"));

// A count past the keys a level can have is cut to what the keys allow.
class HugeLevelCount : public MissionSelectTest {
protected:
    void BeforeInput() override
    {
        LevelCount("2000000000");
        MissionSelectTest::BeforeInput();
    }
};

TEST_F(HugeLevelCount, IsBounded)
{
    auto* screen = static_cast<dcMissionSelectScreen*>(dcGetMissionSelect());
    EXPECT_EQ(screen->LevelCount(), dcMissionSelectScreen::MaxLevels);
}

} // namespace
