/*
 * Feeds injected keyboard, mouse and virtual controller events to an input device and checks what
 * its queries answer after a poll. Most tests call Init on the fixture's device, inject events and
 * then call Update, which turns what has gathered since the last poll into the new state. Presses,
 * releases and mouse movement belong to that one poll, while held keys and buttons carry over to
 * the next. The free value functions and the key bindings take no device argument, so they depend
 * on the fixture's device being the current one. Tests that inject without an Update in between do
 * so to put several events into one poll.
 */
#include "engine/core/dcWindow.h"
#include "engine/files/dcLanguage.h"
#include "engine/input/dcDI8Input.h"
#include "engine/input/dcKeyBinding.h"
#include "os/osInput.h"
#include "tools/fixtures/LogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

dcString S(const char* s) { return dcString::FromChars(s); }
// Passing the length keeps the comparison exact even if the text held a zero byte.
std::string Str(const dcString& s) { return std::string(s.c_str(), s.Length()); }

// A fresh device on the headless platform, the program's device while it lives.
class InputTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The last argument 0 leaves a driver already set in the environment alone. The variable
        // has to be in place before SDL's video starts, so it comes first.
        setenv("SDL_VIDEODRIVER", "dummy", 0);
        input.reset(dcCreateInputDevice());
    }
    // The device goes before the window handlers. A test that has already reset the pointer makes
    // the first step do nothing.
    void TearDown() override
    {
        input.reset();
        dcUnregisterWindowHandlers();
    }

    void Init(dcWindow* window = nullptr, bool exclusive = false) { input->Init(window, exclusive); }
    // An ASSERT in a helper returns from the helper, not from the test, so after a failed
    // injection the test still runs on.
    void Key(const char* name, bool down) { ASSERT_TRUE(osInjectKey(name, down)) << name; }
    // Both events wait for the same Update, so one poll sees the press and the release together.
    void Tap(const char* name)
    {
        Key(name, true);
        Key(name, false);
    }

    std::unique_ptr<dcDI8Input> input;
};

TEST_F(InputTest, KeysGiveTheirScanCodes)
{
    // The capture must exist before Init, because the messages checked below are written during
    // it.
    fixtures::LogCapture log(3);
    Init();
    EXPECT_TRUE(log.Contains("ENGINE: Keyboard inited"));
    EXPECT_TRUE(log.Contains("ENGINE: Mouse inited"));
    EXPECT_EQ(dcGetInputDevice(), input.get());

    struct Case {
        const char* key;
        dcInputCode code;
    };
    const Case cases[] = {
        {"Escape", 1},       {"1", 2},           {"Backspace", 14},    {"Tab", 15},
        {"Q", 16},           {"Return", 28},     {"Left Ctrl", 29},    {"A", 30},
        {"`", 41},           {"Left Shift", 42}, {"\\", 43},           {"Right Shift", 54},
        {"Keypad *", 55},    {"Left Alt", 56},   {"Space", 57},        {"CapsLock", 58},
        {"F1", 59},          {"F10", 68},        {"ScrollLock", 70},   {"Keypad 7", 71},
        {"Keypad 0", 82},    {"Keypad .", 83},   {"F11", 87},          {"F12", 88},
        {"Keypad Enter", 156}, {"Right Ctrl", 157}, {"Keypad /", 181}, {"PrintScreen", 183},
        {"Right Alt", 184},  {"Pause", 197},     {"Home", 199},        {"Up", 200},
        {"PageUp", 201},     {"Left", 203},      {"Right", 205},       {"End", 207},
        {"Down", 208},       {"PageDown", 209},  {"Insert", 210},      {"Delete", 211},
        {"Left GUI", 219},   {"Right GUI", 220}, {"Application", 221},
    };
    // Press and release get a poll each, so each edge is seen alone and the second poll must clear
    // the first one's press.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        Key(c.key, true);
        input->Update(0.01f);
        EXPECT_TRUE(input->WasPressed(c.code));
        EXPECT_TRUE(input->IsDown(c.code));
        EXPECT_FALSE(input->WasReleased(c.code));
        EXPECT_EQ(input->LastPressedKey(), c.code);
        Key(c.key, false);
        input->Update(0.01f);
        EXPECT_TRUE(input->WasReleased(c.code));
        EXPECT_FALSE(input->IsDown(c.code));
        EXPECT_FALSE(input->WasPressed(c.code));
        EXPECT_EQ(input->LastPressedKey(), dcInputNone);
    }
    // The platform's own auto-repeat is not a press: the engine times repeats.
    Key("Left", true);
    input->Update(0.01f);
    // The third argument marks the event as an auto-repeat. The key stays down, but no new press
    // edge may appear.
    ASSERT_TRUE(osInjectKey("Left", true, true));
    input->Update(0.01f);
    EXPECT_FALSE(input->WasPressed(dcKeyLeft));
    EXPECT_TRUE(input->IsDown(dcKeyLeft));
}

