// The high-score table: where a result goes, the name typed into it, and
// what leaving it leads to; the end screen.
#include "engine/core/dcArray.h"
#include "engine/render/dcFont.h"
#include "frontend/dcConfigFile.h"
#include "frontend/dcEndScreen.h"
#include "frontend/dcHighScores.h"
#include "game/modes/dcVurnResult.h"
#include "game/vehicles/dcCarType.h"
#include "game/services/dcFrontEndServices.h"
#include "game/services/dcGameServices.h"
#include "tests/engine/gui/GuiTestKit.h"
#include "tools/fixtures/DclWriter.h"
#include "tools/fixtures/LevelTexts.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace guitest;

dcHighScoreEntry Entry(const char* player, int32_t cash, float ratio, int32_t level)
{
    dcHighScoreEntry e;
    e.playerName = dcString::FromChars(player);
    e.carName = dcString::FromChars("DEMO");
    e.level = level;
    e.cash = cash;
    e.ratio = ratio;
    return e;
}

// Twenty results, cash 600 down to 125.
std::vector<dcHighScoreEntry> FullTable()
{
    std::vector<dcHighScoreEntry> table;
    for (int32_t i = 0; i < 20; ++i)
        table.push_back(Entry("Old", 600 - 25 * i, 1.0f, 1));
    return table;
}

std::vector<std::string> Players(const std::vector<dcHighScoreEntry>& table)
{
    std::vector<std::string> names;
    for (const dcHighScoreEntry& e : table)
        names.push_back(Str(e.playerName));
    return names;
}

