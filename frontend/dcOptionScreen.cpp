/*
 * Runs an option page through four states: editing, the keep-or-undo dialog, its fade-out and
 * closed. Input turns Escape or a back request into StartLeaving, which picks the dialog if the
 * configuration changed and Closed if not; an answer goes through CloseDialog into Closing. Update
 * moves the fades by frame time and, once the page is Closed and undimmed, switches the engine to
 * the options menu. Enter resets this state and loads the dialog's pictures, and Leave releases
 * them. DrawContent reads the state, the fades and the choice to draw the dialog over the page.
 */
#include "frontend/dcOptionScreen.h"

#include "engine/core/dcLogger.h"
#include "engine/gui/dcGUIControl.h"
#include "engine/gui/dcGUIKeyBinding.h"
#include "engine/gui/dcGUIShared.h"
#include "engine/input/dcInputCode.h"
#include "engine/render/Texture.h"
#include "engine/render/Video.h"
#include "engine/render/dcSpriteBatch.h"
#include "engine/runtime/dcEngine.h"
#include "frontend/dcConfigFile.h"
#include "frontend/dcScreens.h"
#include "game/services/dcFrontEndServices.h"

#include <algorithm>

namespace {

constexpr int32_t kOptionColumnX = 135;
constexpr int32_t kOptionFirstY = 162;
constexpr float kOptionRowStep = 27.0f;
// Above this the answers are drawn over the dialog.
constexpr float kAnswersShownAlpha = 0.9f;
constexpr float kUnchosenAlpha = 0.5f;

// The left and top edges count, the right and bottom ones do not: from YesX 250 the area covers x
// 250 to 369 and y 320 to 394, which leaves a gap before NoX 430.
bool InAnswer(const dcGUIPoint& p, int32_t left)
{
    return p.x >= left && p.x < left + dcOptionScreen::AnswerWidth && p.y >= dcOptionScreen::AnswerY &&
           p.y < dcOptionScreen::AnswerY + dcOptionScreen::AnswerHeight;
}

void DrawPicture(Texture* texture, int32_t x, int32_t y, float alpha)
{
    dcSpriteBatch* sprites = dcGUISprites();
    if (!sprites || !texture)
        return;
    sprites->DrawSprite(texture, Texture::GetRect(texture), {static_cast<float>(x), static_cast<float>(y)},
                        {1.0f, 1.0f, 1.0f, alpha}, dcGUIShader());
}

} // namespace

dcOptionScreen::dcOptionScreen(int32_t pageIndex, const char* name, const char* background)
    : dcGUIScreen(name, dcString::FromChars(background)), index(pageIndex)
{
    // An index other than the video and audio ones gets the controls command.
    switch (pageIndex) {
    case VideoPage: m_back = std::make_unique<dcVideoBack>(this); break;
    case AudioPage: m_back = std::make_unique<dcAudioBack>(this); break;
    default: m_back = std::make_unique<dcControlsBack>(this); break;
    }
}

dcOptionScreen::~dcOptionScreen()
{
    ReleaseDialogTextures();
}

// Keeps the plain pointer as a mark, without taking ownership; Enter looks it up to decide what
// stays disabled.
void dcOptionScreen::AddDisplayOnly(dcGUIControl* control)
{
    if (!control)
        return;
    control->SetEnabled(false);
    m_displayOnly.push_back(control);
}

dcGUIControl* dcOptionScreen::CapturingRow() const
{
    for (dcGUIControl* control : m_controls)
        if (auto* row = dynamic_cast<dcGUIKeyBinding*>(control); row && row->IsCapturing())
            return row;
    return nullptr;
}

void dcOptionScreen::LoadDialogTextures()
{
    // The pointers are about to be overwritten, so pictures of an earlier load are freed first.
    ReleaseDialogTextures();
    Video* video = dcGUIVideo();
    if (!video)
        return;
    m_dialogVideo = video;
    m_dialog = video->GetTexture(dcString::FromChars("OptionsDlg.dct"));
    m_yes = video->GetTexture(dcString::FromChars("Options_ja.dct"));
    m_no = video->GetTexture(dcString::FromChars("Options_nee.dct"));
}

// Deletes a picture only if dcGUITextureAlive still finds it on its device; otherwise the pointer
// is just dropped. Clearing the pointers makes a repeated call harmless, as when the destructor
// follows Leave.
void dcOptionScreen::ReleaseDialogTextures()
{
    for (Texture** texture : {&m_dialog, &m_yes, &m_no}) {
        if (dcGUITextureAlive(m_dialogVideo, *texture))
            delete *texture;
        *texture = nullptr;
    }
    m_dialogVideo = nullptr;
}

void dcOptionScreen::Enter()
{
    // Enabled before the base selects its default, which a disabled control
    // would refuse.
    for (dcGUIControl* control : m_controls)
        control->SetEnabled(std::find(m_displayOnly.begin(), m_displayOnly.end(), control) == m_displayOnly.end());
    dcGUIScreen::Enter();
    LoadDialogTextures();
    // Cleared on entry, so that changes from before this visit do not bring up the dialog.
    dcGetConfig().configChanged = 0;
    dim = 0.0f;
    backRequested = 0;
    state = Editing;
    SetKeyboardNavigation(true);
    SetMouseNavigation(true);
    SetCursorVisible(true);
    dialogAlpha = 0.0f;
    choice = 1;
}

void dcOptionScreen::Leave()
{
    dcGUIScreen::Leave();
    // Loaded again on the next Enter.
    ReleaseDialogTextures();
}

