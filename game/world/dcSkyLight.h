// The three lights and the fog of the current sky, as the sky folder's
// "Lighting.MCS" stores them; the world shader constants are made from them.
#pragma once

#include "engine/core/dcColor.h"
#include "engine/core/dcQuaternion.h"

// 68 bytes, also the file layout.
struct dcSkyLight {
    // The light direction derives from it.
    dcQuaternion orientation = {0.0f, 0.0f, 0.0f, 1.0f};
    float intensity = 1.0f;
    dcColor ambient = {1.0f, 1.0f, 1.0f, 1.0f};
    dcColor diffuse = {1.0f, 1.0f, 1.0f, 1.0f};
    dcColor specular = {1.0f, 1.0f, 1.0f, 1.0f};
};
static_assert(sizeof(dcSkyLight) == 68, "a sky light is 68 bytes");

struct dcSkyLighting {
    dcSkyLight lights[3];
    float fogRange = 1.0f;
    dcColor fogColour = {1.0f, 1.0f, 1.0f, 1.0f};
    float fogIntensity = 1.0f;
};
