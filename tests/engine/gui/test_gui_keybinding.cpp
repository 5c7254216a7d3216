// The key-binding row with real injected input: capturing a key, a mouse
// movement past 5 or a controller axis at its end into the selected column,
// the rule for a code both columns would hold, the names from the input
// device, the screen's navigation while it captures, Delete, the column
// keys, clicks on the key texts, and names cut to their width.
#include "engine/gui/dcGUIButton.h"
#include "engine/gui/dcGUIKeyBinding.h"
#include "engine/gui/dcGUIScreen.h"
#include "tests/engine/gui/GuiTestKit.h"

#include <gtest/gtest.h>

#include <deque>

namespace {

using namespace guitest;

constexpr dcInputCode kA = 30, kB = 48, kC = 46;

class KeyCapture : public GuiTest {
protected:
    // The controller must be there when the input device enumerates them.
    void BeforeInput() override { pad = std::make_unique<osVirtualJoystick>(3, 8); }
    void TearDown() override
    {
        GuiTest::TearDown();
        pad.reset();
    }

    // A screen of the row (at 100, 100) and a button below it; the row is
    // selected.
    dcGUIKeyBinding* ShowRow(RecordingBinding& binding)
    {
        auto* screen = Keep(new dcGUIScreen("Controls", dcString::MakeEmpty()));
        auto* row = new dcGUIKeyBinding(S("Horn"), &binding);
        row->SetPosition({100, 100}, false);
        screen->AddControl(row);
        auto* below = new dcGUIButton(S("Back"), &back);
        below->SetPosition({100, 150}, false);
        screen->AddControl(below);
        Show(screen);
        this->screen = screen;
        return row;
    }
    void Bind(RecordingBinding& binding, dcInputCode code1, dcInputCode code2)
    {
        binding.code1 = code1;
        binding.name1 = input->GetName(code1);
        binding.code2 = code2;
        binding.name2 = input->GetName(code2);
    }

    // A binding for a row; it lives until the screens are gone in TearDown,
    // since a row points back at its binding until it is destroyed.
    RecordingBinding& NewBinding() { return bindings.emplace_back(); }

    std::deque<RecordingBinding> bindings;
    std::unique_ptr<osVirtualJoystick> pad;
    dcGUIScreen* screen = nullptr;
    CountingCommand back;
};

TEST_F(KeyCapture, TheNextInputGoesIntoTheSelectedColumn)
{
    ASSERT_TRUE(pad->IsValid());
    const int32_t j = pad->DeviceIndex();
    ASSERT_EQ(input->JoystickCount(), j + 1);

    enum class Kind { Key, Mouse, Axis };
    struct Case {
        const char* what;
        int32_t column;
        Kind kind;
        const char* key;  // Key
        int32_t dx, dy;   // Mouse
        int32_t axis;     // Axis
        int16_t raw;
        dcInputCode code1;
        dcInputCode code2;
    };
    const dcInputCode xPlus = dcJoystickCode(j, 129), yMinus = dcJoystickCode(j, 130);
    const Case cases[] = {
        {"a key into column 1", 0, Kind::Key, "C", 0, 0, 0, 0, kC, kB},
        {"a key into column 2", 1, Kind::Key, "C", 0, 0, 0, 0, kA, kC},
        {"column 1 takes column 2's key", 0, Kind::Key, "B", 0, 0, 0, 0, kB, dcInputNone},
        {"column 2 takes column 1's key", 1, Kind::Key, "A", 0, 0, 0, 0, kA, dcInputNone},
        {"a navigation key is captured", 1, Kind::Key, "Down", 0, 0, 0, 0, kA, dcKeyDown},
        {"mouse right past 5", 1, Kind::Mouse, nullptr, 12, 0, 0, 0, kA, dcInputMouseXPos},
        {"mouse up past 5", 0, Kind::Mouse, nullptr, 0, -8, 0, 0, dcInputMouseYNeg, kB},
        {"stick x at its end", 1, Kind::Axis, nullptr, 0, 0, 0, 32767, kA, xPlus},
        {"stick y at its other end", 0, Kind::Axis, nullptr, 0, 0, 1, -32768, yMinus, kB},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RecordingBinding& binding = NewBinding();
        Bind(binding, kA, kB);
        dcGUIKeyBinding* row = ShowRow(binding);
        dcGUIKeyBinding::SetColumn(c.column);
        audio->played.clear();

        Tap("Return");
        Frame();
        ASSERT_TRUE(row->IsCapturing());
        EXPECT_FALSE(screen->HasKeyboardNavigation());
        EXPECT_FALSE(screen->HasMouseNavigation());
        EXPECT_FALSE(screen->IsCursorVisible());
        EXPECT_EQ(binding.told.size(), 1u) << "told the pair when the capture starts";

        // Movement below the threshold and a stick short of its end are not taken.
        ASSERT_TRUE(osInjectMouseMotion(4, -5, 0, 0));
        ASSERT_TRUE(pad->SetAxis(0, 20000));
        Frame();
        ASSERT_TRUE(row->IsCapturing());

        switch (c.kind) {
        case Kind::Key: Tap(c.key); break;
        case Kind::Mouse: ASSERT_TRUE(osInjectMouseMotion(c.dx, c.dy, 0, 0)); break;
        case Kind::Axis:
            ASSERT_TRUE(pad->SetAxis(0, 0));
            ASSERT_TRUE(pad->SetAxis(c.axis, c.raw));
            break;
        }
        Frame();
        EXPECT_FALSE(row->IsCapturing());
        EXPECT_EQ(binding.code1, c.code1);
        EXPECT_EQ(binding.code2, c.code2);
        EXPECT_EQ(Str(binding.name1), Str(input->GetName(c.code1)));
        EXPECT_EQ(Str(binding.name2), Str(input->GetName(c.code2)));
        ASSERT_EQ(binding.told.size(), 2u);
        EXPECT_EQ(binding.told.back(), std::make_pair(c.code1, c.code2));
        EXPECT_EQ(Played("CLICK.WAV"), 2);
        EXPECT_TRUE(screen->HasKeyboardNavigation());
        EXPECT_TRUE(screen->HasMouseNavigation());
        EXPECT_TRUE(screen->IsCursorVisible());
        EXPECT_EQ(screen->GetSelected(), 0) << "the captured key did not navigate";
        EXPECT_EQ(back.runs, 0);
        ASSERT_TRUE(pad->SetAxis(c.axis, 0));
        Frame();
    }
}

TEST_F(KeyCapture, NamesComeFromTheInputDevice)
{
    // The demo language's words for an unbound code, a mouse half-axis and
    // a controller half-axis.
    RecordingBinding binding;
    Bind(binding, dcInputMouseXPos, dcInputNone);
    EXPECT_EQ(Str(binding.name1), "Mouse Right");
    EXPECT_EQ(Str(binding.name2), "None");
    EXPECT_EQ(Str(input->GetName(dcJoystickCode(0, 129))), "Joy1 X+");
}

TEST_F(KeyCapture, DeleteAndTheColumnKeys)
{
    RecordingBinding& binding = NewBinding();
    Bind(binding, kA, kB);
    dcGUIKeyBinding* row = ShowRow(binding);
    struct Step {
        const char* key;
        int32_t column;
        dcInputCode code1;
        dcInputCode code2;
    };
    // Left and right switch the shared column; Delete unbinds the selected one.
    const Step steps[] = {
        {"Right", 1, kA, kB},
        {"Delete", 1, kA, dcInputNone},
        {"Left", 0, kA, dcInputNone},
        {"Delete", 0, dcInputNone, dcInputNone},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.key);
        audio->played.clear();
        Tap(s.key);
        Frame();
        EXPECT_EQ(dcGUIKeyBinding::Column(), s.column);
        EXPECT_EQ(binding.code1, s.code1);
        EXPECT_EQ(binding.code2, s.code2);
        EXPECT_EQ(Played("CLICK.WAV"), 1);
    }
    EXPECT_EQ(Str(binding.name1), "None");
    EXPECT_FALSE(row->IsCapturing());

