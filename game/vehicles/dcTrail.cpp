/*
 * Keeps trails as records of vertex rings in two reused arrays, and wraps them in a scene entity.
 * Add writes a ring through the caller's writer and joins it to the open record, which is the last
 * in m_records; Tick moves each record's clock on and trims expired sections from its front;
 * Render draws the rest with that clock in the timer variable. The write positions are shared by
 * the records, so older ones are dropped before their space is written again.
 */
#include "game/vehicles/dcTrail.h"

#include "engine/core/dcEngineMessages.h"
#include "engine/core/dcString.h"
#include "engine/render/Shader.h"
#include "engine/render/Texture.h"
#include "game/world/dcWorldMessages.h"

#include <algorithm>

namespace {

// Half-open ranges, and an empty record range is never hit: 30 entries at 15 cover 15 to 44, so a
// write from 45 misses them.
bool Overlaps(int32_t first, int32_t count, int32_t from, int32_t n)
{
    return count > 0 && first < from + n && from < first + count;
}

} // namespace

// m_vertices is sized with m_stride, so m_stride has to stay declared before it. Vertices are raw
// bytes because the stride differs from trail to trail.
dcTrailRings::dcTrailRings(Video* video, const Layout& layout)
    : m_layout(layout), m_stride(static_cast<size_t>(layout.stride)),
      m_mesh(video, layout.stride, layout.vertices, layout.indices, layout.elements, layout.elementCount),
      m_vertices(static_cast<size_t>(layout.vertices) * m_stride, 0), m_indices(static_cast<size_t>(layout.indices), 0)
{
}

void dcTrailRings::DropOverlapped(int32_t vertices, int32_t indices)
{
    const size_t keep = m_open && !m_records.empty() ? m_records.size() - 1 : m_records.size();
    size_t out = 0;
    for (size_t i = 0; i < m_records.size(); ++i) {
        dcTrailRecord& r = m_records[i];
        const bool hit = i < keep &&
                         (Overlaps(r.firstVertex, std::max(r.vertexCount, m_layout.ring), m_vertexCount, vertices) ||
                          Overlaps(r.firstIndex, r.indexCount, m_indexCount, indices));
        if (!hit) {
            // Skips moving a record onto itself, which could lose its expiry queue.
            if (out != i)
                m_records[out] = std::move(r);
            ++out;
        }
    }
    m_records.resize(out);
}

void dcTrailRings::AddRing(const RingWriter& write)
{
    const int32_t ring = m_layout.ring;
    const int32_t sectionIndices = SectionIndices();
    const bool opening = !m_open || m_records.empty();
    DropOverlapped(ring, opening ? 0 : sectionIndices);
    if (opening) {
        dcTrailRecord r;
        r.firstVertex = m_vertexCount;
        r.firstIndex = m_indexCount;
        m_records.push_back(std::move(r));
    }
    // Taken only after the push_back above, which may reallocate m_records.
    dcTrailRecord& r = m_records.back();
    for (int32_t i = 0; i < ring; ++i)
        write(i, r.time, &m_vertices[static_cast<size_t>(m_vertexCount + i) * m_stride]);
    m_vertexCount += ring;
    m_dirty = true;
    if (opening) {
        // The first ring of a record has no triangles.
        m_open = true;
        r.vertexCount = m_vertexCount - r.firstVertex;
        return;
    }
    // m_vertexCount is already past the new ring: with rings of 15 and a count of 30, prev is 0
    // and next is 15.
    const int32_t prev = m_vertexCount - 2 * ring;
    const int32_t next = m_vertexCount - ring;
    uint16_t* idx = &m_indices[static_cast<size_t>(m_indexCount)];
    for (int32_t n = 0; n < m_layout.sides; ++n) {
        // With 15 sides on a ring of 15 the last quad joins vertex 14 back to 0. With 10 sides on
        // a ring of 11 the modulo never wraps, and the seam vertex closes the tube.
        const int32_t m = (n + 1) % ring;
        const int32_t tri[6] = {prev + m, prev + n, next + n, next + n, next + m, prev + m};
        for (int32_t k = 0; k < 6; ++k)
            idx[6 * n + k] = static_cast<uint16_t>(tri[k]);
    }
    m_indexCount += sectionIndices;
    r.vertexCount = m_vertexCount - r.firstVertex;
    r.indexCount = m_indexCount - r.firstIndex;
    // The record's time only grows while dt is not negative, so the queue stays sorted and Tick
    // need only look at its front.
    r.sectionExpiry.push_back(r.time + m_layout.sectionLife);
}

