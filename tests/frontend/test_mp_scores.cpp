// The table that ends a multiplayer game: its order, each layout's texts and
// columns (by pixels on the headless device), the table without rows, the
// fade from black (the cursor under it) and the way back to the main menu.
#include "engine/render/D3D9Video.h"
#include "frontend/dcDisplayModes.h"
#include "frontend/dcMPScoreScreen.h"
#include "tests/frontend/test_menus_kit.h"
#include "tools/fixtures/LogCapture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using guitest::Str;

dcMPScoreRow ScoreRow(const char* name, float score, int32_t count = 0, const char* car = "DEMO")
{
    dcMPScoreRow row;
    row.name = dcString::FromChars(name);
    row.score = score;
    row.count = count;
    row.secondText = dcString::FromChars(car);
    return row;
}

std::vector<std::string> Names(const std::vector<dcMPScoreRow>& rows)
{
    std::vector<std::string> names;
    for (const dcMPScoreRow& row : rows)
        names.push_back(Str(row.name));
    return names;
}

std::vector<std::string> Texts(const std::vector<dcMPScoreScreen::Cell>& cells)
{
    std::vector<std::string> texts;
    for (const auto& cell : cells)
        texts.push_back(Str(cell.text));
    return texts;
}

TEST(MPScoreTable, HighestFirstAndEqualScoresKeepTheirOrder)
{
    std::vector<dcMPScoreRow> rows = {ScoreRow("A", 3.0f), ScoreRow("B", 5.0f), ScoreRow("C", 3.0f),
                                      ScoreRow("D", -2.0f), ScoreRow("E", 5.0f), ScoreRow("F", 0.0f)};
    dcSortMPScores(rows);
    EXPECT_EQ(Names(rows), (std::vector<std::string>{"B", "E", "A", "C", "F", "D"}));
    std::vector<dcMPScoreRow> none;
    dcSortMPScores(none);
    EXPECT_TRUE(none.empty());
}

