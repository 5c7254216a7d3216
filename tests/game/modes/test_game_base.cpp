// What every game mode shares: the minutes formatter, how the ticker cuts a
// message into lines and how long each line stays, and where the guidance
// arrow stands.
#include "engine/core/dcCamera.h"
#include "engine/core/dcEngineMessages.h"
#include "game/modes/dcGame.h"
#include "game/modes/dcMessageTicker.h"
#include "tests/game/GameTestKit.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace {

using gametest::S;

std::string Str(const dcString& s)
{
    return std::string(s.c_str(), s.Length());
}

TEST(FormatMinutes, TruncatesAndPadsTheSeconds)
{
    const struct {
        float seconds;
        const char* text;
    } cases[] = {{-3.0f, "0:00"}, {59.99f, "0:59"}, {60.0f, "1:00"}, {9.0f, "0:09"},
                 {65.9f, "1:05"}, {600.0f, "10:00"}, {70.0f, "1:10"}};
    for (const auto& c : cases)
        EXPECT_EQ(Str(dcFormatMinutes(c.seconds)), c.text) << c.seconds;
    // Times too long for the minutes' integer read as the longest clock.
    for (float huge : {1.6e7f, 1.0e20f, std::numeric_limits<float>::infinity()})
        EXPECT_EQ(Str(dcFormatMinutes(huge)), "266666:40") << huge;
    EXPECT_EQ(Str(dcFormatMinutes(std::numeric_limits<float>::quiet_NaN())), "0:00");
}

TEST(TickerLines, CutAtTheLastBlankThatFits)
{
    // Ten pixels a character.
    auto width = [](const dcString& s) { return 10.0f * static_cast<float>(s.Length()); };
    const std::string w20(20, 'a'); // 200 pixels
    const std::string w60(60, 'b'); // 600 pixels
    const struct {
        std::string text;
        std::vector<std::string> lines;
    } cases[] = {
        {w60, {w60}},                                    // one wide word stays whole
        {"short text", {"short text"}},                  // narrower than the line
        {w20 + " " + w20 + " " + w20, {w20 + " " + w20, w20}}, // three words: two, then one
        {w60 + " " + w20, {w60, w20}},                   // no blank fits: the first one cuts
    };
    for (const auto& c : cases) {
        std::vector<std::string> got;
        for (const dcString& line : dcMessageTicker::SplitLines(S(c.text.c_str()), 500.0f, width))
            got.push_back(Str(line));
        EXPECT_EQ(got, c.lines) << c.text;
    }
}

class GameBase : public gametest::GameTest {};

TEST_F(GameBase, LinesLeaveAtSixSecondsThenEveryFour)
{
    dcMessageTicker* ticker = dcMessageTicker::Get();
    ASSERT_TRUE(ticker);
    ticker->Add(0, S("one"));
    ticker->Add(0, S("two"));
    float dt = 1.0f;
    auto after = [&](int32_t seconds) {
        for (int32_t i = 0; i < seconds; ++i)
            ticker->HandleMessage(dcMsgUpdate, &dt, sizeof(dt), 0);
        return ticker->Lines().size();
    };
    EXPECT_EQ(after(2), 2u);
    ticker->Add(0, S("three")); // a later message does not restart the clock
    EXPECT_EQ(after(3), 3u);
    EXPECT_EQ(after(1), 2u); // 6 s
    EXPECT_EQ(after(3), 2u);
    EXPECT_EQ(after(1), 1u); // 10 s
    EXPECT_EQ(after(4), 0u); // 14 s
}

TEST(GuideArrow, StandsAheadOfTheCameraLevelAndRisesWithSpeed)
{
    dcCamera camera;
    camera.SetPosition({10.0f, 5.0f, 0.0f});
    camera.SetOrientation(dcQuaternionIdentity);
    // Straight east: x turns to (0, 0, -1), z to (1, 0, 0).
    const dcMatrix m = dcGuideArrowMatrix(3.0f, 0.0f, &camera, 0.0f);
    EXPECT_FLOAT_EQ(m(2, 0), 1.0f);
    EXPECT_FLOAT_EQ(m(2, 2), 0.0f);
    EXPECT_FLOAT_EQ(m(0, 2), -1.0f);
    EXPECT_FLOAT_EQ(m(3, 0), 10.0f);
    EXPECT_FLOAT_EQ(m(3, 1), 25.0f);
    EXPECT_FLOAT_EQ(m(3, 2), -100.0f);
    // No horizontal direction points along z; 300 km/h and more lift by 50.
    const dcMatrix fast = dcGuideArrowMatrix(0.0f, 0.0f, &camera, 2000.0f);
    EXPECT_FLOAT_EQ(fast(2, 2), 1.0f);
    EXPECT_FLOAT_EQ(fast(3, 1), 55.0f);
}

} // namespace