TEST_F(InputTest, PressAndReleaseInOnePoll)
{
    Init();
    Tap("H");
    input->Update(0.02f);
    EXPECT_TRUE(input->WasPressed(35));
    // Both edges are reported for the poll although the key ends it up, so a tap shorter than a
    // frame is not lost.
    EXPECT_TRUE(input->WasReleased(35));
    EXPECT_FALSE(input->IsDown(35));
    // Codes without buttons are never pressed or down.
    for (dcInputCode c : {dcInputNone, -7, dcInputMouseXNeg, dcInputMouseWheelPos, dcJoystickCode(0, 3)}) {
        EXPECT_FALSE(input->WasPressed(c));
        EXPECT_FALSE(input->IsDown(c));
        EXPECT_FALSE(input->Repeat(c, 0.25f, 0.05f));
    }
}

// Times (in polls of 10 ms) at which Repeat fires for a held key.
std::vector<int> RepeatPolls(dcDI8Input& input, dcInputCode code, int polls, float dt, int* doubleFires)
{
    std::vector<int> fired;
    for (int i = 0; i < polls; ++i) {
        // The first pass makes no poll of its own: it reads the one the caller just made, so index
        // 0 stands for the press and index i for i polls later.
        if (i > 0)
            input.Update(dt);
        if (input.Repeat(code, 0.25f, 0.05f)) {
            fired.push_back(i);
            // After the press poll, a second reader in the same poll never
            // gets a second repeat.
            if (!input.WasPressed(code) && input.Repeat(code, 0.25f, 0.05f))
                ++*doubleFires;
        }
    }
    return fired;
}

TEST_F(InputTest, HeldKeyRepeatsAfterTheDelayEveryInterval)
{
    Init();
    input->Update(0.01f);
    Key("Left", true);
    input->Update(0.01f);
    int doubles = 0;
    // 60 new polls of 10 ms cover 0.6 s. Even at the slowest spacing allowed below, repeats fall
    // at 0, 31, 37, 43, 49 and 55, which gives the six required next.
    const std::vector<int> fired = RepeatPolls(*input, dcKeyLeft, 61, 0.01f, &doubles);
    EXPECT_EQ(doubles, 0);
    ASSERT_GE(fired.size(), 6u);
    EXPECT_EQ(fired[0], 0); // the press itself
    // Then first at 0.30 s, then every 0.05 s (one poll of slack for float sums).
    EXPECT_GE(fired[1], 30);
    // 0.30 s is the delay of 0.25 plus one interval of 0.05, or 30 polls of 10 ms.
    EXPECT_LE(fired[1], 31);
    for (size_t i = 2; i < fired.size(); ++i) {
        EXPECT_GE(fired[i] - fired[i - 1], 4);
        EXPECT_LE(fired[i] - fired[i - 1], 6);
    }
    // The key has been held for 0.6 s and has repeated several times; the repeats must not bring
    // the measured hold below the 0.2 s asked for here.
    EXPECT_TRUE(input->IsHeldFor(dcKeyLeft, 0.2f));
    EXPECT_FALSE(input->IsHeldFor(dcKeyLeft, 5.0f));

    // Long frames: at most once per poll.
    doubles = 0;
    // One poll of 0.2 s spans four intervals of 0.05 s, yet it may yield a single repeat and no
    // burst to catch up.
    const std::vector<int> slow = RepeatPolls(*input, dcKeyLeft, 10, 0.2f, &doubles);
    EXPECT_EQ(doubles, 0);
    EXPECT_EQ(slow.size(), 9u); // every poll after the first (timer already in range)

    // A zero interval repeats once every poll instead of dividing by zero.
    for (int i = 0; i < 3; ++i) {
        input->Update(0.01f);
        EXPECT_TRUE(input->Repeat(dcKeyLeft, 0.0f, 0.0f));
        // The call above used up this poll's repeat, so a second reader gets nothing until the
        // next Update.
        EXPECT_FALSE(input->Repeat(dcKeyLeft, 0.0f, 0.0f));
    }
    Key("Left", false);
    input->Update(0.01f);
    EXPECT_FALSE(input->Repeat(dcKeyLeft, 0.25f, 0.05f));
}

