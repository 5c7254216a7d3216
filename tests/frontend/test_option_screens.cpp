// The Video, Audio and Controls pages on the demo data, reached through the
// options menu: their items, the options they apply at once, leaving with
// and without changes, the keep-or-undo dialog and what it draws.
#include "tests/frontend/test_menus_kit.h"

#include "engine/gui/dcGUIButton.h"
#include "engine/gui/dcGUIKeyBinding.h"
#include "engine/gui/dcGUIList.h"
#include "engine/gui/dcGUISlider.h"
#include "engine/sound/dcVolumeGroup.h"
#include "frontend/dcConfigFile.h"
#include "frontend/dcOptionScreen.h"
#include "frontend/dcOptionsMenu.h"
#include "game/services/dcKeyBindings.h"
#include "os/osGpuDevice.h"
#include "tools/fixtures/TempDir.h"

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

namespace optiontest {

using menutest::MenuTest;

// The Video page's rows.
enum VideoRow { Adapter, Resolution, TextureDetail, Reflections, LightEffects, Pedestrians, Props, Gamma, VideoBack };
// The Audio page's rows.
enum AudioRow { SampleRate, Voices, EffectsVolume, MusicVolume, AudioBack };

dcOptionScreen* Page(int32_t index)
{
    MLP* pages[] = {dcGetVideoOptions(), dcGetAudioOptions(), dcGetControlsOptions()};
    return static_cast<dcOptionScreen*>(pages[index]);
}

std::string Text(const dcString& s)
{
    return std::string(s.c_str(), static_cast<size_t>(s.Length()));
}

class OptionPages : public MenuTest {
protected:
    explicit OptionPages(bool withVideo = false) : MenuTest(withVideo) {}

    // The page, opened from the options menu as the player does.
    dcOptionScreen* Open(int32_t index)
    {
        auto* options = static_cast<dcOptionsMenu*>(dcGetOptionsMenu());
        ShowMLP(options);
        options->Select(index, true);
        options->Activate();
        dcOptionScreen* page = Page(index);
        EXPECT_EQ(engine->GetActiveMLP(), page);
        page->transition = 1.0f;
        // The pointer rests away from the controls and the dialog's answers.
        Point(5, 590);
        Frame();
        return page;
    }

    // Frames until the options menu is back, at most `limit`; the count.
    int32_t FramesUntilMenu(int32_t limit = 300)
    {
        for (int32_t i = 0; i < limit; ++i) {
            if (engine->GetActiveMLP() == dcGetOptionsMenu())
                return i;
            Frame();
        }
        return -1;
    }

    template <typename T>
    T* Row(dcOptionScreen* page, int32_t row)
    {
        return dynamic_cast<T*>(page->GetControl(row));
    }

    void Press(const char* key, int32_t times = 1)
    {
        for (int32_t i = 0; i < times; ++i) {
            Tap(key);
            Frame();
        }
    }

    // Holds the key down for the frames.
    void Hold(const char* key, int32_t frames)
    {
        Key(key, true);
        Frames(frames);
        Key(key, false);
        Frame();
    }

