// Turns a list of particles into camera-facing quads in one dynamic vertex
// ring, grouped into batches of one texture and shader, and draws the
// batches of a render pass. The particle makers, the cars' lights and the
// lamps' halos each draw through one.
#pragma once

#include "engine/render/DynamicVBuffer.h"
#include "engine/render/ShaderVarBlock.h"

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

class IBuffer;
class Shader;
class Texture;
class VertexFormat;
class Video;
class dcCamera;
class dcParticle;
class dcParticleEmitter;
struct dcRenderParams;

class dcParticleRenderer : public ShaderVarBlock {
public:
    struct Batch {
        Texture* texture;
        int32_t shaderIndex;
        int32_t quads;
    };

    // Room for `capacity` quads a build (at most 16,384: the indices are 16
    // bits). Without a video device it only counts.
    dcParticleRenderer(Video* video, int32_t capacity);
    ~dcParticleRenderer() override;
    dcParticleRenderer(const dcParticleRenderer&) = delete;
    dcParticleRenderer& operator=(const dcParticleRenderer&) = delete;

    // Loads a shader through the video device onto the end of the shader
    // list, under this block; null (and nothing added) when it is missing.
    Shader* AddShader(const char* name);

    // Writes the visible particles into the vertex ring and the batch list;
    // quads beyond the capacity are dropped and counted.
    void BuildVertices(dcCamera* camera, const std::vector<dcParticle*>& particles);
    void RenderEmitter(dcCamera* camera, const dcParticleEmitter& emitter);
    // The batches whose shader draws in the params' pass.
    void DrawBatches(const dcRenderParams& params);
    // Each batch once, in the lowest pass of its shader: for lists drawn
    // after the numbered passes (the lamps' halos).
    void DrawLowestPasses();
    // BuildVertices, then DrawLowestPasses.
    void Render(dcCamera* camera, const std::vector<dcParticle*>& particles);

    // Gathering: from BeginGather the emitters handed to Gather wait, and
    // DrawGathered builds them as one list and draws its batches in the
    // pass, then stops gathering (every car's lights in a pass: one draw
    // per texture and shader instead of one per car; the lights add to
    // what is behind them, so their order does not show).
    void BeginGather();
    bool Gathering() const { return m_gathering; }
    void Gather(const dcParticleEmitter& emitter);
    void DrawGathered(const dcRenderParams& params);

    int32_t GetCapacity() const { return m_capacity; }
    const std::vector<Batch>& GetBatches() const { return m_batches; }
    const std::vector<std::unique_ptr<Shader>>& Shaders() const { return m_shaders; }
    // The packed vertex colour of a particle colour: 0xAARRGGBB, each channel
    // x 255 truncated (clamped to 0..1 first).
    static uint32_t PackColour(const float (&colour)[4]);

    // Counters: builds, quads written by the last build and in all, quads
    // dropped for want of room, and draws made.
    int32_t renders = 0;
    int32_t builds = 0;
    int32_t lastQuads = 0;
    int32_t quadsBuilt = 0;
    int32_t quadsDropped = 0;
    int32_t quadsDrawn = 0;
    int32_t draws = 0;
    // Gathered draws whose working lists had to grow: once the lists have
    // room for a frame's lights, the frames after allocate nothing.
    int32_t gatherGrowths = 0;

private:
    void DrawBatch(const Batch& batch, int32_t start, int32_t pass);
    bool Bind();

    Video* m_video;
    int32_t m_capacity;
    int32_t m_texVar;
    std::unique_ptr<VertexFormat> m_format;
    DynamicVBuffer m_ring;
    // Where the last build's vertices start in the ring.
    int32_t m_base = 0;
    std::unique_ptr<IBuffer> m_indices;
    std::vector<Batch> m_batches;
    std::vector<std::unique_ptr<Shader>> m_shaders;
    bool m_gathering = false;
    std::vector<dcParticle*> m_gathered;
    // DrawGathered's working lists: the first particle of each texture and
    // shader, each gathered particle with its pair's index, and one build.
    std::vector<const dcParticle*> m_pairs;
    std::vector<std::pair<size_t, dcParticle*>> m_keyed;
    std::vector<dcParticle*> m_build;
};