TEST_F(InputTest, OfTwoKeysPressedInOnePollOnlyTheFirstRepeats)
{
    Init();
    input->Update(0.01f);
    Key("Left", true);
    Key("Right", true);
    input->Update(0.01f);
    EXPECT_TRUE(input->Repeat(dcKeyLeft, 0.25f, 0.05f));
    // A press answers true for either key without the hold timer, which is why the difference
    // shows only in the later polls.
    EXPECT_TRUE(input->Repeat(dcKeyRight, 0.25f, 0.05f)); // both were pressed
    int left = 0;
    int right = 0;
    // 50 polls are 0.5 s, well past the first repeat at 0.30 s, so Right had time to repeat if it
    // were being timed.
    for (int i = 0; i < 50; ++i) {
        input->Update(0.01f);
        left += input->Repeat(dcKeyLeft, 0.25f, 0.05f);
        right += input->Repeat(dcKeyRight, 0.25f, 0.05f);
    }
    EXPECT_GT(left, 0);
    EXPECT_EQ(right, 0);
    EXPECT_FALSE(input->IsHeldFor(dcKeyRight, 0.1f));
}

TEST_F(InputTest, AFullEventRingNeverLeavesAKeyStuck)
{
    Init();
    // A's press goes in first so that it is among the events kept; what comes after the ring is
    // full is dropped.
    Key("A", true);
    for (int i = 0; i < 20; ++i)
        Tap("B"); // 40 events: the ring keeps 32
    Key("A", false); // lost with the overflow
    Key("C", true);  // lost too
    input->Update(0.01f);
    EXPECT_TRUE(input->WasPressed(30));
    EXPECT_FALSE(input->WasReleased(30));
    EXPECT_FALSE(input->IsDown(30)) << "A was released; the lost release must not leave it held";
    EXPECT_TRUE(input->IsDown(46)) << "C is held although its press was lost";
    // The ring holds A's press and 31 of B's events, that is 15 whole taps and one more press. The
    // last kept event for B is thus a press, and the events alone would leave B held.
    EXPECT_FALSE(input->IsDown(48));
    // No key is reported here even though the same poll reports A as pressed.
    EXPECT_EQ(input->LastPressedKey(), dcInputNone);

    // The mouse ring (64) and its buttons likewise.
    ASSERT_TRUE(osInjectMouseButton(1, true));
    for (int i = 0; i < 70; ++i)
        ASSERT_TRUE(osInjectMouseMotion(1, 0, 0, 0));
    ASSERT_TRUE(osInjectMouseButton(1, false));
    input->Update(0.01f);
    EXPECT_FALSE(input->IsDown(dcInputMouseButton0));
    // The button press takes one of the 64 places, which leaves 63 for the 70 motions of 1 pixel
    // each. The release is lost as well, yet the button must read as up.
    EXPECT_EQ(input->GetMouseMovement()->x, 63.0f);
}

