#include "engine/gui/dcGUISlider.h"

#include "engine/gui/dcGUIShared.h"
#include "engine/input/dcInputCode.h"
#include "engine/render/Texture.h"
#include "engine/render/dcFont.h"
#include "engine/render/dcSpriteBatch.h"
#include "engine/runtime/dcEngine.h"
#include "engine/sound/dcAudioDevice.h"
#include "engine/sound/dcSoundVoice.h"
#include "engine/sound/dcVolumeGroup.h"

#include <algorithm>

namespace {

// Dragging takes the pointer this far around the bar.
constexpr int32_t kGrabX = 10;
constexpr int32_t kGrabY = 5;
constexpr float kSoundFade = 10.0f; // per second

// What every slider shares: the bar picture and one sound voice with its
// timer, made on first use and kept for the run. The voice is kept by the
// serial of its device, which a later device at a freed one's address does
// not share.
struct SliderShared {
    dcGUISharedTexture bar{"Slider.DCT"};
    uint64_t deviceSerial = 0;
    dcSoundVoice* voice = nullptr;
    float timer = 0.0f;
};

SliderShared& Shared()
{
    static SliderShared* shared = new SliderShared;
    return *shared;
}

// The voice, if it is still there: the device deletes its voices with
// itself, and a deleted voice leaves the GUI group.
dcSoundVoice* LiveVoice()
{
    SliderShared& s = Shared();
    dcAudioDevice* audio = dcGetEngine()->GetAudio();
    if (s.voice && audio && s.deviceSerial == audio->GetSerial() && dcGetGUIVolumeGroup()->HasMember(s.voice))
        return s.voice;
    return nullptr;
}

dcSoundVoice* VoiceToPlay()
{
    if (dcSoundVoice* voice = LiveVoice())
        return voice;
    SliderShared& s = Shared();
    dcAudioDevice* audio = dcGetEngine()->GetAudio();
    s.deviceSerial = audio ? audio->GetSerial() : 0;
    s.voice = audio ? audio->PlaySound("Slider.WAV", false, false) : nullptr;
    // A new voice is silent: the next change must start it.
    s.timer = 0.0f;
    if (s.voice)
        dcGetGUIVolumeGroup()->AddMember(s.voice);
    return s.voice;
}

} // namespace

dcGUISlider::dcGUISlider(const dcString& caption, dcGUISliderValue* value)
    : dcGUIText(caption, nullptr), m_value(dcBindValue(value, m_ownValue, this))
{
}

dcSoundVoice* dcGUISlider::SoundVoice()
{
    return LiveVoice();
}

float dcGUISlider::SoundTimer()
{
    return Shared().timer;
}

Texture* dcGUISlider::BarTexture()
{
    return Shared().bar.Get();
}

dcIntRect dcGUISlider::BarRect() const
{
    Texture* bar = BarTexture();
    const int32_t left = rect.minX + barOffset.x;
    const int32_t top = rect.minY + barOffset.y;
    const int32_t width = bar ? static_cast<int32_t>(bar->ImageWidth()) : 0;
    const int32_t height = bar ? static_cast<int32_t>(bar->ImageHeight()) : 0;
    return {left, top, left + width, top + height};
}

void dcGUISlider::SetValue(float v)
{
    m_value->Apply(std::clamp(v, 0.0f, 1.0f));
    SliderShared& s = Shared();
    if (dcSoundVoice* voice = VoiceToPlay()) {
        voice->SetPitch(m_value->value + 1.0f);
        voice->SetPan(2.0f * m_value->value - 1.0f);
        if (s.timer == 0.0f)
            voice->Play(true);
    }
    s.timer = 1.0f;
}

void dcGUISlider::Update(const dcGUIPoint& cursor)
{
    if (!IsEnabled())
        return;
    const float dt = dcGUIFrameTime();
    if (dcGUIDown(dcKeyLeft))
        SetValue(m_value->value - dt);
    if (dcGUIDown(dcKeyRight))
        SetValue(m_value->value + dt);
    if (dcGUIDown(dcInputMouseButton0)) {
        const dcIntRect bar = BarRect();
        const int32_t width = bar.maxX - bar.minX;
        const dcIntRect grab = {bar.minX - kGrabX, bar.minY - kGrabY, bar.maxX + kGrabX, bar.maxY + kGrabY};
        // The grab area reaches past both ends; SetValue clamps what lies there.
        if (width > 0 && dcRectContains(grab, cursor))
            SetValue(static_cast<float>(cursor.x - bar.minX) / static_cast<float>(width));
    }
}

bool dcGUISlider::HitTest(const dcGUIPoint& point)
{
    if (!IsEnabled())
        return false;
    if (dcGUIText::HitTest(point))
        return true;
    return dcRectContains(BarRect(), point);
}

bool dcGUISlider::SetFocus(bool on)
{
    if (on && !IsEnabled())
        return false;
    if (!on) {
        if (dcSoundVoice* voice = LiveVoice())
            voice->Stop();
    }
    return dcGUIText::SetFocus(on);
}

void dcGUISlider::Animate(float frameTime)
{
    dcGUIText::Animate(frameTime);
    SliderShared& s = Shared();
    if (s.timer <= 0.0f)
        return;
    dcSoundVoice* voice = LiveVoice();
    if (voice)
        voice->SetVolume(s.timer);
    s.timer = std::max(0.0f, s.timer - kSoundFade * frameTime);
    if (s.timer == 0.0f && voice)
        voice->Stop();
}

void dcGUISlider::Activate(int32_t) {}

void dcGUISlider::Render()
{
    dcGUIText::Render();
    dcSpriteBatch* sprites = dcGUISprites();
    Texture* bar = BarTexture();
    if (!sprites || !bar)
        return;
    const dcIntRect area = BarRect();
    const dcVector2 at{static_cast<float>(area.minX), static_cast<float>(area.minY)};
    const dcRect source{0.0f, 0.0f, m_value->value * bar->ImageWidth(), bar->ImageHeight()};
    sprites->DrawSprite(bar, source, at, {1.0f, 1.0f, 1.0f, IsEnabled() ? 1.0f : 0.5f}, dcGUIShader());
    if (!labelFont)
        return;
    const float y = at.y - 1.5f * static_cast<float>(labelFont->GetSize());
    const dcColor white{1.0f, 1.0f, 1.0f, 1.0f};
    dcGUIDrawText(leftLabel, labelFont, {at.x, y}, white);
    dcGUIDrawText(rightLabel, labelFont, {static_cast<float>(area.maxX) - labelFont->GetTextWidth(rightLabel), y}, white);
}
