/*
 * Gathers textured quads on the CPU and draws them as one indexed triangle batch. AddQuad appends
 * four vertices at m_count, the render message passes the filled part to the mesh, and the update
 * message sets the count back to zero. Quads must therefore be added after the update and before
 * the render. Drawing and lifetime are separate: the owning layer holds the object, while the
 * shared pointer only refers to it.
 */
#include "game/vehicles/dcCarShadow.h"

#include "engine/core/dcEngineMessages.h"
#include "engine/core/dcString.h"
#include "engine/render/IBuffer.h"
#include "engine/render/Shader.h"
#include "engine/render/Texture.h"
#include "engine/render/VertexFormat.h"
#include "engine/render/Video.h"
#include "game/layer/dcGameLayer.h"
#include "game/world/dcWorldMessages.h"

#include <vector>

namespace {

// The offsets must match Vertex: three 4-byte floats put the texture coordinate at byte 12.
const VertexElement kShadowElements[2] = {
    {0, 0, 2, 0, 0, 0},  // position
    {0, 12, 1, 0, 5, 0}, // texture coordinate 0
};

dcCarShadow* g_shadow = nullptr;

} // namespace

DC_DEFINE_ENTITY(dcCarShadow, dcEntity)

dcCarShadow::dcCarShadow(Video* video)
    : m_video(video), m_texVar(AddVar(dcString::FromChars("Tex0"), 4, 0)),
      m_mesh(video, static_cast<int32_t>(sizeof(Vertex)), kVertices, 6 * kQuads, kShadowElements, 2),
      m_vertices(kVertices)
{
    DC_MESSAGE(dcMsgUpdate, OnUpdate);
    DC_MESSAGE(dcMsgRender, Render);
    // The quads' index pattern never changes.
    std::vector<uint16_t> indices(6 * kQuads);
    // Each quad is two triangles sharing the edge between corners 1 and 2. Quad 1 gets 4, 5, 6, 5,
    // 7, 6; the highest index, 4 * 767 + 3 = 3071, fits 16 bits.
    for (int32_t q = 0; q < kQuads; ++q) {
        static constexpr int32_t kOrder[6] = {0, 1, 2, 1, 3, 2};
        for (int32_t k = 0; k < 6; ++k)
            indices[static_cast<size_t>(6 * q + k)] = static_cast<uint16_t>(4 * q + kOrder[k]);
    }
    m_mesh.UploadIndices(indices.data(), 6 * kQuads);
    dcLoadEffectLook(m_video, *this, m_texVar, "CarShadow.DCT", "dcCarShadow.DCS", m_texture, m_shader);
}

dcCarShadow::~dcCarShadow()
{
    if (m_owner)
        m_owner->DropPart(this);
    // A different object set as the shared one since then stays in place.
    if (g_shadow == this)
        g_shadow = nullptr;
}

void dcCarShadow::GiveTo(dcGameLayer& layer)
{
    // The former layer lets go first, so two layers never both hold this object.
    if (m_owner)
        m_owner->DropPart(this);
    m_owner = &layer;
    layer.AdoptPart(this);
}

dcCarShadow* dcCarShadow::Get()
{
    return g_shadow;
}

void dcCarShadow::Set(dcCarShadow* shadow)
{
    g_shadow = shadow;
}

bool dcCarShadow::AddQuad(const dcVector3 corners[4])
{
    if (m_count >= kQuads) {
        ++droppedQuads;
        return false;
    }
    // Corners run in rows, not round the outline: 0 and 3 are opposite, matching the index
    // pattern.
    static constexpr float kUV[4][2] = {{0, 0}, {0, 1}, {1, 0}, {1, 1}};
    Vertex* v = &m_vertices[static_cast<size_t>(4 * m_count)];
    for (int32_t i = 0; i < 4; ++i)
        v[i] = {corners[i].x, corners[i].y, corners[i].z, kUV[i][0], kUV[i][1]};
    ++m_count;
    m_dirty = true;
    return true;
}

bool dcCarShadow::OnUpdate(void*, int32_t, int32_t)
{
    // Only the count is reset; old vertices stay in the buffer until new quads overwrite them.
    m_count = 0;
    return true;
}

bool dcCarShadow::Render(void* payload, int32_t size, int32_t)
{
    if (!payload || size < static_cast<int32_t>(sizeof(dcRenderParams)))
        return false;
    const auto* params = static_cast<const dcRenderParams*>(payload);
    if (m_count == 0) {
        quadsDrawn = 0;
        return true;
    }
    // The frame's other passes are not the shadow's: they leave the count of
    // its draw alone.
    if (!m_mesh.Prepare(m_shader.get(), params->passBit, m_dirty, m_vertices.data(), 4 * m_count, nullptr, 0))
        return true;
    // Three quads, for example, draw 18 indices over 12 vertices.
    m_mesh.Draw(m_shader.get(), params->pass, {0, 6 * m_count}, {0, 4 * m_count});
    quadsDrawn = m_count;
    return true;
}