    std::string ConfigBytes() const { return fixtures::ReadWholeFile(dir.Path() + "/Misc/Config.MCS"); }
};

// Every page has its items in its order, with the texts the language gives
// them, in one column from (135, 162) a row every 27 pixels.
TEST_F(OptionPages, PagesHoldTheirItemsInOrderInOneColumn)
{
    const struct {
        int32_t page;
        std::vector<std::string> captions;
    } pages[] = {
        {0,
         {"Video card", "Resolution", "Texture detail", "Reflections", "Light effects", "Pedestrians", "Street props",
          "Gamma", "<<"}},
        {1, {"Sample rate", "Voices", "Effects volume", "Music volume", "<<"}},
        {2,
         {"Accelerate", "Steer left", "Steer right", "Brake / reverse", "Handbrake", "Horn", "Fire", "Boost", "Action",
          "Look back", "Lights", "Eject passenger", "<<"}},
    };
    for (const auto& p : pages) {
        dcOptionScreen* page = Page(p.page);
        ASSERT_NE(page, nullptr);
        ASSERT_EQ(page->ControlCount(), static_cast<int32_t>(p.captions.size())) << "page " << p.page;
        for (int32_t i = 0; i < page->ControlCount(); ++i) {
            auto* text = Row<dcGUIText>(page, i);
            ASSERT_NE(text, nullptr);
            EXPECT_EQ(Text(text->GetCaption()), p.captions[static_cast<size_t>(i)])
                << "page " << p.page << " row " << i;
            EXPECT_EQ(text->controlRect.minX, 135) << "page " << p.page << " row " << i;
            EXPECT_EQ(text->controlRect.minY, 162 + 27 * i) << "page " << p.page << " row " << i;
        }
        EXPECT_NE(Row<dcGUIButton>(page, page->ControlCount() - 1), nullptr) << "the last row is the way back";
    }

    // The rows edit the options and bindings in this order.
    dcConfig& c = dcGetConfig();
    dcOptionScreen* video = Page(0);
    c.effectsDetail.Apply(1);
    c.reflectionOption.Apply(1);
    c.noPedestrians.Apply(0);
    c.dynamicPropSwitch.Apply(1);
    c.videoValue1.Apply(0);
    c.gamma.Apply(37);
    const struct {
        int32_t row;
        int32_t items;
        const char* shown;
    } lists[] = {{TextureDetail, 3, "Low"}, {Reflections, 2, "Moving"}, {LightEffects, 4, "Low"},
                 {Pedestrians, 2, "On"},    {Props, 2, "Off"},          {Gamma, 101, "37%"}};
    for (const auto& l : lists) {
        auto* list = Row<dcGUIList>(video, l.row);
        ASSERT_NE(list, nullptr) << "row " << l.row;
        EXPECT_EQ(list->ItemCount(), l.items) << "row " << l.row;
        ASSERT_NE(list->CurrentItem(), nullptr) << "row " << l.row;
        EXPECT_EQ(Text(*list->CurrentItem()), l.shown) << "row " << l.row;
    }
    dcOptionScreen* audio = Page(1);
    c.sampleRate.Apply(1);
    c.voiceCount.Apply(4);
    EXPECT_EQ(Text(*Row<dcGUIList>(audio, SampleRate)->CurrentItem()), "22khz");
    EXPECT_EQ(Text(*Row<dcGUIList>(audio, Voices)->CurrentItem()), "64");
    c.musicVolume.Apply(0.25f);
    EXPECT_FLOAT_EQ(Row<dcGUISlider>(audio, MusicVolume)->GetValue(), 0.25f);
    dcGameKeyBinding* const bindings[] = {&KeyThrottle, &KeySteerLeft, &KeySteerRight, &KeyReverse,
                                          &KeyHandbrake, &KeyHorn,     &KeyFire,       &KeyBoost,
                                          &KeyAction,    &KeyCamera,   &KeyToggle,     &KeyEjectPassenger};
    for (int32_t i = 0; i < 12; ++i)
        EXPECT_EQ(Row<dcGUIKeyBinding>(Page(2), i)->GetBinding(), bindings[i]) << "row " << i;
}

// Leaving a page without changing anything goes straight back to the
// options menu, by Escape or by the "<<" row; entering again starts afresh
// with the first row that takes the focus focused.
TEST_F(OptionPages, LeavingUntouchedReturnsAtOnce)
{
    const struct {
        int32_t page;
        int32_t first; // the row focused on entry
        bool byBackRow;
    } cases[] = {{1, 0, false}, {1, 0, true}, {0, 1, false}, {0, 1, true}, {2, 0, false}, {2, 0, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "page " << c.page << (c.byBackRow ? " by <<" : " by Escape"));
        for (int32_t pass = 0; pass < 2; ++pass) {
            dcOptionScreen* page = Open(c.page);
            ASSERT_EQ(page->state, dcOptionScreen::Editing);
            EXPECT_EQ(page->GetSelected(), c.first);
            ASSERT_NE(page->GetControl(c.first), nullptr);
            EXPECT_TRUE(page->GetControl(c.first)->IsFocused()) << "pass " << pass;
            if (c.byBackRow) {
                ASSERT_TRUE(page->Select(page->ControlCount() - 1));
                Tap("Return");
            } else {
                Tap("Escape");
            }
            const int32_t frames = FramesUntilMenu();
            EXPECT_GE(frames, 0) << "never back";
            EXPECT_LE(frames, c.byBackRow ? 2 : 1) << "a dialog or a fade came between";
            EXPECT_EQ(page->dim, 0.0f);
            EXPECT_EQ(page->dialogAlpha, 0.0f);
        }
    }
}

// The music slider moves the music at once; "no" reads the file back (the
// callbacks put its volume back on the music), "yes" writes the file. The
// answer is chosen by keys or by the pointer.
TEST_F(OptionPages, MusicSliderIsKeptByYesAndUndoneByNo)
{
    const struct {
        const char* how;
        bool keep;
    } cases[] = {{"Return", true}, {"Right Return", false}, {"click yes", true}, {"click no", false},
                 {"Right Left Return", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        dcConfig& config = dcGetConfig();
        ASSERT_FLOAT_EQ(config.musicVolume, 0.5f) << "the file's volume";
        const std::string before = ConfigBytes();
        dcOptionScreen* page = Open(1);
        ASSERT_TRUE(page->Select(MusicVolume));
        Hold("Right", 10);
        const float moved = config.musicVolume;
        EXPECT_NEAR(moved, 0.7f, 0.03f);
        EXPECT_FLOAT_EQ(dcGetMusicGroup()->GetVolume(), moved) << "applied at once";

        Tap("Escape");
        Frame();
        ASSERT_EQ(page->state, dcOptionScreen::DialogShown);
        EXPECT_EQ(engine->GetActiveMLP(), page);
        EXPECT_EQ(page->choice, 1) << "yes is chosen first";
        Frames(30); // the dialog fades in
        const std::string how = c.how;
        if (how.rfind("click", 0) == 0) {
            Point(how == "click yes" ? 260 : 440, 330);
            Frame();
            EXPECT_EQ(page->state, dcOptionScreen::DialogShown) << "pointing alone answers nothing";
            Click();
        } else {
            for (size_t at = 0; at < how.size();) {
                const size_t end = std::min(how.find(' ', at), how.size());
                Tap(how.substr(at, end - at).c_str());
                if (end < how.size())
                    Frame();
                at = end + 1;
            }
        }
        Frame();
        EXPECT_EQ(page->state, dcOptionScreen::Closing);
        EXPECT_GT(FramesUntilMenu(), 0);

        if (c.keep) {
            EXPECT_FLOAT_EQ(config.musicVolume, moved);
            EXPECT_NE(ConfigBytes(), before) << "yes writes the file";
            config.musicVolume.Apply(0.1f);
            ASSERT_TRUE(dcReadConfigFile());
            EXPECT_FLOAT_EQ(config.musicVolume, moved) << "the file holds the new volume";
            // Back to the file of the next case.
            config.musicVolume.Apply(0.5f);
            dcSaveConfig();
        } else {
            EXPECT_FLOAT_EQ(config.musicVolume, 0.5f);
            EXPECT_EQ(ConfigBytes(), before) << "no leaves the file";
        }
        EXPECT_FLOAT_EQ(dcGetMusicGroup()->GetVolume(), config.musicVolume);
    }
}

// Escape while the dialog is shown undoes, whichever answer is chosen and
// whatever else is pressed with it; a file that no longer reads leaves the
// edits in effect.
TEST_F(OptionPages, EscapeInTheDialogUndoes)
{
    const struct {
        const char* first; // pressed before Escape, or null
        const char* with;  // pressed in the same frame as Escape, or null
        bool damagedFile;
    } cases[] = {{nullptr, nullptr, false}, {"Right", nullptr, false}, {"Left", "Return", false},
                 {nullptr, "Keypad Enter", false}, {nullptr, nullptr, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << (c.first ? c.first : "-") << " / " << (c.with ? c.with : "-")
                                          << (c.damagedFile ? " / damaged file" : ""));
        dcConfig& config = dcGetConfig();
        ASSERT_EQ(config.effectsDetail, 3) << "the file's detail";
        dcOptionScreen* page = Open(0);
        ASSERT_TRUE(page->Select(LightEffects));
        Press("Right");
        ASSERT_EQ(config.effectsDetail, 0) << "the list wraps";
        Press("Escape");
        ASSERT_EQ(page->state, dcOptionScreen::DialogShown);
        Frames(30);
        const std::string before = ConfigBytes();
        if (c.damagedFile) {
            ASSERT_TRUE(dir.Write("Misc\\Config.MCS", "DC2"));
        }
        if (c.first)
            Press(c.first);
        Tap("Escape");
        if (c.with)
            Tap(c.with);
        Frame();
        EXPECT_EQ(page->state, dcOptionScreen::Closing);
        EXPECT_GT(FramesUntilMenu(), 0);
        if (c.damagedFile) {
            EXPECT_EQ(config.effectsDetail, 0) << "nothing read back";
            ASSERT_TRUE(dir.Write("Misc\\Config.MCS", before));
            config.effectsDetail.Apply(3);
        } else {
            EXPECT_EQ(config.effectsDetail, 3);
            EXPECT_EQ(ConfigBytes(), before);
        }
    }
}

// Gamma stops at 0 and 100 %; every other list wraps at both ends.
TEST_F(OptionPages, GammaStopsAtItsEndsAndTheOtherListsWrap)
{
    dcConfig& config = dcGetConfig();
    const struct {
        int32_t row;
        dcOptionValue<int32_t>* option;
        int32_t start;
        const char* key;
        int32_t presses;
        int32_t expected;
    } cases[] = {
        {Gamma, &config.gamma, 0, "Left", 1, 0},
        {Gamma, &config.gamma, 2, "Left", 4, 0},
        {Gamma, &config.gamma, 98, "Right", 4, 100},
        {Gamma, &config.gamma, 50, "Right", 3, 53},
        {LightEffects, &config.effectsDetail, 3, "Right", 1, 0},
        {LightEffects, &config.effectsDetail, 0, "Left", 1, 3},
        {TextureDetail, &config.videoValue1, 2, "Right", 1, 0},
        {Reflections, &config.reflectionOption, 0, "Left", 1, 1},
    };
    dcOptionScreen* page = Open(0);
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "row " << c.row << " from " << c.start << " " << c.key << " x"
                                          << c.presses);
        c.option->Apply(c.start);
        ASSERT_TRUE(page->Select(c.row));
        Press(c.key, c.presses);
        EXPECT_EQ(*c.option, c.expected);
    }
    ASSERT_TRUE(page->Select(Gamma));
    config.gamma.Apply(100);
    EXPECT_EQ(Text(*Row<dcGUIList>(page, Gamma)->CurrentItem()), "100%");
}

