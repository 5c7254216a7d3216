// The demo city's streets: carriageways with their lane markings and zebra
// crossings, the junctions' squares, the bridges over the canal; the road
// graph of every lane with the turns at the junctions, the traffic lamps
// that stop it, the street lights along the pavements and the pedestrian
// graph of every pavement with its crossings.
#pragma once

#include "tools/dcmkdata/DemoCityMesh.h"

#include <cstdint>
#include <string>
#include <vector>

namespace democity {

// Statics and collision of the carriageways, junctions and bridges.
void WriteStreets(CityWriter& w);

// A traffic lamp to stand at the stop line of one lane.
struct LampSpot {
    int32_t group = 0;
    int32_t phase = 0;
    int32_t nodeId = 0;
    Vec3 at;
    float yaw = 0.0f;
};
// The road graph of every lane into the file; the lamps its lit junctions
// need.
std::vector<LampSpot> WriteRoadGraph(fixtures::DcwFile& file);
void WriteTrafficLamps(CityWriter& w, const std::vector<LampSpot>& lamps);
void WriteStreetLights(CityWriter& w);
// The pedestrian graph of the pavements into the file.
void WritePedGraph(fixtures::DcwFile& file);

// The lamp mesh of the street lights, also standing on the harbour's apron
// and in the squares.
int32_t StreetLampMesh(CityWriter& w);

} // namespace democity