TEST_F(InputTest, MouseButtonsAxesAndWheel)
{
    Init();
    struct Case {
        int sdlButton;
        dcInputCode code;
    };
    // SDL numbers the middle button 2 and the right one 3, while the codes run left, right,
    // middle, so these two cross over: 3 gives 256 and 2 gives 257.
    for (const Case& c : {Case{1, 255}, Case{3, 256}, Case{2, 257}, Case{4, 258}, Case{5, 259}}) {
        SCOPED_TRACE(c.sdlButton);
        ASSERT_TRUE(osInjectMouseButton(c.sdlButton, true));
        input->Update(0.01f);
        EXPECT_TRUE(input->WasPressed(c.code));
        EXPECT_TRUE(input->IsDown(c.code));
        ASSERT_TRUE(osInjectMouseButton(c.sdlButton, false));
        input->Update(0.01f);
        EXPECT_TRUE(input->WasReleased(c.code));
    }
    // A button past the eighth has no code and is dropped.
    ASSERT_TRUE(osInjectMouseButton(12, true));
    input->Update(0.01f);
    // 255 to 262 are the eight button codes; button 12 must not land on one of them.
    for (dcInputCode c = 255; c <= 262; ++c)
        EXPECT_FALSE(input->IsDown(c));

    // Motions within one poll add up: -20 and -10 give -30, 3 and 2 give 5.
    ASSERT_TRUE(osInjectMouseMotion(-20, 3, 0, 0));
    ASSERT_TRUE(osInjectMouseMotion(-10, 2, 0, 0));
    ASSERT_TRUE(osInjectMouseWheel(1)); // one notch away from the user
    input->Update(0.01f);
    const dcMouseMovement* m = input->GetMouseMovement();
    EXPECT_EQ(m->x, -30.0f);
    EXPECT_EQ(m->y, 5.0f);
    EXPECT_EQ(m->wheel, -120.0f);
    EXPECT_FLOAT_EQ(dcInputValue(dcInputMouseXNeg), 1.0f); // limited
    EXPECT_FLOAT_EQ(dcInputValue(dcInputMouseXPos), 0.0f);
    // A movement of 5 reads as 0.5, a tenth of it. By the same scale the -30 in x would be 3, so
    // its half-axis stops at 1.
    EXPECT_FLOAT_EQ(dcInputValue(dcInputMouseYPos), 0.5f);
    // The half-axis opposite to the movement reads 0, not a negative value.
    EXPECT_FLOAT_EQ(dcInputValue(dcInputMouseYNeg), 0.0f);
    EXPECT_FLOAT_EQ(dcInputValue(dcInputMouseWheelNeg), 1.0f);
    EXPECT_FLOAT_EQ(dcInputValue(dcInputMouseWheelPos), 0.0f);
    EXPECT_TRUE(dcInputHeld(dcInputMouseXNeg));
    EXPECT_FALSE(input->IsDown(dcInputMouseXNeg)); // half-axes are analog only

    // Movement is counted per poll, so a poll without events must bring it back to zero instead of
    // keeping the last one.
    input->Update(0.01f); // no events: no movement
    EXPECT_EQ(input->GetMouseMovement()->x, 0.0f);
    EXPECT_EQ(dcInputValue(dcInputMouseXNeg), 0.0f);
}

TEST_F(InputTest, WindowedCursorIsRelativeToTheClientAreaAndClamped)
{
    dcRegisterWindowHandlers({}); // the move handler places the client area
    std::unique_ptr<dcWindow> window(dcCreateWindow(S("Input"), {100, 50, 900, 650}, false));
    ASSERT_NE(window->GetHandle(), nullptr);
    ASSERT_EQ(window->ClientRect().left, 100);
    Init(window.get(), false);
    // The injected positions below are relative to the window with this id, not to the desktop.
    const uint32_t id = window->GetHandle()->Id();

    // The cursor 10 pixels above and left of the client area.
    ASSERT_TRUE(osInjectMouseMotion(0, 0, -10, -10, id));
    input->Update(0.01f);
    EXPECT_EQ(input->GetCursor()->x, 0);
    EXPECT_EQ(input->GetCursor()->y, 0);
    ASSERT_TRUE(osInjectMouseMotion(0, 0, 30, 20, id));
    input->Update(0.01f);
    EXPECT_EQ(input->GetCursor()->x, 30);
    EXPECT_EQ(input->GetCursor()->y, 20);
    ASSERT_TRUE(osInjectMouseMotion(0, 0, 5000, 5000, id));
    input->Update(0.01f);
    // The client area is 800 by 600 (900 - 100 and 650 - 50), so the last pixel inside it is 799,
    // 599.
    EXPECT_EQ(input->GetCursor()->x, 799);
    EXPECT_EQ(input->GetCursor()->y, 599);

    // After the window moves, the same desktop point is elsewhere in it.
    ASSERT_TRUE(osInjectWindowMoved(window->GetHandle(), 60, 40));
    // The pump hands the move to the registered handler, so it has to run before the next poll
    // uses the client area. With the window at 60, 40 the point 30, 20 in it is desktop 90, 60;
    // measured from the old origin 100, 50 that would be -10, 10 before limiting.
    window->Pump();
    ASSERT_TRUE(osInjectMouseMotion(0, 0, 30, 20, id));
    input->Update(0.01f);
    EXPECT_EQ(input->GetCursor()->x, 30);
    EXPECT_EQ(input->GetCursor()->y, 20);
    // The device was given this window, which is destroyed when the test body ends and so before
    // TearDown. It is therefore released here, while the window still exists.
    input.reset();
}