// Escape while a binding row waits for an input ends the wait and stays on
// the page (leaving would leave the row waiting and the cursor hidden); the
// next Escape leaves, through the dialog, the wait having touched a binding.
TEST_F(OptionPages, EscapeWhileARowWaitsEndsTheWait)
{
    dcOptionScreen* page = Open(2);
    const dcInputCode code1 = KeyThrottle.code1;
    const dcInputCode code2 = KeyThrottle.code2;
    ASSERT_TRUE(page->Select(0));
    Press("Return");
    auto* row = Row<dcGUIKeyBinding>(page, 0);
    ASSERT_TRUE(row->IsCapturing());
    EXPECT_FALSE(page->IsCursorVisible());
    Press("Escape");
    EXPECT_EQ(engine->GetActiveMLP(), page);
    EXPECT_EQ(page->state, dcOptionScreen::Editing);
    EXPECT_FALSE(row->IsCapturing());
    EXPECT_TRUE(page->IsCursorVisible());
    EXPECT_TRUE(page->HasKeyboardNavigation());
    EXPECT_EQ(KeyThrottle.code1, code1);
    EXPECT_EQ(KeyThrottle.code2, code2);
    Press("Escape");
    EXPECT_EQ(page->state, dcOptionScreen::DialogShown);
    Press("Escape");
    EXPECT_GE(FramesUntilMenu(), 0);
}

