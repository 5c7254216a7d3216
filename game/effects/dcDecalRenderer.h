// Draws the ground decals of a frame in render pass 1: every registered set's
// submitted decals go into one dynamic vertex ring in one lock, then each set
// that has decals is drawn with one indexed draw, its texture on "Tex0" and
// its shader. Owned by the world, whose shader variables are its parent
// block.
#pragma once

#include "engine/render/DynamicVBuffer.h"
#include "engine/render/ShaderVarBlock.h"
#include "game/particles/dcDecal.h"

#include <cstdint>
#include <memory>
#include <vector>

class IBuffer;
class Shader;
class VertexFormat;
class Video;
class dcCamera;

class dcDecalRenderer : public ShaderVarBlock, public dcDecalService {
public:
    // The vertex ring's size and the most quads one frame draws.
    static constexpr int32_t kVertices = 65536;
    static constexpr int32_t kQuads = kVertices / 4;

    explicit dcDecalRenderer(Video* video);
    ~dcDecalRenderer() override;

    // Once per frame after the fixed steps: empties the frame's batch and
    // every set's list.
    void BeginFrame(dcCamera* camera, float dt) override;
    // During render pass 1: every set's submitted decals, in registration
    // order. A frame holds kQuads; decals past that are dropped and counted.
    void Render(dcCamera* camera) override;
    // Loads a shader through the device, parents it to this renderer and
    // keeps it; null without a device.
    Shader* LoadShader(const dcString& fileName) override;
    // The set (not owned) is drawn from now on; sets are never removed.
    void AddDecalSet(dcDecalSet* set) override;

    const std::vector<dcDecalSet*>& Sets() const { return m_sets; }

    // What it did, for tests, the benchmark and diagnostics.
    int32_t beginFrames = 0;
    int32_t renders = 0;
    float lastDt = 0.0f;
    // Quads and draws of the last Render.
    int32_t quadsDrawn = 0;
    int32_t draws = 0;
    // Decals that did not fit their frame, since construction.
    int64_t droppedQuads = 0;

private:
    // The sets' first numbers that fit, written to the locked ring; returns
    // how many quads each set got in `m_counts`.
    int32_t Fill(dcEffectVertex* out, int32_t quads);

    Video* m_video;
    int32_t m_texVar;
    std::unique_ptr<VertexFormat> m_format;
    DynamicVBuffer m_ring;
    std::unique_ptr<IBuffer> m_indices;
    std::vector<dcDecalSet*> m_sets;
    // Quads each set got this frame, by set.
    std::vector<int32_t> m_counts;
    std::vector<std::unique_ptr<Shader>> m_shaders;
};
