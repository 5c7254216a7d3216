/*
 * Draws the city's world geometry from the queues of the material batches. A frame runs in order:
 * ClearBatches empties the queues, the visibility query fills them, FillBatches copies the
 * streamed parts into the shared rings, and DrawPass draws once per pass. The queues are read
 * again in DrawPass for the chunked parts, so queued objects and their meshes must stay alive
 * until the last pass. The ranges stored in each batch are the only link between a fill and the
 * streamed draws, and they count from the start of the run locked by that fill.
 */
#include "game/world/dcWorldRender.h"

#include "engine/core/dcEngineMessages.h"
#include "engine/core/dcLogger.h"
#include "engine/render/IBuffer.h"
#include "engine/render/Shader.h"
#include "engine/render/VBuffer.h"
#include "engine/render/VertexFormat.h"
#include "engine/render/Video.h"
#include "engine/runtime/dcEngine.h"
#include "game/world/dcDynamicObject.h"
#include "game/particles/dcDecal.h"
#include "game/world/dcMaterialBatch.h"
#include "game/world/dcWorld.h"
#include "game/world/dcWorldMessages.h"
#include "game/world/dcWorldTables.h"

#include <algorithm>
#include <cctype>
#include <cstring>

DC_DEFINE_ENTITY(dcWorldRender, dcEntity)

dcWorldRender::dcWorldRender(dcWorld* world, Video* video) : m_world(world), m_video(video)
{
    DC_MESSAGE(dcMsgGameReset, OnGameReset);
    DC_MESSAGE(dcMsgUpdate, OnUpdate);
    if (m_video) {
        m_vertices = m_video->CreateDynamicVBuffer(static_cast<int32_t>(sizeof(dcWorldVertex)), kMaxVertices, true);
        m_indices = m_video->CreateDynamicIBuffer(kMaxIndices, kMaxVertices, true);
        m_meshBatch = std::make_unique<dcMeshBatch>(m_video);
    }
}

dcWorldRender::~dcWorldRender()
{
    // The rings' buffers are plain pointers made in the constructor, so they are deleted by hand;
    // the format and the mesh batch go with their unique_ptrs.
    delete m_vertices.buffer;
    delete m_indices.buffer;
}

void dcWorldRender::SetVertexFormat(VertexFormat* format)
{
    // Takes ownership and deletes the format held before, so a pointer got earlier from
    // GetVertexFormat goes stale.
    m_format.reset(format);
}

void dcWorldRender::OnGameReset()
{
    dcDynamicObject::ClearAwake();
}

void dcWorldRender::OnUpdate(float* dt)
{
    // A message without a time counts as a step of zero seconds.
    dcDynamicObject::UpdateAwake(dt ? *dt : 0.0f);
}

void dcWorldRender::ClearBatches()
{
    // Only the queues are emptied; the ranges of the last fill stay until FillRings sets them
    // anew.
    for (dcMaterialBatch& batch : dcMaterialBatch::All())
        batch.queue.clear();
}

bool dcWorldRender::InSource(const dcWorldMeshPart& part) const
{
    // The ends are summed in 64 bits because a first of 2,147,483,000 plus a count of 1,000 would
    // overflow 32. They are exclusive, so a part that ends exactly at the array's size passes.
    const int64_t vertexEnd = int64_t{part.firstVertex} + part.vertexCount;
    const int64_t indexEnd = int64_t{part.firstIndex} + part.indexCount;
    return part.firstVertex >= 0 && part.vertexCount >= 0 && vertexEnd <= static_cast<int64_t>(m_sourceVertices.size())
        && part.firstIndex >= 0 && part.indexCount >= 0 && indexEnd <= static_cast<int64_t>(m_sourceIndices.size());
}

void dcWorldRender::FillBatches()
{
    FillRings();
    if (!m_world)
        return;
    // The decals and sprites of this frame: the batch was emptied when the
    // frame began.
    std::vector<int32_t>& decals = m_world->HitDecals();
    // Refresh is called once per listed decal, and a decal for which it returns false leaves the
    // list.
    decals.erase(std::remove_if(decals.begin(), decals.end(), [](int32_t n) { return !dcDecalRing::Refresh(n); }),
                 decals.end());
    m_world->DrawExtensions();
}

