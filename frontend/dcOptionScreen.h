// One of the three option pages (Video, Audio, Controls): a menu screen
// whose controls edit the configuration's options, each change applied at
// once by the option's callback. Leaving after a change asks whether to keep
// it: yes saves the configuration, no (or Escape) reads it back from the
// file. The options menu leads here; the page leads back to it.
#pragma once

#include "engine/gui/dcGUIBound.h"
#include "engine/gui/dcGUIScreen.h"

#include <cstdint>
#include <memory>
#include <vector>

class Texture;
class Video;

class dcOptionScreen : public dcGUIScreen {
public:
    // Which page: the index given at construction.
    enum Index : int32_t { VideoPage = 0, AudioPage = 1, ControlsPage = 2 };
    enum State : int32_t { Editing = 0, DialogShown = 1, Closing = 2, Closed = 3 };

    // The dialog and its two answers: where they are drawn, and the half-open
    // areas of the answers the pointer chooses.
    static constexpr int32_t DialogX = 200;
    static constexpr int32_t DialogY = 200;
    static constexpr int32_t YesX = 250;
    static constexpr int32_t NoX = 430;
    static constexpr int32_t AnswerY = 320;
    static constexpr int32_t AnswerWidth = 120;
    static constexpr int32_t AnswerHeight = 75;
    static constexpr float MaxDim = 0.8f;
    // Dim and dialog fade per second.
    static constexpr float FadeRate = 2.0f;

    // (0, "Video", "Video.DCT") and so on.
    dcOptionScreen(int32_t index, const char* name, const char* background);
    ~dcOptionScreen() override;

    void Input() override;
    void Update() override;
    void Enter() override;
    void Leave() override;
    // The page, the darkening and the dialog with its answers.
    void DrawContent() override;

    // The "<<" button's request: the next Input starts leaving.
    void RequestBack() { backRequested = 1; }
    // A control that only shows something (the adapter line): it stays
    // disabled when the page enables the others.
    void AddDisplayOnly(dcGUIControl* control);
    // The command of the page's "<<" button; the page keeps it.
    dcGUICommand* BackCommand() const { return m_back.get(); }

    // 1 = yes (keep), 0 = no (undo).
    int32_t choice = 1;
    float dialogAlpha = 0.0f;
    uint8_t backRequested = 0;
    float dim = 0.0f;
    int32_t state = Editing;
    int32_t index = VideoPage;

private:
    void StartLeaving();
    void CloseDialog(bool keep);
    // A key-binding row of this page that is waiting for an input, or null.
    dcGUIControl* CapturingRow() const;
    void LoadDialogTextures();
    void ReleaseDialogTextures();

    std::unique_ptr<dcGUICommand> m_back;
    std::vector<dcGUIControl*> m_displayOnly;
    // The dialog's pictures and the device they came from.
    Video* m_dialogVideo = nullptr;
    Texture* m_dialog = nullptr;
    Texture* m_yes = nullptr;
    Texture* m_no = nullptr;
};

// The "<<" buttons' commands: each asks its page to leave.
class dcOptionBack : public dcGUICommand {
public:
    explicit dcOptionBack(dcOptionScreen* screen) : m_screen(screen) {}
    void Execute() override { m_screen->RequestBack(); }

private:
    dcOptionScreen* m_screen;
};
class dcVideoBack final : public dcOptionBack {
    using dcOptionBack::dcOptionBack;
};
class dcAudioBack final : public dcOptionBack {
    using dcOptionBack::dcOptionBack;
};
class dcControlsBack final : public dcOptionBack {
    using dcOptionBack::dcOptionBack;
};

// Places the page's controls in a column: control i at x 135, y 162 + 27 i.
void dcLayoutControls(dcGUIScreen* screen);
