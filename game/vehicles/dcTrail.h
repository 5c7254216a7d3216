// What the speed trail and the smoke trail share. dcTrailRings: rings of
// vertices built on the CPU, each joined to the previous ring of its record
// by a band of quads, in a vertex ring and an index ring that start again at
// their beginning when full; records of rings that age at the trail's own
// rate and lose their oldest sections as those expire; and, on the device,
// one dynamic vertex buffer, one 16-bit index buffer and the trail's vertex
// format. The trail writes the vertices of each ring; the rings keep the
// rest. dcTrail: the entity of the game scene around them, with the trail's
// texture and shader, ageing its records on "dcUpdate" and drawing them on
// "dcRender".
#pragma once

#include "engine/core/dcEntity.h"
#include "engine/render/ShaderVarBlock.h"
#include "game/vehicles/dcEffectMesh.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

class Shader;
class Texture;
class Video;
struct VertexElement;
struct dcRenderParams;

struct dcTrailRecord {
    float time = 0.0f;
    std::deque<float> sectionExpiry;
    int32_t firstVertex = 0;
    int32_t vertexCount = 0;
    int32_t firstIndex = 0;
    int32_t indexCount = 0;
};

class dcTrailRings {
public:
    struct Layout {
        // Vertices of a ring, and the quads that join a ring to the one
        // before it: quad n joins vertices n and (n + 1) modulo the ring.
        int32_t ring;
        int32_t sides;
        // Bytes of a vertex, and the device format of one.
        int32_t stride;
        const VertexElement* elements;
        int32_t elementCount;
        // Capacities of the two rings.
        int32_t vertices;
        int32_t indices;
        // The index count from which the next ring goes to the start.
        int32_t indexWrap;
        // Record time per second, and the record time a section lives.
        float timeRate;
        float sectionLife;
    };
    // Fills vertex i (0 .. ring - 1) of a new ring at `out` (stride bytes);
    // `recordTime` is the time of the record the ring joins.
    using RingWriter = std::function<void(int32_t i, float recordTime, void* out)>;

    // The device buffers and format only with a video device.
    dcTrailRings(Video* video, const Layout& layout);

    int32_t SectionIndices() const { return 6 * m_layout.sides; }
    // Appends a ring: it opens a record when none is open, else it is
    // joined to the record's last ring as a new section. When either ring
    // is then full for the next section, the rings start again at their
    // beginning with the same ring opening a new record.
    void Add(const RingWriter& write);
    // The next ring opens a new record.
    void Close() { m_open = false; }
    // Ages every record by dt at the trail's rate; drops expired sections
    // from the front, and the records with none left once their time has
    // passed 1.
    void Tick(float dt);
    // When the shader draws in the pass: each record with sections, its
    // time in the timer variable. Returns the records drawn.
    int32_t Render(Shader* shader, ShaderVarBlock& block, int32_t timerVar, const dcRenderParams& params);

    const std::vector<dcTrailRecord>& Records() const { return m_records; }
    const void* Vertex(int32_t i) const { return &m_vertices[static_cast<size_t>(i) * m_stride]; }
    uint16_t Index(int32_t i) const { return m_indices[static_cast<size_t>(i)]; }
    int32_t VertexCount() const { return m_vertexCount; }
    int32_t IndexCount() const { return m_indexCount; }
    bool IsOpen() const { return m_open; }

private:
    void AddRing(const RingWriter& write);
    // Records other than the one being extended go when the rings come
    // back over any part of them.
    void DropOverlapped(int32_t vertices, int32_t indices);

    Layout m_layout;
    size_t m_stride;
    dcEffectMesh m_mesh;
    std::vector<uint8_t> m_vertices;
    std::vector<uint16_t> m_indices;
    int32_t m_vertexCount = 0;
    int32_t m_indexCount = 0;
    bool m_open = false;
    std::vector<dcTrailRecord> m_records;
    bool m_dirty = false;
};

class dcTrail : public dcEntity, public ShaderVarBlock {
    DC_DECLARE_ENTITY(dcTrail);

public:
    ~dcTrail() override;

    // The next ring opens a new record.
    void Reset() { m_rings.Close(); }
    void Tick(float dt) { m_rings.Tick(dt); }
    bool OnTick(void* payload, int32_t size, int32_t extra);
    bool Render(void* payload, int32_t size, int32_t extra);

    const std::vector<dcTrailRecord>& GetRecords() const { return m_rings.Records(); }
    uint16_t GetIndex(int32_t i) const { return m_rings.Index(i); }
    int32_t GetVertexCount() const { return m_rings.VertexCount(); }
    int32_t GetIndexCount() const { return m_rings.IndexCount(); }
    bool IsOpen() const { return m_rings.IsOpen(); }
    // Records the last Render drew.
    int32_t recordsDrawn = 0;

protected:
    // The texture on "Tex0", the shader parented to this block and the
    // device buffers, all only with a video device.
    dcTrail(Video* video, const dcTrailRings::Layout& layout, const char* textureFile, const char* shaderFile);

    dcTrailRings m_rings;

private:
    int32_t m_texVar;
    int32_t m_timerVar;
    std::unique_ptr<Texture> m_texture;
    std::unique_ptr<Shader> m_shader;
};
