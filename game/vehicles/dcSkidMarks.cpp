/*
 * Lays a wheel's tyre marks as flat strips in two CPU-side arrays, reused from the start when
 * either runs out of room, and draws them with a fade. AddSegment extends the open strip, which is
 * the last one in m_strips, or starts a new one; the older strips whose vertices or indices a
 * write would overwrite are dropped first. Tick ages the strips and removes the dead ones, and
 * Render draws those that have triangles. m_vertexCount and m_indexCount are the next write
 * positions, not totals of live data.
 */
#include "game/vehicles/dcSkidMarks.h"

#include "engine/core/dcEngineMessages.h"
#include "engine/core/dcString.h"
#include "engine/render/Shader.h"
#include "engine/render/Texture.h"
#include "engine/render/VertexFormat.h"
#include "engine/render/Video.h"
#include "game/world/dcWorldMessages.h"

#include <algorithm>

namespace {

// The offsets have to follow dcSkidMarks::Vertex: three floats of position, then u and v from byte
// 12.
const VertexElement kSkidElements[2] = {
    {0, 0, 2, 0, 0, 0},  // position
    {0, 12, 1, 0, 5, 0}, // texture coordinate 0
};

// Both ranges are half-open: a strip at 10 with 4 vertices is hit by 2 written at 12, but not by 2
// written at 14. A count of 0 is taken as 1.
bool Overlaps(int32_t first, int32_t count, int32_t from, int32_t n)
{
    return first < from + n && from < first + std::max(count, 1);
}

} // namespace

DC_DEFINE_ENTITY(dcSkidMarks, dcEntity)

dcSkidMarks::dcSkidMarks(Video* video)
    : m_video(video), m_texVar(AddVar(dcString::FromChars("Tex0"), 4, 0)),
      m_alphaVar(AddVar(dcString::FromChars("Alpha"), 0, 0)),
      m_mesh(video, static_cast<int32_t>(sizeof(Vertex)), kVertices, kIndices, kSkidElements, 2),
      m_vertices(kVertices), m_indices(kIndices, 0)
{
    DC_MESSAGE(dcMsgUpdate, OnTick);
    DC_MESSAGE(dcMsgRender, Render);
    dcLoadEffectLook(m_video, *this, m_texVar, "Skid.DCT", "dcSkidMarks.DCS", m_texture, m_shader);
}

dcSkidMarks::~dcSkidMarks() = default;

// Linear below 20: a life of 10 gives 0.5, and a negative one is held at 0.
float dcSkidMarks::AlphaOf(float life)
{
    return life >= 20.0f ? 1.0f : std::max(0.0f, life * 0.05f);
}

void dcSkidMarks::DropOverlapped(int32_t vertices, int32_t indices)
{
    // Every strip but the one being extended loses its place when the ring
    // comes back over any part of it, not only over its start.
    const size_t keep = m_open && !m_strips.empty() ? m_strips.size() - 1 : m_strips.size();
    // Compacts in place and keeps the order, since the open strip has to stay last for back() to
    // find it.
    size_t out = 0;
    for (size_t i = 0; i < m_strips.size(); ++i) {
        const dcSkidStrip& s = m_strips[i];
        const bool hit = i < keep && (Overlaps(s.firstVertex, s.vertexCount, m_vertexCount, vertices) ||
                                      (indices > 0 && s.indexCount > 0 &&
                                       Overlaps(s.firstIndex, s.indexCount, m_indexCount, indices)));
        if (!hit)
            m_strips[out++] = s;
    }
    m_strips.resize(out);
}

void dcSkidMarks::WriteSection(const dcVector3& centre, const dcVector3& side)
{
    const dcVector3 a = centre - side * kHalfWidth;
    const dcVector3 b = centre + side * kHalfWidth;
    m_vertices[static_cast<size_t>(m_vertexCount)] = {a.x, a.y, a.z, 0.0f, m_length};
    m_vertices[static_cast<size_t>(m_vertexCount + 1)] = {b.x, b.y, b.z, 1.0f, m_length};
    m_vertexCount += 2;
    m_dirty = true;
}

