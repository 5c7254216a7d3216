/*
 * Gives the shared trail code the vertex format, buffer sizes, ageing rate and look of a smoke
 * tube; the ring buffers, ageing and drawing are all inherited from dcTrail.
 */
#include "game/vehicles/dcSmokeTrail.h"

#include "engine/render/VertexFormat.h"

namespace {

// Offsets follow dcSmokeTrail::Vertex, whose last float starts at byte 40.
const VertexElement kSmokeElements[6] = {
    {0, 0, 2, 0, 0, 0},  // position
    {0, 12, 2, 0, 3, 0}, // normal
    {0, 24, 1, 0, 5, 0}, // u, v
    {0, 32, 0, 0, 5, 1},
    {0, 36, 0, 0, 5, 2},
    {0, 40, 0, 0, 5, 3},
};

// 80 sections fill the indices; record time runs at one per second.
const dcTrailRings::Layout kLayout = {dcSmokeTrail::kRing, dcSmokeTrail::kSides,
                                      static_cast<int32_t>(sizeof(dcSmokeTrail::Vertex)), kSmokeElements, 6,
                                      dcSmokeTrail::kVertices, dcSmokeTrail::kIndices, dcSmokeTrail::kIndices,
                                      1.0f, 3.1f};

} // namespace

DC_DEFINE_ENTITY(dcSmokeTrail, dcTrail)

dcSmokeTrail::dcSmokeTrail(Video* video) : dcTrail(video, kLayout, "SmokeTrail.DCT", "dcSmokeTrail.DCS")
{
    // Guards the element table above: padding or a new field would shift the stride.
    static_assert(sizeof(Vertex) == 44);
}

void dcSmokeTrail::AddPoint(const dcVector3&, float, float)
{
}
