#include "engine/render/dcMeshData.h"

#include "engine/core/dcLogger.h"
#include "engine/core/dcMatrix.h"
#include "engine/files/dcFileSystem.h"
#include "engine/render/IBuffer.h"
#include "engine/render/Shader.h"
#include "engine/render/VBuffer.h"
#include "engine/render/Video.h"
#include "engine/render/dcMesh.h"
#include "engine/render/dcModelReader.h"
#include "os/osGpuTypes.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

static_assert(dcMeshMaxStreams == osGpuStreamCount, "a part binds at most the device's stream slots");

// The file kind a mesh carries after the magic.
static constexpr int32_t kMeshKind = 3;
// Versions above this read like it.
static constexpr int32_t kNewestVersion = 4;

// Smallest records, for checking counts against the bytes that remain.
static constexpr int64_t kMinPartBytes = 16;     // element count, vertex count, stream count, index count
static constexpr int64_t kMinStreamBytes = 5;    // dynamic byte, stride
static constexpr int64_t kMinMaterialBytes = 8;  // shader name length, parameter count
static constexpr int64_t kSubsetBytes = 24;      // six int32
static constexpr int64_t kPointBytes = 28;       // name length, two vectors
// Name length, position, rotation, third vector, unused int, second name
// length (without the group int and what follows it).
static constexpr int64_t kNodeCoreBytes = 52;

int32_t dcMeshElementSize(uint8_t type)
{
    // Sizes of the element types by their file numbers: one to four floats,
    // then the packed four-byte, short and half-float forms, and the
    // unused marker that takes no space.
    static constexpr int8_t kSizes[] = {4, 8, 12, 16, 4, 4, 4, 8, 4, 4, 8, 4, 8, 4, 4, 4, 8, 0};
    return type < sizeof(kSizes) ? kSizes[type] : -1;
}

const VertexElement* dcMeshPart::FindElement(uint8_t usage, uint8_t usageIndex) const
{
    for (const VertexElement& e : elements)
        if (e.usage == usage && e.usageIndex == usageIndex)
            return &e;
    return nullptr;
}

const uint8_t* dcMeshPart::Vertex(int32_t s, int32_t v) const
{
    if (s < 0 || s >= static_cast<int32_t>(streams.size()) || v < 0 || v >= vertexCount)
        return nullptr;
    const dcMeshStream& st = streams[s];
    if (st.bytes.empty())
        return nullptr; // moved into the device's buffer
    return st.bytes.data() + static_cast<size_t>(v) * st.stride;
}

static dcArray<dcMeshData*>& Cache()
{
    static auto* cache = new dcArray<dcMeshData*>;
    return *cache;
}

static Video*& DefaultVideo()
{
    static Video* video = nullptr;
    return video;
}

static Video* (*&VideoSource())()
{
    static Video* (*source)() = nullptr;
    return source;
}

void dcMeshData::SetVideo(Video* video)
{
    DefaultVideo() = video;
}

void dcMeshData::SetVideoSource(Video* (*source)())
{
    VideoSource() = source;
}

Video* dcMeshData::GetVideo()
{
    // Without a device of its own choosing, mesh data is made on the
    // engine's: the game's meshes come after the engine has taken it.
    if (Video* video = DefaultVideo())
        return video;
    return VideoSource() ? VideoSource()() : nullptr;
}

dcMeshData::dcMeshData(const dcString& fileName) : m_fileName(fileName) {}

dcMeshData::~dcMeshData()
{
    ReleaseResources();
}

dcMeshData* dcMeshData::FindCached(const dcString& resolvedName)
{
    for (dcMeshData* d : Cache())
        if (dcString::Equals(d->m_fileName, resolvedName))
            return d;
    return nullptr;
}

int32_t dcMeshData::CacheCount()
{
    return Cache().Count();
}

dcMeshData* dcMeshData::Acquire(const dcString& resolvedName)
{
    dcMeshData* data = FindCached(resolvedName);
    if (!data) {
        data = new dcMeshData(resolvedName);
        data->Load();
        // Cached even when it failed, so later instances do not try again.
        Cache().Add(data);
    } else if (!data->m_video) {
        // Read before any device existed: the bytes are still here, so the
        // instances made from now on can draw.
        data->CreateResources(GetVideo());
    }
    ++data->m_useCount;
    return data;
}

dcMeshData* dcMeshData::AcquireEmpty(const dcString& name)
{
    dcMeshData* data = new dcMeshData(name);
    ++data->m_useCount;
    return data;
}

