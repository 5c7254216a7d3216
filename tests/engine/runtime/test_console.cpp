/*
 * Drives the engine's console as a player would and checks its opening, command queue, history and
 * limits. A scripted input device holds one key for a single frame, and the engine's input step
 * carries that key to the console. Typed text is written straight into the edit line, so only
 * control keys take the input path. Each test starts the shared engine afresh and shuts it down
 * again; the console pointer is good only between the two.
 */
#include "engine/input/dcInputDevice.h"
#include "engine/runtime/dcEngine.h"
#include "engine/runtime/dcGUIConsole.h"
#include "tools/fixtures/LogCapture.h"
#include "tools/fixtures/WorkDir.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

dcString S(const std::string& s) { return dcString::FromChars(s.c_str()); }
std::string Str(const dcString& s) { return std::string(s.c_str(), s.Length()); }

// An input device whose keys fire when the test says so.
class ScriptedInput : public dcInputDevice {
public:
    void Init(dcWindow*, bool) override {}
    void Update(float) override {}
    bool WasReleased(dcInputCode) override { return false; }
    bool IsDown(dcInputCode) override { return false; }
    bool WasPressed(dcInputCode code) override { return pressed.count(code) != 0; }
    // Repeat answers as WasPressed does, so a key acts in its one frame whichever of the two the
    // reader asks.
    bool Repeat(dcInputCode code, float, float) override { return pressed.count(code) != 0; }
    bool IsHeldFor(dcInputCode, float) override { return false; }
    dcString GetName(dcInputCode) override { return dcString::MakeEmpty(); }
    void PushTextTarget(dcTextTarget* t) override { targets.push_back(t); }
    void RemoveTextTarget(dcTextTarget* t) override { std::erase(targets, t); }
    const dcMouseMovement* GetMouseMovement() override { return &mouse; }
    const dcCursorPos* GetCursor() override { return &cursor; }
    void SetCursor(const dcCursorPos&) override {}
    int32_t JoystickCount() override { return 0; }
    const dcJoystickAxes* GetJoystickAxes(int32_t) override { return &axes; }

    std::set<dcInputCode> pressed;
    std::vector<dcTextTarget*> targets;
    dcMouseMovement mouse{};
    dcCursorPos cursor{};
    dcJoystickAxes axes{};
};

constexpr dcInputCode kUp = 200, kDown = 208, kEnter = 28, kGrave = 41, kEscape = 1;

struct ConsoleFixture : ::testing::Test {
    fixtures::WorkDir dir;
    ScriptedInput input;
    dcEngine* engine = dcGetEngine();
    dcGUIConsole* console = nullptr;

    void SetUp() override
    {
        // The engine gets the address of the fixture's device, which outlives it because TearDown
        // runs before the members are destroyed.
        engine->Start(nullptr, nullptr, &input, S("English"));
        console = engine->GetConsole();
        ASSERT_NE(console, nullptr);
    }
    void TearDown() override { engine->Shutdown(); }

    void Type(const std::string& text)
    {
        console->EditLine() = S(text);
        // The caret goes to the end of the text, where real typing would leave it.
        console->TextTarget().caret = static_cast<int32_t>(text.size());
    }
    void Press(dcInputCode key)
    {
        input.pressed = {key};
        engine->ProcessInput(0.016f);
        // Released again at once, so the next Press is a new key stroke.
        input.pressed.clear();
    }
};

TEST_F(ConsoleFixture, GraveOpensEscapeClosesAndTextTargetFollows)
{
    EXPECT_FALSE(console->IsOpen());
    Press(kGrave);
    EXPECT_TRUE(console->IsOpen());
    EXPECT_EQ(input.targets.size(), 1u);
    console->Tick(0.5f);
    EXPECT_FLOAT_EQ(console->GetSlide(), 0.5f);
    console->Tick(0.75f);
    // 0.5 + 0.75 would be 1.25; the slide stops at 1, fully open.
    EXPECT_FLOAT_EQ(console->GetSlide(), 1.0f);
    Press(kEscape);
    EXPECT_FALSE(console->IsOpen());
    EXPECT_TRUE(input.targets.empty());
    console->Tick(0.25f);
    // Closing runs the slide back from 1 by the time passed.
    EXPECT_FLOAT_EQ(console->GetSlide(), 0.75f);
}

TEST_F(ConsoleFixture, EnterQueuesTrimmedUpperCaseAndEchoesAsTyped)
{
    fixtures::LogCapture log(0);
    Press(kGrave);
    Type("  fps 1 ");
    Press(kEnter);
    EXPECT_EQ(log.Lines(), (std::vector<std::string>{"  fps 1 "}));
    ASSERT_TRUE(console->HasQueuedLine());
    // Only the queued command is trimmed and put in upper case; the log and the history keep the
    // line as typed.
    EXPECT_EQ(Str(console->TakeQueuedLine()), "FPS 1");
    EXPECT_EQ(Str(console->EditLine()), "");
    EXPECT_EQ(console->TextTarget().caret, 0);
    ASSERT_EQ(console->History().size(), 1u);
    EXPECT_EQ(Str(console->History()[0]), "  fps 1 ");

    // An empty line is queued too, and nobody takes it.
    Press(kEnter);
    engine->ExecuteQueuedLines();
    // The newest line is at the front.
    EXPECT_EQ(Str(console->Lines().front()), "Command not recognized");
}

TEST_F(ConsoleFixture, HistoryWalksAndStops)
{
    Press(kGrave);
    Press(kUp); // empty history: nothing changes
    EXPECT_EQ(Str(console->EditLine()), "");
    for (const char* line : {"one", "two", "three"}) {
        Type(line);
        Press(kEnter);
    }
    for (int i = 0; i < 5; ++i)
        Press(kUp);
    EXPECT_EQ(Str(console->EditLine()), "one"); // stops at the oldest
    // The caret moves to the end of the recalled line.
    EXPECT_EQ(console->TextTarget().caret, 3);
    Press(kDown);
    EXPECT_EQ(Str(console->EditLine()), "two");

    // Editing the shown line in place leaves the history alone.
    console->EditLine().ToUpper();
    EXPECT_EQ(Str(console->History()[1]), "two");

    Type("x");
    Press(kEnter);
    Press(kDown); // right after a command: the newest history line
    EXPECT_EQ(Str(console->EditLine()), "x");
}

TEST_F(ConsoleFixture, LinesAreTrimmedInSteps)
{
    const size_t before = console->Lines().size();
    // Fills the console to 159 lines, the most that a tick leaves alone. The next line makes 160,
    // and the tick then cuts the oldest ones down to 128, so trimming does not happen with every
    // new line.
    for (size_t i = before; i < 159; ++i)
        console->Write(dcFormat("line %d", static_cast<int>(i)));
    console->Tick(0.01f);
    EXPECT_EQ(console->Lines().size(), 159u);
    console->Write(S("newest"));
    console->Tick(0.01f);
    EXPECT_EQ(console->Lines().size(), 128u);
    EXPECT_EQ(Str(console->Lines().front()), "newest");
}

TEST_F(ConsoleFixture, OverlongEditLineIsCut)
{
    Press(kGrave);
    Type(std::string(5000, 'a'));
    // Any key would do: the line and its caret, both at 5000, are cut back while the frame's input
    // is handled.
    Press(kUp);
    EXPECT_EQ(console->EditLine().Length(), dcGUIConsole::kMaxEditLength);
    EXPECT_LE(console->TextTarget().caret, dcGUIConsole::kMaxEditLength);
}

} // namespace
