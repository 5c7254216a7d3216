// The base of every menu, option, lobby and score screen: an MLP that owns
// its controls, a background picture and the mouse cursor, moves the
// selection by keys, shortcuts, pointer and wheel, and fades in over the
// screen before it. Each update draws background and controls into the
// screen's own 1024 x 1024 render target; Render only copies that picture
// to the screen at the fade's alpha and draws the cursor over it.
#pragma once

#include "engine/core/MLP.h"
#include "engine/core/dcString.h"
#include "engine/gui/dcGUIObject.h"
#include "engine/gui/dcGUIPage.h"
#include "engine/input/dcInputCode.h"

#include <cstdint>
#include <vector>

class DepthStencil;
class Texture;
class Video;
class dcGUIControl;

class dcGUIScreen : public MLP {
public:
    // The render target's surface edge in texels.
    static constexpr int32_t TargetSize = dcGUIPage::Size;

    // A key that selects and activates a control.
    struct Shortcut {
        dcInputCode code;
        dcGUIControl* control;
    };

    // The MLP's name is the screen name; the background is loaded on Enter.
    dcGUIScreen(const char* name, const dcString& background);
    // Deletes the controls in list order, and what the screen still holds
    // of the video device.
    ~dcGUIScreen() override;

    // Navigation, then the selected control's own input.
    void Input() override;
    // Fade, animation and drawing into the render target.
    void Update() override;
    // The render target to the screen, then the cursor.
    void Render() override;
    // Background, default selection and the render target (one use more).
    void Enter() override;
    // Releases the background, plays "Menu.WAV" and takes the focus from
    // the selection (which stays).
    void Leave() override;
    // One use of the render target less; the last frees it.
    void OnPop() override;

    virtual void DrawContent();
    virtual void DrawBackground();
    virtual void DrawControls();
    virtual void DrawCursor();

    // The screen owns the control from now on.
    void AddControl(dcGUIControl* control);
    // Selects the control (the index wraps either way); false when it
    // refuses the focus.
    bool Select(int32_t index);
    void SelectNext();
    void SelectPrevious();

    void SetKeyboardNavigation(bool on) { m_keyboardNavigation = on; }
    void SetMouseNavigation(bool on) { m_mouseNavigation = on; }
    void SetCursorVisible(bool on) { m_cursorVisible = on; }
    bool HasKeyboardNavigation() const { return m_keyboardNavigation; }
    bool HasMouseNavigation() const { return m_mouseNavigation; }
    bool IsCursorVisible() const { return m_cursorVisible; }

    int32_t GetSelected() const { return m_selected; }
    int32_t ControlCount() const { return static_cast<int32_t>(m_controls.size()); }
    // Null outside the list.
    dcGUIControl* GetControl(int32_t index) const;
    Texture* GetRenderTarget() const { return m_page.GetTexture(); }
    DepthStencil* GetTargetDepth() const { return m_page.GetDepth(); }
    int32_t TargetUses() const { return m_targetUses; }

    std::vector<Shortcut> shortcuts;
    // The control selected on Enter.
    int32_t defaultIndex = 0;

protected:
    void FreeTarget();
    void ReleaseBackground();

    int32_t m_selected = -1;
    bool m_cursorVisible = true;
    bool m_keyboardNavigation = true;
    bool m_mouseNavigation = true;
    std::vector<dcGUIControl*> m_controls;
    int32_t m_targetUses = 0;
    dcGUIPage m_page;
    // The device the background came from.
    Video* m_backgroundVideo = nullptr;
    dcString m_backgroundName;
    Texture* m_background = nullptr;
};