void dcMeshData::Release(dcMeshData* data)
{
    if (!data || --data->m_useCount > 0)
        return;
    const int32_t i = Cache().IndexOf(data);
    if (i >= 0)
        Cache().RemoveAt(i);
    delete data;
}

void dcMeshData::MakeEmpty()
{
    ReleaseResources();
    m_parts.clear();
    m_materials.clear();
    m_groups.clear();
    m_nodes.clear();
    m_points.clear();
}

void dcMeshData::Load()
{
    MakeEmpty();
    std::unique_ptr<dcFile> file(dcOpenFile(m_fileName));
    char magic[3] = {0, 0, 0};
    if (file->size < 10 || file->Read(magic, 3) != 3 || std::memcmp(magic, "DC2", 3) != 0) {
        dcLogger::Error(dcGetLogger(), "%s is not a valid mesh", m_fileName.c_str());
        return;
    }
    dcModelReader r(*file);
    int32_t unused;
    int32_t kind;
    r.Int(unused);
    r.Int(kind);
    if (!r.Failed() && kind != kMeshKind) {
        dcLogger::Error(dcGetLogger(), "%s is not a mesh", m_fileName.c_str());
        return;
    }
    r.Int(m_version);
    r.Int(unused);
    r.SkipString();
    if (r.Failed() || !ReadBody(r)) {
        // Counts or lengths that overrun the file leave nothing after them
        // to trust: nothing half-read survives, the mesh draws nothing.
        MakeEmpty();
        dcLogger::Error(dcGetLogger(), "%s is not a valid mesh", m_fileName.c_str());
        return;
    }
    SkipDamagedRecords();
    PlaceNodeBoxes();
    CreateResources(GetVideo());
}

void dcMeshData::CreateResources(Video* video)
{
    if (!video || m_video)
        return;
    m_video = video;
    for (dcMeshPart& part : m_parts) {
        part.format = video->CreateVertexFormat(part.elements.Data(), part.elements.Count());
        for (dcMeshStream& s : part.streams) {
            VBuffer* buffer = video->CreateVBuffer(s.stride, part.vertexCount, s.dynamic, true);
            part.buffers.push_back(buffer);
            if (buffer && part.vertexCount > 0) {
                void* p = buffer->Lock({0, part.vertexCount}, 0);
                if (p)
                    std::memcpy(p, s.bytes.data(), s.bytes.size());
                buffer->Unlock();
            }
            // The buffer holds the vertices now (a dynamic one is its owner's
            // to refill after a reset).
            std::vector<uint8_t>().swap(s.bytes);
        }
        const int32_t n = static_cast<int32_t>(part.indices.size());
        part.indexBuffer = video->CreateIBuffer(n, part.vertexCount, false, true);
        if (part.indexBuffer && n > 0) {
            if (part.indexBuffer->Lock({0, n}, 0)) {
                for (int32_t i = 0; i < n; ++i)
                    *part.indexBuffer->Element(i) = part.indices[i];
            }
            part.indexBuffer->Unlock();
        }
        std::vector<int32_t>().swap(part.indices);
    }
    for (dcMaterial& m : m_materials)
        m.CreateResources(video);
    for (dcMeshGroup& g : m_groups)
        for (dcMeshSubset& s : g.subsets)
            s.shader = s.material >= 0 ? m_materials[s.material].GetShader() : nullptr;
}

void dcMeshData::ReleaseResources()
{
    for (dcMeshGroup& g : m_groups)
        for (dcMeshSubset& s : g.subsets)
            s.shader = nullptr;
    for (dcMaterial& m : m_materials)
        m.ReleaseResources();
    for (dcMeshPart& part : m_parts) {
        for (VBuffer* b : part.buffers)
            delete b;
        part.buffers.clear();
        delete part.indexBuffer;
        part.indexBuffer = nullptr;
        delete part.format;
        part.format = nullptr;
    }
    m_video = nullptr;
}

