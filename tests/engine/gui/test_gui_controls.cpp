// The controls on the engine: focus and enabling, clicks with key repeat,
// the other mouse buttons, list steps over unselectable and stale items, the
// slider's keys, pointer and sound (on each new audio device), and the glow.
#include "engine/gui/dcGUIButton.h"
#include "engine/gui/dcGUIList.h"
#include "engine/gui/dcGUIScreen.h"
#include "engine/gui/dcGUISlider.h"
#include "engine/sound/dcSoundVoice.h"
#include "engine/sound/dcVolumeGroup.h"
#include "tests/engine/gui/GuiTestKit.h"
#include "tests/engine/sound/SameAddressAudio.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <vector>

namespace {

using namespace guitest;

// A screen of the controls given, each placed in its own row.
dcGUIScreen* Rows(std::vector<dcGUIControl*> controls)
{
    // Controls are added in the order given, which is also their index for Select, and the first
    // one holds the focus once the screen is shown. Rows start at y 100 and lie 50 pixels apart,
    // so the pointer can hit one without touching its neighbour.
    auto* screen = new dcGUIScreen("Test", dcString::MakeEmpty());
    int32_t y = 100;
    for (dcGUIControl* c : controls) {
        c->SetPosition({100, y}, false);
        screen->AddControl(c);
        y += 50;
    }
    return screen;
}

// A point inside the caption of a control.
dcGUIPoint On(const dcGUIControl* c)
{
    // Reads the rectangle as it stands now, so the control must have its position before this is
    // called.
    return {c->controlRect.minX + 3, c->controlRect.minY + 3};
}

using Controls = GuiTest;

TEST_F(Controls, FocusNeedsEnabledAndNavigableOrAShortcut)
{
    struct Case {
        bool enabled;
        bool navigable;
        bool shortcut;
        bool takes;
    };
    // Being enabled is required in each case; after that, either being navigable or having the
    // shortcut flag is enough. The last row shows that a shortcut does not help a disabled button.
    const Case cases[] = {
        {true, true, false, true},   {false, true, false, false}, {true, false, false, false},
        {true, false, true, true},   {false, false, true, false},
    };
    CountingCommand command;
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "enabled " << c.enabled << " navigable " << c.navigable << " shortcut "
                                          << c.shortcut);
        dcGUIButton button(S("Go"), &command);
        button.SetEnabled(c.enabled);
        button.SetNavigable(c.navigable);
        if (c.shortcut)
            button.flags |= dcGUIObject::ShortcutAccess;
        // The return value tells whether the request was granted, and a refusal must also leave
        // the button unfocused, so both are held to the same expectation.
        EXPECT_EQ(button.SetFocus(true), c.takes);
        EXPECT_EQ(button.IsFocused(), c.takes);
        // Giving the focus up is never refused, so a control reached by a
        // shortcut does not stay lit once the selection moves on.
        button.flags &= ~static_cast<uint32_t>(dcGUIObject::ShortcutAccess);
        EXPECT_TRUE(button.SetFocus(false));
        EXPECT_FALSE(button.IsFocused());
    }

    dcGUIButton focused(S("Go"), &command);
    ASSERT_TRUE(focused.SetFocus(true));
    focused.SetEnabled(false);
    EXPECT_FALSE(focused.IsFocused()) << "disabling takes the focus";
    EXPECT_FALSE(focused.IsEnabled());
    // The loop's buttons shared this command, so the pointer has to name the button made last.
    EXPECT_EQ(command.control, &focused) << "the command points back at its button";
}

