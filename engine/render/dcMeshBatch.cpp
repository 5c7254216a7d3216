/*
 * Merges subsets of many mesh instances into shared dynamic buffers, trading per-instance draws
 * for vertex work on the CPU. An instance offered to the open batch is walked by a collecting
 * visitor, checked subset by subset, and queued as entries that index a common matrix list. Flush
 * sorts the queue into runs that can share one draw, and DrawRun transforms, re-indexes and
 * submits each run. Entries hold plain pointers into the shared mesh data, so that data must stay
 * alive and unchanged from Add until Flush.
 */
#include "engine/render/dcMeshBatch.h"

#include "engine/render/IBuffer.h"
#include "engine/render/Shader.h"
#include "engine/render/VBuffer.h"
#include "engine/render/Video.h"
#include "engine/render/dcMesh.h"
#include "engine/render/dcMeshData.h"
#include "os/osGpuResources.h"

#include <cstring>

namespace {

dcMeshBatch* g_open = nullptr;

// The file's element type of three floats.
constexpr uint8_t kFloat3 = 2;
constexpr int32_t kWorldStorage = 3;

// Collects a walk's subsets; refuses the whole instance at the first one
// that cannot be placed on the CPU.
class Collect : public dcMeshDrawVisitor {
public:
    void SetWorld(const dcMatrix& transposedWorld) override
    {
        // Walk supplies the matrix transposed for shader use; transposing again restores the form
        // with translation in row 3, which DrawRun multiplies row vectors by.
        matrices.push_back(dcMatrixTranspose(transposedWorld));
    }
    void DrawSubset(const dcMeshPart& part, const dcMeshSubset& subset) override
    {
        // Skipped, not refused: the per-instance draw leaves out a subset without a shader too, so
        // the rest of the instance can still be batched.
        if (!subset.shader)
            return;
        // Walk calls SetWorld before a node's subsets, so the last matrix is this subset's. The
        // index counts within this walk only; Add shifts it to the batch's list.
        subsets.push_back({&part, &subset, static_cast<int32_t>(matrices.size()) - 1});
    }

    struct Item {
        const dcMeshPart* part;
        const dcMeshSubset* subset;
        int32_t matrix;
    };
    std::vector<dcMatrix> matrices;
    std::vector<Item> subsets;
};

const osGpuBuffer* Platform(const VBuffer* buffer)
{
    // The cast gives null both for a null buffer and for another kind of VBuffer, so one test in
    // Qualifies covers both.
    const auto* b = dynamic_cast<const D3D9VBuffer*>(buffer);
    return b ? b->platform : nullptr;
}

} // namespace

dcMeshBatch::dcMeshBatch(Video* video) : m_video(video)
{
    m_worldVar = AddVar(dcString::FromChars("World"), kWorldStorage, 0);
    SetMatrix(m_worldVar, &m_identity);
    if (m_video)
        m_indices = m_video->CreateDynamicIBuffer(kRingIndices, kRingVertices, true);
}

dcMeshBatch::~dcMeshBatch()
{
    // The global pointer does not own the batch; clearing it keeps Draw from reaching a destroyed
    // one.
    if (g_open == this)
        g_open = nullptr;
    delete m_indices.buffer;
    for (auto& [stride, ring] : m_rings)
        delete ring.buffer;
}

dcMeshBatch* dcMeshBatch::Open()
{
    return g_open;
}

void dcMeshBatch::SetOpen(dcMeshBatch* batch)
{
    // Nothing is flushed here: entries queued in the batch being replaced wait for that batch's
    // own Flush.
    g_open = batch;
}

void dcMeshBatch::Draw(dcMesh& mesh, const dcMatrix& world, int32_t pass)
{
    // A refused Add has queued nothing, so the direct draw below cannot show the instance twice.
    // It also happens at once, ahead of what is still queued.
    if (g_open && g_open->Add(mesh, world, pass))
        return;
    mesh.Draw(world, pass);
}

