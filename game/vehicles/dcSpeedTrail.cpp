#include "game/vehicles/dcSpeedTrail.h"

#include "engine/core/dcEngineMessages.h"
#include "engine/core/dcString.h"
#include "engine/render/Shader.h"
#include "engine/render/Texture.h"
#include "engine/render/VertexFormat.h"
#include "engine/render/Video.h"
#include "game/world/dcWorldMessages.h"

#include <algorithm>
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

// The up axis turned about the unit axis d by angle a.
dcVector3 TurnUp(const dcVector3& d, float a)
{
    const dcVector3 up = {0.0f, 1.0f, 0.0f};
    const float c = std::cos(a);
    const float s = std::sin(a);
    return up * c + dcVec3Cross(d, up) * s + d * (dcVec3Dot(d, up) * (1.0f - c));
}

bool Overlaps(int32_t first, int32_t count, int32_t from, int32_t n)
{
    return count > 0 && first < from + n && from < first + count;
}

} // namespace

DC_DEFINE_ENTITY(dcSpeedTrail, dcEntity)

dcSpeedTrail::dcSpeedTrail(Video* video)
    : m_video(video), m_texVar(AddVar(dcString::FromChars("Tex0"), 4, 0)),
      m_timerVar(AddVar(dcString::FromChars("Timer"), 0, 0)),
      m_mesh(video, static_cast<int32_t>(sizeof(Vertex)), kVertices, kIndices, kTrailElements, 6),
      m_vertices(kVertices), m_indices(kIndices, 0)
{
    static_assert(sizeof(Vertex) == 48);
    DC_MESSAGE(dcMsgUpdate, OnTick);
    DC_MESSAGE(dcMsgRender, Render);
    dcLoadEffectLook(m_video, *this, m_texVar, "Trail.DCT", "dcSpeedTrail.DCS", m_texture, m_shader);
}

dcSpeedTrail::~dcSpeedTrail() = default;

void dcSpeedTrail::DropOverlapped(int32_t vertices, int32_t indices)
{
    // Records other than the one being extended go when the ring comes back
    // over any part of them.
    const size_t keep = m_open && !m_records.empty() ? m_records.size() - 1 : m_records.size();
    size_t out = 0;
    for (size_t i = 0; i < m_records.size(); ++i) {
        dcTrailRecord& r = m_records[i];
        const bool hit = i < keep && (Overlaps(r.firstVertex, std::max(r.vertexCount, kRing), m_vertexCount, vertices) ||
                                      Overlaps(r.firstIndex, r.indexCount, m_indexCount, indices));
        if (!hit) {
            if (out != i)
                m_records[out] = std::move(r);
            ++out;
        }
    }
    m_records.resize(out);
}

void dcSpeedTrail::AddRing(const dcVector3& p, const dcVector3& d, float width)
{
    const bool opening = !m_open || m_records.empty();
    DropOverlapped(kRing, opening ? 0 : kSectionIndices);
    if (opening) {
        dcTrailRecord r;
        r.firstVertex = m_vertexCount;
        r.firstIndex = m_indexCount;
        m_records.push_back(std::move(r));
    }
    dcTrailRecord& r = m_records.back();
    for (int32_t i = 0; i < kRing; ++i) {
        const dcVector3 n = TurnUp(d, static_cast<float>(i) * 2.0f * std::numbers::pi_v<float> / kRing);
        m_vertices[static_cast<size_t>(m_vertexCount + i)] = {p.x, p.y, p.z, n.x,  n.y,   n.z,
                                                              d.x, d.y, d.z, r.time + 0.1f, width, 1.0f};
    }
    m_vertexCount += kRing;
    m_dirty = true;
    if (opening) {
        m_open = true;
        r.vertexCount = m_vertexCount - r.firstVertex;
        return;
    }
    const int32_t prev = m_vertexCount - 2 * kRing;
    const int32_t next = m_vertexCount - kRing;
    uint16_t* idx = &m_indices[static_cast<size_t>(m_indexCount)];
    for (int32_t n = 0; n < kRing; ++n) {
        const int32_t m = (n + 1) % kRing;
        const int32_t tri[6] = {prev + m, prev + n, next + n, next + n, next + m, prev + m};
        for (int32_t k = 0; k < 6; ++k)
            idx[6 * n + k] = static_cast<uint16_t>(tri[k]);
    }
    m_indexCount += kSectionIndices;
    r.vertexCount = m_vertexCount - r.firstVertex;
    r.indexCount = m_indexCount - r.firstIndex;
    r.sectionExpiry.push_back(r.time + 3.1f);
}

void dcSpeedTrail::Update(const dcVector3& p, const dcVector3& d, float width, float)
{
    AddRing(p, d, width);
    // Either ring full for the next section: start again at the buffers'
    // start with a ring at the same point, opening a new record.
    if (m_indexCount >= kIndexWrap || m_vertexCount + kRing > kVertices) {
        m_vertexCount = 0;
        m_indexCount = 0;
        m_open = false;
        AddRing(p, d, width);
    }
}

void dcSpeedTrail::Tick(float dt)
{
    for (dcTrailRecord& r : m_records) {
        r.time += 7.0f * dt;
        while (!r.sectionExpiry.empty() && r.sectionExpiry.front() < r.time) {
            r.sectionExpiry.pop_front();
            r.firstVertex += kRing;
            r.vertexCount -= kRing;
            r.firstIndex += kSectionIndices;
            r.indexCount -= kSectionIndices;
        }
    }
    const bool hadOpen = m_open && !m_records.empty();
    const dcTrailRecord* newest = hadOpen ? &m_records.back() : nullptr;
    const bool newestDies = newest && newest->sectionExpiry.empty() && newest->time > 1.0f;
    std::erase_if(m_records, [](const dcTrailRecord& r) { return r.sectionExpiry.empty() && r.time > 1.0f; });
    if (newestDies)
        m_open = false;
}

bool dcSpeedTrail::OnTick(void* payload, int32_t size, int32_t)
{
    if (payload && size >= static_cast<int32_t>(sizeof(float)))
        Tick(*static_cast<const float*>(payload));
    return true;
}

bool dcSpeedTrail::Render(void* payload, int32_t size, int32_t)
{
    if (!payload || size < static_cast<int32_t>(sizeof(dcRenderParams)))
        return false;
    const auto* params = static_cast<const dcRenderParams*>(payload);
    recordsDrawn = 0;
    if (!m_mesh.Prepare(m_shader.get(), params->passBit, m_dirty, m_vertices.data(), kVertices, m_indices.data(),
                        kIndices))
        return true;
    for (const dcTrailRecord& r : m_records) {
        if (r.indexCount <= 0)
            continue;
        SetVector(m_timerVar, r.time);
        m_mesh.Draw(m_shader.get(), params->pass, {r.firstIndex, r.indexCount}, {r.firstVertex, r.vertexCount});
        ++recordsDrawn;
    }
    return true;
}
