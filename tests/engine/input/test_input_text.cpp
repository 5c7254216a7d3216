#include "engine/core/dcWindow.h"
#include "engine/input/dcDI8Input.h"
#include "os/osInput.h"
#include "os/osWindow.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace {

std::string Str(const dcString& s) { return std::string(s.c_str(), s.Length()); }

// Typed text on the whole road: platform text and keys, the window's pump
// and character handler, the input device's text targets.
class InputTextTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        setenv("SDL_VIDEODRIVER", "dummy", 0);
        input.reset(dcCreateInputDevice());
        dcWindowHooks hooks;
        dcDI8Input* device = input.get();
        hooks.typeChar = [device](int32_t c) { device->TypeChar(c); };
        dcRegisterWindowHandlers(hooks);
        window.reset(dcCreateWindow(dcString::FromChars("Text"), {0, 0, 640, 480}, false));
        ASSERT_NE(window->GetHandle(), nullptr);
        window->Show();
        input->Init(window.get(), false);
    }
    void TearDown() override
    {
        input.reset();
        window.reset();
        dcUnregisterWindowHandlers();
    }

    void Type(const char* utf8) { ASSERT_TRUE(osInjectText(window->GetHandle(), utf8)); }
    // One frame: the window's pump and the input device's poll, which hands
    // the typed characters on.
    void Poll()
    {
        window->Pump();
        input->Update(0.01f);
    }
    void Press(const char* key)
    {
        ASSERT_TRUE(osInjectKey(key, true));
        ASSERT_TRUE(osInjectKey(key, false));
    }

    std::unique_ptr<dcDI8Input> input;
    std::unique_ptr<dcWindow> window;
};

TEST_F(InputTextTest, TextGoesToTheNewestTargetAndBackspaceRemoves)
{
    dcString name = dcString::FromChars("Jo");
    dcString chat = dcString::MakeEmpty();
    dcTextTarget nameTarget = {&name, 2};
    dcTextTarget chatTarget = {&chat, 0};

    Type("x"); // no target: nothing happens
    Poll();

    input->PushTextTarget(&nameTarget);
    Type("e");
    Poll();
    EXPECT_EQ(Str(name), "Joe");
    EXPECT_EQ(nameTarget.caret, 3);

    input->PushTextTarget(&chatTarget);
    Type("hi \xC3\xA9t\xC3\xA9"); // "hi été"
    Press("Backspace");
    Poll();
    EXPECT_EQ(Str(chat), "hi \xE9t");
    EXPECT_EQ(chatTarget.caret, 5);
    EXPECT_EQ(Str(name), "Joe");

    // The window never passes tab, return, escape, the grave accent or the tilde.
    Press("Tab");
    Press("Return");
    Press("Keypad Enter");
    Press("Escape");
    Type("`~");
    Poll();
    EXPECT_EQ(Str(chat), "hi \xE9t");

    // Removing the newest target sends text to the one below again.
    input->RemoveTextTarget(&chatTarget);
    Press("Backspace");
    Press("Backspace");
    Press("Backspace");
    Press("Backspace");
    Poll();
    EXPECT_EQ(Str(name), "");
    EXPECT_EQ(nameTarget.caret, 0); // never below 0
    input->RemoveTextTarget(&nameTarget);
    input->RemoveTextTarget(&nameTarget); // absent: nothing happens
    Type("z");
    Poll();
    EXPECT_EQ(Str(name), "");
}

TEST_F(InputTextTest, GraveKeyIsAPressButNeverText)
{
    dcString text = dcString::MakeEmpty();
    dcTextTarget target = {&text, 0};
    input->PushTextTarget(&target);
    ASSERT_TRUE(osInjectKey("`", true));
    Type("`");
    ASSERT_TRUE(osInjectKey("`", false));
    window->Pump();
    input->Update(0.01f);
    EXPECT_TRUE(input->WasPressed(dcKeyGrave));
    EXPECT_EQ(Str(text), "");
    input->RemoveTextTarget(&target);
}

// What one poll shows a reader: the text target, then the presses.
struct PollView {
    std::string text;
    std::vector<dcInputCode> pressed;
    bool operator==(const PollView&) const = default;
};

void PrintTo(const PollView& v, std::ostream* os)
{
    *os << '"' << v.text << "\" pressed";
    for (dcInputCode c : v.pressed)
        *os << ' ' << c;
}

