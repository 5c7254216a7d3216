#include "engine/core/MLP.h"
#include "engine/core/dcWindow.h"
#include "engine/input/dcDI8Input.h"
#include "engine/runtime/dcEngine.h"
#include "engine/runtime/dcGUIConsole.h"
#include "os/osInput.h"
#include "os/osWindow.h"
#include "tools/fixtures/LogCapture.h"
#include "tools/fixtures/WorkDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

std::string Str(const dcString& s) { return std::string(s.c_str(), s.Length()); }

// The engine with its real input device and window, fed with platform key
// and text events as a fast typist produces them; frames run as the main
// loop runs them (the tick, then the window's pump).
class ConsoleTypingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        setenv("SDL_VIDEODRIVER", "dummy", 0);
        engine->Init(1);
        dcWindow* window = dcCreateWindow(dcString::FromChars("Typing"), {0, 0, 640, 480}, false);
        ASSERT_NE(window->GetHandle(), nullptr);
        window->Show();
        engine->SetWindow(window); // the engine's shutdown deletes it
        // A foreground window: no background sleep in the frames.
        dcWindow::SetForegroundOverride(1);
        input.reset(dcCreateInputDevice());
        input->Init(window, false);
        engine->Start(nullptr, nullptr, input.get(), dcString::FromChars("English"));
        // An active screen, so that a frame does not wait for one.
        screen.SetName("Screen");
        screen.transition = 1.0f;
        engine->SetMLP(&screen, false);
    }
    void TearDown() override
    {
        engine->SetMLP(nullptr, false);
        engine->Shutdown();
        input.reset();
        dcWindow::SetForegroundOverride(-1);
    }

    // Key strokes, all queued before the next frame: letters type themselves,
    // '\n' is Return, '\b' Backspace, '\x1b' Escape and '`' the console key
    // (which types its accent, as the platform reports it).
    void Queue(const std::string& strokes)
    {
        const osWindow* window = engine->GetWindow()->GetHandle();
        for (char c : strokes) {
            std::string key;
            std::string text;
            switch (c) {
            case '\n':
                key = "Return";
                break;
            case '\b':
                key = "Backspace";
                break;
            case '\x1b':
                key = "Escape";
                break;
            case '`':
                key = text = "`";
                break;
            default:
                key = std::string(1, static_cast<char>(c - 'a' + 'A'));
                text = std::string(1, c);
                break;
            }
            ASSERT_TRUE(osInjectKey(key.c_str(), true));
            if (!text.empty()) {
                ASSERT_TRUE(osInjectText(window, text.c_str()));
            }
            ASSERT_TRUE(osInjectKey(key.c_str(), false));
        }
    }
    void Frame()
    {
        engine->Tick();
        engine->GetWindow()->Pump();
    }
    std::vector<std::string> History() const
    {
        std::vector<std::string> lines; // oldest first
        for (const dcString& line : engine->GetConsole()->History())
            lines.insert(lines.begin(), Str(line));
        return lines;
    }

    fixtures::WorkDir dir;
    dcEngine* engine = dcGetEngine();
    std::unique_ptr<dcDI8Input> input;
    MLP screen;
};

TEST_F(ConsoleTypingTest, ExitTypedWithinOneFrameEndsTheProgram)
{
    Queue("`");
    Frame();
    ASSERT_TRUE(engine->GetConsole()->IsOpen());

    Queue("exit\n");
    Frame();
    EXPECT_FALSE(engine->IsRunning()) << "the console ran EXIT in the frame it was typed in";
    EXPECT_EQ(History(), std::vector<std::string>{"exit"});
    EXPECT_EQ(Str(engine->GetConsole()->EditLine()), "");
}

TEST_F(ConsoleTypingTest, KeysAndTextTypedWithinOneFrameKeepTheirOrder)
{
    struct Case {
        const char* name;
        bool open;            // the console is open before the strokes
        const char* strokes;  // all queued before one frame
        std::vector<std::string> entered;
        const char* left;     // on the edit line afterwards
        bool openAfter;
    };
    const Case cases[] = {
        {"text then Return", true, "ab\n", {"ab"}, "", true},
        {"Return then text", true, "\nab", {""}, "ab", true},
        {"Backspace between characters", true, "a\bb\n", {"b"}, "", true},
        {"Backspace right after Return", true, "ab\n\bc", {"ab"}, "c", true},
        {"two lines", true, "ab\ncd\n", {"ab", "cd"}, "", true},
        {"text after the line", true, "ab\ncd", {"ab"}, "cd", true},
        {"the console key then text", false, "`ab", {}, "ab", true},
        {"text then Escape then text", true, "ab\x1b" "cd", {}, "ab", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dcGUIConsole* console = engine->GetConsole();
        if (c.open && !console->IsOpen())
            console->Open();
        if (!c.open && console->IsOpen())
            console->Close();
        console->EditLine() = dcString::MakeEmpty();
        console->TextTarget().caret = 0;
        fixtures::LogCapture log(0); // the console echoes each entered line as typed

        Queue(c.strokes);
        for (int frame = 0; frame < 4; ++frame)
            Frame();
        EXPECT_EQ(log.Lines(), c.entered);
        EXPECT_EQ(Str(console->EditLine()), c.left);
        EXPECT_EQ(console->TextTarget().caret, static_cast<int32_t>(std::string(c.left).size()));
        EXPECT_EQ(console->IsOpen(), c.openAfter);
    }
}

} // namespace
