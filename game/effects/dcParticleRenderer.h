// The shared particle renderer: draws the shared emitter's active particles
// once a frame, after render pass 31, as plain camera-facing textured quads
// with its first shader ("dcParticle_Add.DCS").
#pragma once

#include "engine/render/ShaderVarBlock.h"
#include "game/effects/dcEffectQuads.h"

#include <cstdint>
#include <memory>
#include <vector>

class Shader;
class Video;
class dcCamera;
class dcParticle;

class dcParticleRenderer : public ShaderVarBlock {
public:
    // Room for `capacity` quads a draw; loads "dcParticle_Add.DCS" into its
    // shader list (parented to the renderer).
    dcParticleRenderer(Video* video, int32_t capacity);
    ~dcParticleRenderer() override;

    // Every particle flagged to draw, grouped in runs of one texture; a
    // one-frame particle loses its draw flag afterwards.
    void Render(dcCamera* camera, const std::vector<dcParticle*>& particles);

    std::vector<std::unique_ptr<Shader>>& Shaders() { return m_shaders; }

    int32_t renders = 0;
    int32_t quadsDrawn = 0;

private:
    void Flush(Shader* shader);

    int32_t m_texVar;
    dcEffectQuads m_quads;
    std::vector<std::unique_ptr<Shader>> m_shaders;
    std::vector<dcEffectVertex> m_scratch;
};