// Disables the controls and the navigation so that nothing is edited behind the dialog; the next
// Enter turns them on again. Without a change the state is Closed at once, and as dim is still 0,
// the next Update can already switch screens.
void dcOptionScreen::StartLeaving()
{
    for (dcGUIControl* control : m_controls)
        control->SetEnabled(false);
    SetKeyboardNavigation(false);
    SetMouseNavigation(false);
    state = dcGetConfig().configChanged ? DialogShown : Closed;
}

void dcOptionScreen::CloseDialog(bool keep)
{
    state = Closing;
    if (keep) {
        dcSaveConfig();
        return;
    }
    // A file that fails its check changes nothing: the edits then stay.
    if (!dcReadConfigFile())
        dcLogger::Warning(dcGetLogger(), "%s: %s could not be read back; the changes stay in effect",
                          GetName().c_str(), dcConfigFileName);
}

void dcOptionScreen::Input()
{
    const bool leftPress = dcGUIPressed(dcInputMouseButton0);
    const dcGUIPoint cursor = dcGUICursor();
    bool click = false;
    if (state == DialogShown) {
        if (dcGUIPressed(dcKeyLeft))
            choice = 1;
        if (dcGUIPressed(dcKeyRight))
            choice = 0;
        // Tested after the arrow keys, so a pointer resting on an answer overrides them each
        // frame. A left press counts as a click only over an answer.
        if (InAnswer(cursor, YesX)) {
            choice = 1;
            click = leftPress;
        } else if (InAnswer(cursor, NoX)) {
            choice = 0;
            click = leftPress;
        }
    }
    const bool escape = dcGUIPressed(dcKeyEscape);
    const bool enter = dcGUIPressed(dcKeyPadEnter) || dcGUIPressed(dcKeyReturn);

    if (state == Editing && escape) {
        // Escape while a row waits for an input ends the wait and keeps the
        // page: leaving would leave the row waiting and the cursor hidden.
        if (dcGUIControl* row = CapturingRow()) {
            row->Activate(dcGUIActivation::Key);
            return;
        }
    }
    if (state == Editing && (escape || backRequested)) {
        backRequested = 0;
        StartLeaving();
        return;
    }
    if (state == DialogShown) {
        // Escape wins over Enter or a click in the same frame: the edits are then undone, whatever
        // the choice.
        if (click || enter)
            CloseDialog(!escape && choice != 0);
        else if (escape)
            CloseDialog(false);
    }
    dcGUIScreen::Input();
    // A request made by the "<<" button during the base's input is kept for
    // the next frame; once the page is leaving there is nothing to request.
    if (state != Editing)
        backRequested = 0;
}

void dcOptionScreen::Update()
{
    dcGUIScreen::Update();
    // At 2.0 per second, a frame of 0.02 s moves both fades by 0.04: dim reaches 0.8 after 0.4 s
    // and the dialog 1.0 after 0.5 s. On closing from full, dim reaches 0 first, with the dialog
    // still at 0.2; the Closed state then hides the rest.
    const float step = FadeRate * dcGUIFrameTime();
    if (state == DialogShown) {
        dim += step;
        dialogAlpha += step;
    } else if (state == Closing) {
        dim -= step;
        dialogAlpha -= step;
    }
    dim = std::clamp(dim, 0.0f, MaxDim);
    dialogAlpha = std::clamp(dialogAlpha, 0.0f, 1.0f);
    if (state == Closing && dim <= 0.0f)
        state = Closed;
    dcEngine* engine = dcGetEngine();
    // Only while this page is the one shown: the switch happens once.
    if (state == Closed && dim <= 0.0f && engine && engine->GetActiveMLP() == this && dcGetOptionsMenu())
        engine->SwitchMLP(dcGetOptionsMenu(), true);
}

void dcOptionScreen::DrawContent()
{
    dcGUIScreen::DrawContent();
    Video* video = dcGUIVideo();
    dcSpriteBatch* sprites = dcGUISprites();
    if (!video || !sprites)
        return;
    if (dim > 0.0f) {
        const dcRect screen = {0.0f, 0.0f, static_cast<float>(video->screenWidth),
                               static_cast<float>(video->screenHeight)};
        sprites->DrawRect(screen, {0.0f, 0.0f, 0.0f, dim}, dcGUIShader());
    }
    if (state != DialogShown && state != Closing)
        return;
    // A handle whose device has gone is never drawn.
    auto alive = [this](Texture* texture) { return dcGUITextureAlive(m_dialogVideo, texture) ? texture : nullptr; };
    DrawPicture(alive(m_dialog), DialogX, DialogY, dialogAlpha);
    // On the way in the answers appear after about 0.45 s; on the way out they vanish before the
    // dialog does.
    if (dialogAlpha <= kAnswersShownAlpha)
        return;
    DrawPicture(alive(m_yes), YesX, AnswerY, choice == 1 ? 1.0f : kUnchosenAlpha);
    DrawPicture(alive(m_no), NoX, AnswerY, choice == 0 ? 1.0f : kUnchosenAlpha);
}

// Works from each control's index alone, so it has to run again if controls are added later.
void dcLayoutControls(dcGUIScreen* screen)
{
    for (int32_t i = 0; i < screen->ControlCount(); ++i) {
        const float y = static_cast<float>(kOptionFirstY) + kOptionRowStep * static_cast<float>(i);
        screen->GetControl(i)->SetPosition({kOptionColumnX, static_cast<int32_t>(y)}, false);
    }
}
