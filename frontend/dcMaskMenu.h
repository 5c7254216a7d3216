// The base of the two top-level menus (main and options): a column of large
// text items that slide in from the left, glow while selected, and are
// chosen by the arrow keys, Enter or the mouse. Each item's description is
// "typed" while it is selected, heard as clicks, never drawn. The page is
// drawn into the menu's own 1024 x 1024 render target, which Render copies
// to the screen as the menu fades in. The derived menus say what the items do.
#pragma once

#include "engine/core/MLP.h"
#include "engine/core/dcColor.h"
#include "engine/core/dcString.h"
#include "engine/core/dcVector.h"
#include "engine/gui/dcGUIPage.h"

#include <cstdint>
#include <vector>

class Texture;
class Video;
class dcFont;

// One menu line.
struct dcMenuItem {
    dcString caption;
    // 1 at Enter; toward 1.25 while selected.
    float glow = 1.0f;
    // The selection flash: toward 2 while selected, folded back and faded after.
    float pulse = 0.0f;
    // Slide position; the item is drawn 10 x i + 60 to the right of it.
    float x = 0.0f;
    dcString description;
    // Characters of the description typed so far (negative: not yet started).
    float typed = -10.0f;
    // 0 greys the item out and skips it in navigation.
    uint8_t enabled = 1;
};

class dcMaskMenu : public MLP {
public:
    // Where item 0's text stands (after its slide) and the row pitch.
    static constexpr float ItemLeft = 60.0f;
    static constexpr float ItemStep = 10.0f;
    static constexpr float ItemTop = 203.0f;
    static constexpr float RowHeight = 40.0f;
    // The slide ends its fast part here.
    static constexpr float SlideEnd = -30.0f;

    // menuIndex selects the language keys: captions 700 + 10 x index + i,
    // descriptions 60000 + 100 x index + i (read now).
    dcMaskMenu(const char* background, int32_t menuIndex, int32_t itemCount);
    ~dcMaskMenu() override;

    void Input() override;
    void Update() override;
    void Render() override;
    void Enter() override;
    void Leave() override;
    void OnPop() override;

    // Background, shine and the items, into the current target.
    virtual void DrawItems();
    // Runs the selected item.
    virtual void Activate() = 0;

    // Makes the item selected and restarts its typing; the sound unless silent.
    void Select(int32_t index, bool silent);

    int32_t GetSelected() const { return m_selected; }
    int32_t ItemCount() const { return static_cast<int32_t>(m_items.size()); }
    // Null outside the list.
    dcMenuItem* GetItem(int32_t index);
    int32_t GetMenuIndex() const { return m_menuIndex; }
    // The pointer's box of the item: from its text's left edge over the
    // caption's width, from its top over the font's height.
    dcRect ItemBox(int32_t index) const;
    int32_t TargetUses() const { return m_useCount; }
    Texture* GetRenderTarget() const { return m_page.GetTexture(); }

protected:
    // The next enabled item from the selection, stepping by +1 or -1 with
    // wrap-around; the selection itself when none is enabled.
    int32_t NextEnabled(int32_t step) const;

    dcString m_backgroundName;
    std::vector<dcMenuItem> m_items;
    int32_t m_menuIndex;
    int32_t m_selected = 0;

private:
    void Slide(float dt, bool active);
    void Type(float dt, bool active);
    void ReleaseTextures();

    Texture* m_background = nullptr;
    Texture* m_effect = nullptr;
    Video* m_texturesVideo = nullptr;
    int32_t m_useCount = 0;
    dcGUIPage m_page;
};

// The menus' shared fonts (the face "Impact" at 32: the plain caption font
// and the blurred glow font), made on first use on the engine's device.
dcFont* dcMenuCaptionFont();
dcFont* dcMenuGlowFont();
// Where the shine sweeps across the menus.
float& dcMenuShine();
// Deletes the shared fonts and the cursor while the device is still there.
void dcReleaseMenuShared();
