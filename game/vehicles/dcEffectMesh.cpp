/*
 * Keeps the device copy of geometry built on the CPU and draws it. The constructor makes both
 * buffers and the format; Prepare then decides for a pass whether anything is drawn and refreshes
 * the buffers if the caller's dirty flag is set, and Draw binds them and issues the ranges, so
 * Prepare has to come first. With no device the buffers stay null, and the uploads and Draw return
 * on that test.
 */
#include "game/vehicles/dcEffectMesh.h"

#include "engine/core/dcString.h"
#include "engine/render/IBuffer.h"
#include "engine/render/Shader.h"
#include "engine/render/Texture.h"
#include "engine/render/VBuffer.h"
#include "engine/render/VertexFormat.h"
#include "engine/render/Video.h"

#include <algorithm>
#include <cstring>

dcEffectMesh::dcEffectMesh(Video* video, int32_t stride, int32_t vertices, int32_t indices,
                           const VertexElement* elements, int32_t elementCount)
    : m_video(video), m_stride(stride)
{
    if (!m_video)
        return;
    m_vertices.reset(m_video->CreateVBuffer(stride, vertices, true, true));
    m_indices.reset(m_video->CreateIBuffer(indices, vertices, true, true));
    m_format.reset(m_video->CreateVertexFormat(elements, elementCount));
}

dcEffectMesh::~dcEffectMesh() = default;

void dcEffectMesh::UploadVertices(const void* data, int32_t count)
{
    if (!m_vertices)
        return;
    // A count above the buffer's size is cut, not refused: 500 vertices for a buffer of 400 copy
    // the first 400.
    count = std::min(count, m_vertices->GetCount());
    if (count <= 0)
        return;
    void* p = m_vertices->Lock({0, count}, LockMode::Discard);
    if (!p)
        return;
    std::memcpy(p, data, static_cast<size_t>(count) * static_cast<size_t>(m_stride));
    m_vertices->Unlock();
    m_vertices->SetBase(0);
}

void dcEffectMesh::UploadIndices(const uint16_t* data, int32_t count)
{
    if (!m_indices)
        return;
    count = std::min(count, m_indices->GetCount());
    // Elements are written only between a lock that succeeded and Unlock, so a failed lock leaves
    // before the loop.
    if (count <= 0 || !m_indices->Lock({0, count}, LockMode::Discard))
        return;
    for (int32_t i = 0; i < count; ++i)
        *m_indices->Element(i) = data[i];
    m_indices->Unlock();
    m_indices->SetBase(0);
}

void dcEffectMesh::Draw(Shader* shader, int32_t pass, const VideoRange& indices, const VideoRange& vertices)
{
    if (!IsReady() || !shader || indices.count <= 0)
        return;
    m_video->SetStreamSource(0, m_vertices.get());
    m_video->SetIndices(m_indices.get());
    m_video->SetVertexFormat(m_format.get());
    m_video->SetShader(shader, pass);
    m_video->DrawIndexed(indices, vertices, PrimitiveType::TriangleList);
}

bool dcEffectMesh::Prepare(Shader* shader, int32_t passBit, bool& dirty, const void* vertices, int32_t vertexCount,
                           const uint16_t* indices, int32_t indexCount)
{
    // Leaving here keeps the dirty flag set, so the upload waits for a pass the shader does draw
    // in.
    if (!shader || !(shader->GetPassMask() & passBit))
        return false;
    if (dirty) {
        UploadVertices(vertices, vertexCount);
        // Null indices leave the index buffer with what it already holds.
        if (indices)
            UploadIndices(indices, indexCount);
        dirty = false;
    }
    return true;
}

void dcLoadEffectLook(Video* video, ShaderVarBlock& block, int32_t texVar, const char* textureFile,
                      const char* shaderFile, std::unique_ptr<Texture>& texture, std::unique_ptr<Shader>& shader)
{
    if (!video)
        return;
    texture.reset(video->GetTexture(dcString::FromChars(textureFile)));
    // The block is handed a bare pointer; ownership stays with the caller's texture.
    block.SetTexture(texVar, texture.get());
    shader.reset(video->LoadShader(dcString::FromChars(shaderFile)));
    if (shader)
        shader->SetParent(&block);
}
