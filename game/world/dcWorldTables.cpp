/*
 * Defines the records' special members here, where the types their unique_ptrs own are complete,
 * and derives a mesh's radius and LOD class.
 */
#include "game/world/dcWorldTables.h"

#include "engine/render/IBuffer.h"
#include "engine/render/Shader.h"
#include "engine/render/Texture.h"
#include "engine/render/VBuffer.h"
#include "engine/render/VertexFormat.h"

#include <algorithm>

dcRenderChunk::dcRenderChunk() = default;
dcRenderChunk::~dcRenderChunk() = default;
dcRenderChunk::dcRenderChunk(dcRenderChunk&&) noexcept = default;
dcRenderChunk& dcRenderChunk::operator=(dcRenderChunk&&) noexcept = default;

dcWorldMaterial::dcWorldMaterial() = default;
dcWorldMaterial::~dcWorldMaterial() = default;
dcWorldMaterial::dcWorldMaterial(dcWorldMaterial&&) noexcept = default;
dcWorldMaterial& dcWorldMaterial::operator=(dcWorldMaterial&&) noexcept = default;

void dcWorldMesh::UpdateBounds()
{
    // Must run again whenever halfExtents changes. Half extents of 250, 40 and 90 give 72,200 and
    // class 1; exactly 300 is also class 1.
    radiusSq = halfExtents.LengthSq();
    const float largest = std::max({halfExtents.x, halfExtents.y, halfExtents.z});
    if (largest > 300.0f)
        lodClass = 0;
    else if (largest > 200.0f)
        lodClass = 1;
    else if (largest > 100.0f)
        lodClass = 2;
    else
        lodClass = 3;
}