void dcTrailRings::Add(const RingWriter& write)
{
    AddRing(write);
    // With 90 indices a section and a wrap at 7186, 79 sections (7110) go on and 80 (7200) wrap.
    if (m_indexCount >= m_layout.indexWrap || m_vertexCount + m_layout.ring > m_layout.vertices ||
        m_indexCount + SectionIndices() > m_layout.indices) {
        m_vertexCount = 0;
        m_indexCount = 0;
        m_open = false;
        // The writer runs a second time for the same ring, now with a record time of 0, so it must
        // be repeatable and take its times from the argument. The repeated ring lets the next
        // section continue without a gap.
        AddRing(write);
    }
}

void dcTrailRings::Tick(float dt)
{
    const int32_t ring = m_layout.ring;
    const int32_t sectionIndices = SectionIndices();
    for (dcTrailRecord& r : m_records) {
        r.time += m_layout.timeRate * dt;
        // Each expired section takes one ring with it, and the ring after it stays as the start of
        // the next section. With rings of 15, 45 vertices and 180 indices become 30 and 90.
        while (!r.sectionExpiry.empty() && r.sectionExpiry.front() < r.time) {
            r.sectionExpiry.pop_front();
            r.firstVertex += ring;
            r.vertexCount -= ring;
            r.firstIndex += sectionIndices;
            r.indexCount -= sectionIndices;
        }
    }
    const bool hadOpen = m_open && !m_records.empty();
    const dcTrailRecord* newest = hadOpen ? &m_records.back() : nullptr;
    // Worked out before the erase, which invalidates the pointer. A lone ring dies once its time
    // passes 1, while an older record may still hold sections; if m_open stayed set, the next ring
    // would be joined to that older record.
    const bool newestDies = newest && newest->sectionExpiry.empty() && newest->time > 1.0f;
    std::erase_if(m_records, [](const dcTrailRecord& r) { return r.sectionExpiry.empty() && r.time > 1.0f; });
    if (newestDies)
        m_open = false;
}

int32_t dcTrailRings::Render(Shader* shader, ShaderVarBlock& block, int32_t timerVar, const dcRenderParams& params)
{
    if (!m_mesh.Prepare(shader, params.passBit, m_dirty, m_vertices.data(), m_layout.vertices, m_indices.data(),
                        m_layout.indices))
        return 0;
    int32_t drawn = 0;
    for (const dcTrailRecord& r : m_records) {
        if (r.indexCount <= 0)
            continue;
        // Every record has its own clock starting at 0, so the timer has to be set before each
        // draw.
        block.SetVector(timerVar, r.time);
        m_mesh.Draw(shader, params.pass, {r.firstIndex, r.indexCount}, {r.firstVertex, r.vertexCount});
        ++drawn;
    }
    return drawn;
}

DC_DEFINE_ENTITY(dcTrail, dcEntity)

dcTrail::dcTrail(Video* video, const dcTrailRings::Layout& layout, const char* textureFile, const char* shaderFile)
    : m_rings(video, layout), m_texVar(AddVar(dcString::FromChars("Tex0"), 4, 0)),
      m_timerVar(AddVar(dcString::FromChars("Timer"), 0, 0))
{
    DC_MESSAGE(dcMsgUpdate, OnTick);
    DC_MESSAGE(dcMsgRender, Render);
    dcLoadEffectLook(video, *this, m_texVar, textureFile, shaderFile, m_texture, m_shader);
}

dcTrail::~dcTrail() = default;

bool dcTrail::OnTick(void* payload, int32_t size, int32_t)
{
    // The cast keeps the comparison signed, so a negative size is rejected. A payload that is too
    // small is ignored, yet the message still returns true, unlike in Render.
    if (payload && size >= static_cast<int32_t>(sizeof(float)))
        Tick(*static_cast<const float*>(payload));
    return true;
}

bool dcTrail::Render(void* payload, int32_t size, int32_t)
{
    if (!payload || size < static_cast<int32_t>(sizeof(dcRenderParams)))
        return false;
    recordsDrawn = m_rings.Render(m_shader.get(), *this, m_timerVar, *static_cast<const dcRenderParams*>(payload));
    return true;
}
