// The demo city's blocks: their pavements, kerbs and quays, and the
// buildings standing on them (terraces, corner houses round a courtyard,
// towers on their podiums in the centre, gabled houses along the canal),
// with facades of windows over shop fronts, parapets and roofs.
#pragma once

#include "tools/dcmkdata/DemoCityMesh.h"

#include <array>
#include <vector>

namespace democity {

// Every block's ground and, on the blocks of houses, its buildings; the
// footprints of everything built (x0, z0, x1, z1, height) come back for
// the visibility cells and the map.
struct Footprint {
    float x0, z0, x1, z1, top;
};
void WriteBlocks(CityWriter& w, std::vector<Footprint>& built);

// A building of plain walls on a footprint: facade material, ground floor
// of shops on the sides along the building line, a parapet and a roof.
struct BuildingStyle {
    int32_t facade = -1;
    int32_t ground = -1; // -1: the facade from the ground up
    int32_t roof = -1;
    int32_t coping = -1;
    float u0 = 0.0f;
    float v0 = 0.0f;
};
void WriteBuilding(CityWriter& w, float x0, float z0, float x1, float z1, float base, float top,
                   const BuildingStyle& style, const std::array<bool, 4>& shopSides, int32_t owner);

} // namespace democity
