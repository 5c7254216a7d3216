/*
 * Runs an animated menu whose items slide in from the left and glow when selected. Input moves the
 * selection by key or mouse and calls Activate, Update advances the animation and draws the items
 * into a page, and Render shows that page with the cursor on top. Enter has to come first, as it
 * loads the captions and textures and sets the items' starting places. The fonts, the cursor
 * texture and the position of the moving shine are shared by all menus, while textures belong to
 * one menu and are dropped in Leave.
 */
#include "frontend/dcMaskMenu.h"

#include "engine/gui/dcGUIObject.h"
#include "engine/gui/dcGUIShared.h"
#include "engine/input/dcInputCode.h"
#include "engine/input/dcInputDevice.h"
#include "engine/render/Texture.h"
#include "engine/render/Video.h"
#include "engine/render/dcFont.h"
#include "engine/render/dcSpriteBatch.h"
#include "engine/runtime/dcEngine.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>

namespace {

constexpr float kRepeatDelay = 0.25f;
constexpr float kRepeatInterval = 0.05f;
constexpr int32_t kCaptionKey = 700;
constexpr int32_t kDescriptionKey = 60000;

const dcColor kCaption = {0.75f, 0.75f, 0.75f, 1.0f};
const dcColor kGlow = {0.25f, 0.25f, 0.25f, 1.0f};
const dcColor kWhite = {1.0f, 1.0f, 1.0f, 1.0f};

float Clamp01(float v)
{
    return std::clamp(v, 0.0f, 1.0f);
}

// A start between -1799 and -800, left of the screen. At 25 pixels a second the shine needs 72 to
// 112 seconds to reach 1000, where Update draws a new start.
float NewShine()
{
    return -static_cast<float>(std::rand() % 1000) - 800.0f;
}

// The shared fonts and the device they were made on.
struct MenuShared {
    std::unique_ptr<dcFont> caption;
    std::unique_ptr<dcFont> glow;
    Video* video = nullptr;
    float shine = NewShine();
};

// Never deleted, so no destructor touches the fonts at program exit, when the video device may be
// gone. dcReleaseMenuShared empties it instead.
MenuShared& Shared()
{
    static auto* shared = new MenuShared;
    return *shared;
}

dcGUISharedTexture& Cursor()
{
    static auto* cursor = new dcGUISharedTexture("Mouse.DCT");
    return *cursor;
}

void MakeFonts()
{
    MenuShared& s = Shared();
    Video* video = dcGUIVideo();
    // The fonts are kept as long as the device is the one they were made on. A caption font that
    // could not be made is tried again on the next call.
    if (s.caption && s.video == video)
        return;
    // Fonts of a device that has gone are abandoned, not deleted: their
    // textures went with it.
    if (s.video != video) {
        (void)s.caption.release();
        (void)s.glow.release();
    }
    const dcString face = dcString::FromChars("Impact");
    // Both fonts use the same face and size, so the glow drawn at a caption's position lies over
    // its letters.
    s.caption.reset(dcCreateFontOn(video, dcGlyphsAll, face, 32, false, 0.5f));
    s.glow.reset(dcCreateFontOn(video, dcGlyphsAll, face, 32, false, 5.0f));
    s.video = video;
}

// A missing text gives one shared empty string, so the returned reference stays valid.
const dcString& Text(int32_t key)
{
    static const dcString empty;
    const dcString* text = dcGetEngine()->GetText(key);
    return text ? *text : empty;
}

// The left and top edges count as inside, the right and bottom ones do not, so a box without width
// or height contains no point.
bool Inside(const dcRect& box, const dcGUIPoint& p)
{
    const float x = static_cast<float>(p.x);
    const float y = static_cast<float>(p.y);
    return x >= box.minX && x < box.maxX && y >= box.minY && y < box.maxY;
}

} // namespace

dcFont* dcMenuCaptionFont()
{
    MakeFonts();
    return Shared().caption.get();
}

dcFont* dcMenuGlowFont()
{
    MakeFonts();
    return Shared().glow.get();
}

float& dcMenuShine()
{
    return Shared().shine;
}

void dcReleaseMenuShared()
{
    MenuShared& s = Shared();
    // Fonts of a device that has gone are let go here without being deleted, and the resets below
    // then find null. Fonts of the current device are deleted by those resets, so the device must
    // still be alive.
    if (s.video && s.video != dcGUIVideo()) {
        (void)s.caption.release();
        (void)s.glow.release();
    }
    s.caption.reset();
    s.glow.reset();
    s.video = nullptr;
    Cursor().Release();
}

