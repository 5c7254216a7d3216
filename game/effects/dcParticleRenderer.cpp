/*
 * Expands particles into world-space quads that face the camera and draws them batch by batch.
 * BuildVertices fills the ring and the batch list, and Bind and DrawBatch then read both, so a
 * build must be drawn before the next one replaces it. A batch holds only its quad count; its
 * place in the buffers is the sum of the counts before it. DrawBatches follows a numbered pass,
 * DrawLowestPasses picks one pass per batch, and DrawGathered first sorts the particles of many
 * emitters into shared builds.
 */
#include "game/effects/dcParticleRenderer.h"

#include "engine/core/dcCamera.h"
#include "engine/core/dcQuaternion.h"
#include "engine/render/IBuffer.h"
#include "engine/render/Shader.h"
#include "engine/render/Texture.h"
#include "engine/render/VBuffer.h"
#include "engine/render/VertexFormat.h"
#include "engine/render/Video.h"
#include "game/particles/dcEffectVertex.h"
#include "game/particles/dcParticle.h"
#include "game/world/dcWorldConstants.h"
#include "game/world/dcWorldMessages.h"

#include <algorithm>
#include <cmath>

namespace {

// Four vertices a quad, indexed by 16 bits.
constexpr int32_t kMostQuads = 0x10000 / 4;

// The offsets follow dcEffectVertex as BuildVertices fills it: 12 bytes of position, 4 of colour
// and 8 of texture coordinates. Both must change together.
const VertexElement kElements[3] = {
    {0, 0, 2, 0, 0, 0},   // three floats, position
    {0, 12, 4, 0, 10, 0}, // packed colour, read as B, G, R, A bytes
    {0, 16, 1, 0, 5, 0},  // two floats, texture coordinate 0
};

// Tests the bits from 0 up, so a mask of 6 gives pass 1. A null shader or an empty mask gives -1,
// which the caller takes as nothing to draw.
int32_t LowestPass(Shader* shader)
{
    const uint32_t mask = shader ? static_cast<uint32_t>(shader->GetPassMask()) : 0u;
    for (int32_t p = 0; p < 32; ++p)
        if (mask & (1u << p))
            return p;
    return -1;
}

} // namespace

// The clamp keeps the highest vertex index, 4 * 16384 - 1 = 65535, within 16 bits. Without a
// device no buffers are made and Bind refuses to draw, while builds still count.
dcParticleRenderer::dcParticleRenderer(Video* video, int32_t capacity)
    : m_video(video), m_capacity(std::clamp(capacity, 0, kMostQuads)),
      m_texVar(AddVar(dcString::FromChars("Tex0"), 4, 0))
{
    if (!m_video || m_capacity == 0)
        return;
    m_format.reset(m_video->CreateVertexFormat(kElements, 3));
    m_ring = m_video->CreateDynamicVBuffer(static_cast<int32_t>(sizeof(dcEffectVertex)), 4 * m_capacity, true);
    m_indices.reset(m_video->CreateIBuffer(6 * m_capacity, 4 * m_capacity, false, true));
    if (m_indices && m_indices->Lock({0, 6 * m_capacity}, 0)) {
        static constexpr int32_t kOrder[6] = {0, 1, 2, 1, 3, 2};
        // The pattern suits every build, so it is written only once: quad 1 gets 4, 5, 6, 5, 7, 6.
        // Both triangles wind the same way and share the edge between corners 1 and 2.
        for (int32_t q = 0; q < m_capacity; ++q)
            for (int32_t k = 0; k < 6; ++k)
                *m_indices->Element(6 * q + k) = 4 * q + kOrder[k];
        m_indices->Unlock();
    }
}

dcParticleRenderer::~dcParticleRenderer()
{
    // The ring's buffer is a plain pointer that this renderer owns.
    delete m_ring.buffer;
}

Shader* dcParticleRenderer::AddShader(const char* name)
{
    Shader* shader = m_video ? m_video->LoadShader(dcString::FromChars(name)) : nullptr;
    if (!shader)
        return nullptr;
    shader->SetParent(this);
    // The position in this list is what particles name in shaderIndex, so the order of the
    // AddShader calls matters.
    m_shaders.emplace_back(shader);
    return shader;
}

uint32_t dcParticleRenderer::PackColour(const float (&colour)[4])
{
    return Video::ColorToARGB({colour[0], colour[1], colour[2], colour[3]});
}

void dcParticleRenderer::RenderEmitter(dcCamera* camera, const dcParticleEmitter& emitter)
{
    BuildVertices(camera, emitter.GetActive());
}