TEST(MPScoreTable, EachLayoutWritesItsScoreItsOwnWay)
{
    const struct {
        int32_t kind;
        dcMPScoreRow row;
        std::vector<std::string> texts;
    } cases[] = {
        {0, ScoreRow("Ann", 7.0f), {"3", "Ann", "DEMO", "7"}},
        {1, ScoreRow("Ann", 12.0f), {"3", "Ann", "DEMO", "12"}},
        // The capture keeps metres and shows kilometres.
        {2, ScoreRow("Ann", 12345.0f), {"3", "Ann", "DEMO", "12.35"}},
        {2, ScoreRow("Ann", 800.0f), {"3", "Ann", "DEMO", "0.80"}},
        {3, ScoreRow("Ann", -2.0f, 4), {"3", "Ann", "DEMO", "-2", "4"}},
        {7, ScoreRow("Ann", 3.0f, 1), {"3", "Ann", "DEMO", "3", "1"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        EXPECT_EQ(Texts(dcMPScoreScreen::RowCells(c.kind, 3, c.row)), c.texts);
    }
}

// The screen on the engine, with the front end's screens and game layer.
class MPScoreScreenTest : public menutest::MenuTest {
protected:
    explicit MPScoreScreenTest(bool withVideo = false) : MenuTest(withVideo) {}

    dcMPScoreScreen* Show(int32_t kind, const std::vector<dcMPScoreRow>& rows)
    {
        layer->gameKind = kind;
        dcInstallGameHooks();
        dcGetMPScoreShow()(rows);
        auto* screen = dynamic_cast<dcMPScoreScreen*>(engine->GetActiveMLP());
        EXPECT_NE(screen, nullptr);
        if (screen)
            screen->transition = 1.0f;
        return screen;
    }
};

TEST_F(MPScoreScreenTest, ATableWithoutRowsSaysSoAndAKeyLeadsToTheMainMenu)
{
    fixtures::LogCapture log(0);
    dcMPScoreScreen* screen = Show(2, {});
    ASSERT_NE(screen, nullptr);
    EXPECT_TRUE(log.Contains("NO MP DATA FFS!!!"));
    EXPECT_EQ(static_cast<dcMainMenu*>(dcGetMainMenu())->GetItem(dcMainMenuResumeItem)->enabled, 0);
    Frames(5, 100);
    EXPECT_NEAR(screen->fade, 1.0f - 0.25f * 0.5f, 1e-4f) << "a quarter a second";
    EXPECT_EQ(engine->GetActiveMLP(), screen) << "nothing leaves without a key";
    Tap("Escape");
    Frame();
    EXPECT_EQ(engine->GetActiveMLP(), dcGetMainMenu());
}

TEST_F(MPScoreScreenTest, TheRowsAreSortedWhenTheTableIsShown)
{
    dcMPScoreScreen* screen = Show(0, {ScoreRow("Ann", 1.0f), ScoreRow("Bo", 4.0f), ScoreRow("Cy", 1.0f)});
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(Names(screen->rows), (std::vector<std::string>{"Bo", "Ann", "Cy"}));
    Tap("Return");
    Frame();
    EXPECT_EQ(engine->GetActiveMLP(), dcGetMainMenu());
}

// Drawn: the headers at y 150 and the rows from y 200, 20 apart, each text
// white at its column's left edge.
class MPScorePixels : public MPScoreScreenTest {
protected:
    MPScorePixels() : MPScoreScreenTest(true) {}

    // White pixels in a box of the screen.
    int32_t White(int32_t x0, int32_t x1, int32_t y0, int32_t y1)
    {
        int32_t n = 0;
        for (int32_t y = y0; y < y1; ++y)
            for (int32_t x = x0; x < x1; ++x) {
                const uint32_t px = m_shot[static_cast<size_t>(y) * 800 + static_cast<size_t>(x)];
                const uint32_t r = px >> 16 & 0xFF, g = px >> 8 & 0xFF, b = px & 0xFF;
                n += r > 200 && g > 200 && b > 200;
            }
        return n;
    }
    // The text that starts at the column on the line (header or row).
    int32_t AtColumn(float x, float y, int32_t height)
    {
        const auto left = static_cast<int32_t>(x);
        const auto top = static_cast<int32_t>(y);
        return White(left, left + 14, top, top + height);
    }
    void Shoot(dcMPScoreScreen* screen)
    {
        screen->fade = 0.0f;
        Take();
    }
    // Two frames as they come, then the picture.
    void Take()
    {
        Frame();
        Frame();
        dcArray<uint32_t> p;
        ASSERT_TRUE(video->GetScreenshot(p));
        ASSERT_EQ(p.Count(), 800 * 600);
        m_shot.assign(p.begin(), p.end());
    }

private:
    std::vector<uint32_t> m_shot;
};

TEST_F(MPScorePixels, EachLayoutHasItsColumns)
{
    const std::vector<dcMPScoreRow> rows = {ScoreRow("Ann", 3.0f, 2), ScoreRow("Bo", 1.0f, 7)};
    // The columns of every layout, and the places in the rows where only the
    // others write: the race's last column, the deathmatch's name and
    // deaths.
    const struct {
        int32_t kind;
        std::vector<float> columns;
        std::vector<float> empty;
    } layouts[] = {
        {0, {50.0f, 180.0f, 400.0f, 650.0f}, {160.0f, 590.0f}},
        {1, {50.0f, 180.0f, 400.0f, 650.0f}, {160.0f, 590.0f}},
        {2, {50.0f, 180.0f, 400.0f, 650.0f}, {160.0f, 590.0f}},
        {3, {50.0f, 160.0f, 290.0f, 400.0f, 590.0f}, {650.0f}},
    };
    for (const auto& layout : layouts) {
        SCOPED_TRACE(layout.kind);
        dcMPScoreScreen* screen = Show(layout.kind, rows);
        ASSERT_NE(screen, nullptr);
        Shoot(screen);
        for (float x : layout.columns) {
            SCOPED_TRACE(x);
            EXPECT_GT(AtColumn(x, 150.0f, 24), 3) << "header";
            EXPECT_GT(AtColumn(x, 200.0f, 18), 3) << "first row";
            EXPECT_GT(AtColumn(x, 220.0f, 18), 3) << "second row";
        }
        for (float x : layout.empty) {
            SCOPED_TRACE(x);
            EXPECT_EQ(AtColumn(x, 200.0f, 18), 0);
            EXPECT_EQ(AtColumn(x, 220.0f, 18), 0);
        }
        EXPECT_EQ(White(40, 760, 240, 520), 0) << "two rows only";
        Tap("Escape");
        Frame();
    }
}

TEST_F(MPScorePixels, ATableWithoutRowsShowsOnlyItsHeaders)
{
    dcMPScoreScreen* screen = Show(3, {});
    ASSERT_NE(screen, nullptr);
    Shoot(screen);
    EXPECT_GT(White(40, 760, 150, 174), 50);
    EXPECT_EQ(White(40, 760, 190, 520), 0);
}

TEST_F(MPScorePixels, TheTableFadesInFromBlack)
{
    dcMPScoreScreen* screen = Show(0, {ScoreRow("Ann", 3.0f)});
    ASSERT_NE(screen, nullptr);
    Frame();
    dcArray<uint32_t> p;
    ASSERT_TRUE(video->GetScreenshot(p));
    int32_t lit = 0;
    for (uint32_t px : p)
        lit += (px & 0xFFFFFFu) > 0x101010u;
    EXPECT_LT(lit, 200) << "black at first";
}

TEST_F(MPScorePixels, TheCursorComesOutOfTheBlackWithTheTable)
{
    // The cursor's white arrow over a part of the page where nothing else
    // is white.
    Point(600, 400);
    dcMPScoreScreen* screen = Show(0, {ScoreRow("Ann", 3.0f)});
    ASSERT_NE(screen, nullptr);
    Take();
    ASSERT_GT(screen->fade, 0.95f);
    EXPECT_EQ(White(596, 640, 396, 440), 0) << "under the black with the rest";
    screen->fade = 0.0f;
    Take();
    EXPECT_GT(White(596, 640, 396, 440), 20) << "shown once the black has gone";
}

} // namespace
