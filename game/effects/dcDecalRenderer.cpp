#include "game/effects/dcDecalRenderer.h"

#include "engine/render/Shader.h"
#include "engine/render/Video.h"
#include "game/world/dcDecal.h"

namespace {

// Decals are drawn while pass 1 draws.
constexpr int32_t kDecalPass = 1;

} // namespace

dcDecalRenderer::dcDecalRenderer(Video* video)
    : m_video(video), m_texVar(AddVar(dcString::FromChars("Tex0"), 4, 0)), m_quads(video, 1024)
{
}

dcDecalRenderer::~dcDecalRenderer() = default;

void dcDecalRenderer::BeginFrame(dcCamera*, float dt)
{
    ++beginFrames;
    lastDt = dt;
    dcDecalBatch::Clear();
    for (dcDecalSet* set : m_sets)
        set->submitted.clear();
}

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

void dcDecalRenderer::AddDecalSet(dcDecalSet* set)
{
    if (set)
        m_sets.push_back(set);
}

void dcDecalRenderer::Render(dcCamera*)
{
    ++renders;
    for (dcDecalSet* set : m_sets) {
        if (set->submitted.empty() || !set->shader)
            continue;
        m_scratch.clear();
        for (int32_t n : set->submitted) {
            if (const dcEffectVertex* record = dcDecalBatch::Record(n))
                m_scratch.insert(m_scratch.end(), record, record + 4);
        }
        if (set->shader->GetParent() != this)
            set->shader->SetParent(this);
        SetTexture(m_texVar, set->texture);
        quadsDrawn += m_quads.Draw(m_scratch.data(), static_cast<int32_t>(m_scratch.size() / 4), set->shader,
                                   kDecalPass);
    }
}