TEST_F(Controls, ClickedButtonRunsUnlessDisabled)
{
    struct Case {
        bool enabled;
        int runs;
        bool falseSound;
    };
    for (const Case& c : {Case{true, 1, false}, Case{false, 0, true}}) {
        SCOPED_TRACE(c.enabled ? "enabled" : "disabled");
        CountingCommand command, other;
        auto* button = new dcGUIButton(S("Press"), &command);
        // The other button comes first and so starts out selected. That makes the Return key below
        // tell whether the click moved the selection.
        dcGUIScreen* screen = Keep(Rows({new dcGUIButton(S("Other"), &other), button}));
        button->SetEnabled(c.enabled);
        Show(screen);
        // Drops whatever showing the screen played, so that only the click can account for
        // FALSE.WAV.
        audio->played.clear();
        Point(On(button).x, On(button).y);
        Click();
        Frame();
        EXPECT_EQ(command.runs, c.runs);
        EXPECT_EQ(other.runs, 0);
        EXPECT_EQ(Played("FALSE.WAV") > 0, c.falseSound);
        // The click moved the selection only onto the enabled button.
        Tap("Return");
        Frame();
        // Enabled, the click runs the command once and Return runs it again, giving 2. Disabled,
        // both leave it at 0 and Return runs the other button instead.
        EXPECT_EQ(command.runs, 2 * c.runs);
        EXPECT_EQ(other.runs, c.enabled ? 0 : 1) << "a disabled button is never selected by the pointer";
    }
}

TEST_F(Controls, HeldLeftButtonRunsOnThePressThenRepeats)
{
    CountingCommand command;
    auto* button = new dcGUIButton(S("Hold"), &command);
    Show(Keep(Rows({button})));
    Point(On(button).x, On(button).y);
    Button(1, true);
    struct Mark {
        int upToMs;
        int runs;
    };
    // Fires on the press, again at 0.30 s (0.25 s delay plus one 0.05 s
    // interval), then every 0.05 s.
    int ms = 0;
    for (const Mark& m : {Mark{0, 1}, Mark{200, 1}, Mark{320, 2}, Mark{470, 5}}) {
        // The counter carries on from mark to mark, so all marks measure one single press. The
        // first mark runs one frame, in which the press is noticed; by 470 ms the repeats at 300,
        // 350, 400 and 450 ms make 5 runs in all.
        while (ms <= m.upToMs) {
            Frame(10);
            ms += 10;
        }
        EXPECT_EQ(command.runs, m.runs) << "after " << m.upToMs << " ms";
    }
    Button(1, false);
    Frame(10);
}

TEST_F(Controls, ThirdButtonActivatesTheSelectionWherever)
{
    CountingCommand command;
    auto* button = new dcGUIButton(S("Any"), &command);
    dcStringArray items;
    items.Add(S("One"));
    items.Add(S("Two"));
    dcGUIListValue index(0);
    auto* list = new dcGUIList(S("List"), items, &index);
    dcGUIScreen* screen = Keep(Rows({button, list}));
    Show(screen);
    input->SetCursor({790, 590}); // far from every control

    Click(2); // the middle button
    Frame();
    EXPECT_EQ(command.runs, 1) << "a button runs";

    // Index 1 is the list, the second control given to Rows. The button's count must then stay at
    // 1, since the selection has left it.
    ASSERT_TRUE(screen->Select(1));
    Click(2);
    Frame();
    EXPECT_EQ(list->GetIndex(), 0) << "a list does not move";
    EXPECT_EQ(command.runs, 1);
}