bool dcMeshBatch::Qualifies(const dcMeshPart& part, Layout& layout)
{
    if (part.buffers.size() != 1 || !part.buffers[0] || !part.format || !part.indexBuffer ||
        !part.indexBuffer->platform || !Platform(part.buffers[0]))
        return false;
    // Resetting sets position to -1, which is how the final return notices that no position
    // element was found.
    layout = {};
    layout.stride = part.buffers[0]->GetStride();
    if (layout.stride <= 0)
        return false;
    for (const VertexElement& e : part.elements) {
        const int32_t size = dcMeshElementSize(e.type);
        // An element must end within the vertex, since DrawRun reads and writes at these offsets
        // unchecked. With stride 32, a float3 (12 bytes) at offset 20 ends at 32 and fits; at 24
        // it would end at 36 and is refused.
        if (e.stream != 0 || e.offset < 0 || size < 0 || e.offset + size > layout.stride)
            return false;
        switch (e.usage) {
        case dcMeshUsagePosition:
            if (e.usageIndex != 0 || e.type != kFloat3)
                return false;
            layout.position = e.offset;
            break;
        case dcMeshUsageNormal:
            if (e.usageIndex != 0 || e.type != kFloat3)
                return false;
            layout.normal = e.offset;
            break;
        case dcMeshUsageTexCoord:
        case dcMeshUsageColor:
            break;
        default:
            // Bone weights, tangents and the like would need more than one matrix.
            return false;
        }
    }
    return layout.position >= 0;
}

bool dcMeshBatch::InBuffers(const dcMeshPart& part, const dcMeshSubset& subset, int32_t stride)
{
    const osGpuBuffer* vertices = Platform(part.buffers[0]);
    // Ranges are relative to the buffer's base, and the sums are made in 64 bits so they cannot
    // wrap. Base 100, first 20, count 30 and stride 32 give an end of 150 * 32 = 4800 bytes, which
    // must not exceed the buffer's size.
    const int64_t firstVertex = int64_t{part.buffers[0]->GetBase()} + subset.vertexRange.first;
    const int64_t vertexEnd = (firstVertex + subset.vertexRange.count) * stride;
    const IBuffer* indices = part.indexBuffer;
    const int64_t width = indices->Is16Bit() ? 2 : 4;
    const int64_t firstIndex = int64_t{indices->GetBase()} + subset.indexRange.first;
    const int64_t indexEnd = (firstIndex + subset.indexRange.count) * width;
    // Capping the counts at the ring sizes guarantees that a single subset fits an empty run,
    // which Flush relies on after it splits one.
    return subset.vertexRange.first >= 0 && subset.vertexRange.count > 0 &&
           subset.vertexRange.count <= kRingVertices && firstVertex >= 0 && vertexEnd <= vertices->Size() &&
           subset.indexRange.first >= 0 && subset.indexRange.count > 0 && subset.indexRange.count <= kRingIndices &&
           firstIndex >= 0 && indexEnd <= indices->platform->Size();
}

bool dcMeshBatch::Add(dcMesh& mesh, const dcMatrix& world, int32_t pass)
{
    if (!m_video || !m_indices.buffer || !mesh.GetData() || mesh.GetData()->GetOwnVideo() != m_video)
        return false;
    // A variable of the instance's own (beyond "World") would differ between
    // instances drawn together.
    if (mesh.BindingCount() != 1)
        return false;
    // Everything is gathered in locals first, so a refusal at the last subset still leaves the
    // batch's queue as it was.
    Collect collect;
    mesh.Walk(world, pass, collect);
    std::vector<Entry> entries;
    entries.reserve(collect.subsets.size());
    for (const Collect::Item& item : collect.subsets) {
        Layout layout;
        if (!Qualifies(*item.part, layout) || !InBuffers(*item.part, *item.subset, layout.stride))
            return false;
        // With 5 matrices already queued, the walk's matrix 2 becomes 7, its place once the walk's
        // matrices are appended below.
        const int32_t matrix = static_cast<int32_t>(m_matrices.size()) + item.matrix;
        entries.push_back({item.subset->shader, item.part->format, mesh.GetParent(), pass, layout.stride,
                           layout.position, layout.normal, item.part, item.subset, matrix});
    }
    m_matrices.insert(m_matrices.end(), collect.matrices.begin(), collect.matrices.end());
    m_entries.insert(m_entries.end(), entries.begin(), entries.end());
    // Also true when the walk yielded no subsets: there is nothing to draw, so the caller need not
    // fall back.
    return true;
}

