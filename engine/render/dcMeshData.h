// The shared contents of one .DCM mesh file (parts with their vertex and
// index data, materials, groups of subsets, nodes and named points), loaded
// once per resolved file name and counted by the dcMesh instances on it.
// The program-wide mesh cache lives here too.
#pragma once

#include "engine/core/dcArray.h"
#include "engine/core/dcQuaternion.h"
#include "engine/core/dcString.h"
#include "engine/core/dcVector.h"
#include "engine/render/VertexFormat.h"
#include "engine/render/VideoTypes.h"
#include "engine/render/dcMaterial.h"

#include <cstdint>
#include <vector>

class IBuffer;
class Shader;
class VBuffer;
class Video;
class dcModelReader;

// Most vertex streams one part may bind: the device's stream slots.
constexpr int32_t dcMeshMaxStreams = 16;

// Element usages the engine's own code looks for.
constexpr uint8_t dcMeshUsagePosition = 0;
constexpr uint8_t dcMeshUsageBlendWeight = 1;
constexpr uint8_t dcMeshUsageBlendIndices = 2;
constexpr uint8_t dcMeshUsageNormal = 3;
constexpr uint8_t dcMeshUsageTexCoord = 5;
constexpr uint8_t dcMeshUsageColor = 10;

// Bytes one element of the given type takes in a vertex; -1 for a type the
// files never use.
int32_t dcMeshElementSize(uint8_t type);

// One vertex stream of a part as the file gives it.
struct dcMeshStream {
    // Non-zero in the file: rebuilt by its owner, so it lives in the
    // default pool and comes back empty after a device reset.
    bool dynamic = false;
    int32_t stride = 0;
    // vertex count x stride bytes.
    std::vector<uint8_t> bytes;
};

// Vertices in one or more streams with one vertex format, and the int32
// indices of its triangle lists. On a device the bytes and indices move into
// the part's buffers and the copies here are released.
struct dcMeshPart {
    dcArray<VertexElement> elements;
    int32_t vertexCount = 0;
    std::vector<dcMeshStream> streams;
    std::vector<int32_t> indices;
    // Device resources, owned by the mesh data; null without a device.
    VertexFormat* format = nullptr;
    std::vector<VBuffer*> buffers;
    IBuffer* indexBuffer = nullptr;

    // The first element with the usage and usage index, or null.
    const VertexElement* FindElement(uint8_t usage, uint8_t usageIndex) const;
    // Address of vertex v of stream s; null when out of range or once the
    // device buffer holds the bytes.
    const uint8_t* Vertex(int32_t s, int32_t v) const;
};

// An indexed triangle list of one part drawn with one material.
struct dcMeshSubset {
    int32_t part = 0;
    // -1: no material (and so no shader; never drawn).
    int32_t material = -1;
    // The material's shader, or null (no material, or no device).
    Shader* shader = nullptr;
    VideoRange indexRange = {0, 0};
    VideoRange vertexRange = {0, 0};
    // Pass mask of the material's shader; -1 until shaders are known.
    int32_t passMask = -1;
};

// Axis-aligned box: centre and half extents.
struct dcMeshBox {
    dcVector3 centre = {0.0f, 0.0f, 0.0f};
    dcVector3 halfExtents = {0.0f, 0.0f, 0.0f};
};

struct dcMeshGroup {
    // In the frame of the nodes that place it; zero before version 4.
    dcMeshBox box;
    std::vector<dcMeshSubset> subsets;
    int32_t passMask = 0;
};

struct dcMeshNode {
    dcString name;
    dcVector3 position = {0.0f, 0.0f, 0.0f};
    dcQuaternion rotation = {0.0f, 0.0f, 0.0f, 1.0f};
    // Carried by the file; drawing does not use it.
    dcVector3 third = {0.0f, 0.0f, 0.0f};
    dcString secondName;
    // The group's box placed by this node, in the mesh's frame.
    dcMeshBox box;
    int32_t group = 0;
    bool hidden = false;
};

