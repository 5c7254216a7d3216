/*
 * Draws the ground decals of a frame. Each set lists numbers into the shared decal batch; Render
 * adds up the lists, has Fill copy the numbered records into the vertex ring under one lock, and
 * then draws each set's run of quads from the prebuilt index buffer. BeginFrame empties batch and
 * lists together, so it has to run before the frame's decals are submitted. Without a device
 * nothing is created and Render only counts.
 */
#include "game/effects/dcDecalRenderer.h"

#include "engine/core/dcLogger.h"
#include "engine/render/IBuffer.h"
#include "engine/render/Shader.h"
#include "engine/render/VBuffer.h"
#include "engine/render/VertexFormat.h"
#include "engine/render/Video.h"
#include "game/effects/dcEffectQuads.h"

#include <algorithm>
#include <cstring>

namespace {

// The offsets have to match dcEffectVertex, whose size is the ring's stride: position at byte 0,
// colour at 12, texture coordinates at 16.
const VertexElement kElements[3] = {
    {0, 0, 2, 0, 0, 0},   // three floats, position
    {0, 12, 4, 0, 10, 0}, // packed colour
    {0, 16, 1, 0, 5, 0},  // two floats, texture coordinate 0
};

// Frames whose surplus is logged; later ones are only counted.
constexpr int32_t kLoggedDrops = 16;

} // namespace

dcDecalRenderer::dcDecalRenderer(Video* video)
    : m_video(video), m_texVar(AddVar(dcString::FromChars("Tex0"), 4, 0))
{
    if (!m_video)
        return;
    m_format.reset(m_video->CreateVertexFormat(kElements, 3));
    m_ring = m_video->CreateDynamicVBuffer(static_cast<int32_t>(sizeof(dcEffectVertex)), kVertices, true);
    m_indices.reset(m_video->CreateIBuffer(6 * kQuads, kVertices, false, true));
    // Quad q is the triangles 4q, 4q+1, 4q+2 and 4q+1, 4q+3, 4q+2.
    if (m_indices && m_indices->Lock({0, 6 * kQuads}, 0)) {
        // Corners run in strip order here, so 1 and 2 are the shared diagonal; dcEffectQuads
        // expects corners around the quad instead, and records for one do not suit the other. Quad
        // 2 gets the indices 8, 9, 10, 9, 11, 10.
        static constexpr int32_t kOrder[6] = {0, 1, 2, 1, 3, 2};
        for (int32_t q = 0; q < kQuads; ++q)
            for (int32_t k = 0; k < 6; ++k)
                *m_indices->Element(6 * q + k) = 4 * q + kOrder[k];
        m_indices->Unlock();
    }
}

dcDecalRenderer::~dcDecalRenderer()
{
    // The ring holds its buffer as a plain pointer, which this renderer owns; the other resources
    // go with their unique_ptr members.
    delete m_ring.buffer;
}

void dcDecalRenderer::BeginFrame(dcCamera*, float dt)
{
    ++beginFrames;
    lastDt = dt;
    // The sets' lists are numbers into this batch, so both are emptied in the same call.
    dcDecalBatch::Clear();
    for (dcDecalSet* set : m_sets)
        set->submitted.clear();
}

// The renderer owns the shader; the caller gets a borrowed pointer that lasts as long as the
// renderer.
Shader* dcDecalRenderer::LoadShader(const dcString& fileName)
{
    if (!m_video)
        return nullptr;
    Shader* shader = m_video->LoadShader(fileName);
    if (!shader)
        return nullptr;
    shader->SetParent(this);
    m_shaders.emplace_back(shader);
    return shader;
}

// m_counts grows with m_sets so that one index serves both. The set must outlive the renderer's
// use, as every frame reads its list. A null set is ignored.
void dcDecalRenderer::AddDecalSet(dcDecalSet* set)
{
    if (set) {
        m_sets.push_back(set);
        m_counts.push_back(0);
    }
}

// Packs the quads without gaps, in registration order. With three sets of 10000 decals and room
// for 16384, the first gets 10000, the second 6384 and the third 0. Skipped numbers take no room.
int32_t dcDecalRenderer::Fill(dcEffectVertex* out, int32_t quads)
{
    int32_t written = 0;
    for (size_t s = 0; s < m_sets.size(); ++s) {
        int32_t taken = 0;
        for (int32_t n : m_sets[s]->submitted) {
            if (written == quads)
                break;
            // A number the batch does not hold (a set kept across a cleared
            // batch) draws nothing.
            const dcEffectVertex* record = dcDecalBatch::Record(n);
            if (!record)
                continue;
            std::memcpy(out + 4 * static_cast<size_t>(written), record, 4 * sizeof(dcEffectVertex));
            ++written;
            ++taken;
        }
        m_counts[s] = taken;
    }
    return written;
}

void dcDecalRenderer::Render(dcCamera*)
{
    ++renders;
    quadsDrawn = 0;
    draws = 0;
    int64_t total = 0;
    // Summed in 64 bits and cut to kQuads before narrowing, so the cast below cannot overflow.
    for (dcDecalSet* set : m_sets)
        total += static_cast<int64_t>(set->submitted.size());
    std::fill(m_counts.begin(), m_counts.end(), 0);
    if (total == 0)
        return;
    // The ring holds one frame: what does not fit is dropped, the sets
    // registered first keeping theirs.
    const int32_t quads = static_cast<int32_t>(std::min<int64_t>(total, kQuads));
    if (total > kQuads) {
        droppedQuads += total - kQuads;
        // A function static, so the limit on warnings is shared by all renderers of the process,
        // while droppedQuads goes on counting.
        static int32_t logged = 0;
        if (logged < kLoggedDrops) {
            ++logged;
            dcLogger::Warning(dcGetLogger(), "dcDecalRenderer: %lld decals dropped, a frame draws %d",
                              static_cast<long long>(total - kQuads), kQuads);
        }
    }
    if (!m_video || !m_ring.buffer || !m_indices || !m_format)
        return;
    auto* out = static_cast<dcEffectVertex*>(m_ring.Lock(4 * quads));
    if (!out)
        return;
    const int32_t written = Fill(out, quads);
    m_ring.Unlock();
    // Advances by what Fill wrote, which is less than was locked when numbers were skipped.
    m_ring.Advance(4 * written);

    int32_t start = 0;
    for (size_t s = 0; s < m_sets.size(); ++s) {
        const int32_t count = m_counts[s];
        dcDecalSet* set = m_sets[s];
        const int32_t pass = dcEffectQuads::FirstPass(set->shader);
        // FirstPass gives -1 for a null shader as well as an empty mask, so the shader can be used
        // freely inside.
        if (count > 0 && pass >= 0) {
            // A set whose shader came from elsewhere still sees "Tex0" and,
            // through this block, the world's matrices.
            if (set->shader->GetParent() != this)
                set->shader->SetParent(this);
            m_video->SetStreamSource(0, m_ring.buffer);
            m_video->SetIndices(m_indices.get());
            m_video->SetVertexFormat(m_format.get());
            SetTexture(m_texVar, set->texture);
            m_video->SetShader(set->shader, pass);
            m_video->DrawIndexed({6 * start, 6 * count}, {4 * start, 4 * count}, PrimitiveType::TriangleList);
            quadsDrawn += count;
            ++draws;
        }
        // Moves on even when the set was not drawn, because its quads still lie in the ring.
        // Counts of 3, 0 and 2 put the last set at quad 3: index 18, vertex 12.
        start += count;
    }
}