DynamicVBuffer& dcMeshBatch::RingFor(int32_t stride)
{
    // One ring per stride, made on first use. The returned reference stays valid when more strides
    // arrive, because a std::map does not move its elements.
    auto it = m_rings.find(stride);
    if (it == m_rings.end())
        it = m_rings.emplace(stride, m_video->CreateDynamicVBuffer(stride, kRingVertices, true)).first;
    return it->second;
}

void dcMeshBatch::Flush()
{
    // Marks entries already placed in a run. Queued as A, B, A, the first pass takes both A
    // entries and the second takes B, so entries can be drawn out of queue order across groups but
    // keep it within one.
    std::vector<bool> done(m_entries.size(), false);
    std::vector<const Entry*> run;
    for (size_t i = 0; i < m_entries.size(); ++i) {
        if (done[i])
            continue;
        const Entry& head = m_entries[i];
        run.clear();
        int32_t vertices = 0;
        int32_t indices = 0;
        for (size_t j = i; j < m_entries.size(); ++j) {
            const Entry& e = m_entries[j];
            if (done[j] || e.shader != head.shader || e.format != head.format || e.parent != head.parent ||
                e.pass != head.pass || e.stride != head.stride)
                continue;
            // Tested before the entry is added: with 60,000 vertices in the run, a subset of
            // 10,000 would pass 65,536, so the 60,000 are drawn first and the new run starts with
            // the 10,000.
            if (vertices + e.subset->vertexRange.count > kRingVertices ||
                indices + e.subset->indexRange.count > kRingIndices) {
                DrawRun(run);
                run.clear();
                vertices = indices = 0;
            }
            run.push_back(&e);
            vertices += e.subset->vertexRange.count;
            indices += e.subset->indexRange.count;
            done[j] = true;
        }
        DrawRun(run);
    }
    // Entries index the matrix list, so both are emptied together, and only after the last run has
    // been drawn.
    m_entries.clear();
    m_matrices.clear();
}

