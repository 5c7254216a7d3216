// Draws the static city. World geometry comes in render chunks (static
// buffers made at load, drawn a part at a time with the object's world
// matrix) or streamed: the visible parts without a chunk are copied each
// update from the source arrays into one shared vertex ring and one shared
// index ring, grouped by material, so every material draws its streamed
// parts with one call per pass. Owned by the world; registered in the game
// scene for the reset and the update.
#pragma once

#include "engine/core/dcEntity.h"
#include "engine/core/dcMatrix.h"
#include "engine/core/dcVector.h"
#include "engine/render/DynamicVBuffer.h"
#include "engine/render/dcMeshBatch.h"
#include "game/world/dcWorldConstants.h"

#include <cstdint>
#include <memory>
#include <vector>

class Video;
class VertexFormat;
class dcCamera;
class dcWorld;
class dcWorldObject;
struct dcWorldMeshPart;

// A source vertex, also the layout of the shared ring (32 bytes).
struct dcWorldVertex {
    dcVector3 position;
    dcVector3 normal;
    float u;
    float v;
};
static_assert(sizeof(dcWorldVertex) == 32, "world vertices are 32 bytes");

class dcWorldRender : public dcEntity {
    DC_DECLARE_ENTITY(dcWorldRender);

public:
    // The shared rings: 16-bit indices address at most 65,536 vertices.
    static constexpr int32_t kMaxVertices = 0x10000;
    static constexpr int32_t kMaxIndices = 0x20000;

    // Makes the two rings on the device (none without one).
    dcWorldRender(dcWorld* world, Video* video);
    ~dcWorldRender() override;

    // Empties every batch's queue, before the visibility query.
    void ClearBatches();
    // Writes the queued streamed parts into the rings (one lock each) and
    // sets each batch's ranges; then refreshes the hit decals and has every
    // prop's extensions submit their sprites and decals.
    void FillBatches();
    // The world geometry of one pass: the streamed batches, then each
    // queued chunked part with its object's world matrix.
    void DrawPass(dcCamera* camera, int32_t pass);
    // Where the moving models of a pass go to be drawn together (null
    // without a device).
    dcMeshBatch* MeshBatch() { return m_meshBatch.get(); }
    // Publishes the world shader constants for this frame.
    void SetShaderConstants(dcCamera* camera);

    // "dcGameReset": forgets the awake props.
    virtual void OnGameReset();
    // "dcUpdate": the awake props and the batches' idle timers.
    virtual void OnUpdate(float* dt);

    // The world vertex declaration (owned).
    void SetVertexFormat(VertexFormat* format);
    VertexFormat* GetVertexFormat() const { return m_format.get(); }
    std::vector<dcWorldVertex>& SourceVertices() { return m_sourceVertices; }
    std::vector<int32_t>& SourceIndices() { return m_sourceIndices; }
    // Upper-cased texture names whose materials pass 3 points out.
    std::vector<dcString>& HighlightTextures() { return m_highlight; }
    const dcWorldConstants& Constants() const { return m_constants; }
    // Fills that wrote nothing because the parts needed more than the rings hold.
    int32_t SkippedFills() const { return m_skippedFills; }

private:
    // Whether the part's ranges lie inside the source arrays.
    bool InSource(const dcWorldMeshPart& part) const;
    // The streamed parts into the rings.
    void FillRings();
    void AppendPart(dcWorldObject* object, const dcWorldMeshPart& part);
    void DrawHighlights();

    dcWorld* m_world;
    Video* m_video;
    DynamicVBuffer m_vertices;
    DynamicIBuffer m_indices;
    std::unique_ptr<VertexFormat> m_format;
    std::unique_ptr<dcMeshBatch> m_meshBatch;
    std::vector<dcWorldVertex> m_sourceVertices;
    std::vector<int32_t> m_sourceIndices;
    std::vector<dcString> m_highlight;
    // While a fill writes.
    dcWorldVertex* m_writeVertices = nullptr;
    int32_t m_writtenVertices = 0;
    int32_t m_writtenIndices = 0;
    int32_t m_skippedFills = 0;
    dcWorldConstants m_constants;
    dcMatrix m_identity = dcMatrixIdentity;
};
