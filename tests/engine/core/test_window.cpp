#include "engine/core/dcWindow.h"
#include "os/osInput.h"
#include "os/osWindow.h"
#include "tools/fixtures/LogCapture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

dcString S(const char* s) { return dcString::FromChars(s); }

// Runs headless also outside CTest, and records what the engine's handlers
// hand on.
class WindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        setenv("SDL_VIDEODRIVER", "dummy", 0);
        dcWindowHooks hooks;
        hooks.typeChar = [this](int32_t c) { typed.push_back(static_cast<char>(c)); };
        hooks.resizeVideo = [this](int32_t w, int32_t h) { resizes.emplace_back(w, h); };
        hooks.close = [this] { ++closes; };
        dcRegisterWindowHandlers(hooks);
    }
    void TearDown() override
    {
        dcUnregisterWindowHandlers();
        dcWindow::SetForegroundOverride(-1);
    }

    std::unique_ptr<dcWindow> Make(int32_t left, int32_t top, bool fullscreen = false)
    {
        std::unique_ptr<dcWindow> w(dcCreateWindow(S("Test"), {left, top, left + 800, top + 600}, fullscreen));
        EXPECT_NE(w->GetHandle(), nullptr);
        return w;
    }

    std::string typed;
    std::vector<std::pair<int32_t, int32_t>> resizes;
    int32_t closes = 0;
};

TEST_F(WindowTest, CreationPlacesTheClientAreaAndStartsTheSystemOnce)
{
    fixtures::LogCapture log(3);
    const dcWindowRect centred = dcStartupWindowRect(800, 600, false);
    int32_t dw = 0;
    int32_t dh = 0;
    ASSERT_TRUE(osGetDesktopSize(&dw, &dh));
    EXPECT_EQ(centred.left, (dw - 800) / 2);
    EXPECT_EQ(centred.top, (dh - 600) / 2);
    EXPECT_EQ(centred.right - centred.left, 800);
    const dcWindowRect full = dcStartupWindowRect(800, 600, true);
    EXPECT_EQ(full.left, 0);
    EXPECT_EQ(full.bottom, 600);
    // A desktop smaller than the window keeps the title bar on screen.
    EXPECT_EQ(dcStartupWindowRect(dw + 200, dh + 100, false).left, 0);

    auto first = Make(112, 84);
    EXPECT_EQ(first->ClientWidth(), 800);
    EXPECT_EQ(first->ClientHeight(), 600);
    EXPECT_FALSE(first->IsFullscreen());
    EXPECT_NE(first->NativeHandle(), nullptr);
    // The platform's move message during creation fills the client rectangle.
    EXPECT_EQ(first->ClientRect().left, 112);
    EXPECT_EQ(first->ClientRect().top, 84);
    EXPECT_EQ(first->ClientRect().right, 912);
    EXPECT_EQ(first->ClientRect().bottom, 684);
    // The size message of creation came before any video device: the engine
    // got the size to decide on, the client size is already set.
    ASSERT_EQ(resizes.size(), 1u);
    EXPECT_EQ(resizes[0], std::make_pair(800, 600));
    EXPECT_EQ(dcGetCurrentWindow(), nullptr);

    // The second window shares the started system; only the last one stops it.
    auto second = Make(0, 0);
    first.reset();
    auto third = Make(10, 10);
    int inited = 0;
    for (const std::string& l : log.Lines())
        inited += l == "dcWindow: Windowing system inited";
    EXPECT_EQ(inited, 1);
    second.reset();
    third.reset();
    auto again = Make(0, 0);
    EXPECT_TRUE(log.Contains("dcWindow: Windowing system inited"));
    inited = 0;
    for (const std::string& l : log.Lines())
        inited += l == "dcWindow: Windowing system inited";
    EXPECT_EQ(inited, 2);
}

TEST_F(WindowTest, HandlersAreAskedInOrderAndTheWindowIsCurrentMeanwhile)
{
    auto window = Make(100, 100);
    window->Show();

    struct Recorder : dcWindowHandler {
        explicit Recorder(int32_t id) { messages.Add(id); }
        intptr_t Handle(dcWindow* w, int32_t, uintptr_t wparam, intptr_t) override
        {
            seen.push_back(static_cast<int32_t>(wparam));
            current = dcGetCurrentWindow();
            target = w;
            return 7;
        }
        std::vector<int32_t> seen;
        dcWindow* current = nullptr;
        dcWindow* target = nullptr;
    };
    // Key-down messages have no engine handler; a later handler gets them.
    Recorder keys(dcWindowMsgKeyDown);
    dcAddWindowHandler(&keys);
    // Characters: the engine's handler comes first, so a later one never sees them.
    Recorder chars(dcWindowMsgChar);
    dcAddWindowHandler(&chars);

    ASSERT_TRUE(osInjectKey("Escape", true));
    ASSERT_TRUE(osInjectKey("Keypad Enter", true));
    ASSERT_TRUE(osInjectKey("A", true)); // no key-down message for ordinary keys
    window->Pump();
    EXPECT_EQ(keys.seen, (std::vector<int32_t>{27, 13}));
    EXPECT_EQ(keys.current, window.get());
    EXPECT_EQ(keys.target, window.get());
    EXPECT_TRUE(chars.seen.empty());
    EXPECT_EQ(dcGetCurrentWindow(), nullptr);
    EXPECT_EQ(dcWindowProcedure(window->GetHandle(), dcWindowMsgKeyDown, 27, 0), 0)
        << "no current window outside the pump: default handling";

    EXPECT_TRUE(dcRemoveWindowHandler(&keys));
    EXPECT_TRUE(dcRemoveWindowHandler(&chars));
    EXPECT_FALSE(dcRemoveWindowHandler(&chars));
}