    // A row of one column edits column 0 whatever another row chose.
    row->twoColumns = false;
    dcGUIKeyBinding::SetColumn(1);
    Tap("Right");
    Frame();
    EXPECT_EQ(dcGUIKeyBinding::Column(), 0);
}

TEST_F(KeyCapture, ClickingAKeyTextSelectsItsColumn)
{
    RecordingBinding& binding = NewBinding();
    Bind(binding, kA, kB);
    dcGUIKeyBinding* row = ShowRow(binding);
    const dcGUIPoint second = {100 + row->columnOffsets[1].x + 2, 104};
    const dcGUIPoint first = {100 + row->columnOffsets[0].x + 2, 104};
    EXPECT_TRUE(row->HitTest(second));
    EXPECT_EQ(dcGUIKeyBinding::Column(), 1);
    EXPECT_TRUE(row->HitTest(first));
    EXPECT_EQ(dcGUIKeyBinding::Column(), 0);
    EXPECT_FALSE(row->HitTest({100 + row->columnOffsets[1].x + 120, 104})) << "past the key text";
    row->twoColumns = false;
    EXPECT_FALSE(row->HitTest(second));
    EXPECT_EQ(dcGUIKeyBinding::Column(), 0);

    // A click there starts the capture for that column.
    row->twoColumns = true;
    Point(second.x, second.y);
    Click();
    Frame();
    EXPECT_TRUE(row->IsCapturing());
    EXPECT_EQ(dcGUIKeyBinding::Column(), 1);
}

TEST_F(KeyCapture, LongNamesAreCutWithDots)
{
    const dcFont* font = engine->GetFont();
    ASSERT_NE(font, nullptr);
    const dcString shortName = S("Left Ctrl");
    EXPECT_EQ(Str(dcGUIKeyBinding::FitName(shortName, font)), "Left Ctrl");
    const dcString longName = S("A very long controller button name indeed");
    ASSERT_GT(font->GetTextWidth(longName), dcGUIKeyBinding::NameWidth);
    const std::string shown = Str(dcGUIKeyBinding::FitName(longName, font));
    ASSERT_GT(shown.size(), 3u);
    EXPECT_EQ(shown.substr(shown.size() - 3), "...");
    const std::string kept = shown.substr(0, shown.size() - 3);
    EXPECT_EQ(Str(longName).rfind(kept, 0), 0u) << "the start is kept";
    EXPECT_LE(font->GetTextWidth(S(kept)), dcGUIKeyBinding::NameWidth);
    const std::string oneMore = Str(longName).substr(0, kept.size() + 1);
    EXPECT_GT(font->GetTextWidth(S(oneMore)), dcGUIKeyBinding::NameWidth) << "no more is cut than needed";
}

} // namespace
