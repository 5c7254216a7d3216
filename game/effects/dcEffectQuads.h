// Draws effect quads (decals, particles) plainly: four corners with a colour
// and a texture coordinate each, through one vertex ring and a fixed quad
// index buffer. The decal and particle renderers each keep one.
#pragma once

#include "engine/render/DynamicVBuffer.h"
#include "game/particles/dcEffectVertex.h"

#include <cstdint>
#include <memory>

class IBuffer;
class Shader;
class VertexFormat;
class Video;

class dcEffectQuads {
public:
    // Room for this many quads a draw; larger runs go in several.
    dcEffectQuads(Video* video, int32_t capacity);
    ~dcEffectQuads();
    dcEffectQuads(const dcEffectQuads&) = delete;
    dcEffectQuads& operator=(const dcEffectQuads&) = delete;

    // Draws `quads` quads (four vertices each, corners in order around the
    // quad) with the shader's pass; returns the quads drawn.
    int32_t Draw(const dcEffectVertex* vertices, int32_t quads, Shader* shader, int32_t pass);

    // The lowest pass of the shader's mask, -1 for none.
    static int32_t FirstPass(Shader* shader);

private:
    Video* m_video;
    int32_t m_capacity;
    DynamicVBuffer m_ring;
    std::unique_ptr<IBuffer> m_indices;
    std::unique_ptr<VertexFormat> m_format;
};
