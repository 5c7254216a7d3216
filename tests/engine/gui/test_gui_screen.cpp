// The menu screen's navigation on the engine with injected input: entering
// on a disabled control, the arrows, shortcuts, pointer and wheel, Select's
// wrapping and sounds, and Leave.
#include "engine/gui/dcGUIButton.h"
#include "engine/gui/dcGUIScreen.h"
#include "tests/engine/gui/GuiTestKit.h"

#include <gtest/gtest.h>

#include <array>

namespace {

using namespace guitest;

// A screen of n buttons in rows 50 pixels apart from (100, 100), each
// counting its runs.
struct ButtonScreen {
    explicit ButtonScreen(int n) : screen(new dcGUIScreen("Buttons", dcString::MakeEmpty()))
    {
        for (int i = 0; i < n; ++i) {
            auto* b = new dcGUIButton(dcFormat("Button %d", i), &commands[static_cast<size_t>(i)]);
            b->SetPosition({100, 100 + 50 * i}, false);
            screen->AddControl(b);
            buttons.push_back(b);
        }
    }
    dcGUIPoint On(int i) const { return {buttons[static_cast<size_t>(i)]->controlRect.minX + 3, 100 + 50 * i + 3}; }
    int Runs(int i) const { return commands[static_cast<size_t>(i)].runs; }

