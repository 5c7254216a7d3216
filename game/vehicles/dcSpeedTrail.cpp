#include "game/vehicles/dcSpeedTrail.h"

#include "engine/render/VertexFormat.h"

#include <cmath>
#include <numbers>

namespace {

const VertexElement kTrailElements[6] = {
    {0, 0, 2, 0, 0, 0},  // position
    {0, 12, 2, 0, 3, 0}, // radial direction
    {0, 24, 2, 0, 3, 1}, // trail axis
    {0, 36, 0, 0, 5, 0}, // birth time
    {0, 40, 0, 0, 5, 1}, // width
    {0, 44, 0, 0, 5, 2}, // 1
};

// A section lives 3.1 of record time, which runs at 7 per second.
const dcTrailRings::Layout kLayout = {dcSpeedTrail::kRing, dcSpeedTrail::kRing,
                                      static_cast<int32_t>(sizeof(dcSpeedTrail::Vertex)), kTrailElements, 6,
                                      dcSpeedTrail::kVertices, dcSpeedTrail::kIndices, dcSpeedTrail::kIndexWrap,
                                      7.0f, 3.1f};

// The up axis turned about the unit axis d by angle a.
dcVector3 TurnUp(const dcVector3& d, float a)
{
    const dcVector3 up = {0.0f, 1.0f, 0.0f};
    const float c = std::cos(a);
    const float s = std::sin(a);
    return up * c + dcVec3Cross(d, up) * s + d * (dcVec3Dot(d, up) * (1.0f - c));
}

} // namespace

DC_DEFINE_ENTITY(dcSpeedTrail, dcTrail)

dcSpeedTrail::dcSpeedTrail(Video* video) : dcTrail(video, kLayout, "Trail.DCT", "dcSpeedTrail.DCS")
{
    static_assert(sizeof(Vertex) == 48);
}

void dcSpeedTrail::Update(const dcVector3& p, const dcVector3& d, float width, float)
{
    m_rings.Add([&](int32_t i, float time, void* out) {
        const dcVector3 n = TurnUp(d, static_cast<float>(i) * 2.0f * std::numbers::pi_v<float> / kRing);
        const Vertex v = {p.x, p.y, p.z, n.x, n.y, n.z, d.x, d.y, d.z, time + 0.1f, width, 1.0f};
        std::memcpy(out, &v, sizeof(v));
    });
}
