// The vertex of the effect quads (decals, particles): the decal batch
// stores its records in it and the effect renderers draw it as it is.
#pragma once

#include "engine/core/dcVector.h"

#include <cstdint>

// 24 bytes: position, ARGB colour, texture coordinate.
struct dcEffectVertex {
    dcVector3 position;
    uint32_t colour;
    float u;
    float v;
};
static_assert(sizeof(dcEffectVertex) == 24, "effect vertices are 24 bytes");
