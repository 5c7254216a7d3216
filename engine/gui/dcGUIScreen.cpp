/*
 * Runs a menu screen over a list of controls that it owns. Input turns the pointer, wheel,
 * shortcuts and arrow keys into Select calls, then passes the frame to the selected control.
 * Update advances the fade and draws the content into the page, and Render shows that page at the
 * fade's alpha, so it shows what the last Update drew. Enter fetches the background and makes the
 * page; Leave gives up the background, but the page stays until OnPop has matched every Enter.
 */
#include "engine/gui/dcGUIScreen.h"

#include "engine/gui/dcGUIControl.h"
#include "engine/gui/dcGUIShared.h"
#include "engine/input/dcInputDevice.h"
#include "engine/render/Texture.h"
#include "engine/render/Video.h"
#include "engine/render/dcSpriteBatch.h"

#include <algorithm>

namespace {

constexpr float kRepeatDelay = 0.25f;
constexpr float kRepeatInterval = 0.05f;
const dcColor kWhite = {1.0f, 1.0f, 1.0f, 1.0f};

// The mouse cursor, loaded by the first screen and kept for the run.
dcGUISharedTexture& CursorTexture()
{
    // Never deleted on purpose of lifetime: no destructor runs for it while the program shuts
    // down.
    static dcGUISharedTexture* cursor = new dcGUISharedTexture("Mouse.DCT");
    return *cursor;
}

dcRect ScreenRect(const Video* video)
{
    return {0.0f, 0.0f, static_cast<float>(video->screenWidth), static_cast<float>(video->screenHeight)};
}

// The index k steps on from `from`, wrapped into 0..count-1.
int32_t Wrapped(int32_t from, int64_t k, int32_t count)
{
    // The remainder keeps the sign of the left side: from 0 one step back among 5 gives -1, then
    // 4. The sum is 64-bit so it cannot overflow, and count must not be 0.
    int64_t i = (static_cast<int64_t>(from) + k) % count;
    if (i < 0)
        i += count;
    return static_cast<int32_t>(i);
}

} // namespace

dcGUIScreen::dcGUIScreen(const char* name, const dcString& background) : m_backgroundName(background)
{
    SetName(name);
    CursorTexture().Get();
}

dcGUIScreen::~dcGUIScreen()
{
    for (dcGUIControl* control : m_controls)
        delete control;
    m_controls.clear();
    shortcuts.clear();
    FreeTarget();
    ReleaseBackground();
}

dcGUIControl* dcGUIScreen::GetControl(int32_t index) const
{
    return index >= 0 && index < ControlCount() ? m_controls[static_cast<size_t>(index)] : nullptr;
}

void dcGUIScreen::AddControl(dcGUIControl* control)
{
    // From here on the screen deletes the control, so it must come from `new` and be added once.
    // Null is dropped, which lets the loops over m_controls go without a check.
    if (control)
        m_controls.push_back(control);
}

bool dcGUIScreen::Select(int32_t index)
{
    const int32_t count = ControlCount();
    if (count == 0) {
        m_selected = -1;
        return false;
    }
    const int32_t i = Wrapped(index, 0, count);
    dcGUIControl* control = m_controls[static_cast<size_t>(i)];
    // Asked before anything changes: a control that refuses the focus leaves the old selection as
    // it was.
    if (!control->SetFocus(true))
        return false;
    if (i == m_selected)
        return true;
    dcGUIControl* previous = GetControl(m_selected);
    m_selected = i;
    control->SetFocus(true);
    dcGUIPlaySound("MenuMove.WAV");
    if (previous && previous != control)
        previous->SetFocus(false);
    return true;
}

void dcGUIScreen::SelectNext()
{
    const int32_t count = ControlCount();
    const int32_t from = m_selected;
    // With three controls and 1 selected, this tries 2, 0 and then 1 itself, which succeeds
    // silently when no other accepts the focus.
    for (int32_t k = 0; k < count; ++k)
        if (Select(Wrapped(from, 1 + static_cast<int64_t>(k), count)))
            return;
}

void dcGUIScreen::SelectPrevious()
{
    const int32_t count = ControlCount();
    const int32_t from = m_selected;
    for (int32_t k = 0; k < count; ++k)
        if (Select(Wrapped(from, -1 - static_cast<int64_t>(k), count)))
            return;
}

