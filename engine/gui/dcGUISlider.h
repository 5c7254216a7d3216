// A 0..1 value shown as a bar beside the caption, moved by the arrow keys
// (a full sweep in one second) or by dragging with the left button. Every
// change plays the shared slider sound, pitched and panned by the value,
// which dies away once the value rests. A slider is never activated.
#pragma once

#include "engine/gui/dcGUIBound.h"
#include "engine/gui/dcGUIText.h"

#include <memory>

class Texture;
class dcSoundVoice;

class dcGUISlider : public dcGUIText {
public:
    // Drawn with the default font; tells the value its current value.
    // Without a value the slider keeps one of its own.
    dcGUISlider(const dcString& caption, dcGUISliderValue* value);

    // Arrows and dragging, in place of the common input.
    void Update(const dcGUIPoint& cursor) override;
    // Refused while disabled; also inside the bar.
    bool HitTest(const dcGUIPoint& point) override;
    // Refused while disabled; losing the focus silences the sound.
    bool SetFocus(bool on) override;
    // The text animation, then the sound dies away.
    void Animate(float frameTime) override;
    void Render() override;
    void Activate(int32_t kind) override;

    // Clamps to 0..1, tells the value, stores it and sounds.
    void SetValue(float v);
    float GetValue() const { return m_value->value; }
    // The bar's area on the screen (the bar picture's size at the bar offset).
    dcIntRect BarRect() const;

    // The shared voice, or null while none is made (or its device has gone).
    static dcSoundVoice* SoundVoice();
    // Seconds-like level of the shared sound: 1 after a change, falling by
    // ten per second.
    static float SoundTimer();

    dcGUIPoint barOffset = {250, 0};
    dcString leftLabel;
    dcString rightLabel;
    dcFont* labelFont = nullptr; // labels are drawn only with a font

private:
    static Texture* BarTexture();

    // Declared before m_value, whose initialiser may fill it.
    std::unique_ptr<dcGUISliderValue> m_ownValue;
    dcGUISliderValue* m_value;
};