// A key-binding row takes the next key into its binding, and no dialog
// answer is needed to keep it once yes is chosen.
TEST_F(OptionPages, ABindingChangedOnThePageIsSavedByYes)
{
    dcOptionScreen* page = Open(2);
    ASSERT_TRUE(page->Select(5)); // the horn
    dcGUIKeyBinding::SetColumn(0);
    Press("Return");
    Press("F7");
    const dcInputCode taken = KeyHorn.code1;
    EXPECT_NE(taken, dcInputNone);
    Press("Escape");
    ASSERT_EQ(page->state, dcOptionScreen::DialogShown);
    Press("Return");
    EXPECT_GE(FramesUntilMenu(), 0);
    dcSetKeyCodes(KeyHorn, dcInputNone, dcInputNone);
    ASSERT_TRUE(dcReadConfigFile());
    EXPECT_EQ(KeyHorn.code1, taken);
}

class DrawnOptionPages : public OptionPages {
protected:
    DrawnOptionPages() : OptionPages(true) {}

    dcArray<uint32_t> Shot()
    {
        dcArray<uint32_t> pixels;
        EXPECT_TRUE(video->GetScreenshot(pixels));
        EXPECT_EQ(pixels.Count(), 800 * 600);
        return pixels;
    }

    // The live handles of the textures whose file name holds `part`.
    size_t Handles(const std::string& part) const
    {
        size_t n = 0;
        for (const TextureCacheEntry& e : video->textureCache) {
            std::string name = e.name.c_str();
            for (char& ch : name)
                ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
            if (name.find(part) != std::string::npos)
                n += e.handles.size();
        }
        return n;
    }
};

