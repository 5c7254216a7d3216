// A car type turning in a window of the screen, seen from the type's select
// camera and lit by the in-game layer's world (its showroom sky): the unlock
// screen's new car and the lobby's car choice.
#pragma once

#include "engine/core/dcMatrix.h"
#include "engine/core/dcVector.h"

#include <cstdint>

class dcCamera;
struct dcCarType;

struct dcCarPreviewView {
    // The window, in screen pixels.
    dcRect window;
    float fieldOfView = 0.0f;
    // Where the car stands in front of the camera.
    dcVector3 place = {0.0f, 0.0f, 0.0f};
    // What of the window is cleared first (ClearFlags).
    uint32_t clearFlags = 0;
};

// Draws the type turned by angle about the vertical axis; false (nothing
// drawn) without a GUI video device or when the layer's world is on another.
bool dcDrawCarPreview(dcCamera& camera, dcCarType& type, const dcCarPreviewView& view, float angle);
