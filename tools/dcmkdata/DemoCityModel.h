// The demo city built in memory once: its world file, the footprints of
// everything built in it (for the visibility cells and the map) and the
// object boxes of its static objects.
#pragma once

#include "tools/dcmkdata/DemoCityBlocks.h"
#include "tools/fixtures/DcwWriter.h"

#include <array>
#include <vector>

namespace democity {

struct CityModel {
    fixtures::DcwFile file;
    std::vector<Footprint> built;
    // Per static object: min x, y, z, max x, y, z.
    std::vector<std::array<float, 6>> staticBounds;
};

const CityModel& TheCity();

// The visibility cells of the city, "Misc\World.DCV".
std::string CityCells(const CityModel& city);

} // namespace democity
