// What every game mode shares: the minutes formatter, how the ticker cuts a
// message into lines and how long each line stays, and where the guidance
// arrow stands.
#include "engine/core/dcCamera.h"
#include "engine/core/dcEngineMessages.h"
#include "game/modes/dcGame.h"
#include "game/modes/dcMessageTicker.h"
#include "tests/game/GameTestKit.h"

#include <gtest/gtest.h>

#include <cmath>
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

// Leaving a game for the menu: the ticker goes with its layer, whether a
// reset destroyed it first or not, and the next layer makes its own. One
// left behind (unreachable once the next is made) fails the leak check of
// the sanitizer build; one deleted twice fails at once.
TEST_F(GameBase, TheTickerGoesWithItsLayerAndTheNextLayerMakesItsOwn)
{
    for (const bool resetFirst : {false, true}) {
        SCOPED_TRACE(resetFirst ? "reset first" : "no reset");
        dcMessageTicker* ticker = dcMessageTicker::Get();
        ASSERT_TRUE(ticker);
        ticker->Add(0, S("old game"));
        if (resetFirst)
            game->Reset();
        game.reset();
        EXPECT_EQ(dcMessageTicker::Find(), nullptr);
        game = std::make_unique<dcGameLayer>(nullptr);
        EXPECT_EQ(dcMessageTicker::Find(), nullptr);
        dcMessageTicker* next = dcMessageTicker::Get();
        ASSERT_TRUE(next);
        EXPECT_TRUE(next->Lines().empty()) << "nothing of the old game";
        EXPECT_EQ(dcMessageTicker::Find(), next);
    }
}

// Ahead of the camera as far as it looks, yet never at or above the eye
// line, where a flat arrow is a thin bar against the sky: below it by at
// least the least angle, with its face turned to meet the line of sight at
// 30 degrees or more, and its point along the way (left or right of the
// line of sight as the way is). A camera that looks down steeply sees it
// level where it stood, 20 units over the point it looks at, lifted up to
// 50 with the car's speed.
TEST(GuideArrow, AheadBelowTheEyeLineFacingTheEyeAndPointingTheWay)
{
    const struct {
        float pitchDegrees;
        float speed;
    } views[] = {{0.0f, 0.0f}, {10.0f, 0.0f}, {10.0f, 2000.0f}, {-20.0f, 0.0f}, {60.0f, 0.0f}, {60.0f, 2000.0f}};
    const dcVector3 ways[] = {{1.0f, 0.0f, 0.0f}, {0.0f, 0.0f, -1.0f}, {-3.0f, 0.0f, 4.0f}, {0.0f, 0.0f, 1.0f}};
    const dcVector3 eye = {10.0f, 30.0f, 0.0f};
    for (const auto& view : views) {
        const float pitch = view.pitchDegrees * 3.14159265f / 180.0f;
        dcCamera camera;
        camera.SetPosition(eye);
        camera.SetOrientation({std::sin(pitch / 2.0f), 0.0f, 0.0f, std::cos(pitch / 2.0f)});
        // Where the camera looks, 100 units along its line of sight.
        const dcVector3 looked = eye + dcVector3{0.0f, -std::sin(pitch), -std::cos(pitch)} * 100.0f;
        for (const dcVector3& way : ways) {
            SCOPED_TRACE(testing::Message() << view.pitchDegrees << " degrees, speed " << view.speed << ", way "
                                            << way.x << "," << way.z);
            const dcMatrix m = dcGuideArrowMatrix(way.x, way.z, &camera, view.speed);
            const dcVector3 at{m(3, 0), m(3, 1), m(3, 2)};
            EXPECT_NEAR(at.x, looked.x, 1e-3f);
            EXPECT_NEAR(at.z, looked.z, 1e-3f);
            const float across = std::hypot(at.x - eye.x, at.z - eye.z);
            EXPECT_GE(eye.y - at.y, across * dcGuideArrowBelowEye - 1e-3f) << "below the eye line";
            EXPECT_LE(at.y, looked.y + (view.speed > 0.0f ? 50.0f : 20.0f) + 1e-3f);
            const dcVector3 face{m(1, 0), m(1, 1), m(1, 2)};
            const dcVector3 point{m(2, 0), m(2, 1), m(2, 2)};
            const dcVector3 toEye = dcVec3Normalize(eye - at);
            EXPECT_GE(dcVec3Dot(face, toEye), 0.5f - 1e-4f) << "the face seen at 30 degrees or more";
            const dcVector3 h = dcVec3Normalize(way);
            EXPECT_GT(dcVec3Dot(point, h), 0.8f) << "along the way";
            // Leaning keeps the part across the line of sight.
            const dcVector3 side = dcVec3Normalize(dcVector3{-(at.z - eye.z), 0.0f, at.x - eye.x});
            EXPECT_NEAR(dcVec3Dot(point, side), dcVec3Dot(h, side), 1e-4f);
            if (view.pitchDegrees >= 60.0f) {
                EXPECT_NEAR(at.y, looked.y + (view.speed > 0.0f ? 50.0f : 20.0f), 1e-3f);
                EXPECT_FLOAT_EQ(face.y, 1.0f) << "level";
            }
        }
    }
}

} // namespace