uint32_t Channel(uint32_t argb, int shift)
{
    return (argb >> shift) & 0xFFu;
}

uint32_t Brightness(uint32_t argb)
{
    return Channel(argb, 16) + Channel(argb, 8) + Channel(argb, 0);
}

// The options apply at once through the devices: sample rate and voices to
// the audio device, the effects volume to the menu's and the engine's sound
// groups, gamma to the display's ramp; each marks the configuration changed.
TEST_F(DrawnOptionPages, OptionsApplyAtOnce)
{
    dcConfig& config = dcGetConfig();
    dcOptionScreen* sound = Open(1);
    const struct {
        int32_t row;
        const char* key;
        int32_t expectedRate;   // kHz told to the device, or 0
        int32_t expectedVoices; // the mixer's voices, or 0
    } lists[] = {{SampleRate, "Right", 11, 0}, {SampleRate, "Right", 22, 0}, {Voices, "Left", 0, 16},
                 {Voices, "Right", 0, 32}};
    for (const auto& l : lists) {
        config.configChanged = 0;
        ASSERT_TRUE(sound->Select(l.row));
        Press(l.key);
        if (l.expectedRate) {
            EXPECT_EQ(audio->sampleRates.empty() ? 0 : audio->sampleRates.back(), l.expectedRate);
        }
        if (l.expectedVoices) {
            EXPECT_EQ(audio->Mixer().GetMaxMixed(), l.expectedVoices);
        }
        EXPECT_EQ(config.configChanged, 1);
    }
    config.configChanged = 0;
    ASSERT_TRUE(sound->Select(EffectsVolume));
    Hold("Left", 10);
    EXPECT_NEAR(config.effectsVolume, 0.8f, 0.03f);
    EXPECT_FLOAT_EQ(dcGetMenuSoundGroup()->GetVolume(), config.effectsVolume);
    EXPECT_FLOAT_EQ(engine->GetVolumeGroup().GetVolume(), config.effectsVolume);
    EXPECT_EQ(config.configChanged, 1);
    Press("Escape");
    Press("Escape");
    ASSERT_GE(FramesUntilMenu(), 0);

    dcOptionScreen* page = Open(0);
    config.gamma.Apply(40);
    config.configChanged = 0;
    ASSERT_TRUE(page->Select(Gamma));
    Press("Right");
    EXPECT_EQ(video->Gpu()->GammaRamp(0)[0], static_cast<uint16_t>(static_cast<int32_t>(41 * 0.005f * 65535.0f)));
    EXPECT_EQ(config.configChanged, 1);
}