TEST(HighScoreTable, InsertionOrder)
{
    const std::vector<dcHighScoreEntry> three = {Entry("A", 500, 2.0f, 3), Entry("B", 400, 2.0f, 3),
                                                 Entry("C", 400, 1.0f, 3)};
    const struct {
        const char* what;
        dcHighScoreEntry entry;
        int32_t row;
    } cases[] = {
        {"more cash than all", Entry("N", 501, 0.0f, 0), 0},
        {"equal cash, higher ratio", Entry("N", 400, 3.0f, 0), 1},
        {"equal cash and ratio, higher level", Entry("N", 400, 2.0f, 4), 1},
        {"a complete tie goes first", Entry("N", 400, 2.0f, 3), 1},
        {"equal cash and ratio, lower level", Entry("N", 400, 2.0f, 2), 2},
        {"below all of a short table", Entry("N", 10, 9.0f, 9), 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<dcHighScoreEntry> table = three;
        EXPECT_EQ(dcInsertHighScore(table, c.entry), c.row);
        ASSERT_EQ(table.size(), 4u);
        EXPECT_EQ(Str(table[static_cast<size_t>(c.row)].playerName), "N");
    }
}

TEST(HighScoreTable, TheTableKeepsTwenty)
{
    std::vector<dcHighScoreEntry> table = FullTable();
    EXPECT_EQ(dcInsertHighScore(table, Entry("Low", 100, 9.0f, 9)), -1);
    EXPECT_EQ(table.size(), 20u);
    EXPECT_EQ(table.back().cash, 125);

    EXPECT_EQ(dcInsertHighScore(table, Entry("Mid", 300, 0.0f, 1)), 13) << "below the 300 of a higher ratio";
    ASSERT_EQ(table.size(), 20u);
    EXPECT_EQ(table.back().cash, 150) << "the last one dropped out";
}

TEST(HighScoreTable, TheLaterOfTwoEqualResultsIsListedFirst)
{
    std::vector<dcHighScoreEntry> table = FullTable();
    dcInsertHighScore(table, Entry("Earlier", 300, 1.5f, 2));
    dcInsertHighScore(table, Entry("Later", 300, 1.5f, 2));
    const std::vector<std::string> names = Players(table);
    EXPECT_EQ(names[12], "Later");
    EXPECT_EQ(names[13], "Earlier");
}

TEST(HighScoreTable, TheUnlockTextChoosesWhatFollows)
{
    const struct {
        const char* text;
        dcProgressionStep step;
        const char* car;
    } cases[] = {
        {"UNLOCK DEMO", dcProgressionStep::Unlock, "DEMO"},
        {"unlock demo", dcProgressionStep::Unlock, "DEMO"},
        {"UNLOCK", dcProgressionStep::Unlock, ""},
        {"END", dcProgressionStep::End, ""},
        {"end of story", dcProgressionStep::End, ""},
        {"", dcProgressionStep::NextLevel, ""},
        {"MORE", dcProgressionStep::NextLevel, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const dcString text = dcString::FromChars(c.text);
        dcString car;
        EXPECT_EQ(dcChooseProgression(text, &car), c.step);
        EXPECT_EQ(Str(car), c.car);
        EXPECT_EQ(Str(text), c.text) << "the level's text is left as it was";
    }
}

// A won level's entry names the car by its type's file name; a level
// without a time limit gets ratio 0.
TEST(HighScoreTable, AWonLevelsEntryNamesTheCarTypesFileName)
{
    dcCarType type;
    type.fileName = dcString::FromChars("DEMO");
    type.name = dcString::FromChars("Demo Cab");
    const struct {
        const dcCarType* car;
        float timeLimit;
        const char* carName;
        float ratio;
    } cases[] = {{&type, 180.0f, "DEMO", 2.0f}, {&type, 0.0f, "DEMO", 0.0f}, {nullptr, 180.0f, "", 2.0f}};
    for (const auto& c : cases) {
        const dcHighScoreEntry e = dcMakeHighScoreEntry(c.car, 1, 360, c.timeLimit);
        EXPECT_EQ(Str(e.carName), c.carName);
        EXPECT_EQ(Str(e.playerName), "");
        EXPECT_EQ(e.level, 1);
        EXPECT_EQ(e.cash, 360);
        EXPECT_EQ(e.ratio, c.ratio);
    }
}

// The screen on the engine: two levels, level 0 leads to "END" unless a
// test changes its text; level 1's text is empty.
class HighScoreScreenTest : public GuiTest {
protected:
    explicit HighScoreScreenTest(bool withVideo = false) : GuiTest(withVideo)
    {
        fixtures::LanguageEntries texts = {{1000, "#"}, {1001, "Name"}, {1002, "Car"},
                                           {1003, "Level"}, {1004, "Cash"}, {1005, "Ratio"}};
        fixtures::AddLevelCount(texts, 2);
        fixtures::AddLevelTexts(texts, 0, {{6, "180"}, {40, "END"}});
        fixtures::AddLevelTexts(texts, 1, {{6, "150"}});
        EXPECT_TRUE(dir.Write("Misc\\English.DCL", fixtures::MakeDcl(texts)));
    }

    void SetUp() override
    {
        GuiTest::SetUp();
        dcGetConfig() = dcConfig();
        dcGetConfig().highScores = FullTable();
        dcInstallConfigHooks();
    }
    void TearDown() override
    {
        // The screens go while the device they drew with is there: first
        // off the engine's stack, then deleted, then the engine shuts down.
        if (engine) {
            guitest::IdleMLP idle;
            idle.transition = 1.0f;
            engine->SetMLP(&idle, false);
            Frame(10);
            engine->SetMLP(nullptr, false);
        }
        dcDeleteHighScoreScreens();
        GuiTest::TearDown();
        dcGetConfig() = dcConfig();
    }

    // The game's way in: the result goes in and the table is shown, faded in.
    dcHighScoreScreen* ShowResult(const dcHighScoreEntry& entry)
    {
        dcGetFrontEndHooks().showHighScores(entry);
        dcHighScoreScreen* screen = dcGetHighScoreScreen();
        EXPECT_EQ(engine->GetActiveMLP(), screen);
        screen->transition = 1.0f;
        return screen;
    }
    void Type(const std::string& text)
    {
        for (char c : text)
            input->TypeChar(static_cast<uint8_t>(c));
    }
};

TEST_F(HighScoreScreenTest, AResultBelowAllHighlightsNothingAndAsksForNoName)
{
    dcHighScoreScreen* screen = ShowResult(Entry("", 100, 0.5f, 1));
    EXPECT_EQ(screen->EntryRow(), -1);
    EXPECT_EQ(screen->HighlightRow(), -1);
    EXPECT_EQ(dcGetConfig().highScores.size(), 20u);
    Type("abc");
    Frame();
    for (const dcHighScoreEntry& e : dcGetConfig().highScores)
        EXPECT_EQ(Str(e.playerName), "Old") << "nothing is typed into the table";
}

TEST_F(HighScoreScreenTest, ATypedNameStopsGrowingPast180PixelsAndReturnSavesIt)
{
    dcFont* font = engine->GetFont();
    ASSERT_NE(font, nullptr);
    dcHighScoreScreen* screen = ShowResult(Entry("", 1000, 5.0f, 1));
    ASSERT_EQ(screen->EntryRow(), 0);
    EXPECT_EQ(screen->HighlightRow(), 0);

    Type("Wanda");
    Frame();
    EXPECT_EQ(Str(dcGetConfig().highScores[0].playerName), "Wanda") << "the name grows in the table";

    const std::string longer(40, 'W');
    Type(longer);
    for (int i = 0; i < 60; ++i)
        Frame();
    const dcString name = dcGetConfig().highScores[0].playerName;
    EXPECT_LE(font->GetTextWidth(name), dcHighScoreScreen::NameWidthLimit);
    EXPECT_GT(font->GetTextWidth(dcString::FromChars((Str(name) + "W").c_str())), dcHighScoreScreen::NameWidthLimit);
    EXPECT_EQ(Str(name).substr(0, 5), "Wanda");

    Tap("Return");
    Frame();
    EXPECT_EQ(screen->EntryRow(), -1);
    EXPECT_EQ(screen->HighlightRow(), 0) << "the new row stays highlighted";
    Type("more");
    Frame();
    EXPECT_EQ(Str(dcGetConfig().highScores[0].playerName), Str(name)) << "typing has ended";

    // The name was saved with the table.
    dcGetConfig().highScores.clear();
    ASSERT_TRUE(dcReadConfigFile());
    ASSERT_FALSE(dcGetConfig().highScores.empty());
    EXPECT_EQ(Str(dcGetConfig().highScores[0].playerName), Str(name));
}

// Leaving the browsed table: level 0 won (CurrentLevel 1) leads by "END" to
// the end screen; level 1 won as the last of two levels (CurrentLevel 2)
// has an empty text and no level 2, so the end screen follows too; the end
// screen leads on to the credits.
TEST_F(HighScoreScreenTest, LeavingTheTableFollowsTheFinishedLevelsText)
{
    for (int32_t level : {1, 2}) {
        SCOPED_TRACE(level);
        dcGetConfig().currentLevel = level;
        dcHighScoreScreen* screen = ShowResult(Entry("", 10, 0.0f, level));
        Frame();
        EXPECT_EQ(engine->GetActiveMLP(), screen) << "nothing leaves without a key";
        Tap("Escape");
        Frame();
        MLP* now = engine->GetActiveMLP();
        ASSERT_NE(now, nullptr);
        EXPECT_EQ(Str(now->GetName()), "EndScreen");
        auto* end = static_cast<dcEndScreen*>(now);
        const float fade = end->Fade();
        EXPECT_GT(fade, 0.9f) << "it starts black";
        for (int i = 0; i < 4; ++i)
            Frame();
        EXPECT_NEAR(fade - end->Fade(), 0.25f * 0.08f, 1e-4f) << "a quarter a second";
    }
}

// Drawn: the new entry's row in red while the others are white, on the
// table's dark picture.
class HighScorePixels : public HighScoreScreenTest {
protected:
    HighScorePixels() : HighScoreScreenTest(true) {}

    // Red, white and other lit pixels in a band of rows.
    struct Counts {
        int red = 0;
        int white = 0;
    };
    static Counts Count(const dcArray<uint32_t>& p, int32_t y0, int32_t y1)
    {
        Counts c;
        for (int32_t y = y0; y < y1; ++y)
            for (int32_t x = 40; x < 800; ++x) {
                const uint32_t px = p[y * 800 + x];
                const uint32_t r = px >> 16 & 0xFF, g = px >> 8 & 0xFF, b = px & 0xFF;
                c.red += r > 200 && g < 60 && b < 60;
                c.white += r > 200 && g > 200 && b > 200;
            }
        return c;
    }
};

TEST_F(HighScorePixels, TheNewRowIsRedAndTheOthersWhite)
{
    ShowResult(Entry("", 590, 1.0f, 1)); // row 1, between 600 and 575
    Type("Ada");
    Frame();
    Frame();
    dcArray<uint32_t> p;
    ASSERT_TRUE(video->GetScreenshot(p));
    ASSERT_EQ(p.Count(), 800 * 600);
    // The middle of each row's letters (row i starts at y 125 + 20 i).
    const Counts row0 = Count(p, 128, 137);
    const Counts row1 = Count(p, 148, 157);
    const Counts row2 = Count(p, 168, 177);
    EXPECT_GT(row0.white, 20);
    EXPECT_EQ(row0.red, 0);
    EXPECT_GT(row1.red, 20);
    EXPECT_EQ(row1.white, 0);
    EXPECT_GT(row2.white, 20);
    EXPECT_EQ(row2.red, 0);
    EXPECT_GT(Count(p, 103, 112).white, 20) << "the headers";
}

// The demo's table page has a title above the headers and, below the
// twenty rows, the prompt to type a name and go on.
TEST_F(HighScorePixels, TheDemoPageHasATitleAndAPrompt)
{
    ShowResult(Entry("", 590, 1.0f, 1));
    Frame();
    Frame();
    dcArray<uint32_t> p;
    ASSERT_TRUE(video->GetScreenshot(p));
    ASSERT_EQ(p.Count(), 800 * 600);
    auto light = [&](int32_t y0, int32_t y1) {
        int32_t n = 0;
        for (int32_t y = y0; y < y1; ++y)
            for (int32_t x = 0; x < 800; ++x) {
                const uint32_t px = p[y * 800 + x];
                n += (px >> 16 & 0xFF) > 150 && (px >> 8 & 0xFF) > 150;
            }
        return n;
    };
    EXPECT_GT(light(10, 92), 500) << "the title";
    EXPECT_GT(light(530, 600), 500) << "the prompt";
}

// The end picture comes out of black over four seconds.
TEST_F(HighScorePixels, TheEndScreenFadesInFromBlack)
{
    dcShowEndScreen();
    MLP* end = engine->GetActiveMLP();
    ASSERT_NE(end, nullptr);
    end->transition = 1.0f;
    auto brightness = [&] {
        dcArray<uint32_t> p;
        EXPECT_TRUE(video->GetScreenshot(p));
        const uint32_t px = p.Count() == 800 * 600 ? p[100 * 800 + 400] : 0u;
        return (px >> 16 & 0xFF) + (px >> 8 & 0xFF) + (px & 0xFF);
    };
    Frame(20);
    const uint32_t first = brightness();
    for (int i = 0; i < 20; ++i)
        Frame(100);
    const uint32_t half = brightness();
    for (int i = 0; i < 25; ++i)
        Frame(100);
    const uint32_t full = brightness();
    EXPECT_LT(first, 20u) << "black at first";
    EXPECT_GT(full, 150u) << "the dusk sky";
    EXPECT_GT(half, full / 3);
    EXPECT_LT(half, full * 2 / 3) << "half covered after two seconds";
}

} // namespace