void dcMeshBatch::DrawRun(const std::vector<const Entry*>& run)
{
    if (run.empty())
        return;
    const Entry& head = *run.front();
    int32_t vertexCount = 0;
    int32_t indexCount = 0;
    for (const Entry* e : run) {
        vertexCount += e->subset->vertexRange.count;
        indexCount += e->subset->indexRange.count;
    }
    DynamicVBuffer& ring = RingFor(head.stride);
    auto* out = static_cast<uint8_t*>(ring.buffer ? ring.Lock(vertexCount) : nullptr);
    // If either lock fails, the run is left out of this pass; Flush still empties the queue, so it
    // is not tried again later.
    if (!out)
        return;
    if (!m_indices.Lock(indexCount)) {
        // The vertex ring is already locked here and must be released before leaving.
        ring.Unlock();
        return;
    }
    IBuffer* indexBuffer = m_indices.buffer;
    const auto stride = static_cast<size_t>(head.stride);
    int32_t writtenVertices = 0;
    int32_t writtenIndices = 0;
    for (const Entry* e : run) {
        const dcMeshSubset& s = *e->subset;
        const dcMeshPart& part = *e->part;
        const dcMatrix& m = m_matrices[static_cast<size_t>(e->matrix)];
        const uint8_t* source = Platform(part.buffers[0])->Contents() +
                                (static_cast<size_t>(part.buffers[0]->GetBase()) + s.vertexRange.first) * stride;
        uint8_t* target = out + static_cast<size_t>(writtenVertices) * stride;
        // The whole vertex is copied so that texture coordinates and colours pass through; only
        // position and normal are rewritten below. The floats go through memcpy because element
        // offsets need not be aligned.
        std::memcpy(target, source, stride * static_cast<size_t>(s.vertexRange.count));
        // p x World with w = 1, summed from the last row up and without fused
        // multiply-adds (the file is built so) as the software renderer's
        // vertex program sums it, so that the placed vertices land on the
        // very pixels the per-instance draws filled.
        for (int32_t v = 0; v < s.vertexRange.count; ++v) {
            uint8_t* vertex = target + static_cast<size_t>(v) * stride;
            float p[3];
            std::memcpy(p, vertex + e->position, sizeof(p));
            float placed[3];
            for (int c = 0; c < 3; ++c)
                placed[c] = p[0] * m(0, c) + (p[1] * m(1, c) + (p[2] * m(2, c) + m(3, c)));
            std::memcpy(vertex + e->position, placed, sizeof(placed));
            // A normal is a direction, so the translation row is left out of its sum.
            if (e->normal >= 0) {
                float n[3];
                std::memcpy(n, vertex + e->normal, sizeof(n));
                float turned[3];
                for (int c = 0; c < 3; ++c)
                    turned[c] = n[0] * m(0, c) + (n[1] * m(1, c) + n[2] * m(2, c));
                std::memcpy(vertex + e->normal, turned, sizeof(turned));
            }
        }
        const IBuffer* sourceIndices = part.indexBuffer;
        const uint8_t* indexBytes = sourceIndices->platform->Contents();
        // Counted in indices, not bytes; the reads below scale it by 2 or 4. InBuffers checked
        // this range when the entry was queued.
        const int32_t firstIndex = sourceIndices->GetBase() + s.indexRange.first;
        const bool narrow = sourceIndices->Is16Bit();
        for (int32_t k = 0; k < s.indexRange.count; ++k) {
            int32_t index = 0;
            if (narrow) {
                uint16_t i16;
                std::memcpy(&i16, indexBytes + 2 * static_cast<size_t>(firstIndex + k), sizeof(i16));
                index = i16;
            } else {
                std::memcpy(&index, indexBytes + 4 * static_cast<size_t>(firstIndex + k), sizeof(index));
            }
            // An index outside the subset's vertices would read another
            // instance's: it collapses onto the subset's first vertex.
            int32_t local = index - s.vertexRange.first;
            // For a subset whose vertices are 100 to 123, with 300 vertices already written, index
            // 110 becomes local 10 and is stored as 310; index 130 becomes local 30, falls
            // outside, and is stored as 300.
            if (local < 0 || local >= s.vertexRange.count)
                local = 0;
            *indexBuffer->Element(writtenIndices + k) = writtenVertices + local;
        }
        writtenVertices += s.vertexRange.count;
        writtenIndices += s.indexRange.count;
    }
    // The locks made the locked runs the rings' bases for this draw.
    m_indices.Unlock();
    ring.Unlock();
    m_indices.Advance(writtenIndices);
    ring.Advance(writtenVertices);

    // The batch stands where the mesh would in a direct draw, between the shader and the
    // instance's parent block. Flush put only entries with the same parent in the run, so the
    // head's parent holds for all of them.
    SetParent(head.parent);
    m_video->SetStreamSource(0, ring.buffer);
    m_video->SetIndices(indexBuffer);
    m_video->SetVertexFormat(head.format);
    head.shader->SetParent(this);
    m_video->SetShader(head.shader, head.pass);
    m_video->DrawIndexed({0, writtenIndices}, {0, writtenVertices}, PrimitiveType::TriangleList);
    // The batch may go before the shader: no shader keeps pointing at it.
    head.shader->SetParent(nullptr);
}