// An adapter with nothing above 640 x 480 offers its 640 x 480 modes only,
// each once, on the Video page; its line names the adapter and stays
// disabled.
TEST_F(DrawnOptionPages, AnOldAdapterListsItsVgaModesOnly)
{
    engine->SetMLP(nullptr, false);
    if (layer)
        layer->Reset();
    dcDeleteScreens();
    video->displayModes.Clear();
    for (const DisplayMode m : {DisplayMode{320, 200, 8}, DisplayMode{640, 480, 16}, DisplayMode{639, 480, 32},
                                DisplayMode{640, 479, 32}, DisplayMode{640, 480, 32}, DisplayMode{640, 480, 16},
                                DisplayMode{512, 384, 32}})
        video->displayModes.Add(m);
    video->description = dcString::FromChars("Old Card 2D");
    dcCreateScreens(video);
    layer = dcGetGameLayer();

    dcOptionScreen* page = Open(0);
    auto* list = Row<dcGUIList>(page, Resolution);
    ASSERT_NE(list, nullptr);
    const std::vector<std::string> expected = {"640*480@16", "640*480@32"};
    ASSERT_EQ(list->ItemCount(), 2);
    for (int32_t i = 0; i < 2; ++i) {
        dcGetConfig().resolution.Apply(i);
        EXPECT_EQ(Text(*list->CurrentItem()), expected[static_cast<size_t>(i)]);
    }
    auto* adapter = Row<dcGUIList>(page, Adapter);
    EXPECT_EQ(Text(*adapter->CurrentItem()), "Old Card 2D");
    EXPECT_FALSE(adapter->IsEnabled()) << "display only, also after the page enabled its rows";
    EXPECT_FALSE(page->Select(Adapter));
}

// The dialog darkens the page by 0.8, shows its slate, and once it has
// faded in the chosen answer in full and the other at half.
TEST_F(DrawnOptionPages, DialogDarkensThePageAndShowsTheChosenAnswer)
{
    dcOptionScreen* page = Open(0);
    Frames(5);
    const dcArray<uint32_t> plain = Shot();
    const int32_t far = 580 * 800 + 60; // page backdrop, away from texts and the dialog
    ASSERT_GT(Brightness(plain[far]), 30u);

    ASSERT_TRUE(page->Select(Pedestrians));
    Press("Right");
    Press("Escape");
    ASSERT_EQ(page->state, dcOptionScreen::DialogShown);
    Frames(10); // the dialog half faded in: no answers yet
    ASSERT_LT(page->dialogAlpha, 0.9f);
    const dcArray<uint32_t> half = Shot();
    const int32_t yesAt = 385 * 800 + 256; // inside the answers, below their words
    const int32_t noAt = 385 * 800 + 436;
    EXPECT_LT(Channel(half[yesAt], 8), 0x60u) << std::hex << half[yesAt] << ": no green yet";

    Frames(40);
    ASSERT_FLOAT_EQ(page->dialogAlpha, 1.0f);
    ASSERT_FLOAT_EQ(page->dim, 0.8f);
    const dcArray<uint32_t> shown = Shot();
    const uint32_t dimmed = Brightness(shown[far]);
    EXPECT_NEAR(static_cast<double>(dimmed), Brightness(plain[far]) * 0.2, 6.0);
    const uint32_t slate = shown[210 * 800 + 210];
    EXPECT_NEAR(static_cast<double>(Channel(slate, 0)), 0x38, 8.0) << std::hex << slate;
    EXPECT_NEAR(static_cast<double>(Channel(slate, 8)), 0x28, 8.0) << std::hex << slate;
    // Yes in full (green), no at half over the slate.
    EXPECT_NEAR(static_cast<double>(Channel(shown[yesAt], 8)), 0x7D, 4.0) << std::hex << shown[yesAt];
    const double noHalf = (0xA8 + 0x18) / 2.0;
    EXPECT_NEAR(static_cast<double>(Channel(shown[noAt], 16)), noHalf, 10.0) << std::hex << shown[noAt];

    Press("Right");
    Frame();
    const dcArray<uint32_t> no = Shot();
    EXPECT_NEAR(static_cast<double>(Channel(no[noAt], 16)), 0xA8, 4.0) << std::hex << no[noAt];
    EXPECT_LT(Channel(no[yesAt], 8), Channel(shown[yesAt], 8) - 30u) << std::hex << no[yesAt];

    Press("Return");
    EXPECT_GT(FramesUntilMenu(), 0);
}

