// The device side of an effect whose vertices and indices are built on the
// CPU (shadow quads, skid strips, trails): one vertex buffer, one 16-bit
// index buffer and a vertex format, refreshed from the CPU copy before a
// draw. Without a device every call does nothing.
#pragma once

#include "engine/render/VideoTypes.h"

#include <cstdint>
#include <memory>

class IBuffer;
class Shader;
class ShaderVarBlock;
class Texture;
class VBuffer;
class Video;
class VertexFormat;
struct VertexElement;

class dcEffectMesh {
public:
    dcEffectMesh(Video* video, int32_t stride, int32_t vertices, int32_t indices, const VertexElement* elements,
                 int32_t elementCount);
    ~dcEffectMesh();
    dcEffectMesh(const dcEffectMesh&) = delete;
    dcEffectMesh& operator=(const dcEffectMesh&) = delete;

    bool IsReady() const { return m_vertices && m_indices && m_format; }
    // Copies `count` vertices of `stride` bytes to the buffer's start.
    void UploadVertices(const void* data, int32_t count);
    void UploadIndices(const uint16_t* data, int32_t count);
    // Before the draws of a pass: whether the shader draws in it; if so,
    // copies the CPU rings to the device when they changed since.
    bool Prepare(Shader* shader, int32_t passBit, bool& dirty, const void* vertices, int32_t vertexCount,
                 const uint16_t* indices, int32_t indexCount);
    // Binds the buffers and draws the ranges as a triangle list.
    void Draw(Shader* shader, int32_t pass, const VideoRange& indices, const VideoRange& vertices);

private:
    Video* m_video;
    int32_t m_stride;
    std::unique_ptr<VBuffer> m_vertices;
    std::unique_ptr<IBuffer> m_indices;
    std::unique_ptr<VertexFormat> m_format;
};

// The effect's texture on the block's "Tex0" variable and its shader parented
// to the block; both stay null without a device or a file.
void dcLoadEffectLook(Video* video, ShaderVarBlock& block, int32_t texVar, const char* textureFile,
                      const char* shaderFile, std::unique_ptr<Texture>& texture, std::unique_ptr<Shader>& shader);