// A named place on a model for effects and attachments.
struct dcMeshPoint {
    dcString name;
    dcVector3 first = {0.0f, 0.0f, 0.0f};
    dcVector3 second = {0.0f, 0.0f, 0.0f};
};

class dcMeshData {
public:
    explicit dcMeshData(const dcString& fileName);
    // Deletes everything the data made on the device.
    ~dcMeshData();
    dcMeshData(const dcMeshData&) = delete;
    dcMeshData& operator=(const dcMeshData&) = delete;

    // The device new mesh data makes its buffers, formats, shaders and
    // textures on: the one set here, else the one the source gives (the
    // engine registers its own device there when it starts). Without either
    // (tools, tests of the file format) data is read but nothing is made;
    // data read that way gets its resources when an instance is made once
    // a device exists.
    static void SetVideo(Video* video);
    static void SetVideoSource(Video* (*source)());
    static Video* GetVideo();

    // Reads the file named by the data's file name, then makes the device
    // resources when a device is set. A file that is not a mesh, or one
    // whose counts or lengths overrun it, is logged and leaves the data
    // empty; a record that refers outside the mesh is logged and skipped.
    // The load never stops the program.
    void Load();
    // Vertex formats, one buffer per stream, the index buffer, each
    // material's shader with its textures and values.
    void CreateResources(Video* video);

    // The cache: the data with this resolved name, loaded and appended on
    // first request; one use is added for the caller.
    static dcMeshData* Acquire(const dcString& resolvedName);
    // A new empty data that is not cached (for a name no file system has);
    // one use is added for the caller.
    static dcMeshData* AcquireEmpty(const dcString& name);
    // Drops one use; at zero the data leaves the cache and is deleted.
    static void Release(dcMeshData* data);
    // The cached data with exactly this name, or null; adds no use.
    static dcMeshData* FindCached(const dcString& resolvedName);
    static int32_t CacheCount();

    Video* GetOwnVideo() const { return m_video; }
    const dcString& GetFileName() const { return m_fileName; }
    int32_t GetUseCount() const { return m_useCount; }
    int32_t GetVersion() const { return m_version; }
    bool IsEmpty() const { return m_parts.empty() && m_nodes.empty() && m_points.empty(); }

    const std::vector<dcMeshPart>& GetParts() const { return m_parts; }
    std::vector<dcMeshPart>& GetParts() { return m_parts; }
    const std::vector<dcMaterial>& GetMaterials() const { return m_materials; }
    std::vector<dcMaterial>& GetMaterials() { return m_materials; }
    std::vector<dcMeshGroup>& GetGroups() { return m_groups; }
    const std::vector<dcMeshGroup>& GetGroups() const { return m_groups; }
    const std::vector<dcMeshNode>& GetNodes() const { return m_nodes; }
    const std::vector<dcMeshPoint>& GetPoints() const { return m_points; }

private:
    // Header checked; reads everything after it. False when a count or
    // length overruns the file (what refers outside the mesh is
    // SkipDamagedRecords' to drop).
    bool ReadBody(dcModelReader& r);
    bool ReadPart(dcModelReader& r, dcMeshPart& part);
    bool ReadSubsets(dcModelReader& r, std::vector<dcMeshSubset>& subsets);
    bool ReadNode(dcModelReader& r, dcMeshNode& node);
    // Records that refer outside the mesh are skipped with a log line and
    // the rest kept: vertex elements that do not fit their stream, subsets
    // outside their part's indices or vertices (or drawing an index outside
    // them) or naming no part or material, nodes naming no group.
    void SkipDamagedRecords();
    void PlaceNodeBoxes();
    void ReleaseResources();
    void MakeEmpty();

    int32_t m_useCount = 0;
    // The device that made the resources, null when none were made.
    Video* m_video = nullptr;
    dcString m_fileName;
    int32_t m_version = 0;
    std::vector<dcMeshPart> m_parts;
    std::vector<dcMaterial> m_materials;
    std::vector<dcMeshGroup> m_groups;
    std::vector<dcMeshNode> m_nodes;
    std::vector<dcMeshPoint> m_points;
};