void dcWorldRender::FillRings()
{
    // Two walks over the queues: the first sums what the streamed parts need, so that each ring is
    // locked once at the right size, and the second writes them. Both must pick parts by the same
    // test, or the second would write past the locked run.
    std::vector<dcMaterialBatch>& batches = dcMaterialBatch::All();
    int64_t indexSum = 0;
    int64_t vertexSum = 0;
    for (const dcMaterialBatch& batch : batches) {
        for (const dcMaterialBatch::Entry& e : batch.queue) {
            const dcWorldMeshPart& part = e.object->GetMesh()->parts[static_cast<size_t>(e.part)];
            // A part whose ranges leave the source arrays is never written.
            if (part.chunk == -1 && InSource(part)) {
                indexSum += part.indexCount;
                vertexSum += part.vertexCount;
            }
        }
    }
    if (indexSum == 0) {
        // With nothing streamed the ranges go to zero, since DrawPass skips a batch by its index
        // count and would otherwise draw the last fill's parts again.
        for (dcMaterialBatch& batch : batches)
            batch.firstIndex = batch.indexCount = batch.firstVertex = batch.vertexCount = 0;
        return;
    }
    // Exactly 65,536 vertices still fit, as the highest index is then 65,535. Past this test both
    // sums also fit the 32-bit casts below.
    if (indexSum > kMaxIndices || vertexSum > kMaxVertices) {
        // The batches keep the ranges of the last fill.
        ++m_skippedFills;
        return;
    }
    const int32_t vertices = static_cast<int32_t>(vertexSum);
    const int32_t indices = static_cast<int32_t>(indexSum);
    m_writeVertices = static_cast<dcWorldVertex*>(m_vertices.Lock(vertices));
    // The index ring is locked only once the vertex lock has given a pointer; if the index lock
    // then fails, the vertex lock is undone. The batches keep their old ranges here too.
    if (!m_writeVertices || !m_indices.Lock(indices)) {
        if (m_writeVertices)
            m_vertices.Unlock();
        m_writeVertices = nullptr;
        ++m_skippedFills;
        return;
    }
    m_writtenVertices = 0;
    m_writtenIndices = 0;
    for (dcMaterialBatch& batch : batches) {
        batch.firstVertex = m_writtenVertices;
        batch.firstIndex = m_writtenIndices;
        // The queue is walked backwards, so the part queued last comes first in its batch's run.
        for (auto e = batch.queue.rbegin(); e != batch.queue.rend(); ++e) {
            const dcWorldMeshPart& part = e->object->GetMesh()->parts[static_cast<size_t>(e->part)];
            if (part.chunk == -1 && InSource(part))
                AppendPart(e->object, part);
        }
        // The counts are what this batch added: if the first batch writes 30 indices and the
        // second 12, the second gets firstIndex 30 and indexCount 12. A batch with only chunked
        // parts gets zero.
        batch.vertexCount = m_writtenVertices - batch.firstVertex;
        batch.indexCount = m_writtenIndices - batch.firstIndex;
    }
    // The locks made the locked runs the buffers' bases for this frame's draws.
    m_vertices.Unlock();
    m_indices.Unlock();
    m_vertices.Advance(m_writtenVertices);
    m_indices.Advance(m_writtenIndices);
    m_writeVertices = nullptr;
}

void dcWorldRender::AppendPart(dcWorldObject* object, const dcWorldMeshPart& part)
{
    const dcWorldVertex* source = m_sourceVertices.data() + part.firstVertex;
    dcWorldVertex* out = m_writeVertices + m_writtenVertices;
    // Both branches leave world-space vertices in the ring, which is why DrawPass can draw a whole
    // batch under the identity matrix.
    if (object->GetMesh()->preTransformed == 1) {
        std::memcpy(out, source, sizeof(dcWorldVertex) * static_cast<size_t>(part.vertexCount));
    } else {
        // An awake prop reports its body's pose.
        const dcMatrix m = dcPlacingMatrix(object->GetPosition(), object->GetRotation());
        for (int32_t i = 0; i < part.vertexCount; ++i) {
            const dcVector3& p = source[i].position;
            const dcVector3& n = source[i].normal;
            out[i].position = {p.x * m(0, 0) + p.y * m(1, 0) + p.z * m(2, 0) + m(3, 0),
                               p.x * m(0, 1) + p.y * m(1, 1) + p.z * m(2, 1) + m(3, 1),
                               p.x * m(0, 2) + p.y * m(1, 2) + p.z * m(2, 2) + m(3, 2)};
            // Normals skip the fourth row: a direction turns with the object but does not move
            // with it.
            out[i].normal = {n.x * m(0, 0) + n.y * m(1, 0) + n.z * m(2, 0),
                             n.x * m(0, 1) + n.y * m(1, 1) + n.z * m(2, 1),
                             n.x * m(0, 2) + n.y * m(1, 2) + n.z * m(2, 2)};
            out[i].u = source[i].u;
            out[i].v = source[i].v;
        }
    }
    IBuffer* indexBuffer = m_indices.buffer;
    // Moves an index from the part's place in the source array to its place in the run. The sum
    // works modulo 65,536, so indices cut to 16 bits still come out right: with firstVertex 70,000
    // and 100 vertices written, source vertex 70,010 is held as 4,474, and -69,900 + 4,474 masked
    // gives 110, the part's eleventh vertex.
    const int32_t shift = m_writtenVertices - part.firstVertex;
    const int32_t* sourceIndex = m_sourceIndices.data() + part.firstIndex;
    for (int32_t i = 0; i < part.indexCount; ++i)
        *indexBuffer->Element(m_writtenIndices + i) = (shift + (sourceIndex[i] & 0xFFFF)) & 0xFFFF;
    // Advanced only after the copy, because the output pointer and the shift above need the counts
    // from before this part.
    m_writtenVertices += part.vertexCount;
    m_writtenIndices += part.indexCount;
}