void dcGUIScreen::Input()
{
    dcInputDevice* input = dcGUIInput();
    const dcGUIPoint cursor = dcGUICursor();
    if (m_mouseNavigation && input) {
        const dcMouseMovement* moved = input->GetMouseMovement();
        bool clicked = false;
        for (dcInputCode b = dcInputMouseButton0; b < dcInputMouseButton0 + 4; ++b)
            clicked = clicked || input->WasPressed(b);
        // Hit testing waits for a movement or a click; otherwise a resting pointer would pull the
        // selection back after each arrow key.
        if ((moved && (moved->x != 0.0f || moved->y != 0.0f)) || clicked) {
            for (int32_t i = 0; i < ControlCount(); ++i) {
                if (m_controls[static_cast<size_t>(i)]->HitTest(cursor)) {
                    Select(i);
                    // The first control hit, in the order they were added, ends the search even if
                    // it refuses the selection.
                    break;
                }
            }
        }
        if (moved && moved->wheel < 0.0f)
            SelectPrevious();
        else if (moved && moved->wheel > 0.0f)
            SelectNext();
    }
    if (m_keyboardNavigation) {
        for (size_t s = 0; s < shortcuts.size(); ++s) {
            const Shortcut shortcut = shortcuts[s];
            if (!dcGUIPressed(shortcut.code))
                continue;
            // A control that is not (or no longer) in the list is nothing to
            // select: a failed lookup must not become an index.
            const auto found = std::find(m_controls.begin(), m_controls.end(), shortcut.control);
            if (found == m_controls.end())
                continue;
            dcGUIControl* control = *found;
            // Lets SetFocus accept a control that is not navigable. The flag is taken off right
            // after, so the arrows keep skipping that control.
            control->flags |= dcGUIObject::ShortcutAccess;
            const bool selected = Select(static_cast<int32_t>(found - m_controls.begin()));
            control->flags &= ~static_cast<uint32_t>(dcGUIObject::ShortcutAccess);
            if (selected) {
                if (dcGUIControl* active = GetControl(m_selected))
                    active->Activate(dcGUIActivation::Key);
                // The selected control's Update is skipped this frame; a shortcut on Return would
                // otherwise activate it twice.
                return;
            }
        }
        if (!m_controls.empty()) {
            if (dcGUIRepeat(dcKeyUp, kRepeatDelay, kRepeatInterval))
                SelectPrevious();
            if (dcGUIRepeat(dcKeyDown, kRepeatDelay, kRepeatInterval))
                SelectNext();
        }
    }
    // Looked up after the selection has moved, so one click both selects a control and activates
    // it through its Update.
    dcGUIControl* control = GetControl(m_selected);
    if (control && (control->flags & dcGUIObject::TakesInput))
        control->Update(cursor);
}

void dcGUIScreen::Update()
{
    const float dt = dcGUIFrameTime();
    // The fade stops at full alpha: 0.98 plus a frame time of 0.05 gives 1.
    transition = std::min(transition + dt, 1.0f);
    for (dcGUIControl* control : m_controls)
        control->Animate(dt);
    m_page.DrawInto([this] { DrawContent(); });
}

void dcGUIScreen::Render()
{
    m_page.Show(transition);
    // Drawn straight to the screen after the page, so the cursor lies on top and does not fade
    // with it.
    DrawCursor();
}

void dcGUIScreen::DrawContent()
{
    // The background goes first because the page is not cleared: it has to cover the previous
    // frame's picture.
    DrawBackground();
    DrawControls();
}

void dcGUIScreen::DrawBackground()
{
    Video* video = dcGUIVideo();
    dcSpriteBatch* sprites = dcGUISprites();
    if (!video || !sprites || !dcGUITextureAlive(m_backgroundVideo, m_background))
        return;
    sprites->DrawSpriteStretched(m_background, Texture::GetRect(m_background), ScreenRect(video), kWhite, dcGUIShader());
}

void dcGUIScreen::DrawControls()
{
    for (dcGUIControl* control : m_controls)
        control->Render();
}

void dcGUIScreen::DrawCursor()
{
    if (!m_cursorVisible)
        return;
    dcSpriteBatch* sprites = dcGUISprites();
    Texture* cursor = CursorTexture().Get();
    if (!sprites || !cursor)
        return;
    const dcGUIPoint at = dcGUICursor();
    sprites->DrawSprite(cursor, Texture::GetRect(cursor), {static_cast<float>(at.x), static_cast<float>(at.y)}, kWhite,
                        dcGUIShader());
}

void dcGUIScreen::Enter()
{
    // A second Enter without a Leave must not drop a handle.
    ReleaseBackground();
    Video* video = dcGUIVideo();
    if (video && !m_backgroundName.IsEmpty()) {
        m_background = video->GetTexture(m_backgroundName);
        m_backgroundVideo = video;
    }
    if (!m_controls.empty())
        m_selected = defaultIndex;
    // The default index is not checked before: GetControl gives null for one outside the list. A
    // disabled default refuses the focus yet stays the selection.
    if (dcGUIControl* control = GetControl(m_selected))
        control->SetFocus(true);
    if (video)
        m_page.Make(video);
    // Each Enter counts, so a screen entered twice keeps its page through the first OnPop.
    ++m_targetUses;
}

void dcGUIScreen::Leave()
{
    ReleaseBackground();
    dcGUIPlaySound("Menu.WAV");
    if (dcGUIControl* control = GetControl(m_selected))
        control->SetFocus(false);
}

void dcGUIScreen::OnPop()
{
    // An OnPop without an Enter must not take the count below zero.
    if (m_targetUses > 0)
        --m_targetUses;
    if (m_targetUses == 0)
        FreeTarget();
}

void dcGUIScreen::FreeTarget()
{
    m_page.Free();
}

void dcGUIScreen::ReleaseBackground()
{
    if (dcGUITextureAlive(m_backgroundVideo, m_background))
        delete m_background;
    // Cleared even when nothing was deleted, so the old texture is neither drawn nor deleted
    // later.
    m_background = nullptr;
    m_backgroundVideo = nullptr;
}