dcMaskMenu::dcMaskMenu(const char* background, int32_t menuIndex, int32_t itemCount)
    : m_backgroundName(dcString::FromChars(background)), m_menuIndex(menuIndex)
{
    SetName("Main");
    // A negative count is held to 0 before the cast, which would turn it into a huge size.
    m_items.resize(static_cast<size_t>(std::max(itemCount, 0)));
    // Descriptions are read once, here, while captions are read again in each Enter. Item 3 of
    // menu 2 has key 60203.
    for (int32_t i = 0; i < ItemCount(); ++i)
        m_items[static_cast<size_t>(i)].description = Text(kDescriptionKey + 100 * menuIndex + i);
}

dcMaskMenu::~dcMaskMenu()
{
    ReleaseTextures();
}

dcMenuItem* dcMaskMenu::GetItem(int32_t index)
{
    return index >= 0 && index < ItemCount() ? &m_items[static_cast<size_t>(index)] : nullptr;
}

// The box follows the width of the caption, so the mouse hits the text and not the whole row. It
// is empty for a bad index or without a font.
dcRect dcMaskMenu::ItemBox(int32_t index) const
{
    if (index < 0 || index >= ItemCount())
        return {0.0f, 0.0f, 0.0f, 0.0f};
    const dcMenuItem& item = m_items[static_cast<size_t>(index)];
    const float i = static_cast<float>(index);
    const dcFont* font = dcMenuCaptionFont();
    const float left = item.x + ItemStep * i + ItemLeft;
    const float top = ItemTop + RowHeight * i;
    const float width = font ? font->GetTextWidth(item.caption) : 0.0f;
    const float height = font ? static_cast<float>(font->GetSize()) : 0.0f;
    return {left, top, left + width, top + height};
}

void dcMaskMenu::Select(int32_t index, bool silent)
{
    dcMenuItem* item = GetItem(index);
    if (!item)
        return;
    // An index out of range leaves the old selection as it was.
    m_selected = index;
    item->typed = -10.0f;
    if (!silent)
        dcGUIPlaySound("MenuOver.WAV");
}

// Walks from the selection in the given direction, wrapping at both ends, and skips disabled
// items. With item 2 of six disabled, a step of 1 from item 1 gives 3, and a step of -1 from item
// 0 gives 5. When no item is enabled the selection stays.
int32_t dcMaskMenu::NextEnabled(int32_t step) const
{
    const int32_t count = ItemCount();
    for (int32_t k = 1; k <= count; ++k) {
        // The remainder of a negative number is negative in C++, so count is added before the
        // second remainder.
        const int32_t i = ((m_selected + step * k) % count + count) % count;
        if (m_items[static_cast<size_t>(i)].enabled)
            return i;
    }
    return m_selected;
}

void dcMaskMenu::Enter()
{
    // Textures left from an earlier Enter are freed first, or the pointers below would be
    // overwritten and the textures lost.
    ReleaseTextures();
    Video* video = dcGUIVideo();
    if (video) {
        m_effect = video->GetTexture(dcString::FromChars("MenuEffect.DCT"));
        if (!m_backgroundName.IsEmpty())
            m_background = video->GetTexture(m_backgroundName);
        // Remembered so that later uses can tell whether the textures' device is still there.
        m_texturesVideo = video;
    }
    if (video)
        m_page.Make(video);
    // Counts entries against pops; the page is freed when OnPop brings the count back to 0.
    ++m_useCount;
    for (int32_t i = 0; i < ItemCount(); ++i) {
        dcMenuItem& item = m_items[static_cast<size_t>(i)];
        // Caption keys are 10 apart per menu, so an eleventh item of menu 0 would read key 710,
        // the first caption of menu 1.
        item.caption = Text(kCaptionKey + 10 * m_menuIndex + i);
        item.glow = 1.0f;
        item.pulse = 0.0f;
        // The single-precision exponent: item 5 starts at about -540.5.
        item.x = -200.0f - std::pow(static_cast<float>(i), 0.9f) * 80.0f;
        item.typed = -10.0f;
    }
    m_selected = 0;
}