TEST_F(InputTest, FullscreenCursorFollowsRelativeMotionWithinTheScreen)
{
    std::unique_ptr<dcWindow> window(dcCreateWindow(S("Input"), {0, 0, 800, 600}, true));
    ASSERT_NE(window->GetHandle(), nullptr);
    Init(window.get(), true);
    // The size is read back from the window, since a fullscreen window need not have the 800 by
    // 600 asked for.
    const int32_t w = window->ClientWidth();
    const int32_t h = window->ClientHeight();
    ASSERT_GT(w, 0);

    input->SetCursor({100, 100});
    // The position arguments stay 0, 0 in this test, so the cursor can move by the relative part
    // alone: 100 + 25 and 100 - 40.
    ASSERT_TRUE(osInjectMouseMotion(25, -40, 0, 0));
    input->Update(0.01f);
    EXPECT_EQ(input->GetCursor()->x, 125);
    EXPECT_EQ(input->GetCursor()->y, 60);
    ASSERT_TRUE(osInjectMouseMotion(-500, -500, 0, 0));
    input->Update(0.01f);
    EXPECT_EQ(input->GetCursor()->x, 0);
    EXPECT_EQ(input->GetCursor()->y, 0);
    // From the corner 0, 0 the five motions ask for 5000 pixels each way, meant to overshoot the
    // screen so that the limit applies.
    for (int i = 0; i < 5; ++i)
        ASSERT_TRUE(osInjectMouseMotion(1000, 1000, 0, 0));
    input->Update(0.01f);
    EXPECT_EQ(input->GetCursor()->x, w - 1);
    EXPECT_EQ(input->GetCursor()->y, h - 1);
    input.reset();
}

