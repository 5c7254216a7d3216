/*
 * Keeps two rectangles for a caption: the layout rectangle says where text is drawn, the hit area
 * what the pointer can strike. Animate measures the hit area again and moves the glow level, which
 * TextColour turns into alpha when Render draws. A new caption therefore keeps the old hit width
 * until the next Animate.
 */
#include "engine/gui/dcGUIText.h"

#include "engine/gui/dcGUIShared.h"
#include "engine/render/dcFont.h"

#include <algorithm>

namespace {

constexpr float kGlowLow = 0.25f;
constexpr float kGlowPulseRate = 2.0f; // per second, down and up while focused
constexpr float kGlowRiseRate = 4.0f;  // per second back to full once unfocused
constexpr int32_t kObjectHeight = 24;

} // namespace

dcGUIText::dcGUIText(const dcString& caption, dcFont* font)
    : m_font(font ? font : dcGUIDefaultFont()), m_caption(caption)
{
    // The layout height is fixed whatever the font; only the hit area follows the measured text.
    rect.maxY = rect.minY + kObjectHeight;
    controlRect.maxX = controlRect.minX + TextWidth(m_caption, m_font);
    controlRect.maxY = controlRect.minY + LineHeight();
}

int32_t dcGUIText::LineHeight() const
{
    return m_font ? m_font->GetSize() : 0;
}

int32_t dcGUIText::TextWidth(const dcString& text, const dcFont* font) const
{
    return font ? static_cast<int32_t>(font->GetTextWidth(text)) : 0;
}

dcIntRect dcGUIText::TextArea(const dcString& text, const dcFont* font, int32_t x, int32_t y) const
{
    // Leaves out the focus offset, so an extra text's hit area stays put while its drawing shifts.
    const int32_t left = rect.minX + x;
    const int32_t top = rect.minY + y;
    return {left, top, left + TextWidth(text, font), top + (font ? font->GetSize() : 0)};
}

void dcGUIText::SetPosition(const dcGUIPoint& point, bool centred)
{
    controlRect = dcPlaceRect(controlRect, point, centred);
    // Centring is already in controlRect, so the base gets the finished top-left and must not
    // centre again.
    dcGUIObject::SetPosition({controlRect.minX, controlRect.minY}, false);
}

bool dcGUIText::HitTest(const dcGUIPoint& point)
{
    if (dcGUIControl::HitTest(point))
        return true;
    for (const dcGUIExtraText& extra : extraTexts) {
        if (HitArea(TextArea(extra.text, extra.font, extra.x, extra.y), point, true))
            return true;
    }
    return false;
}

void dcGUIText::Animate(float frameTime)
{
    controlRect.maxX = controlRect.minX + TextWidth(m_caption, m_font);
    controlRect.maxY = controlRect.minY + LineHeight();
    if (IsFocused()) {
        if (m_glowRising) {
            m_glow += kGlowPulseRate * frameTime;
            if (m_glow >= 1.0f) {
                m_glow = 1.0f;
                m_glowRising = false;
            }
        } else {
            m_glow -= kGlowPulseRate * frameTime;
            // Overshoot is dropped: at 0.3 a frame of 0.1 s gives 0.1, which becomes 0.25 and
            // turns the pulse upwards.
            if (m_glow <= kGlowLow) {
                m_glow = kGlowLow;
                m_glowRising = true;
            }
        }
    } else if (m_glow < 1.0f) {
        // From 0.25 full strength is back in about 0.19 s.
        m_glow = std::min(1.0f, m_glow + kGlowRiseRate * frameTime);
        // The next focus starts the pulse downwards from full.
        m_glowRising = false;
    }
}

dcColor dcGUIText::TextColour(const dcColor& base) const
{
    // Either flag is enough for the untinted colour.
    if (ShowsEnabledColour())
        return {base.r, base.g, base.b, base.a * m_glow};
    return dcColor::Modulate(base, {127.0f / 255.0f, 127.0f / 255.0f, 152.0f / 255.0f, m_glow});
}

dcVector2 dcGUIText::CaptionPosition() const
{
    dcVector2 p{static_cast<float>(rect.minX), static_cast<float>(rect.minY)};
    if (IsFocused()) {
        p.x += static_cast<float>(FocusOffset.x);
        p.y += static_cast<float>(FocusOffset.y);
    }
    return p;
}

void dcGUIText::Render()
{
    // One colour and one origin serve all the texts, so the extras glow and shift with the
    // caption.
    const dcColor c = TextColour(colour);
    const dcVector2 at = CaptionPosition();
    dcGUIDrawText(m_caption, m_font, at, c);
    for (const dcGUIExtraText& extra : extraTexts)
        dcGUIDrawText(extra.text, extra.font, {at.x + static_cast<float>(extra.x), at.y + static_cast<float>(extra.y)},
                      c);
}
