// The demo city's landmarks and edges: the pavement and tram line round the
// ring, the hills beyond it, the harbour's quays, piers, lighthouse and
// cranes over the sea, the canal's water, Central Station on its forecourt,
// West Park with its pond and fountain, Market Square with its statue and
// stalls, City Hall with its clock tower, the Canal Basin and the Old Town
// square; and the trees, lamps, barriers, phone boxes and pick-up stands
// that stand about them.
#pragma once

#include "tools/dcmkdata/DemoCityBlocks.h"
#include "tools/dcmkdata/DemoCityMesh.h"

#include <vector>

namespace democity {

// Statics and collision of everything above, and the invisible walls at
// the world's edge.
void WriteLandmarks(CityWriter& w, std::vector<Footprint>& built);
// The props: trees, lamps, barriers, phone boxes, parking meters and the
// speed camera; the pick-up stands come after every other prop.
void WriteLandmarkProps(CityWriter& w);
void WritePickUpStands(CityWriter& w);
// The tram line's rail graph (one loop, trams keep to the first link) and
// the barges' path graph and decorations.
void WriteRails(fixtures::DcwFile& file);
void WriteWaterways(fixtures::DcwFile& file);

} // namespace democity
