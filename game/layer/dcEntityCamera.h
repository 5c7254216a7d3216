// The game camera during a game: a camera that is also an entity of the game
// scene. The game mode makes it and hands it to the game layer and the world.
// Every step it asks the entity it follows where to stand for its mode:
// modes 0..8 (F1..F9) take the target's camera slot, 9 (F10, and a wrecked
// car) stays put and looks at the target, 10 (F11) and 11 (F12) the camera's
// own slot in the target's frame or world-aligned, 12 the target's own pose;
// 13 is left alone, 14 too and drawn orthographic, 15 the free camera,
// which sits at the free-camera position and orientation. A wall between
// the target and the camera pulls it in front of the wall.
#pragma once

#include "engine/core/dcCamera.h"
#include "engine/core/dcEntity.h"
#include "engine/physics/dcPhysicsShapes.h"
#include "game/layer/dcCameraSlot.h"

#include <cstdint>

class dcPhysicsGeom;
class dcPhysicsWorld;

class dcEntityCamera : public dcEntity, public dcCamera {
    DC_DECLARE_ENTITY(dcEntityCamera);

public:
    static constexpr int32_t kOrbitMode = 9;
    static constexpr int32_t kTargetPoseMode = 12;
    static constexpr int32_t kScriptMode = 13;
    static constexpr int32_t kOrthoMode = 14;
    static constexpr int32_t kFreeMode = 15;
    // How far in front of a wall the camera is put.
    static constexpr float kWallGap = 2.5f;

    dcEntityCamera();
    ~dcEntityCamera() override;

    int32_t mode = 0;
    // Used in modes 10 and 11.
    dcCameraSlot slot;
    // The entity the camera follows (0 for none).
    int32_t followId = 0;
    // The point the camera last aimed from.
    dcVector3 target = {0.0f, 0.0f, 0.0f};
    // Followed in mode 15, and kept up to date in every other mode.
    dcVector3 freePosition = {0.0f, 0.0f, 0.0f};
    dcQuaternion freeOrientation = {0.0f, 0.0f, 0.0f, 1.0f};
    // Set to 1 by the game mode that makes the camera: only the active one
    // reads keys, sets its viewport and places the audio listener.
    uint8_t flag = 0;
    // Copied from the slot of the mode in use; 0 hides the followed car.
    uint8_t viewCar = 1;
    // Set by the human driver while its look-back key is held.
    uint8_t lookBack = 0;

    // The free mode at the point, looking along the direction (which must
    // not be zero): the free pose and the camera's own at once, so the
    // first frame already shows it.
    void LookFreely(const dcVector3& position, const dcVector3& direction);
    // The function keys of this step (F1..F12, X with the free camera).
    void ReadKeys();
    // One step of dt seconds: follows the target in the current mode.
    void Step(float dt);
    // The wall test's contact: the camera moves in front of the wall when
    // the wall is nearer to the ray's start than the camera.
    void OnWallContact(const dcVector3& position, const dcVector3& normal);
    // Where the wall test collides its ray; the game layer's world when null.
    dcPhysicsWorld* physics = nullptr;
    dcPhysicsGeom* walls = nullptr;
    dcPhysicsRay& GetRay() { return m_ray; }

private:
    bool OnUserInput(void* payload, int32_t size, int32_t extra);
    bool OnUpdate(void* payload, int32_t size, int32_t extra);
    bool OnContact(void* payload, int32_t size, int32_t extra);
    dcEntity* Target() const;
    void WallTest(const dcVector3& from);

    dcPhysicsRay m_ray;
    // Where the last wall ray started.
    dcVector3 m_rayFrom = {0.0f, 0.0f, 0.0f};
};
