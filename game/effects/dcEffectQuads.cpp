/*
 * Copies a caller's quads into a dynamic vertex ring and draws them with a fixed index buffer, in
 * as many draws as the capacity demands. The index buffer is written once in the constructor and
 * serves every draw. Without a device no resources exist and Draw returns 0.
 */
#include "game/effects/dcEffectQuads.h"

#include "engine/render/IBuffer.h"
#include "engine/render/Shader.h"
#include "engine/render/VBuffer.h"
#include "engine/render/VertexFormat.h"
#include "engine/render/Video.h"

#include <algorithm>
#include <cstring>

namespace {

const VertexElement kElements[3] = {
    {0, 0, 2, 0, 0, 0},   // three floats, position
    {0, 12, 4, 0, 10, 0}, // packed colour
    {0, 16, 1, 0, 5, 0},  // two floats, texture coordinate 0
};

} // namespace

// The upper bound of 16384 quads keeps the vertex count within 65536; a capacity of 0 or less
// becomes 1, so the loop in Draw always advances.
dcEffectQuads::dcEffectQuads(Video* video, int32_t capacity)
    : m_video(video), m_capacity(std::clamp(capacity, 1, 0x10000 / 4))
{
    if (!m_video)
        return;
    m_ring = m_video->CreateDynamicVBuffer(static_cast<int32_t>(sizeof(dcEffectVertex)), 4 * m_capacity, true);
    m_indices.reset(m_video->CreateIBuffer(6 * m_capacity, 4 * m_capacity, false, true));
    m_format.reset(m_video->CreateVertexFormat(kElements, 3));
    if (m_indices && m_indices->Lock({0, 6 * m_capacity}, 0)) {
        // Both triangles start at corner 0, which fits corners given in order around the quad.
        static constexpr int32_t kOrder[6] = {0, 1, 2, 0, 2, 3};
        for (int32_t q = 0; q < m_capacity; ++q)
            for (int32_t k = 0; k < 6; ++k)
                *m_indices->Element(6 * q + k) = 4 * q + kOrder[k];
        m_indices->Unlock();
    }
}

dcEffectQuads::~dcEffectQuads()
{
    delete m_ring.buffer;
}

// Tests the bits from the lowest up: a mask of 12 (bits 2 and 3) gives 2. The unsigned shift keeps
// bit 31 well defined.
int32_t dcEffectQuads::FirstPass(Shader* shader)
{
    const int32_t mask = shader ? shader->GetPassMask() : 0;
    for (int32_t p = 0; p < 32; ++p)
        if (mask & static_cast<int32_t>(1u << p))
            return p;
    return -1;
}

// With a capacity of 100, 250 quads go out as 100, 100 and 50. A failed lock ends the loop, so the
// result can be less than what was asked for.
int32_t dcEffectQuads::Draw(const dcEffectVertex* vertices, int32_t quads, Shader* shader, int32_t pass)
{
    if (!m_video || !m_ring.buffer || !m_indices || !shader || quads <= 0)
        return 0;
    int32_t drawn = 0;
    while (drawn < quads) {
        const int32_t n = std::min(quads - drawn, m_capacity);
        void* p = m_ring.Lock(4 * n);
        if (!p)
            break;
        std::memcpy(p, vertices + 4 * drawn, sizeof(dcEffectVertex) * 4 * static_cast<size_t>(n));
        m_ring.Unlock();
        m_video->SetStreamSource(0, m_ring.buffer);
        m_video->SetIndices(m_indices.get());
        m_video->SetVertexFormat(m_format.get());
        m_video->SetShader(shader, pass);
        m_video->DrawIndexed({0, 6 * n}, {0, 4 * n}, PrimitiveType::TriangleList);
        m_ring.Advance(4 * n);
        drawn += n;
    }
    return drawn;
}