// The selected row is drawn in white whose opacity is its glow: it pulses
// from full white down to a quarter over the page and back within 0.75 s,
// dimmer than a disabled row at the bottom of the pulse; a disabled row
// (the adapter line) stays in its grey-blue tint, (127, 127, 152).
TEST_F(DrawnOptionPages, TheSelectedRowPulsesInWhiteAndADisabledRowKeepsItsTint)
{
    dcOptionScreen* page = Open(0);
    ASSERT_TRUE(page->Select(TextureDetail));
    auto* row = Row<dcGUIList>(page, TextureDetail);
    // The brightest pixel of a row's caption (x 130..250, from the row's top).
    auto brightest = [](const dcArray<uint32_t>& shot, int32_t top) {
        uint32_t best = 0;
        for (int32_t y = top; y < top + 24; ++y)
            for (int32_t x = 130; x < 250; ++x)
                if (Brightness(shot[y * 800 + x]) > Brightness(best))
                    best = shot[y * 800 + x];
        return best;
    };
    Frames(2);
    float lowest = 1.0f;
    float highest = 0.0f;
    for (int32_t frame = 0; frame < 60; ++frame) {
        SCOPED_TRACE(frame);
        Frame();
        const dcArray<uint32_t> shot = Shot();
        const float glow = row->GetGlow();
        lowest = std::min(lowest, glow);
        highest = std::max(highest, glow);
        const uint32_t page = shot[226 * 800 + 330]; // the page between the row's caption and value
        const uint32_t selected = brightest(shot, 162 + 27 * TextureDetail);
        for (int shift : {16, 8, 0}) {
            const double expected = Channel(page, shift) + glow * (255.0 - Channel(page, shift));
            EXPECT_NEAR(static_cast<double>(Channel(selected, shift)), expected, 12.0) << std::hex << selected;
        }
        EXPECT_EQ(brightest(shot, 162 + 27 * Adapter) & 0xFFFFFFu, 0x7F7F98u);
    }
    EXPECT_FLOAT_EQ(lowest, 0.25f);
    EXPECT_FLOAT_EQ(highest, 1.0f);
}

// The dialog's pictures are loaded on every entry and let go on leaving, so
// entering again and again holds no more of them.
TEST_F(DrawnOptionPages, DialogPicturesAreNotHeldPastLeaving)
{
    for (int32_t pass = 0; pass < 3; ++pass) {
        Open(1);
        EXPECT_EQ(Handles("OPTIONSDLG"), 1u) << "pass " << pass;
        EXPECT_EQ(Handles("OPTIONS_JA"), 1u) << "pass " << pass;
        Press("Escape");
        ASSERT_GE(FramesUntilMenu(), 0);
        EXPECT_EQ(Handles("OPTIONSDLG"), 0u) << "pass " << pass;
        EXPECT_EQ(Handles("OPTIONS_NEE"), 0u) << "pass " << pass;
    }
}

} // namespace optiontest
