// The messages of the game's frame that every drawable entity takes: the
// per-frame visibility test, the render pass and the game reset, and the
// record a world object gives about itself for occlusion drawing.
#pragma once

#include "engine/core/dcCamera.h"
#include "engine/core/dcMatrix.h"

#include <cstdint>

// "dcGameReset": the end of a game; the 1-byte payload is not read.
extern const int32_t dcMsgGameReset;

// Payload of "dcVisTest". The sender puts visible 0; an entity in view sets
// it to 1. A receiver that draws itself by another road (the world objects,
// through the world batches) clears listed, so it gets no "dcRender".
struct dcVisTestParams {
    dcCamera* camera;
    int32_t firstPass;
    int32_t passCount;
    uint8_t visible;
    uint8_t listed;
};

// Payload of "dcRender": the pass to draw and its bit (1 << pass), which
// receivers test against their shaders' pass masks.
struct dcRenderParams {
    dcCamera* camera;
    int32_t pass;
    int32_t passBit;
};

// The bit of a render pass; passes wrap at 32 as the shaders' masks do.
inline int32_t dcPassBit(int32_t pass)
{
    return static_cast<int32_t>(1u << (static_cast<uint32_t>(pass) % 32u));
}

// Answer to "dcOcclusionData": the mesh's local box, the placing matrix with
// the translation in the fourth row, and the object's weight.
struct dcOcclusionRenderInfo {
    dcBox box;
    dcMatrix matrix;
    float weight;
};
