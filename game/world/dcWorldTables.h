// The records of the loaded city that the world file fills and the world
// objects and the world render read: render chunks, materials, meshes and
// their parts, and locators. The world (dcWorld) holds one table of each.
#pragma once

#include "engine/core/dcString.h"
#include "engine/core/dcVector.h"
#include "engine/render/dcMaterial.h"

#include <cstdint>
#include <memory>
#include <vector>

class IBuffer;
class Shader;
class Texture;
class VBuffer;
class VertexFormat;

// Static buffers of world geometry made at load; chunked parts are drawn
// one at a time from them with their object's world matrix.
struct dcRenderChunk {
    dcRenderChunk();
    ~dcRenderChunk();
    dcRenderChunk(dcRenderChunk&&) noexcept;
    dcRenderChunk& operator=(dcRenderChunk&&) noexcept;

    std::unique_ptr<VertexFormat> format;
    // One per vertex stream, in stream order.
    std::vector<std::unique_ptr<VBuffer>> buffers;
    std::unique_ptr<IBuffer> indices;
};

struct dcWorldMaterial {
    dcWorldMaterial();
    ~dcWorldMaterial();
    dcWorldMaterial(dcWorldMaterial&&) noexcept;
    dcWorldMaterial& operator=(dcWorldMaterial&&) noexcept;

    // Always empty.
    dcString name;
    // The same records as a mesh material's (the texture name stays empty:
    // textureNames holds it).
    std::vector<dcMaterialParam> params;
    // One per texture parameter, in file order, with the textures parallel.
    std::vector<dcString> textureNames;
    std::vector<std::unique_ptr<Texture>> textures;
    // Parented to the world.
    std::unique_ptr<Shader> shader;
};

// One drawable piece of a world mesh, in one material.
struct dcWorldMeshPart {
    int32_t firstIndex = 0;
    int32_t indexCount = 0;
    int32_t firstVertex = 0;
    int32_t vertexCount = 0;
    // Index of the world material and of its batch; -1 for none.
    int32_t material = -1;
    // The render chunk holding the part; -1 when it is streamed from the
    // world render's source arrays.
    int32_t chunk = -1;
    // The material's shader (not owned), null for material -1.
    Shader* shader = nullptr;
};

struct dcWorldMesh {
    std::vector<dcWorldMeshPart> parts;
    dcVector3 centre = {0.0f, 0.0f, 0.0f};
    dcVector3 halfExtents = {0.0f, 0.0f, 0.0f};
    float radiusSq = 0.0f;
    // 1: the vertices are already in world space.
    int32_t preTransformed = 0;
    // 0 when the largest half extent exceeds 300, 1 above 200, 2 above 100,
    // else 3: the camera LOD distance a prop is judged by.
    int32_t lodClass = 3;

    // Squared radius and LOD class from the half extents.
    void UpdateBounds();
};

// A named point pair of the world file.
struct dcWorldLocator {
    dcString name;
    dcVector3 a = {0.0f, 0.0f, 0.0f};
    dcVector3 b = {0.0f, 0.0f, 0.0f};
};
