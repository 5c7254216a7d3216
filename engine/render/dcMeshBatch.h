// Draws many instances of meshes with one call per material. The owners of
// moving models (cars and their wheels, trams, the fares' coins) hand their instances in while a
// render pass is open instead of drawing them; the pass's end places the
// queued vertices in the world on the CPU, as the world's streamed parts
// are, into one shared ring and draws each material's share at once with
// "World" at identity. Only plain instances qualify: one vertex stream with
// a float3 position (and at most a float3 normal besides texture
// coordinates and colours), no bone weights, and no variable of the
// instance's own besides "World". Anything else is drawn at once as before.
#pragma once

#include "engine/core/dcMatrix.h"
#include "engine/render/DynamicVBuffer.h"
#include "engine/render/ShaderVarBlock.h"

#include <cstdint>
#include <map>
#include <vector>

class Shader;
class VertexFormat;
class Video;
class dcMesh;
struct dcMeshPart;
struct dcMeshSubset;

class dcMeshBatch : public ShaderVarBlock {
public:
    // 16-bit indices address at most 65,536 vertices per draw.
    static constexpr int32_t kRingVertices = 0x10000;
    static constexpr int32_t kRingIndices = 0x30000;

    // Makes the index ring on the device (nothing is drawn without one).
    explicit dcMeshBatch(Video* video);
    ~dcMeshBatch() override;
    dcMeshBatch(const dcMeshBatch&) = delete;
    dcMeshBatch& operator=(const dcMeshBatch&) = delete;

    // Queues what the instance draws in the pass; false, with nothing
    // queued, when the instance does not qualify.
    bool Add(dcMesh& mesh, const dcMatrix& world, int32_t pass);
    // Draws the queue, one call per shader, vertex layout, parent block and
    // pass (more only when a share overflows the ring), groups in the order
    // each first came; then empties it. The shaders are left unparented.
    void Flush();
    int32_t QueuedSubsets() const { return static_cast<int32_t>(m_entries.size()); }

    // The batch that Draw hands instances to, or null (draw at once).
    static dcMeshBatch* Open();
    static void SetOpen(dcMeshBatch* batch);
    // Hands the instance to the open batch when it qualifies, else draws it.
    static void Draw(dcMesh& mesh, const dcMatrix& world, int32_t pass);

private:
    struct Entry {
        Shader* shader;
        VertexFormat* format;
        ShaderVarBlock* parent;
        int32_t pass;
        int32_t stride;
        int32_t position;
        // -1 without a normal.
        int32_t normal;
        const dcMeshPart* part;
        const dcMeshSubset* subset;
        // Index into m_matrices: node matrix x world, not transposed.
        int32_t matrix;
    };
    struct Layout {
        int32_t stride = 0;
        int32_t position = -1;
        int32_t normal = -1;
    };

    // Whether the part can be placed on the CPU; its layout when it can.
    static bool Qualifies(const dcMeshPart& part, Layout& layout);
    static bool InBuffers(const dcMeshPart& part, const dcMeshSubset& subset, int32_t stride);
    // Writes one group's entries into the rings and draws them.
    void DrawRun(const std::vector<const Entry*>& run);
    DynamicVBuffer& RingFor(int32_t stride);

    Video* m_video;
    DynamicIBuffer m_indices;
    std::map<int32_t, DynamicVBuffer> m_rings;
    std::vector<Entry> m_entries;
    std::vector<dcMatrix> m_matrices;
    int32_t m_worldVar = -1;
    dcMatrix m_identity = dcMatrixIdentity;
};
