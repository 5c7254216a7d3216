// The game layer's input operation, run by the engine's input step (every
// fixed step, or once a frame while paused): "dcUserInput" to the entities,
// pause, Escape to the main menu, and the editing modes the tuning commands
// switch on (flare, sky light, car camera) and the free camera.
#pragma once

#include <cstdint>

class dcEntityCamera;
class dcGameLayer;
class dcInputDevice;
struct dcCameraSlot;

class dcGameInput {
public:
    // dt: the engine's frame time as the input step presents it.
    void Run(dcGameLayer& layer, float dt);

private:
    void EditFlare(dcGameLayer& layer, dcInputDevice& input, float dt);
    void EditLight(dcGameLayer& layer, dcInputDevice& input, float dt);
    void EditCarCamera(dcGameLayer& layer, dcInputDevice& input);
    void MoveFreeCamera(dcGameLayer& layer, dcInputDevice& input, float dt);
    // The slot the car-camera editing turns, null for none.
    dcCameraSlot* EditedSlot(dcGameLayer& layer, dcEntityCamera& camera);
};