TEST_F(InputTest, ControllerButtonsAndAxesWithTheDeadZone)
{
    // Controllers are enumerated in Init, so the virtual one must be plugged in before it.
    auto pad = std::make_unique<osVirtualJoystick>(3, 16);
    ASSERT_TRUE(pad->IsValid());
    fixtures::LogCapture log(3);
    Init();
    const int32_t j = pad->DeviceIndex();
    // The count is one more than the index, so the virtual controller is expected to be the last
    // one found.
    ASSERT_EQ(input->JoystickCount(), j + 1);
    EXPECT_TRUE(log.Contains("ENGINE: Setting up joystick " + std::to_string(j)));
    EXPECT_TRUE(log.Contains("ENGINE: Joystick " + std::to_string(j) + " set up"));

    // Buttons.
    const dcInputCode b3 = dcJoystickCode(j, 3);
    ASSERT_TRUE(pad->SetButton(3, true));
    input->Update(0.01f);
    EXPECT_TRUE(input->WasPressed(b3));
    EXPECT_TRUE(input->IsDown(b3));
    EXPECT_FALSE(input->IsDown(dcJoystickCode(j, 4)));
    EXPECT_FLOAT_EQ(dcInputValue(b3), 1.0f);
    // Repeats on its own timer.
    int fired = 0;
    for (int i = 0; i < 40; ++i) {
        input->Update(0.01f);
        fired += input->Repeat(b3, 0.25f, 0.05f);
    }
    // The 40 polls cover 0.4 s: repeats are due at 0.30, 0.35 and 0.40 s, and the last may slip
    // out of range through float rounding.
    EXPECT_GE(fired, 2);
    EXPECT_LE(fired, 3);
    ASSERT_TRUE(pad->SetButton(3, false));
    input->Update(0.01f);
    EXPECT_TRUE(input->WasReleased(b3));
    EXPECT_FALSE(input->IsDown(b3));

    // Axes: dead zone, square-root curve, snap to full.
    struct Case {
        float deflection;
        float expected;
    };
    // The root of 0.25 is 0.5. The root of 0.04 would be 0.2, but it lies in the dead zone and
    // reads 0. The root of 0.91 is about 0.95 and snaps to 1. Negative deflections keep their
    // sign.
    for (const Case& c : {Case{0.04f, 0.0f}, Case{0.25f, 0.5f}, Case{0.91f, 1.0f}, Case{-0.25f, -0.5f},
                          Case{-1.0f, -1.0f}, Case{0.0f, 0.0f}}) {
        SCOPED_TRACE(c.deflection);
        // The 16-bit range is uneven, -32768 to 32767, so each sign has its own scale and -1
        // reaches the true end.
        const auto raw = static_cast<int16_t>(c.deflection < 0 ? c.deflection * 32768.0f : c.deflection * 32767.0f);
        ASSERT_TRUE(pad->SetAxis(0, raw));
        // The y axis gets the mirror image of x. Negating -32768 gives 32768, which does not fit
        // in 16 bits, so it is limited to 32767.
        ASSERT_TRUE(pad->SetAxis(1, static_cast<int16_t>(std::min(32767, -raw))));
        input->Update(0.01f);
        const dcJoystickAxes* a = input->GetJoystickAxes(j);
        EXPECT_NEAR(a->x, c.expected, 1e-3);
        EXPECT_NEAR(a->y, -c.expected, 1e-3);
        EXPECT_EQ(a->z, 0.0f);
    }
    ASSERT_TRUE(pad->SetAxis(0, static_cast<int16_t>(-0.25f * 32768.0f)));
    ASSERT_TRUE(pad->SetAxis(1, static_cast<int16_t>(0.25f * 32767.0f)));
    input->Update(0.01f);
    const dcInputCode xNeg = dcJoystickCode(j, 128);
    // A half-axis code gives the size of the deflection on its own side as a positive number; the
    // next code is the other side of the same axis and reads 0.
    EXPECT_NEAR(dcInputValue(xNeg), 0.5f, 1e-3);
    EXPECT_FLOAT_EQ(dcInputValue(xNeg + 1), 0.0f);
    EXPECT_NEAR(dcInputValue(dcJoystickCode(j, 131)), 0.5f, 1e-3); // y+
    EXPECT_FLOAT_EQ(dcInputValue(dcJoystickCode(j, 130)), 0.0f);
    EXPECT_FALSE(input->IsDown(xNeg));

    // A controller that does not exist reads nothing.
    EXPECT_FALSE(input->IsDown(dcJoystickCode(j + 1, 3)));
    EXPECT_EQ(dcInputValue(dcJoystickCode(j + 1, 128)), 0.0f);
    const dcJoystickAxes* none = input->GetJoystickAxes(j + 5);
    // An index with no controller still yields a readable set of axes at zero, not null, so a
    // reader needs no null check. The same holds for -1.
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(none->x, 0.0f);
    EXPECT_NE(input->GetJoystickAxes(-1), nullptr);
}

TEST_F(InputTest, AnUnpluggedControllerHoldsNothing)
{
    auto pad = std::make_unique<osVirtualJoystick>(2, 8);
    ASSERT_TRUE(pad->IsValid());
    Init();
    const int32_t j = pad->DeviceIndex();
    ASSERT_TRUE(pad->SetButton(1, true));
    ASSERT_TRUE(pad->SetAxis(0, 30000));
    input->Update(0.01f);
    ASSERT_TRUE(input->IsDown(dcJoystickCode(j, 1)));
    // The controller goes away with its button down and its stick deflected, and no release was
    // injected; the next poll has to clear both by itself.
    pad.reset();
    input->Update(0.01f);
    EXPECT_FALSE(input->IsDown(dcJoystickCode(j, 1)));
    EXPECT_EQ(input->GetJoystickAxes(j)->x, 0.0f);
    EXPECT_EQ(input->JoystickCount(), j + 1); // enumerated at Init only
}