bool dcMeshData::ReadBody(dcModelReader& r)
{
    const int32_t v = m_version > kNewestVersion ? kNewestVersion : m_version;

    int32_t count;
    if (!r.Count(count, kMinPartBytes))
        return false;
    for (int32_t i = 0; i < count; ++i)
        if (!ReadPart(r, m_parts.emplace_back()))
            return false;

    if (!r.Count(count, kMinMaterialBytes))
        return false;
    for (int32_t i = 0; i < count; ++i)
        if (!m_materials.emplace_back().Read(r))
            return false;

    if (v >= 1) {
        const int64_t groupBytes = (v >= 4 ? 24 : 0) + (v >= 3 ? 4 : 0) + 4;
        if (!r.Count(count, groupBytes))
            return false;
        for (int32_t i = 0; i < count; ++i) {
            dcMeshGroup& g = m_groups.emplace_back();
            if (v >= 4) {
                float box[6];
                if (!r.Floats(box, 6))
                    return false;
                g.box.centre = {box[0], box[1], box[2]};
                g.box.halfExtents = {box[3], box[4], box[5]};
            }
            if (v >= 3) {
                if (!r.SkipString())
                    return false;
            } else {
                dcLogger::Print(dcGetLogger(), "Please re-export %s", m_fileName.c_str());
            }
            if (!ReadSubsets(r, g.subsets))
                return false;
        }
        if (!r.Count(count, kNodeCoreBytes + 4 + (v >= 2 ? 4 : 0)))
            return false;
        for (int32_t i = 0; i < count; ++i) {
            dcMeshNode& node = m_nodes.emplace_back();
            if (!ReadNode(r, node) || !r.Int(node.group))
                return false;
            if (v >= 2) {
                int32_t unused;
                if (!r.Int(unused))
                    return false;
            } else {
                dcLogger::Print(dcGetLogger(), "Please re-export %s", m_fileName.c_str());
            }
        }
    } else {
        dcLogger::Print(dcGetLogger(), "Please re-export %s", m_fileName.c_str());
        // Each node carries its subsets and gets a group of its own.
        if (!r.Count(count, kNodeCoreBytes + 4))
            return false;
        for (int32_t i = 0; i < count; ++i) {
            if (!ReadNode(r, m_nodes.emplace_back()) || !ReadSubsets(r, m_groups.emplace_back().subsets))
                return false;
            m_nodes.back().group = i;
        }
    }

    if (!r.Count(count, kPointBytes))
        return false;
    for (int32_t i = 0; i < count; ++i) {
        dcMeshPoint& p = m_points.emplace_back();
        float v6[6];
        if (!r.String(p.name) || !r.Floats(v6, 6))
            return false;
        p.first = {v6[0], v6[1], v6[2]};
        p.second = {v6[3], v6[4], v6[5]};
    }
    return true;
}

bool dcMeshData::ReadPart(dcModelReader& r, dcMeshPart& part)
{
    int32_t n;
    if (!r.Count(n, sizeof(VertexElement)))
        return false;
    for (int32_t i = 0; i < n; ++i) {
        VertexElement e;
        if (!r.Bytes(&e, sizeof(e)))
            return false;
        part.elements.Add(e);
    }
    int32_t streams;
    if (!r.Int(part.vertexCount) || part.vertexCount < 0 || !r.Count(streams, kMinStreamBytes))
        return false;
    // More streams than the device has slots could never be bound.
    if (streams > dcMeshMaxStreams)
        return false;
    for (int32_t i = 0; i < streams; ++i) {
        dcMeshStream& s = part.streams.emplace_back();
        uint8_t dynamic;
        if (!r.Byte(dynamic) || !r.Int(s.stride) || s.stride <= 0)
            return false;
        s.dynamic = dynamic != 0;
        // Checked in 64 bits before anything is allocated.
        const int64_t bytes = int64_t(part.vertexCount) * s.stride;
        if (bytes > r.Remaining())
            return false;
        if (!r.Bytes(s.bytes, bytes))
            return false;
    }
    if (!r.Count(n, 4))
        return false;
    // Indices outside the vertices are the subsets' damage, not the file's.
    return r.Ints(part.indices, n);
}

bool dcMeshData::ReadSubsets(dcModelReader& r, std::vector<dcMeshSubset>& subsets)
{
    int32_t n;
    if (!r.Count(n, kSubsetBytes))
        return false;
    for (int32_t i = 0; i < n; ++i) {
        dcMeshSubset& s = subsets.emplace_back();
        int32_t f[6];
        for (int32_t& x : f)
            if (!r.Int(x))
                return false;
        s.part = f[0];
        s.material = f[1];
        s.vertexRange = {f[2], f[3]};
        s.indexRange = {f[4], f[5]};
        s.passMask = -1;
    }
    return true;
}

bool dcMeshData::ReadNode(dcModelReader& r, dcMeshNode& node)
{
    float f[7];
    float third[3];
    int32_t unused;
    if (!r.String(node.name) || !r.Floats(f, 7) || !r.Floats(third, 3) || !r.Int(unused) ||
        !r.String(node.secondName))
        return false;
    node.position = {f[0], f[1], f[2]};
    node.rotation = {f[3], f[4], f[5], f[6]};
    node.third = {third[0], third[1], third[2]};
    node.hidden = false;
    return true;
}