void dcParticleRenderer::BuildVertices(dcCamera* camera, const std::vector<dcParticle*>& particles)
{
    ++builds;
    m_batches.clear();
    lastQuads = 0;
    int32_t total = 0;
    // Marks the particles to draw and counts their quads. A kOneFrame particle loses kDraw here
    // already, so the second loop tests kDrawn instead and still draws it this once.
    for (dcParticle* p : particles) {
        if (p->flags & dcParticle::kDraw) {
            p->flags |= dcParticle::kDrawn;
            total += static_cast<int32_t>(p->quads.size());
            if (p->flags & dcParticle::kOneFrame)
                p->flags = static_cast<uint16_t>(p->flags & ~dcParticle::kDraw);
        } else {
            p->flags = static_cast<uint16_t>(p->flags & ~dcParticle::kDrawn);
        }
    }
    if (total == 0 || !camera)
        return;
    // What does not fit the ring this frame is not drawn: the first quads
    // in list order are kept.
    const int32_t kept = std::min(total, m_capacity);
    // With room for 10000 quads and 10500 wanted, 500 are counted as dropped.
    quadsDropped += total - kept;

    // The camera's view-to-world turn: its orientation half a turn about
    // the up axis, conjugated.
    dcQuaternion q = camera->GetOrientation();
    dcQuatRotateY(q, 3.14159265f);
    const dcMatrix b = dcQuatToMatrix({-q.x, -q.y, -q.z, q.w});

    dcEffectVertex* out = nullptr;
    if (m_ring.buffer && kept > 0) {
        out = static_cast<dcEffectVertex*>(m_ring.Lock(4 * kept));
        // Taken before Advance moves the ring on. Bind sets it as the base, so that indices
        // counting from 0 reach this build's vertices.
        m_base = m_ring.offset;
    }
    int32_t written = 0;
    Batch open = {nullptr, -1, 0};
    auto close = [&] {
        if (open.quads > 0)
            m_batches.push_back(open);
    };
    for (dcParticle* p : particles) {
        if (written == kept)
            break;
        if (!(p->flags & dcParticle::kDrawn) || p->quads.empty())
            continue;
        // Only neighbours in the list share a batch: textures A, B, A make three. The opening
        // batch has no quads, so closing it adds nothing.
        if (!Texture::DrawAlike(p->texture, open.texture) || p->shaderIndex != open.shaderIndex) {
            close();
            open = {p->texture, p->shaderIndex, 0};
        }
        // A copy, so that fog dims only these vertices; on the particle itself the loss would add
        // up from build to build.
        float colour[4] = {p->colour[0], p->colour[1], p->colour[2], p->colour[3]};
        if (p->flags & dcParticle::kFogged)
            colour[3] *= 1.0f - dcFogAmount(*camera, p->position);
        const uint32_t argb = PackColour(colour);
        const float c = std::cos(-p->angle);
        const float s = std::sin(-p->angle);
        for (const dcParticleQuad& quad : p->quads) {
            if (written == kept)
                break;
            // Offset -5 and size 10 give corners at -10 and 10. The lower edge takes v1 and the
            // upper v0, which keeps the image upright when v runs downwards.
            const float x0 = 2.0f * quad.offsetX;
            const float y0 = 2.0f * quad.offsetY;
            const float x1 = x0 + 2.0f * quad.sizeX;
            const float y1 = y0 + 2.0f * quad.sizeY;
            const float corners[4][4] = {{x0, y0, quad.u0, quad.v1},
                                         {x0, y1, quad.u0, quad.v0},
                                         {x1, y0, quad.u1, quad.v1},
                                         {x1, y1, quad.u1, quad.v0}};
            if (out) {
                for (const auto& k : corners) {
                    // Turned by the particle's angle in the flat plane first and by the camera
                    // second, so that spin shows as a roll on the screen.
                    const dcVector3 turned = {k[0] * c - k[1] * s, k[0] * s + k[1] * c, 0.0f};
                    *out++ = {p->position + dcVec3TransformNormal(turned, b), argb, k[2], k[3]};
                }
            }
            ++open.quads;
            // Counted even with no ring to write to, which keeps the counters going without a
            // device.
            ++written;
        }
    }
    close();
    const bool locked = out != nullptr;
    if (locked) {
        m_ring.Unlock();
        m_ring.Advance(4 * kept);
    } else if (m_ring.buffer) {
        // The ring would not lock: nothing of this build can be drawn.
        m_batches.clear();
        written = 0;
    }
    lastQuads = written;
    quadsBuilt += written;
}

bool dcParticleRenderer::Bind()
{
    if (!m_video || !m_ring.buffer || !m_indices || lastQuads == 0)
        return false;
    m_ring.buffer->SetBase(m_base);
    m_video->SetStreamSource(0, m_ring.buffer);
    m_video->SetIndices(m_indices.get());
    m_video->SetVertexFormat(m_format.get());
    return true;
}

