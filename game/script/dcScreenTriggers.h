// Script nodes for scripted scenes: a camera that moves from a start frame to
// an end frame, letterbox bars and a faded picture over the screen. They
// draw in the last world pass, 31, through the sprite batcher and advance on
// the world's steps.
#pragma once

#include "engine/core/dcColor.h"
#include "engine/core/dcQuaternion.h"
#include "engine/core/dcString.h"
#include "engine/core/dcVector.h"
#include "game/script/dcTrigger.h"

#include <cstdint>
#include <memory>

class Shader;
class Texture;
class dcEntityCamera;

class dcCreateCamera : public dcTrigger {
    DC_DECLARE_ENTITY(dcCreateCamera);

public:
    // The game camera's mode while a camera node drives it, and the free
    // mode it leaves alone.
    static constexpr int32_t kScriptMode = 13;
    static constexpr int32_t kFreeMode = 15;

    dcCreateCamera();
    ~dcCreateCamera() override;
    void Save(dcSerializeWriter* writer) override;
    void Load(dcSerializeReader* reader) override;

    // The camera node fired last: only it drives the camera. Null when none
    // (or it has gone).
    static dcCreateCamera* Current();

    bool active = false;
    float speedProgress = 0.0f;
    dcVector3 currentPosition = {0.0f, 0.0f, 0.0f};
    float turnProgress = 0.0f;
    dcQuaternion currentOrientation = dcQuaternionIdentity;
    int32_t cameraTarget = 0;
    // The game camera's script mode.
    int32_t cameraMode = 13;
    dcVector3 startPosition = {0.0f, 0.0f, 0.0f};
    dcQuaternion startOrientation = dcQuaternionIdentity;
    dcVector3 endPosition = {0.0f, 0.0f, 0.0f};
    dcQuaternion endOrientation = dcQuaternionIdentity;
    float startSpeed = 0.0f;
    float endSpeed = 0.0f;
    float speedRate = 1.0f;
    float turnRate = 1.0f;

private:
    void OnReset(void*) { active = false; }
    void OnFire(int32_t* sender);
    void OnUpdate(float* dt);
    void OnRender(void*);
    void Step(dcEntityCamera* camera, float dt);
};

class dcCutSceneBars : public dcTrigger {
    DC_DECLARE_ENTITY(dcCutSceneBars);

public:
    dcCutSceneBars();

    // Not stored.
    bool shown = false;

private:
    void OnReset(void*) { shown = false; }
    void OnFire(int32_t*);
    void OnRender(void* params);
};

// The offset and the anchors are not in version-1 dumps.
class dcScreenImage : public dcTrigger {
    DC_DECLARE_ENTITY(dcScreenImage);

public:
    // Anchor flags: centred both ways.
    static constexpr int32_t kCentred = 18;

    dcScreenImage();
    ~dcScreenImage() override;
    void Save(dcSerializeWriter* writer) override;
    // Leaves the node idle: time at the end of the three phases.
    void Load(dcSerializeReader* reader) override;

    float time = 10001.0f;
    float fadeIn = 0.5f;
    float hold = 10000.0f;
    float fadeOut = 0.5f;
    dcColor colour = {1.0f, 1.0f, 1.0f, 1.0f};
    dcString textureName;
    dcString shaderName;
    float offsetX = 0.0f;
    float offsetY = 0.0f;
    int32_t imageAnchor = kCentred;
    int32_t screenAnchor = kCentred;

    // Loaded when fired, released once idle (and before a refiring loads
    // them again).
    Texture* GetTexture() const { return m_texture.get(); }
    Shader* GetShader() const { return m_shader.get(); }
    // The fade of the current time (0..1), or below 0 when nothing is drawn.
    float Fade() const;

private:
    void OnReset(void*);
    void OnFire(int32_t*);
    void OnUpdate(float* dt);
    void OnRender(void* params);
    void Release();

    std::unique_ptr<Texture> m_texture;
    std::unique_ptr<Shader> m_shader;
};
