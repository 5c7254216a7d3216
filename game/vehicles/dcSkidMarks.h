// The tyre marks of one wheel: strips of cross-sections in a small ring of
// vertices and indices. A strip lives 40 s after its last segment and fades
// over its last 20; the texture repeats every 10 units along it.
#pragma once

#include "engine/core/dcEntity.h"
#include "engine/core/dcMatrix.h"
#include "engine/render/ShaderVarBlock.h"
#include "game/vehicles/dcEffectMesh.h"

#include <cstdint>
#include <memory>
#include <vector>

class Shader;
class Texture;
class Video;

struct dcSkidStrip {
    int32_t firstVertex = 0;
    int32_t vertexCount = 0;
    int32_t firstIndex = 0;
    int32_t indexCount = 0;
    float life = 0.0f;
};

class dcSkidMarks : public dcEntity, public ShaderVarBlock {
    DC_DECLARE_ENTITY(dcSkidMarks);

public:
    static constexpr int32_t kVertices = 1024;
    static constexpr int32_t kIndices = 1536;
    static constexpr float kLife = 40.0f;
    static constexpr float kHalfWidth = 2.75f;

    struct Vertex {
        float x, y, z;
        float u, v;
    };

    explicit dcSkidMarks(Video* video);
    ~dcSkidMarks() override;

    // Appends a cross-section at contact + dir x offset; dir and normal need
    // not be exactly perpendicular.
    void AddSegment(const dcVector3& contact, const dcVector3& dir, const dcVector3& normal, float offset);
    // The next segment starts a new strip with the texture at 0.
    void Break();
    bool OnTick(void* payload, int32_t size, int32_t extra);
    void Tick(float dt);
    bool Render(void* payload, int32_t size, int32_t extra);

    // A strip's opacity by its remaining life.
    static float AlphaOf(float life);

    const std::vector<dcSkidStrip>& GetStrips() const { return m_strips; }
    const Vertex& GetVertex(int32_t i) const { return m_vertices[static_cast<size_t>(i)]; }
    uint16_t GetIndex(int32_t i) const { return m_indices[static_cast<size_t>(i)]; }
    int32_t GetVertexCount() const { return m_vertexCount; }
    int32_t GetIndexCount() const { return m_indexCount; }
    bool IsOpen() const { return m_open; }
    // Strips drawn by the last Render.
    int32_t stripsDrawn = 0;

private:
    void WriteSection(const dcVector3& centre, const dcVector3& side);
    void StartStrip(const dcVector3& centre, const dcVector3& side);
    void DropOverlapped(int32_t vertices, int32_t indices);

    Video* m_video;
    int32_t m_texVar;
    int32_t m_alphaVar;
    dcEffectMesh m_mesh;
    std::unique_ptr<Texture> m_texture;
    std::unique_ptr<Shader> m_shader;
    std::vector<Vertex> m_vertices;
    std::vector<uint16_t> m_indices;
    int32_t m_vertexCount = 0;
    int32_t m_indexCount = 0;
    bool m_open = false;
    dcVector3 m_lastPoint = {0.0f, 0.0f, 0.0f};
    float m_length = 0.0f;
    std::vector<dcSkidStrip> m_strips;
    bool m_dirty = false;
};
