// The game camera during a game: a camera that is also an entity of the game
// scene. The game mode makes it and hands it to the game layer and the world.
// Modes 0..9 follow a car through the car type's slot of that mode, 10 and 11
// through the camera's own slot, 13 is the script camera's and 15 the free
// camera, which sits at the free-camera position and orientation.
#pragma once

#include "engine/core/dcCamera.h"
#include "engine/core/dcEntity.h"
#include "game/world/dcCameraSlot.h"

#include <cstdint>

class dcEntityCamera : public dcEntity, public dcCamera {
    DC_DECLARE_ENTITY(dcEntityCamera);

public:
    static constexpr int32_t kFreeMode = 15;

    dcEntityCamera();
    ~dcEntityCamera() override;

    int32_t mode = 0;
    // Used in modes 10 and 11.
    dcCameraSlot slot;
    // The entity the camera follows (0 for none).
    int32_t followId = 0;
    // The point the camera looks at.
    dcVector3 target = {0.0f, 0.0f, 0.0f};
    // Followed in mode 15.
    dcVector3 freePosition = {0.0f, 0.0f, 0.0f};
    dcQuaternion freeOrientation = {0.0f, 0.0f, 0.0f, 1.0f};
    // Set to 1 by the game mode that makes the camera.
    uint8_t flag = 0;

private:
    // "dcUpdate": moves the camera in its mode.
    bool OnUpdate(void* payload, int32_t size, int32_t extra);
};