    dcGUIScreen* screen;
    std::vector<dcGUIButton*> buttons;
    std::array<CountingCommand, 8> commands;
};

using Screens = GuiTest;

TEST_F(Screens, DisabledFirstControlIsSelectedWithoutFocusUntilDown)
{
    ButtonScreen s(3);
    Keep(s.screen);
    s.buttons[0]->SetEnabled(false);
    Show(s.screen);
    EXPECT_EQ(s.screen->GetSelected(), 0);
    EXPECT_FALSE(s.buttons[0]->IsFocused());

    // Return does not run a disabled control, selected or not.
    Tap("Return");
    Frame();
    EXPECT_EQ(s.Runs(0), 0);

    audio->played.clear();
    Tap("Down");
    Frame();
    EXPECT_EQ(s.screen->GetSelected(), 1);
    EXPECT_TRUE(s.buttons[1]->IsFocused());
    EXPECT_EQ(audio->played, std::vector<std::string>{"MENUMOVE.WAV"});

    // Up skips the disabled control and wraps to the last.
    Tap("Up");
    Frame();
    EXPECT_EQ(s.screen->GetSelected(), 2);
    EXPECT_FALSE(s.buttons[1]->IsFocused());
}

TEST_F(Screens, SelectWrapsAndSoundsOnlyOnAChange)
{
    ButtonScreen s(4);
    Keep(s.screen);
    struct Case {
        int32_t index;
        int32_t selected;
        int sounds;
    };
    // From no selection: -1 names the last control, 5 wraps to 1, and the
    // selected control again plays nothing.
    const Case cases[] = {{-1, 3, 1}, {5, 1, 1}, {1, 1, 0}, {-6, 2, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        audio->played.clear();
        EXPECT_TRUE(s.screen->Select(c.index));
        EXPECT_EQ(s.screen->GetSelected(), c.selected);
        EXPECT_EQ(Played("MENUMOVE.WAV"), c.sounds);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(s.buttons[static_cast<size_t>(i)]->IsFocused(), i == c.selected);
    }
    s.buttons[3]->SetEnabled(false);
    EXPECT_FALSE(s.screen->Select(3)) << "refused focus";
    EXPECT_EQ(s.screen->GetSelected(), 2);

    dcGUIScreen empty("Empty", dcString::MakeEmpty());
    EXPECT_FALSE(empty.Select(0));
    EXPECT_EQ(empty.GetSelected(), -1);
}

TEST_F(Screens, ShortcutsSelectAndActivate)
{
    struct Case {
        const char* what;
        bool navigable;
        bool enabled;
        bool listed;
        int32_t selected;
        int runs;
    };
    const Case cases[] = {
        {"plain", true, true, true, 2, 1},
        {"not navigable", false, true, true, 2, 1},
        {"disabled", true, false, true, 0, 0},
        {"not in the list", true, true, false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ButtonScreen s(3);
        Keep(s.screen);
        CountingCommand strayCommand;
        dcGUIButton stray(S("Stray"), &strayCommand);
        s.buttons[2]->SetNavigable(c.navigable);
        s.buttons[2]->SetEnabled(c.enabled);
        s.screen->shortcuts.push_back({46 /* C */, c.listed ? s.buttons[2] : &stray});
        Show(s.screen);
        Tap("C");
        Frame();
        EXPECT_EQ(s.screen->GetSelected(), c.selected);
        EXPECT_EQ(s.Runs(2), c.runs);
        // A failed lookup never becomes an index (which would pick the last control).
        EXPECT_EQ(strayCommand.runs, 0);
        EXPECT_EQ(s.Runs(0) + s.Runs(1), 0);
        EXPECT_EQ(s.buttons[2]->flags & dcGUIObject::ShortcutAccess, 0u);
        if (!c.navigable) {
            // The arrows leave it, and it gives the focus up.
            Tap("Down");
            Frame();
            EXPECT_EQ(s.screen->GetSelected(), 0);
            EXPECT_FALSE(s.buttons[2]->IsFocused());
        }
    }
}

TEST_F(Screens, PointerSelectsWhatItMovesOver)
{
    ButtonScreen s(3);
    Keep(s.screen);
    s.buttons[1]->SetEnabled(false);
    Show(s.screen);

    Point(s.On(2).x, s.On(2).y);
    Frame();
    EXPECT_EQ(s.screen->GetSelected(), 2);
    EXPECT_EQ(s.Runs(2), 0) << "moving over a control does not run it";

    audio->played.clear();
    Point(s.On(1).x, s.On(1).y);
    Frame();
    EXPECT_EQ(s.screen->GetSelected(), 2) << "a disabled control is not selected";
    EXPECT_EQ(Played("FALSE.WAV"), 0);
    Click();
    Frame();
    EXPECT_EQ(s.screen->GetSelected(), 2);
    EXPECT_GT(Played("FALSE.WAV"), 0) << "clicking a disabled control";
    EXPECT_EQ(s.Runs(1) + s.Runs(2), 0);

    // With pointer navigation off the pointer selects nothing.
    s.screen->SetMouseNavigation(false);
    Point(s.On(0).x, s.On(0).y);
    Frame();
    EXPECT_EQ(s.screen->GetSelected(), 2);
}

TEST_F(Screens, WheelStepsOncePerFrame)
{
    ButtonScreen s(4);
    Keep(s.screen);
    Show(s.screen);
    input->SetCursor({790, 590});
    struct Case {
        int notches; // away from the user
        int32_t selected;
    };
    // Away from the user reads as a negative wheel value: the previous control.
    for (const Case& c : {Case{1, 3}, Case{3, 2}, Case{-1, 3}, Case{-2, 0}}) {
        SCOPED_TRACE(c.notches);
        ASSERT_TRUE(osInjectMouseWheel(c.notches));
        Frame();
        EXPECT_EQ(s.screen->GetSelected(), c.selected);
    }
}

TEST_F(Screens, LeaveKeepsTheSelectionAndTakesTheFocus)
{
    ButtonScreen s(3);
    Keep(s.screen);
    Show(s.screen);
    ASSERT_TRUE(s.screen->Select(1));
    audio->played.clear();
    s.screen->Leave();
    EXPECT_EQ(s.screen->GetSelected(), 1);
    EXPECT_FALSE(s.buttons[1]->IsFocused());
    EXPECT_EQ(audio->played, std::vector<std::string>{"MENU.WAV"});

    // A screen without controls has no selection to touch.
    dcGUIScreen* empty = Keep(new dcGUIScreen("Empty", dcString::MakeEmpty()));
    Show(empty);
    EXPECT_EQ(empty->GetSelected(), -1);
    empty->Leave();
    Tap("Down");
    Frame();
    EXPECT_EQ(empty->GetSelected(), -1);

    // A default index beyond the controls selects nothing on entering, and
    // the arrows still find a control.
    ButtonScreen t(2);
    Keep(t.screen);
    t.screen->defaultIndex = 7;
    Show(t.screen);
    EXPECT_FALSE(t.buttons[0]->IsFocused() || t.buttons[1]->IsFocused());
    Tap("Return");
    Frame();
    EXPECT_EQ(t.Runs(0) + t.Runs(1), 0);
    t.screen->Leave();
    Tap("Down");
    Frame();
    EXPECT_EQ(t.screen->GetSelected(), 0);
}

} // namespace