void dcSkidMarks::StartStrip(const dcVector3& centre, const dcVector3& side)
{
    // Has to run before the new strip is pushed: m_open is not set yet, so the new strip would be
    // tested as well and, counted as one vertex at the write position, would drop itself.
    DropOverlapped(2, 0);
    dcSkidStrip strip;
    strip.firstVertex = m_vertexCount;
    strip.firstIndex = m_indexCount;
    strip.life = kLife;
    m_strips.push_back(strip);
    WriteSection(centre, side);
    m_strips.back().vertexCount = 2;
    m_lastPoint = centre;
    m_open = true;
}

void dcSkidMarks::AddSegment(const dcVector3& contact, const dcVector3& dir, const dcVector3& normal, float offset)
{
    dcVector3 forward = dcVec3Normalize(dir);
    dcVector3 side = dcVec3Normalize(dcVec3Cross(normal, forward));
    // A side that comes out with next to no length is replaced by the x axis, so that the section
    // still has a width.
    if (side.LengthSq() < 1e-12f)
        side = {1.0f, 0.0f, 0.0f};
    const dcVector3 centre = contact + forward * offset;

    if (!m_open || m_strips.empty()) {
        StartStrip(centre, side);
    } else {
        DropOverlapped(2, 6);
        m_length += (centre - m_lastPoint).Length() * 0.1f;
        m_lastPoint = centre;
        const int32_t f = m_vertexCount;
        WriteSection(centre, side);
        // Two triangles between the previous section (f - 2, f - 1) and the new one (f, f + 1):
        // with f = 2 the indices are 0, 2, 1 and 1, 2, 3.
        static constexpr int32_t kJoin[6] = {-2, 0, -1, -1, 0, 1};
        for (int32_t k = 0; k < 6; ++k)
            m_indices[static_cast<size_t>(m_indexCount + k)] = static_cast<uint16_t>(f + kJoin[k]);
        m_indexCount += 6;
        dcSkidStrip& strip = m_strips.back();
        strip.vertexCount = m_vertexCount - strip.firstVertex;
        strip.indexCount = m_indexCount - strip.firstIndex;
        strip.life = kLife;
    }
    // Either ring full for the next segment: go back to the start and carry
    // the strip on from the same cross-section there.
    if (m_indexCount + 6 > kIndices || m_vertexCount + 2 > kVertices) {
        // A strip begun at index 0 gets here after 1536 / 6 = 256 joins. Clearing m_open lets
        // StartStrip drop the strip just finished too, if it lies over the start. m_length is
        // kept, unlike in Break, so the texture runs on across the seam.
        m_vertexCount = 0;
        m_indexCount = 0;
        m_open = false;
        StartStrip(centre, side);
    }
}

void dcSkidMarks::Break()
{
    m_open = false;
    m_length = 0.0f;
}

void dcSkidMarks::Tick(float dt)
{
    for (dcSkidStrip& s : m_strips)
        s.life -= dt;
    // Looked up before the erase, while back() is still the open strip.
    const bool openAlive = m_open && !m_strips.empty() && m_strips.back().life > 0.0f;
    std::erase_if(m_strips, [](const dcSkidStrip& s) { return s.life <= 0.0f; });
    if (!openAlive)
        m_open = false;
}

bool dcSkidMarks::OnTick(void* payload, int32_t size, int32_t)
{
    if (payload && size >= static_cast<int32_t>(sizeof(float)))
        Tick(*static_cast<const float*>(payload));
    return true;
}

bool dcSkidMarks::Render(void* payload, int32_t size, int32_t)
{
    if (!payload || size < static_cast<int32_t>(sizeof(dcRenderParams)))
        return false;
    const auto* params = static_cast<const dcRenderParams*>(payload);
    // Reset before Prepare, so a pass that draws nothing reports 0.
    stripsDrawn = 0;
    if (!m_mesh.Prepare(m_shader.get(), params->passBit, m_dirty, m_vertices.data(), kVertices, m_indices.data(),
                        kIndices))
        return true;
    for (const dcSkidStrip& s : m_strips) {
        // A strip of a single section has no triangles yet.
        if (s.indexCount <= 0)
            continue;
        const float alpha = AlphaOf(s.life);
        SetVector(m_alphaVar, alpha);
        m_mesh.Draw(m_shader.get(), params->pass, {s.firstIndex, s.indexCount}, {s.firstVertex, s.vertexCount});
        ++stripsDrawn;
    }
    return true;
}
