// Script nodes for scripted scenes: a camera that moves from a start frame to
// an end frame, letterbox bars and a faded picture over the screen. As yet
// they carry their fields and dump records; what they do comes with the game
// camera and the overlays.
#pragma once

#include "engine/core/dcColor.h"
#include "engine/core/dcQuaternion.h"
#include "engine/core/dcString.h"
#include "engine/core/dcVector.h"
#include "game/script/dcTrigger.h"

#include <cstdint>

class dcCreateCamera : public dcTrigger {
    DC_DECLARE_ENTITY(dcCreateCamera);

public:
    dcCreateCamera();
    void Save(dcSerializeWriter* writer) override;
    void Load(dcSerializeReader* reader) override;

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
};

class dcCutSceneBars : public dcTrigger {
    DC_DECLARE_ENTITY(dcCutSceneBars);

public:
    dcCutSceneBars();

    // Not stored.
    bool shown = false;
};

// The offset and the anchors are not in version-1 dumps.
class dcScreenImage : public dcTrigger {
    DC_DECLARE_ENTITY(dcScreenImage);

public:
    // Anchor flags: centred both ways.
    static constexpr int32_t kCentred = 18;

    dcScreenImage();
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
};
