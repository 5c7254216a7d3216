// The headless video device of the fuzz targets that read into device
// resources (textures, shaders, meshes): made once on first use, with the
// shader and texture folders the targets write their files into and the
// support files served there, and kept for the life of the process.
#pragma once

#include <cstdint>

class D3D9Video;

namespace fuzzkit {

// "Shaders" and "Textures" are the folders the factories search.
constexpr const char* kShaderFolder = "Shaders";
constexpr const char* kTextureFolder = "Textures";

// Null when no headless device can be made on this machine.
D3D9Video* Video();

// The device keeps every fixed-function program it generated, one per state
// the descriptions asked for; a fuzzed description asks for new ones all
// the time. Past `keep` programs they are all dropped (unbound first) and
// the state starts afresh, so a long run stays within its memory.
void TrimFixedFunction(D3D9Video* video, int32_t keep);

} // namespace fuzzkit