// The page is kept, so the menu can still be drawn until it is popped.
void dcMaskMenu::Leave()
{
    dcGUIPlaySound("Menu.WAV");
    ReleaseTextures();
}

void dcMaskMenu::OnPop()
{
    // A pop without an entry must not take the count below zero.
    if (m_useCount > 0)
        --m_useCount;
    if (m_useCount == 0)
        m_page.Free();
}

void dcMaskMenu::Input()
{
    if (m_items.empty())
        return;
    if (dcGUIRepeat(dcKeyUp, kRepeatDelay, kRepeatInterval))
        Select(NextEnabled(-1), false);
    if (dcGUIRepeat(dcKeyDown, kRepeatDelay, kRepeatInterval))
        Select(NextEnabled(1), false);
    if (dcGUIPressed(dcKeyReturn) || dcGUIPressed(dcKeyPadEnter))
        Activate();

    dcInputDevice* input = dcGUIInput();
    if (!input)
        return;
    const dcMouseMovement* moved = input->GetMouseMovement();
    const bool hasMoved = moved && (moved->x != 0.0f || moved->y != 0.0f);
    const bool click = input->WasPressed(dcInputMouseButton0);
    // A resting mouse changes nothing. Otherwise a pointer lying over an item would take back each
    // selection made with the arrow keys.
    if (!hasMoved && !input->IsDown(dcInputMouseButton0) && !click)
        return;
    const dcGUIPoint cursor = dcGUICursor();
    // The first enabled item under the cursor takes the event, even if boxes overlap.
    for (int32_t i = 0; i < ItemCount(); ++i) {
        if (!m_items[static_cast<size_t>(i)].enabled || !Inside(ItemBox(i), cursor))
            continue;
        if (i != m_selected)
            Select(i, false);
        // Comes after Select, so the click acts on the item under the cursor and not on the one
        // selected before.
        if (click)
            Activate();
        return;
    }
}

void dcMaskMenu::Update()
{
    const float dt = dcGUIFrameTime();
    transition = std::min(transition + dt, 1.0f);
    // A menu that is not the active screen still slides and redraws its page. It leaves the shared
    // shine alone, which would otherwise move too fast when several menus are updated in one
    // frame.
    const bool active = dcGetEngine()->GetActiveMLP() == this;
    if (active) {
        float& shine = dcMenuShine();
        shine += 25.0f * dt;
        if (shine > 1000.0f)
            shine = NewShine();
    }
    Type(dt, active);
    Slide(dt, active);

    m_page.DrawInto([this] { DrawItems(); });
}

void dcMaskMenu::Type(float dt, bool active)
{
    dcMenuItem* selected = GetItem(m_selected);
    // Typing waits for the last item, which starts farthest left and so is the last to pass
    // SlideEnd. The null test comes first and keeps back() away from an empty list.
    if (!selected || m_items.back().x <= SlideEnd)
        return;
    const float length = static_cast<float>(selected->description.Length());
    if (selected->typed >= length)
        return;
    const float old = selected->typed;
    const float rate = 15.0f + 5.0f * static_cast<float>(std::rand()) / static_cast<float>(RAND_MAX);
    selected->typed = std::min(std::trunc(old + rate * dt), length);
    if (selected->typed >= 0.0f && selected->typed > old && active)
        dcGUIPlaySound("MenuChar.WAV");
}

void dcMaskMenu::Slide(float dt, bool)
{
    for (int32_t i = 0; i < ItemCount(); ++i) {
        dcMenuItem& item = m_items[static_cast<size_t>(i)];
        // Up to SlideEnd an item moves at a steady 400 pixels a second, and the sound plays in the
        // one frame in which it crosses.
        if (item.x < SlideEnd) {
            item.x += 400.0f * dt;
            if (item.x >= SlideEnd)
                dcGUIPlaySound("MenuBar.WAV");
        } else {
            // Then it eases towards 0 by a share of the distance left, never faster than before.
            // At -50 with a frame of 0.02 s the share is 0.1, so it moves 5 pixels, under the cap
            // of 8.
            item.x += std::min(-item.x * Clamp01(5.0f * dt), 400.0f * dt);
        }
        // Held to 1 so that a long frame lands on the target value and not beyond it.
        const float glowStep = Clamp01(10.0f * dt);
        const float pulseStep = Clamp01(5.0f * dt);
        // A selected item that is still sliding in meets neither branch, so its glow and pulse
        // wait until it has arrived.
        if (i == m_selected && item.x >= SlideEnd) {
            item.glow += glowStep * (1.25f - item.glow);
            item.pulse += pulseStep * (2.0f - item.pulse);
        } else if (i != m_selected) {
            item.glow += glowStep * (1.0f - item.glow);
            // Mirrors the pulse to the value with the same brightness, since DrawItems shows 1.6
            // and 0.4 alike. The flash then fades from where it was instead of flaring up again.
            if (item.pulse > 1.0f)
                item.pulse = 2.0f - item.pulse;
            item.pulse -= pulseStep * item.pulse;
        }
    }
}

