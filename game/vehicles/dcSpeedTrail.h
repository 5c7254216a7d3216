// Streaks of light behind a fast car: a ring of 15 vertices at the trail
// point every step, joined to the previous ring; the shader widens and fades
// the rings by their age ("Timer"). Sections expire 3.1 record-time after
// they were made, the record's time running at 7 per second.
#pragma once

#include "engine/core/dcEntity.h"
#include "engine/core/dcMatrix.h"
#include "engine/render/ShaderVarBlock.h"
#include "game/vehicles/dcEffectMesh.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

class Shader;
class Texture;
class Video;

struct dcTrailRecord {
    float time = 0.0f;
    std::deque<float> sectionExpiry;
    int32_t firstVertex = 0;
    int32_t vertexCount = 0;
    int32_t firstIndex = 0;
    int32_t indexCount = 0;
};

class dcSpeedTrail : public dcEntity, public ShaderVarBlock {
    DC_DECLARE_ENTITY(dcSpeedTrail);

public:
    static constexpr int32_t kRing = 15;
    static constexpr int32_t kSectionIndices = 6 * kRing;
    static constexpr int32_t kVertices = 2415;
    static constexpr int32_t kIndices = 7200;
    // The index count at which the rings start again (80 sections).
    static constexpr int32_t kIndexWrap = 7186;

    struct Vertex {
        float x, y, z;
        float nx, ny, nz; // radial direction
        float ax, ay, az; // trail axis
        float birth;      // record time + 0.1
        float width;
        float one;
    };

    explicit dcSpeedTrail(Video* video);
    ~dcSpeedTrail() override;

    // Appends a ring at p around axis d (unit); the intensity is not used.
    void Update(const dcVector3& p, const dcVector3& d, float width, float intensity);
    // The next Update starts a new record.
    void Reset() { m_open = false; }
    void Tick(float dt);
    bool OnTick(void* payload, int32_t size, int32_t extra);
    bool Render(void* payload, int32_t size, int32_t extra);

    const std::vector<dcTrailRecord>& GetRecords() const { return m_records; }
    const Vertex& GetVertex(int32_t i) const { return m_vertices[static_cast<size_t>(i)]; }
    uint16_t GetIndex(int32_t i) const { return m_indices[static_cast<size_t>(i)]; }
    int32_t GetVertexCount() const { return m_vertexCount; }
    int32_t GetIndexCount() const { return m_indexCount; }
    bool IsOpen() const { return m_open; }
    int32_t recordsDrawn = 0;

private:
    // Writes a ring; joins it to the previous one unless a record opens.
    void AddRing(const dcVector3& p, const dcVector3& d, float width);
    void DropOverlapped(int32_t vertices, int32_t indices);

    Video* m_video;
    int32_t m_texVar;
    int32_t m_timerVar;
    dcEffectMesh m_mesh;
    std::unique_ptr<Texture> m_texture;
    std::unique_ptr<Shader> m_shader;
    std::vector<Vertex> m_vertices;
    std::vector<uint16_t> m_indices;
    int32_t m_vertexCount = 0;
    int32_t m_indexCount = 0;
    bool m_open = false;
    std::vector<dcTrailRecord> m_records;
    bool m_dirty = false;
};