// first + count within [0, limit], in 64 bits so no sum can wrap.
static bool RangeFits(const VideoRange& range, int64_t limit)
{
    return range.first >= 0 && range.count >= 0 && int64_t(range.first) + range.count <= limit;
}

// Whether any of `count` indices from `first` lies outside [0, vertices).
// Branch-free so that it vectorises: it runs over every index of the
// largest models.
static bool IndicesOutside(const int32_t* first, size_t count, int32_t vertices)
{
    int32_t outside = 0;
    for (size_t i = 0; i < count; ++i)
        outside |= (first[i] < 0) | (first[i] >= vertices);
    return outside != 0;
}

void dcMeshData::SkipDamagedRecords()
{
    const char* file = m_fileName.c_str();
    std::vector<bool> partIndicesOutside(m_parts.size(), false);
    for (size_t p = 0; p < m_parts.size(); ++p) {
        dcMeshPart& part = m_parts[p];
        // Numbered as in the file while the bad ones go.
        for (int32_t i = 0, fileIndex = 0; i < part.elements.Count(); ++fileIndex) {
            const VertexElement& e = part.elements[i];
            const int32_t size = dcMeshElementSize(e.type);
            if (e.stream >= 0 && e.stream < static_cast<int32_t>(part.streams.size()) && e.offset >= 0 && size >= 0 &&
                e.offset + size <= part.streams[e.stream].stride) {
                ++i;
                continue;
            }
            dcLogger::Warning(dcGetLogger(), "%s: vertex element %d of part %d does not fit its stream, skipped", file,
                              fileIndex, static_cast<int32_t>(p));
            part.elements.RemoveAt(i);
        }
        partIndicesOutside[p] = IndicesOutside(part.indices.data(), part.indices.size(), part.vertexCount);
    }

    const int32_t parts = static_cast<int32_t>(m_parts.size());
    const int32_t materials = static_cast<int32_t>(m_materials.size());
    for (size_t g = 0; g < m_groups.size(); ++g) {
        std::vector<dcMeshSubset>& subsets = m_groups[g].subsets;
        std::vector<dcMeshSubset> kept;
        for (size_t i = 0; i < subsets.size(); ++i) {
            const dcMeshSubset& s = subsets[i];
            bool bad = s.part < 0 || s.part >= parts || s.material < -1 || s.material >= materials;
            if (!bad) {
                const dcMeshPart& part = m_parts[s.part];
                bad = !RangeFits(s.indexRange, static_cast<int64_t>(part.indices.size())) ||
                      !RangeFits(s.vertexRange, part.vertexCount) ||
                      (partIndicesOutside[s.part] && IndicesOutside(part.indices.data() + s.indexRange.first,
                                                                    static_cast<size_t>(s.indexRange.count),
                                                                    part.vertexCount));
            }
            if (bad)
                dcLogger::Warning(dcGetLogger(), "%s: subset %d of group %d lies outside the mesh, skipped", file,
                                  static_cast<int32_t>(i), static_cast<int32_t>(g));
            else
                kept.push_back(s);
        }
        if (kept.size() != subsets.size())
            subsets.swap(kept);
    }

    const int32_t groups = static_cast<int32_t>(m_groups.size());
    std::vector<dcMeshNode> kept;
    for (size_t i = 0; i < m_nodes.size(); ++i) {
        const dcMeshNode& n = m_nodes[i];
        if (n.group >= 0 && n.group < groups)
            kept.push_back(n);
        else
            dcLogger::Warning(dcGetLogger(), "%s: node %d names group %d, which the mesh lacks; skipped", file,
                              static_cast<int32_t>(i), n.group);
    }
    if (kept.size() != m_nodes.size())
        m_nodes.swap(kept);
}

void dcMeshData::PlaceNodeBoxes()
{
    if (m_version < 1)
        return; // version 0 nodes keep a zero box
    for (dcMeshNode& n : m_nodes) {
        const dcMatrix m = dcMesh::NodeMatrix(n);
        const dcMeshBox& g = m_groups[n.group].box;
        n.box.centre = dcVec3TransformCoord(g.centre, m);
        // Half extents through the absolute rotation keep the box around
        // every corner of the rotated one.
        const dcVector3& h = g.halfExtents;
        auto axis = [&](int32_t j) {
            return h.x * std::fabs(m(0, j)) + h.y * std::fabs(m(1, j)) + h.z * std::fabs(m(2, j));
        };
        n.box.halfExtents = {axis(0), axis(1), axis(2)};
    }
}
