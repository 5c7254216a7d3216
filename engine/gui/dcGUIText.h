// A control with a caption: it glows (pulses) while focused, is tinted when
// disabled, and may carry extra texts that screens place around it. The base
// of the button, the list, the slider and the key-binding row.
#pragma once

#include "engine/core/dcString.h"
#include "engine/gui/dcGUIControl.h"

#include <cstdint>
#include <vector>

class dcFont;

// A text drawn relative to the caption.
struct dcGUIExtraText {
    dcString text;
    int32_t x;
    int32_t y;
    dcFont* font;
};

class dcGUIText : public dcGUIControl {
public:
    // Without a font the control takes the default GUI font.
    dcGUIText(const dcString& caption, dcFont* font);

    // Moves the hit area, then the layout rectangle to its top-left.
    void SetPosition(const dcGUIPoint& point, bool centred) override;
    // Also inside any extra text.
    bool HitTest(const dcGUIPoint& point) override;
    // Measures the caption again and runs the glow.
    void Animate(float frameTime) override;
    // The caption and the extra texts.
    void Render() override;

    dcFont* GetFont() const { return m_font; }
    const dcString& GetCaption() const { return m_caption; }
    void SetCaption(const dcString& caption) { m_caption = caption; }
    float GetGlow() const { return m_glow; }

    std::vector<dcGUIExtraText> extraTexts;

protected:
    // The line height: the font's size in points.
    int32_t LineHeight() const;
    int32_t TextWidth(const dcString& text, const dcFont* font) const;
    // Where the caption is drawn: the layout position, shifted while focused.
    dcVector2 CaptionPosition() const;
    // The caption colour: the control colour with the glow in its alpha, or
    // the disabled tint.
    dcColor TextColour(const dcColor& base) const;
    bool ShowsEnabledColour() const { return (state & (Enabled | ShowsEnabled)) != 0; }
    // The hit area of a text at (x, y) from the layout position.
    dcIntRect TextArea(const dcString& text, const dcFont* font, int32_t x, int32_t y) const;

    dcFont* m_font;
    dcString m_caption;
    bool m_glowRising = false;
    float m_glow = 1.0f;
};
