// The demo city's surfaces: its shader (lit by the sky, hazed by its fog
// with distance, windows that light up as the sky darkens) and the
// textures its materials name, each painted from repeatable noise with its
// whole mip chain. A texel's alpha below full marks a window that glows at
// night.
#pragma once

#include "tools/fixtures/ZipWriter.h"

#include <vector>

// Facade textures hold this many window bays across and floors up; the
// writer lays a bay over kDemoBay units and a floor over kDemoFloor.
constexpr int32_t kDemoFacadeCells = 4;
constexpr float kDemoBay = 40.0f;
constexpr float kDemoFloor = 45.0f;

void dcAppendDemoCitySurfaces(std::vector<fixtures::ZipMember>& members);