TEST_F(InputTest, NamesComeFromTheLanguage)
{
    dcLanguageMap keys;
    keys[32768] = S("None");
    keys[32769] = S("Key");
    keys[32770] = S("Left Button");
    // Mouse names sit at the code plus 32515: 255 finds 32770 and 268 finds 32783. Code 256 would
    // need 32771, which is left out on purpose for the placeholder check below.
    keys[32783] = S("Wheel Up");
    keys[32784] = S("Pad");
    keys[32791] = S("Button");
    // Controller axis names sit at the axis part of the code plus 32657: 128 finds 32785 and 133
    // finds 32790.
    keys[32785] = S("X-");
    keys[32790] = S("Z+");
    // It is static so that the lambda below can use it without capturing anything.
    static dcLanguage* language = nullptr;
    dcLanguage table(&keys);
    language = &table;
    input->SetLanguageSource([] { return language; });

    // Without a keyboard device key names fall back to the language.
    EXPECT_EQ(Str(input->GetName(dcKeyLeft)), "Key 203");
    Init();
    EXPECT_EQ(Str(input->GetName(dcKeyLeft)), "Left");
    EXPECT_EQ(Str(input->GetName(dcKeyPadEnter)), "Keypad Enter");
    EXPECT_EQ(Str(input->GetName(84)), "Key 84"); // no key has this code
    EXPECT_EQ(Str(input->GetName(-1)), "None");
    EXPECT_EQ(Str(input->GetName(255)), "Left Button");
    EXPECT_EQ(Str(input->GetName(268)), "Wheel Up");
    // Controllers and buttons count from 0 in the codes and from 1 in the names, so controller 0,
    // button 2 reads as Pad1 Button 3. No such controller has to be connected.
    EXPECT_EQ(Str(input->GetName(dcJoystickCode(0, 2))), "Pad1 Button 3");
    EXPECT_EQ(Str(input->GetName(dcJoystickCode(1, 128))), "Pad2 X-");
    EXPECT_EQ(Str(input->GetName(dcJoystickCode(8, 133))), "Pad9 Z+");
    // A key the language lacks yields its placeholder.
    EXPECT_EQ(Str(input->GetName(256)), "Undefined key ^132771^7");
    // The table is local to this test, so the source is taken away before the table goes out of
    // scope.
    input->SetLanguageSource(nullptr);
    EXPECT_EQ(Str(input->GetName(-1)), "Undefined key ^132768^7");
}

TEST_F(InputTest, KeyBindingsCombineTheirTwoCodes)
{
    auto pad = std::make_unique<osVirtualJoystick>(3, 4);
    ASSERT_TRUE(pad->IsValid());
    Init();
    const int32_t j = pad->DeviceIndex();

    dcKeyBinding unbound;
    EXPECT_EQ(unbound.code1, dcInputNone);
    // No language source is set in this test, and the default names still read None instead of a
    // placeholder.
    EXPECT_EQ(Str(unbound.name1), "None");
    EXPECT_EQ(Str(unbound.name2), "None");
    EXPECT_FALSE(unbound.IsDown());
    EXPECT_EQ(unbound.GetValue(), 0.0f);

    dcKeyBinding steer;
    steer.code1 = dcKeyLeft;
    steer.code2 = dcJoystickCode(j, 128); // stick left
    ASSERT_TRUE(pad->SetAxis(0, static_cast<int16_t>(-0.09f * 32768.0f)));
    input->Update(0.01f);
    // The stick's deflection of 0.09 passes the square-root curve and comes out as 0.3.
    EXPECT_NEAR(steer.GetValue(), 0.3f, 1e-3);
    EXPECT_FALSE(steer.IsDown()); // below half
    Key("Left", true);
    input->Update(0.01f);
    EXPECT_TRUE(steer.WasPressed());
    EXPECT_TRUE(steer.IsDown());
    EXPECT_FLOAT_EQ(steer.GetValue(), 1.0f); // 1.3 limited
    Key("Left", false);
    input->Update(0.01f);
    // The stick is still at 0.3, so this release comes from the key alone.
    EXPECT_TRUE(steer.WasReleased());
    EXPECT_FALSE(steer.WasPressed());
}

TEST_F(InputTest, WithoutInitEverythingAnswersFalse)
{
    input->Update(0.01f);
    EXPECT_FALSE(input->WasPressed(30));
    EXPECT_FALSE(input->IsDown(30));
    // Controllers are counted in Init, so before it there are none, whatever is plugged in.
    EXPECT_EQ(input->JoystickCount(), 0);
    EXPECT_EQ(input->GetMouseMovement()->x, 0.0f);
    // Shutting down and initialising again starts clean.
    Init();
    Key("A", true);
    input->Update(0.01f);
    ASSERT_TRUE(input->IsDown(30));
    Init();
    // A was never released, and no Update has run since the second Init, so this shows that Init
    // itself drops the held state.
    EXPECT_FALSE(input->IsDown(30));
    EXPECT_EQ(input->LastPressedKey(), dcInputNone);
}

} // namespace