TEST_F(InputTextTest, APollEndsBeforeTextTypedAfterAPressThatTypedNothing)
{
    constexpr dcInputCode kA = 30, kE = 18, kX = 45;
    dcString text = dcString::MakeEmpty();
    dcTextTarget target = {&text, 0};
    input->PushTextTarget(&target);
    const dcInputCode watched[] = {dcKeyUp, dcKeyReturn, dcKeyLeftShift, kA, kE, kX};
    auto poll = [&] {
        Poll();
        PollView v{Str(text), {}};
        for (dcInputCode c : watched)
            if (input->WasPressed(c))
                v.pressed.push_back(c);
        return v;
    };
    auto stroke = [&](const char* key, const char* typed) {
        ASSERT_TRUE(osInjectKey(key, true));
        if (typed) {
            Type(typed);
        }
        ASSERT_TRUE(osInjectKey(key, false));
    };

    // Shift types nothing, yet the capital after it belongs to the same poll.
    ASSERT_TRUE(osInjectKey("Left Shift", true));
    stroke("E", "E");
    ASSERT_TRUE(osInjectKey("Left Shift", false));
    stroke("X", "x");
    EXPECT_EQ(poll(), (PollView{"Ex", {dcKeyLeftShift, kE, kX}}));

    // An arrow types nothing: the letter typed after it waits a poll.
    stroke("Up", nullptr);
    stroke("A", "a");
    EXPECT_EQ(poll(), (PollView{"Ex", {dcKeyUp, kA}}));
    EXPECT_EQ(poll(), (PollView{"Exa", {}}));

    // Text the platform delivers without a key of its own (an input method,
    // a paste) after Return waits too.
    stroke("Return", nullptr);
    Type("bc");
    EXPECT_EQ(poll(), (PollView{"Exa", {dcKeyReturn}}));
    EXPECT_EQ(poll(), (PollView{"Exabc", {}}));
    input->RemoveTextTarget(&target);
}

TEST_F(InputTextTest, TypedCharactersHaveTheirOwnRoomInTheRing)
{
    dcString text = dcString::MakeEmpty();
    dcTextTarget target = {&text, 0};
    input->PushTextTarget(&target);
    Type("abcdefghijklmnopqrst");
    Type("ABCDEFGHIJKLMNOPQRST"); // 40 characters: the ring keeps the first 32
    ASSERT_TRUE(osInjectKey("Left", true)); // keys still have their 32 places
    Poll();
    EXPECT_EQ(Str(text), "abcdefghijklmnopqrstABCDEFGHIJKL");
    EXPECT_TRUE(input->WasPressed(dcKeyLeft));
    ASSERT_TRUE(osInjectKey("Left", false));

    // A full key ring while a poll ends early: the held keys are taken from
    // the platform only once every waiting event has been read.
    text = dcString::MakeEmpty();
    target.caret = 0;
    Press("Up");
    ASSERT_TRUE(osInjectKey("A", true));
    Type("a");
    ASSERT_TRUE(osInjectKey("A", false));
    ASSERT_TRUE(osInjectKey("D", true));
    for (int i = 0; i < 20; ++i)
        Press("B"); // the ring overflows
    ASSERT_TRUE(osInjectKey("D", false)); // lost
    ASSERT_TRUE(osInjectKey("C", true));  // lost
    Poll();
    EXPECT_TRUE(input->WasPressed(dcKeyUp));
    EXPECT_EQ(Str(text), "");
    Poll();
    EXPECT_EQ(Str(text), "a");
    EXPECT_TRUE(input->WasPressed(32));
    EXPECT_FALSE(input->IsDown(32)) << "D's press was read after the cut; its lost release must not leave it held";
    EXPECT_TRUE(input->IsDown(46)) << "C is held although its press was lost";
    EXPECT_FALSE(input->IsDown(48));
    EXPECT_FALSE(input->IsDown(30));
    input->RemoveTextTarget(&target);
}

TEST_F(InputTextTest, EditingNeverDisturbsOtherHandlesOfTheSameText)
{
    dcString text = dcString::FromChars("abc");
    const dcString kept = text; // shares the record
    dcTextTarget target = {&text, 3};
    input->PushTextTarget(&target);
    for (int i = 0; i < 200; ++i)
        input->TypeChar('x'); // grows the text well past its first storage
    input->TypeChar(8);
    input->TypeChar(0); // not a character
    EXPECT_EQ(text.Length(), 202);
    EXPECT_EQ(target.caret, 202);
    EXPECT_EQ(Str(kept), "abc");
    input->RemoveTextTarget(&target);
}

} // namespace