void dcParticleRenderer::DrawBatch(const Batch& batch, int32_t start, int32_t pass)
{
    // start counts quads: a batch of 3 after 2 others draws 18 indices from index 12, over
    // vertices 8 to 19. The callers have checked shaderIndex against the list.
    Shader* shader = m_shaders[static_cast<size_t>(batch.shaderIndex)].get();
    SetTexture(m_texVar, batch.texture);
    m_video->SetShader(shader, pass);
    m_video->DrawIndexed({6 * start, 6 * batch.quads}, {4 * start, 4 * batch.quads}, PrimitiveType::TriangleList);
    ++draws;
    quadsDrawn += batch.quads;
}

void dcParticleRenderer::DrawBatches(const dcRenderParams& params)
{
    if (m_batches.empty() || !Bind())
        return;
    int32_t start = 0;
    for (const Batch& batch : m_batches) {
        // A batch whose index is past the list (a shader that failed to
        // load) is not drawn, like one without the pass.
        if (batch.shaderIndex >= 0 && batch.shaderIndex < static_cast<int32_t>(m_shaders.size()) &&
            (m_shaders[static_cast<size_t>(batch.shaderIndex)]->GetPassMask() & params.passBit) != 0)
            DrawBatch(batch, start, params.pass);
        // Skipped batches count too, since their quads still lie in the buffer before the later
        // ones.
        start += batch.quads;
    }
}

void dcParticleRenderer::DrawLowestPasses()
{
    if (m_batches.empty() || !Bind())
        return;
    int32_t start = 0;
    for (const Batch& batch : m_batches) {
        if (batch.shaderIndex >= 0 && batch.shaderIndex < static_cast<int32_t>(m_shaders.size())) {
            const int32_t pass = LowestPass(m_shaders[static_cast<size_t>(batch.shaderIndex)].get());
            if (pass >= 0)
                DrawBatch(batch, start, pass);
        }
        start += batch.quads;
    }
}

void dcParticleRenderer::BeginGather()
{
    m_gathering = true;
    m_gathered.clear();
}

void dcParticleRenderer::Gather(const dcParticleEmitter& emitter)
{
    const std::vector<dcParticle*>& active = emitter.GetActive();
    // Only pointers are copied, so the particles must stay alive until DrawGathered has run.
    m_gathered.insert(m_gathered.end(), active.begin(), active.end());
}

void dcParticleRenderer::DrawGathered(const dcRenderParams& params)
{
    // Cleared before the early return, so that an empty gathering ends as well.
    m_gathering = false;
    if (m_gathered.empty())
        return;
    const size_t held = m_pairs.capacity() + m_keyed.capacity() + m_build.capacity();
    // The cars' head, tail and reverse lights take turns in the list: each
    // texture and shader's quads are put together, in the order each pair
    // first came, so that each pair draws once. The working lists are kept
    // from pass to pass: every pass of every frame sorts about as many.
    m_pairs.clear();
    m_keyed.clear();
    m_keyed.reserve(m_gathered.size());
    // Keys each particle by its pair: lights A, B, A, B get 0, 1, 0, 1 and sort to A, A, B, B.
    for (dcParticle* p : m_gathered) {
        size_t k = 0;
        while (k < m_pairs.size() &&
               !(m_pairs[k]->shaderIndex == p->shaderIndex && Texture::DrawAlike(m_pairs[k]->texture, p->texture)))
            ++k;
        if (k == m_pairs.size())
            m_pairs.push_back(p);
        m_keyed.emplace_back(k, p);
    }
    std::stable_sort(m_keyed.begin(), m_keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (size_t i = 0; i < m_keyed.size(); ++i)
        m_gathered[i] = m_keyed[i].second;
    // In builds of at most the capacity's quads, so that none is dropped
    // that the cars' own builds would have drawn.
    m_build.clear();
    int32_t quads = 0;
    auto flush = [&] {
        if (m_build.empty())
            return;
        // Each build is drawn at once, because the next one replaces the batch list and the base.
        BuildVertices(params.camera, m_build);
        DrawBatches(params);
        m_build.clear();
        quads = 0;
    };
    for (dcParticle* p : m_gathered) {
        const int32_t n = static_cast<int32_t>(p->quads.size());
        // With room for 100 quads and 98 waiting, a particle of 4 starts a new build. Hidden
        // particles are counted as well, which can only make a build smaller.
        if (quads + n > m_capacity)
            flush();
        m_build.push_back(p);
        quads += n;
    }
    flush();
    m_gathered.clear();
    if (m_pairs.capacity() + m_keyed.capacity() + m_build.capacity() != held)
        ++gatherGrowths;
}

void dcParticleRenderer::Render(dcCamera* camera, const std::vector<dcParticle*>& particles)
{
    ++renders;
    BuildVertices(camera, particles);
    DrawLowestPasses();
}
