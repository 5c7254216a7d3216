// What the controls and screens share: the engine's input device, frame
// time, batcher and video device as they reach them, the default GUI font,
// the GUI sounds, and pictures loaded once per video device for the run
// (the cursor, the slider bar).
#pragma once

#include "engine/core/dcColor.h"
#include "engine/core/dcString.h"
#include "engine/core/dcVector.h"

#include <cstdint>

class Shader;
class Texture;
class Video;
class dcFont;
class dcInputDevice;
class dcSpriteBatch;
struct dcGUIPoint;

// The engine's devices; null while the engine has none.
dcInputDevice* dcGUIInput();
Video* dcGUIVideo();
dcSpriteBatch* dcGUISprites();
// The alpha-blended sprite shader every control draws with.
Shader* dcGUIShader();
float dcGUIFrameTime();
// The font of controls made without one: the engine's font.
dcFont* dcGUIDefaultFont();

// Input tests that answer false without a device.
bool dcGUIPressed(int32_t code);
bool dcGUIDown(int32_t code);
bool dcGUIRepeat(int32_t code, float delay, float interval);
dcGUIPoint dcGUICursor();

// Plays a sound once at the GUI volume group's effective volume.
void dcGUIPlaySound(const char* name);

// Text as every control draws it: top-left at the position, with a shadow.
void dcGUIDrawText(const dcString& text, dcFont* font, const dcVector2& position, const dcColor& colour);

// Whether the handle still belongs to the video device (a deleted device
// takes its handles with it, and a later device never lists them).
bool dcGUITextureAlive(Video* video, Texture* texture);

// A picture loaded through the texture cache on first use and kept until
// dcGUIReleaseSharedTextures; on a new video device it is loaded again.
class dcGUISharedTexture {
public:
    explicit dcGUISharedTexture(const char* name);
    ~dcGUISharedTexture();
    dcGUISharedTexture(const dcGUISharedTexture&) = delete;
    dcGUISharedTexture& operator=(const dcGUISharedTexture&) = delete;

    // Null without a video device.
    Texture* Get();
    // Deletes the handle while its device is still the engine's.
    void Release();

private:
    const char* m_name;
    Video* m_video = nullptr;
    Texture* m_texture = nullptr;
};

// Deletes the handles of every shared picture (the cursor, the slider bar);
// the program calls it before the engine deletes its video device, since a
// handle cannot be deleted once its device has gone. Pictures asked for
// later are loaded again.
void dcGUIReleaseSharedTextures();
