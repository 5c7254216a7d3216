#include "game/effects/dcParticleRenderer.h"

#include "engine/core/dcCamera.h"
#include "engine/render/Shader.h"
#include "engine/render/Video.h"
#include "game/world/dcParticle.h"

#include <algorithm>

dcParticleRenderer::dcParticleRenderer(Video* video, int32_t capacity)
    : m_texVar(AddVar(dcString::FromChars("Tex0"), 4, 0)), m_quads(video, std::min(capacity, 4096))
{
    if (!video)
        return;
    if (Shader* shader = video->LoadShader(dcString::FromChars("dcParticle_Add.DCS"))) {
        shader->SetParent(this);
        m_shaders.emplace_back(shader);
    }
}

dcParticleRenderer::~dcParticleRenderer() = default;

void dcParticleRenderer::Flush(Shader* shader)
{
    if (m_scratch.empty())
        return;
    quadsDrawn += m_quads.Draw(m_scratch.data(), static_cast<int32_t>(m_scratch.size() / 4), shader,
                               dcEffectQuads::FirstPass(shader));
    m_scratch.clear();
}

void dcParticleRenderer::Render(dcCamera* camera, const std::vector<dcParticle*>& particles)
{
    ++renders;
    Shader* shader = m_shaders.empty() ? nullptr : m_shaders.front().get();
    if (!camera || !shader)
        return;
    // The camera's right and up in world axes: the first two columns of the
    // view matrix's rotation.
    const dcMatrix& view = camera->GetViewMatrix();
    const dcVector3 right = dcVec3Normalize({view(0, 0), view(1, 0), view(2, 0)});
    const dcVector3 up = dcVec3Normalize({view(0, 1), view(1, 1), view(2, 1)});
    Texture* texture = nullptr;
    bool first = true;
    m_scratch.clear();
    for (dcParticle* p : particles) {
        if (!(p->flags & dcParticle::kDraw))
            continue;
        if (first || p->texture != texture) {
            Flush(shader);
            texture = p->texture;
            SetTexture(m_texVar, texture);
            first = false;
        }
        const float k = std::clamp(p->colour[3], 0.0f, 1.0f);
        const uint32_t argb = Video::ColorToARGB({p->colour[0], p->colour[1], p->colour[2], k});
        for (const dcParticleQuad& q : p->quads) {
            const dcVector3 corner = p->position + right * q.offsetX + up * q.offsetY;
            const dcVector3 across = right * q.sizeX;
            const dcVector3 along = up * q.sizeY;
            m_scratch.push_back({corner + along, argb, q.u0, q.v0});
            m_scratch.push_back({corner + along + across, argb, q.u1, q.v0});
            m_scratch.push_back({corner + across, argb, q.u1, q.v1});
            m_scratch.push_back({corner, argb, q.u0, q.v1});
        }
        if (p->flags & dcParticle::kOneFrame)
            p->flags = static_cast<uint16_t>(p->flags & ~dcParticle::kDraw);
    }
    Flush(shader);
}