void dcMaskMenu::DrawItems()
{
    dcSpriteBatch* sprites = dcGUISprites();
    if (!sprites)
        return;
    // Tested on each draw, because Leave drops the textures and the device may have changed since
    // Enter.
    if (dcGUITextureAlive(m_texturesVideo, m_background))
        sprites->DrawSprite(m_background, Texture::GetRect(m_background), {0.0f, 0.0f}, kWhite,
                            dcSpriteBatch::AlphaShader());
    if (dcGetEngine()->GetActiveMLP() != this)
        time += dcGUIFrameTime();
    if (dcGUITextureAlive(m_texturesVideo, m_effect))
        sprites->DrawSprite(m_effect, Texture::GetRect(m_effect), {dcMenuShine(), 0.0f}, kWhite,
                            dcSpriteBatch::AddShader());
    dcFont* caption = dcMenuCaptionFont();
    dcFont* glow = dcMenuGlowFont();
    for (int32_t i = 0; i < ItemCount(); ++i) {
        const dcMenuItem& item = m_items[static_cast<size_t>(i)];
        // The same place as the corner of ItemBox; the two have to change together or the mouse
        // misses the captions.
        const dcVector2 at = {item.x + ItemStep * static_cast<float>(i) + ItemLeft,
                              ItemTop + RowHeight * static_cast<float>(i)};
        dcColor plain = kCaption;
        if (!item.enabled) {
            // Halves the colour and keeps the alpha, so a disabled caption is drawn at 0.375 grey.
            plain.r *= 0.5f;
            plain.g *= 0.5f;
            plain.b *= 0.5f;
        }
        sprites->DrawText(item.caption, caption, at, plain, dcSpriteBatch::AlphaShader(), false);
        dcColor halo = kGlow;
        // The alpha is 0.5 at the resting glow of 1 and 1 at the selected glow of 1.25.
        halo.a *= (item.glow - 1.0f) * 2.0f + 0.5f;
        sprites->DrawText(item.caption, glow, at, halo, dcSpriteBatch::AddShader(), false);
        // The white flash of a newly selected item stays lit while it is
        // selected (as its glow rises): the grey glow alone left the
        // selection hard to tell from the other items.
        const float flash = item.pulse > 1.0f ? 2.0f - item.pulse : item.pulse;
        // Goes from 0 at a glow of 1 to 1 at 1.25, which leaves a selected item with a white alpha
        // of 0.5 after its flash.
        const float lit = Clamp01((item.glow - 1.0f) * 4.0f);
        dcColor white = kWhite;
        white.a = 0.5f * std::max(flash, lit);
        sprites->DrawText(item.caption, glow, at, white, dcSpriteBatch::AddShader(), false);
    }
}

void dcMaskMenu::Render()
{
    m_page.Show(transition);
    dcSpriteBatch* sprites = dcGUISprites();
    Texture* cursor = Cursor().Get();
    // Drawn straight to the screen after the page, so the transition does not affect the cursor.
    if (sprites && cursor) {
        const dcGUIPoint at = dcGUICursor();
        sprites->DrawSprite(cursor, Texture::GetRect(cursor), {static_cast<float>(at.x), static_cast<float>(at.y)},
                            kWhite, dcSpriteBatch::AlphaShader());
    }
}

void dcMaskMenu::ReleaseTextures()
{
    for (Texture** texture : {&m_background, &m_effect}) {
        // A texture whose device has gone is only forgotten. The pointer is nulled either way, so
        // calling this again does no harm.
        if (dcGUITextureAlive(m_texturesVideo, *texture))
            delete *texture;
        *texture = nullptr;
    }
    m_texturesVideo = nullptr;
}
