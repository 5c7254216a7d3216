#include "engine/gui/dcGUIShared.h"

#include "engine/gui/dcGUIObject.h"
#include "engine/input/dcInputDevice.h"
#include "engine/render/Texture.h"
#include "engine/render/Video.h"
#include "engine/render/dcSpriteBatch.h"
#include "engine/runtime/dcEngine.h"
#include "engine/sound/dcAudioDevice.h"
#include "engine/sound/dcVolumeGroup.h"

#include <algorithm>
#include <vector>

namespace {

// Text and screen anchor of every control text: no anchoring.
constexpr int32_t kNoAnchor = dcSpriteAnchor::None;

// Every shared picture, for dcGUIReleaseSharedTextures.
std::vector<dcGUISharedTexture*>& SharedTextures()
{
    static auto* all = new std::vector<dcGUISharedTexture*>;
    return *all;
}

} // namespace

dcInputDevice* dcGUIInput()
{
    return dcGetEngine()->GetInput();
}

Video* dcGUIVideo()
{
    return dcGetEngine()->GetVideo();
}

dcSpriteBatch* dcGUISprites()
{
    return dcGetEngine()->GetSpriteBatch();
}

Shader* dcGUIShader()
{
    return dcSpriteBatch::AlphaShader();
}

float dcGUIFrameTime()
{
    return dcGetEngine()->GetFrameTime();
}

dcFont* dcGUIDefaultFont()
{
    // Read from the engine each time rather than kept: a later engine start
    // (the tests run the program more than once) brings a new font.
    return dcGetEngine()->GetFont();
}

bool dcGUIPressed(int32_t code)
{
    dcInputDevice* input = dcGUIInput();
    return input && input->WasPressed(code);
}

bool dcGUIDown(int32_t code)
{
    dcInputDevice* input = dcGUIInput();
    return input && input->IsDown(code);
}

bool dcGUIRepeat(int32_t code, float delay, float interval)
{
    dcInputDevice* input = dcGUIInput();
    return input && input->Repeat(code, delay, interval);
}

dcGUIPoint dcGUICursor()
{
    dcInputDevice* input = dcGUIInput();
    const dcCursorPos* cursor = input ? input->GetCursor() : nullptr;
    return cursor ? dcGUIPoint{cursor->x, cursor->y} : dcGUIPoint{0, 0};
}

void dcGUIPlaySound(const char* name)
{
    if (dcAudioDevice* audio = dcGetEngine()->GetAudio())
        audio->PlaySoundAsync(name, dcGetGUIVolumeGroup()->GetEffectiveVolume(), nullptr);
}

void dcGUIDrawText(const dcString& text, dcFont* font, const dcVector2& position, const dcColor& colour)
{
    dcSpriteBatch* sprites = dcGUISprites();
    if (!sprites || !font)
        return;
    sprites->DrawTextAligned(text, font, kNoAnchor, position, kNoAnchor, colour, dcGUIShader(), true);
}

bool dcGUITextureAlive(Video* video, Texture* texture)
{
    if (!video || !texture || video != dcGUIVideo())
        return false;
    for (const TextureCacheEntry& entry : video->textureCache)
        if (std::find(entry.handles.begin(), entry.handles.end(), texture) != entry.handles.end())
            return true;
    return false;
}

dcGUISharedTexture::dcGUISharedTexture(const char* name) : m_name(name)
{
    SharedTextures().push_back(this);
}

dcGUISharedTexture::~dcGUISharedTexture()
{
    Release();
    std::erase(SharedTextures(), this);
}

Texture* dcGUISharedTexture::Get()
{
    Video* video = dcGUIVideo();
    if (!video)
        return nullptr;
    if (!dcGUITextureAlive(m_video, m_texture)) {
        // A handle of a device that has gone (one that was not released in
        // time) is abandoned: deleting it would reach into the dead device.
        m_video = video;
        m_texture = video->GetTexture(dcString::FromChars(m_name));
    }
    return m_texture;
}

void dcGUISharedTexture::Release()
{
    if (dcGUITextureAlive(m_video, m_texture))
        delete m_texture;
    m_texture = nullptr;
    m_video = nullptr;
}

void dcGUIReleaseSharedTextures()
{
    for (dcGUISharedTexture* shared : SharedTextures())
        shared->Release();
}