TEST_F(Controls, ListStepsOverUnselectableAndStaleIndices)
{
    struct Case {
        const char* what;
        int32_t count;
        std::set<int32_t> unselectable;
        bool wraps;
        int32_t from;
        int direction;
        int32_t to;
        bool clicks;
    };
    // A step goes on in its direction until it meets a selectable item. An index outside the items
    // enters from the near end instead: forward from 7 or -1 lands on 0, back lands on 2. Only a
    // list that does not wrap and already stands at its end stays silent; with nothing selectable,
    // or no items, the step still clicks although the index stays.
    const Case cases[] = {
        {"forward over item 1", 3, {1}, true, 0, 1, 2, true},
        {"forward wraps to 0", 3, {1}, true, 2, 1, 0, true},
        {"back over item 1", 3, {1}, true, 2, -1, 0, true},
        {"back wraps to the last", 3, {1}, true, 0, -1, 2, true},
        {"last item without wrapping", 3, {}, false, 2, 1, 2, false},
        {"item 0 without wrapping", 3, {}, false, 0, -1, 0, false},
        {"forward without wrapping", 3, {}, false, 1, 1, 2, true},
        {"nothing selectable", 3, {0, 1, 2}, true, 1, 1, 1, true},
        {"no items", 0, {}, true, 0, 1, 0, true},
        {"stale index forward", 3, {}, true, 7, 1, 0, true},
        {"stale index back", 3, {}, true, 7, -1, 2, true},
        {"index -1 forward", 3, {}, true, -1, 1, 0, true},
        {"index -1 back", 3, {}, true, -1, -1, 2, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        dcStringArray items;
        for (int32_t i = 0; i < c.count; ++i)
            items.Add(dcFormat("Item %d", i));
        RecordingValue<int32_t> value(c.from);
        dcGUIList list(S("List"), items, &value);
        EXPECT_EQ(items.Count(), 0) << "the list takes the items over";
        EXPECT_EQ(value.told, std::vector<int32_t>{c.from}) << "told its value once when made";
        list.wraps = c.wraps;
        for (int32_t u : c.unselectable)
            list.SetSelectable(u, false);
        // Clears the record so that the count below belongs to the one step.
        audio->played.clear();
        if (c.direction > 0)
            list.StepForward();
        else
            list.StepBack();
        EXPECT_EQ(list.GetIndex(), c.to);
        // The first entry comes from the constructor, so a step to a new index makes two and a
        // step that ends where it began leaves one.
        EXPECT_EQ(value.told.size(), c.to != c.from ? 2u : 1u) << "told only of a new index";
        EXPECT_EQ(Played("CLICK.WAV"), c.clicks ? 1 : 0);
        // The flag goes with the click and not with the index: it is set even when nothing is
        // selectable and the index stays at 1.
        EXPECT_EQ(list.changed, c.clicks);
    }

    // A value that corrects what it is told keeps its correction.
    dcStringArray items;
    for (const char* s : {"A", "B", "C"})
        items.Add(S(s));
    RecordingValue<int32_t> pinned(0);
    // The correction runs before the value is written down, so the record holds 0 and not the 1
    // the list stepped to. The list must take the corrected number back as its own index.
    pinned.correct = [](int32_t* v) { *v = 0; };
    dcGUIList list(S("List"), items, &pinned);
    list.StepForward();
    EXPECT_EQ(pinned.told.back(), 0);
    EXPECT_EQ(list.GetIndex(), 0);
}

TEST_F(Controls, ListActivationKinds)
{
    struct Case {
        int32_t kind;
        int32_t to;
    };
    for (const Case& c : {Case{0, 2}, Case{1, 2}, Case{2, 0}, Case{3, 1}}) {
        SCOPED_TRACE(c.kind);
        dcStringArray items;
        for (const char* s : {"A", "B", "C"})
            items.Add(S(s));
        // Starting on the middle item of three lets each outcome be told apart: kinds 0 and 1 step
        // forward to 2, kind 2 steps back to 0 and kind 3 leaves the index at 1.
        dcGUIListValue value(1);
        dcGUIList list(S("List"), items, &value);
        list.Activate(c.kind);
        EXPECT_EQ(list.GetIndex(), c.to);
    }
}

TEST_F(Controls, StaleListIndexNamesNoItemAndIsNotHit)
{
    // One index below the items, one equal to their count and one far past them.
    for (int32_t stale : {-1, 3, 100}) {
        SCOPED_TRACE(stale);
        dcStringArray items;
        for (const char* s : {"Low", "Medium", "High"})
            items.Add(S(s));
        dcGUIListValue value(stale);
        dcGUIList list(S("Detail"), items, &value);
        list.SetPosition({100, 100}, false);
        EXPECT_EQ(list.CurrentItem(), nullptr);
        // The point lies just inside the place where an item's text would begin. The same point is
        // tried with a valid index at the end of the test, which shows that the miss is due to the
        // index and not to the position.
        EXPECT_FALSE(list.HitTest({100 + list.itemOffset.x + 2, 103}));
        // This fixture has no video device, so the call only has to return; the picture itself is
        // checked in StaleListIndexDrawsNoItem.
        list.Render(); // draws the caption alone
    }
    dcStringArray items;
    items.Add(S("Low"));
    dcGUIListValue value(0);
    dcGUIList list(S("Detail"), items, &value);
    list.SetPosition({100, 100}, false);
    EXPECT_TRUE(list.HitTest({100 + list.itemOffset.x + 2, 103})) << "the current item is part of the control";
}

TEST_F(Controls, SliderFollowsHeldArrowsWithItsSound)
{
    struct Case {
        float from;
        const char* key;
        int frames; // of 50 ms
        float to;
    };
    // A held arrow moves the value by 1 per second: 6 frames of 50 ms take 0.5 down to 0.2. The
    // other two rows would overshoot, 0.95 + 0.2 and 0.1 - 0.2, and must stop at 1 and 0.
    const Case cases[] = {
        {0.95f, "Right", 4, 1.0f},
        {0.5f, "Left", 6, 0.2f},
        {0.1f, "Left", 4, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.from << " " << c.key);
        RecordingValue<float> value(c.from);
        auto* slider = new dcGUISlider(S("Volume"), &value);
        Show(Keep(Rows({slider})));
        // Arrow keys act on the focused control, so the slider must have the focus before the key
        // goes down.
        ASSERT_TRUE(slider->IsFocused());
        Key(c.key, true);
        for (int i = 0; i < c.frames; ++i)
            Frame(50);
        Key(c.key, false);
        EXPECT_NEAR(slider->GetValue(), c.to, 1e-4);
        EXPECT_NEAR(value.value, c.to, 1e-4);
        dcSoundVoice* voice = dcGUISlider::SoundVoice();
        ASSERT_NE(voice, nullptr);
        // Pitch runs from 1 to 2 and pan from -1 to 1 along the slider: at 0.2 they are 1.2 and
        // -0.6.
        EXPECT_NEAR(voice->GetPitch(), c.to + 1.0f, 1e-4);
        EXPECT_NEAR(voice->Channel().pan.load(), 2.0f * c.to - 1.0f, 1e-4);
        // In the first row the value reaches 1 well before the last frame, yet the voice has to
        // play on while the key is held.
        EXPECT_TRUE(voice->IsPlaying());
        EXPECT_EQ(voice->GetGroup(), dcGetGUIVolumeGroup());
        // Once the value rests the sound dies away within a tenth of a second.
        Frame(50);
        // Three frames make 150 ms, more than the tenth of a second needed, and the timer must
        // stop at exactly 0 and not run below it.
        Frame(50);
        Frame(50);
        EXPECT_EQ(dcGUISlider::SoundTimer(), 0.0f);
        EXPECT_FALSE(voice->IsPlaying());
    }
}

// The sliders' one voice belongs to the device it was made on: on the next
// device, made at the freed one's address, a change plays a voice of that
// device, never a freed one nor another menu sound that took its place.
TEST(SliderSound, OnTheNextDeviceAtTheFreedOnesAddressAChangePlaysThatDevicesVoice)
{
    for (const char* device : {"first device", "next device at its address"}) {
        SCOPED_TRACE(device);
        auto* audio = new soundtest::SameAddressAudio;
        // The test proves nothing unless both devices really occupy the same place, so this is
        // checked on each pass.
        ASSERT_EQ(static_cast<void*>(audio), soundtest::SameAddressAudio::Place());
        dcGetEngine()->Start(nullptr, audio, nullptr, S("English"));
        // Being declared before the value and the slider, this guard is destroyed after them, and
        // it also runs when a failed assertion leaves the test early. Each pass therefore shuts
        // its device down before the next is made.
        struct Stop {
            ~Stop() { dcGetEngine()->Shutdown(); } // deletes the device and its voices
        } stop;
        // Menu sounds of this device, which may well take freed places.
        const std::vector<dcSoundVoice*> others = soundtest::MakeVoices(*audio, *dcGetGUIVolumeGroup());
        dcGUISliderValue value(0.5f);
        dcGUISlider slider(S("Volume"), &value);
        // The change from 0.5 to 0.8 is what makes the slider fetch its voice and play it.
        slider.SetValue(0.8f);
        // Looked at before it is used again: a stale one would be freed memory.
        dcSoundVoice* voice = dcGUISlider::SoundVoice();
        ASSERT_NE(voice, nullptr);
        // Membership and the comparison with the other voices use the pointer's address alone.
        // They are assertions so that a stale pointer ends the test before the calls below read
        // through it.
        ASSERT_TRUE(dcGetGUIVolumeGroup()->HasMember(voice));
        ASSERT_EQ(std::count(others.begin(), others.end(), voice), 0) << "not another menu sound";
        EXPECT_EQ(voice->Device(), audio);
        EXPECT_TRUE(voice->IsPlaying());
    }
}

TEST_F(Controls, DisabledSliderRefusesFocusAndHitsSilently)
{
    dcGUISliderValue value(0.5f);
    dcGUISlider slider(S("Volume"), &value);
    slider.SetPosition({100, 100}, false);
    slider.SetEnabled(false);
    EXPECT_FALSE(slider.SetFocus(true));
    Show(Keep(Rows({})));
    Click();
    Frame();
    // The point lies within the slider's own rectangle and still counts as a miss while it is
    // disabled, unlike a disabled button, whose click plays FALSE.WAV.
    EXPECT_FALSE(slider.HitTest(On(&slider)));
    EXPECT_EQ(Played("FALSE.WAV"), 0);
    slider.Activate(dcGUIActivation::Key);
    EXPECT_EQ(slider.GetValue(), 0.5f) << "a slider is never activated";
}

TEST_F(Controls, FocusedCaptionPulsesAndRecovers)
{
    CountingCommand command;
    dcGUIButton button(S("Glow"), &command);
    ASSERT_TRUE(button.SetFocus(true));
    struct Step {
        float dt;
        bool focused;
        float glow;
    };
    // Down at 2 per second to 0.25, up again to 1; unfocused up at 4 per second.
    const Step steps[] = {
        {0.25f, true, 0.5f}, {0.25f, true, 0.25f}, {0.25f, true, 0.75f}, {0.25f, true, 1.0f},
        {0.25f, true, 0.5f}, {0.05f, false, 0.7f}, {0.1f, false, 1.0f},  {0.1f, false, 1.0f},
    };
    for (const Step& s : steps) {
        if (!s.focused)
            button.SetFocus(false);
        button.Animate(s.dt);
        EXPECT_NEAR(button.GetGlow(), s.glow, 1e-5);
    }
}

// ------------------------------------------------------ with a video device

class DrawnControls : public GuiTest {
protected:
    DrawnControls() : GuiTest(true) {}
};

TEST_F(DrawnControls, SliderPointerValueIsClampedToItsBar)
{
    RecordingValue<float> value(0.5f);
    auto* slider = new dcGUISlider(S("Volume"), &value);
    Show(Keep(Rows({slider})));
    // Taken after the screen is shown, as the pointer positions below are all worked out from it.
    const dcIntRect bar = slider->BarRect();
    const int32_t width = bar.maxX - bar.minX;
    // With 256 pixels a quarter is 64, so the expected 0.25 and 0.75 fall on whole pixels.
    ASSERT_EQ(width, 256) << "the demo bar picture";
    struct Case {
        int32_t x;
        int32_t y;
        float value;
    };
    const int32_t mid = bar.minY + 8;
    // The grab area reaches 10 pixels past each end and 5 above and below.
    const Case cases[] = {
        {bar.minX + width / 4, mid, 0.25f},
        {bar.minX - 8, mid, 0.0f},
        {bar.maxX + 8, mid, 1.0f},
        {bar.minX + 3 * width / 4, bar.minY - 4, 0.75f},
        {bar.minX + width / 4, bar.maxY + 12, 0.5f}, // outside: unchanged
        {bar.maxX + 20, mid, 0.5f},                  // outside: unchanged
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "pointer " << c.x << ", " << c.y);
        // Starting each row from 0.5 makes an ignored press visible, and gives the record an entry
        // even when the pointer changes nothing.
        slider->SetValue(0.5f);
        Point(c.x, c.y);
        Button(1, true);
        Frame();
        Button(1, false);
        // Lets the slider see the release, so the next row begins with a fresh press and not a
        // drag from this one.
        Frame();
        EXPECT_NEAR(slider->GetValue(), c.value, 1e-4);
        EXPECT_GE(value.told.back(), 0.0f);
        EXPECT_LE(value.told.back(), 1.0f);
    }
}

} // namespace