void dcWorldRender::DrawPass(dcCamera* /*camera*/, int32_t pass)
{
    if (!m_video || !m_world)
        return;
    const int32_t bit = dcPassBit(pass);
    const int32_t worldVar = m_world->WorldVar();
    // Set again for each pass, since the chunk loop below leaves its own streams, indices, format
    // and world matrix on the device.
    m_video->SetStreamSource(0, m_vertices.buffer);
    m_video->SetIndices(m_indices.buffer);
    m_video->SetVertexFormat(m_format.get());
    m_world->SetMatrix(worldVar, &m_identity);
    std::vector<dcMaterialBatch>& batches = dcMaterialBatch::All();
    for (dcMaterialBatch& batch : batches) {
        if (batch.indexCount == 0 || !batch.shader || !(batch.shader->GetPassMask() & bit))
            continue;
        m_video->SetShader(batch.shader, pass);
        m_video->DrawIndexed({batch.firstIndex, batch.indexCount}, {batch.firstVertex, batch.vertexCount},
                             PrimitiveType::TriangleList);
    }
    const std::vector<dcRenderChunk>& chunks = m_world->RenderChunks();
    for (dcMaterialBatch& batch : batches) {
        // Tests the queue and not indexCount, because chunked parts add nothing to the batch's
        // ranges.
        if (batch.queue.empty() || !batch.shader || !(batch.shader->GetPassMask() & bit))
            continue;
        for (const dcMaterialBatch::Entry& e : batch.queue) {
            const dcWorldMeshPart& part = e.object->GetMesh()->parts[static_cast<size_t>(e.part)];
            // Streamed parts have chunk -1 and were drawn by the loop above.
            if (part.chunk < 0 || part.chunk >= static_cast<int32_t>(chunks.size()) || !part.shader)
                continue;
            const dcRenderChunk& chunk = chunks[static_cast<size_t>(part.chunk)];
            m_world->SetMatrix(worldVar, &e.object->GetWorldMatrix());
            for (size_t s = 0; s < chunk.buffers.size(); ++s)
                m_video->SetStreamSource(static_cast<int32_t>(s), chunk.buffers[s].get());
            m_video->SetIndices(chunk.indices.get());
            m_video->SetVertexFormat(chunk.format.get());
            m_video->SetShader(part.shader, pass);
            m_video->DrawIndexed({part.firstIndex, part.indexCount}, {part.firstVertex, part.vertexCount},
                                 PrimitiveType::TriangleList);
        }
    }
    if (pass == 3 && !m_highlight.empty())
        DrawHighlights();
}

void dcWorldRender::DrawHighlights()
{
    // Marks the materials with a listed texture, then draws a white line from the world origin to
    // the box centre of each object using one, whether or not it is in view. The scan and the log
    // line repeat each time pass 3 is drawn with a non-empty list.
    std::vector<dcWorldMaterial>& materials = m_world->Materials();
    std::vector<bool> marked(materials.size(), false);
    int32_t found = 0;
    for (size_t i = 0; i < materials.size(); ++i) {
        for (const dcString& texture : materials[i].textureNames) {
            // Upper-cased in a copy, so the material keeps its name as loaded; the comparison is
            // exact, so listed names must already be upper case.
            dcString upper = texture.Copy();
            upper.ToUpper();
            if (std::find(m_highlight.begin(), m_highlight.end(), upper) != m_highlight.end()) {
                marked[i] = true;
                ++found;
                // One match is enough, so found counts materials and not textures.
                break;
            }
        }
    }
    dcLogger::Print(dcGetLogger(), "Found %d materials", found);
    auto usesMarked = [&marked](const dcWorldObject& object) {
        if (!object.GetMesh())
            return false;
        for (const dcWorldMeshPart& part : object.GetMesh()->parts)
            if (part.material >= 0 && part.material < static_cast<int32_t>(marked.size())
                && marked[static_cast<size_t>(part.material)])
                return true;
        return false;
    };
    const dcColor white = {1.0f, 1.0f, 1.0f, 1.0f};
    for (const dcWorldObject& object : m_world->StaticObjects())
        if (usesMarked(object))
            m_video->DrawLine(object.GetWorldBox().centre, dcVector3Zero, white);
    for (const auto& object : m_world->DynamicObjects())
        if (usesMarked(*object))
            m_video->DrawLine(object->GetWorldBox().centre, dcVector3Zero, white);
}

void dcWorldRender::SetShaderConstants(dcCamera* camera)
{
    // Without a camera or a world the constants published last stay in place.
    if (!camera || !m_world)
        return;
    m_constants.Publish(m_world, *camera, m_world->GetWorldBox(), m_world->GetSkyLighting(),
                        dcGetEngine()->GetFrameTime());
}