TEST_F(WindowTest, MoveMessagesCarrySignedPositions)
{
    auto window = Make(100, 100);
    ASSERT_TRUE(osInjectWindowMoved(window->GetHandle(), -20, 30));
    window->Pump();
    EXPECT_EQ(window->ClientRect().left, -20);
    EXPECT_EQ(window->ClientRect().top, 30);
    EXPECT_EQ(window->ClientRect().right, 780);
    EXPECT_EQ(window->ClientRect().bottom, 630);
}

TEST_F(WindowTest, ResizeReachesTheVideoDeviceButNeverWithAnEmptyArea)
{
    auto window = Make(50, 50);
    resizes.clear();
    ASSERT_TRUE(osInjectWindowSizeChanged(window->GetHandle(), 640, 480));
    window->Pump();
    ASSERT_FALSE(resizes.empty());
    EXPECT_EQ(resizes.back(), std::make_pair(640, 480));
    EXPECT_EQ(window->ClientWidth(), 640);

    // Minimised, the platform reports a 0 x 0 client area: the video device
    // is not reset to it and the last size stays.
    resizes.clear();
    ASSERT_TRUE(osInjectWindowMinimized(window->GetHandle()));
    window->Pump();
    EXPECT_TRUE(resizes.empty());
    EXPECT_EQ(window->ClientWidth(), 640);
    EXPECT_EQ(window->ClientHeight(), 480);
    ASSERT_TRUE(osInjectWindowRestored(window->GetHandle()));
    window->Pump();
    ASSERT_EQ(resizes.size(), 1u);
    EXPECT_EQ(resizes[0], std::make_pair(640, 480));
}

TEST_F(WindowTest, FullscreenIgnoresSizeMessages)
{
    auto window = Make(0, 0, true);
    EXPECT_TRUE(window->IsFullscreen());
    const int32_t w = window->ClientWidth();
    EXPECT_GT(w, 0);
    EXPECT_TRUE(resizes.empty());
    ASSERT_TRUE(osInjectWindowMinimized(window->GetHandle()));
    ASSERT_TRUE(osInjectWindowRestored(window->GetHandle()));
    window->Pump();
    EXPECT_TRUE(resizes.empty());
    EXPECT_EQ(window->ClientWidth(), w);
}

TEST_F(WindowTest, ClosingOnlyAsksTheLoopToStop)
{
    auto window = Make(0, 0);
    ASSERT_TRUE(osInjectWindowClose(window->GetHandle()));
    window->Pump();
    EXPECT_EQ(closes, 1);
    EXPECT_NE(window->NativeHandle(), nullptr);
    ASSERT_TRUE(osInjectQuit()); // Ctrl+C in the terminal ends the game the same way
    window->Pump();
    EXPECT_EQ(closes, 2);
}

TEST_F(WindowTest, TypedCharactersArriveAsCodePageBytesWithoutTheFilteredOnes)
{
    auto window = Make(0, 0);
    window->Show();
    ASSERT_TRUE(osInjectText(window->GetHandle(), "a`b~c"));
    ASSERT_TRUE(osInjectText(window->GetHandle(), "\xC3\xA9\xE2\x82\xAC\xE2\x80\x94\xE4\xB8\xAD")); // é € — 中
    for (const char* key : {"Tab", "Return", "Escape", "Backspace"}) {
        ASSERT_TRUE(osInjectKey(key, true));
        ASSERT_TRUE(osInjectKey(key, false));
    }
    ASSERT_TRUE(osInjectKey("Backspace", true, true)); // held backspace repeats
    window->Pump();
    EXPECT_EQ(typed, std::string("abc\xE9\x80\x97?\x08\x08"));

    EXPECT_TRUE(dcWindowDropsChar('`'));
    EXPECT_TRUE(dcWindowDropsChar(10));
    EXPECT_FALSE(dcWindowDropsChar(8));
    // Malformed bytes are skipped, a truncated sequence too.
    EXPECT_EQ(osUtf8ToCp1252("x\x80y\xC3"), "xy");
}

TEST_F(WindowTest, ForegroundFollowsTheOverride)
{
    auto window = Make(0, 0);
    dcWindow::SetForegroundOverride(1);
    EXPECT_TRUE(window->IsForeground());
    dcWindow::SetForegroundOverride(0);
    EXPECT_FALSE(window->IsForeground());
    dcWindow::SetForegroundOverride(-1);
    EXPECT_FALSE(window->IsForeground()); // the dummy driver never gives the focus
}

} // namespace
