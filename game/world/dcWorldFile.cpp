#include "game/world/dcWorldFile.h"

#include "engine/core/dcLogger.h"
#include "engine/core/dcScene.h"
#include "engine/files/dcFileSystem.h"
#include "engine/render/IBuffer.h"
#include "engine/render/Shader.h"
#include "engine/render/Texture.h"
#include "engine/render/VBuffer.h"
#include "engine/render/Video.h"
#include "engine/render/VertexFormat.h"
#include "engine/render/dcMesh.h"
#include "game/world/dcDecoObject.h"
#include "game/world/dcWorldHost.h"
#include "game/world/dcNodeGraph.h"
#include "game/world/dcPathGraph.h"
#include "game/world/dcPedGraph.h"
#include "game/world/dcWorld.h"
#include "game/world/dcWorldFileReader.h"
#include "game/world/dcWorldLoadState.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstring>
#include <memory>
#include <vector>

namespace {

constexpr int32_t kWorldKind = 4;
constexpr int32_t kHeaderBytes = 15;
constexpr int32_t kMaterialsPerCall = 10;
constexpr int32_t kMeshesPerCall = 1000;
// The longest a step waits for the worker's collision tree in one call: a
// load screen's frame still ends in good time.
constexpr int32_t kTreeWaitMs = 8;
// Sane limits on what a chunk's declaration asks for.
constexpr int32_t kMaxElements = 64;
constexpr int32_t kMaxStreams = 16;
constexpr int32_t kMaxStride = 1024;
// Smallest records, for the count tests.
constexpr int64_t kPathNodeBytes = 20;
constexpr int64_t kGraphNodeBytes = 25;
constexpr int64_t kPedNodeBytes = 16;
constexpr int64_t kDecorationBytes = 8;
// The highest path node a decoration may name, whatever the graph holds.
constexpr int32_t kMaxDecorationNode = 10000;
constexpr int64_t kParamBytes = 12;
constexpr int64_t kMaterialBytes = 8;
constexpr int64_t kMeshBytes = 32;
constexpr int64_t kPartBytes = 24;
// Storage kinds of the variables a material sets.
constexpr int32_t kTextureStorage = 4;
constexpr int32_t kBlockStorage = 5;

// The city mesh and its floor share one surface for the life of the program.
dcPhysicsMaterial& CitySurface()
{
    static dcPhysicsMaterial surface(100.0f, 100.0f);
    return surface;
}

dcScene* GameScene()
{
    dcWorldHost* host = dcGetWorldHost();
    return host ? host->GetScene() : nullptr;
}

// A node's links: a count, then indices of nodes of the same graph.
template <typename Graph, typename Node>
bool ReadLinks(dcWorldFileReader& r, Graph& graph, std::vector<Node*>& links, const char* what)
{
    int32_t k;
    if (!r.Count(k, 4, what))
        return false;
    links.resize(static_cast<size_t>(k));
    for (Node*& link : links) {
        const int32_t index = r.Int();
        if (!r.Index(index, 0, graph.Count(), what))
            return false;
        link = &graph.Nodes()[static_cast<size_t>(index)];
    }
    return true;
}

// A path-layout graph: position, speed, links.
bool ReadPathGraph(dcWorldFileReader& r, dcPathGraph& graph, const char* what)
{
    int32_t n;
    if (!r.Count(n, kPathNodeBytes, what))
        return false;
    graph.Resize(n);
    for (int32_t i = 0; i < n; ++i) {
        dcPathNode& node = graph.Nodes()[static_cast<size_t>(i)];
        if (!r.Vector(node.position, what))
            return false;
        node.speed = r.Float();
        if (!ReadLinks(r, graph, node.links, what))
            return false;
    }
    return true;
}

// A road or rail graph; the ids go to `ids` when it is given.
bool ReadNodeGraph(dcWorldFileReader& r, dcNodeGraph& graph, std::vector<int32_t>* ids, float lift, const char* what)
{
    int32_t n;
    if (!r.Count(n, kGraphNodeBytes, what))
        return false;
    graph.Resize(n);
    if (ids)
        ids->assign(static_cast<size_t>(n), 0);
    for (int32_t i = 0; i < n; ++i) {
        dcGraphNode& node = graph.Nodes()[static_cast<size_t>(i)];
        const int32_t id = r.Int();
        if (ids)
            (*ids)[static_cast<size_t>(i)] = id;
        if (!r.Vector(node.position, what))
            return false;
        node.position.y += lift;
        node.value = r.Float();
        node.skip = r.Byte() != 0 ? 1 : 0;
        if (!ReadLinks(r, graph, node.links, what))
            return false;
    }
    // The traffic always has a node to stand on.
    if (n == 0)
        graph.Resize(1);
    return true;
}

bool ReadPedGraph(dcWorldFileReader& r, dcPedGraph& graph)
{
    const char* what = "the pedestrian graph";
    int32_t n;
    if (!r.Count(n, kPedNodeBytes, what))
        return false;
    graph.Resize(n);
    for (int32_t i = 0; i < n; ++i) {
        dcPedNode& node = graph.Nodes()[static_cast<size_t>(i)];
        if (!r.Vector(node.position, what))
            return false;
        if (!ReadLinks(r, graph, node.links, what))
            return false;
    }
    return true;
}

bool ReadDecorations(dcWorldFileReader& r)
{
    const char* what = "the decorations";
    int32_t d;
    if (!r.Count(d, kDecorationBytes, what))
        return false;
    const int32_t pathNodes = dcGetPathGraph().Count();
    dcScene* scene = GameScene();
    int32_t dropped = 0;
    for (int32_t i = 0; i < d; ++i) {
        const int32_t letter = r.Int();
        int32_t k;
        if (!r.Count(k, 4, what))
            return false;
        std::vector<int32_t> path(static_cast<size_t>(k));
        bool onGraph = true;
        bool named = true;
        for (int32_t& index : path) {
            index = r.Int();
            onGraph = onGraph && index >= 0 && index < pathNodes;
            named = named && index <= kMaxDecorationNode;
        }
        // A decoration glides from node to node: fewer than three is no
        // path, and a node the graph lacks, or one above the highest a path
        // may name, leaves it out. One line tells of the first such
        // decoration, one more of how many there were.
        if (!onGraph || !named) {
            if (dropped++ > 0)
                continue;
            if (!onGraph)
                dcLogger::Error(dcGetLogger(), "%s: decoration %d follows a node beyond the %d path nodes; dropped",
                                r.File().name.c_str(), i, pathNodes);
            else
                dcLogger::Error(dcGetLogger(), "%s: decoration %d follows a node above %d; dropped",
                                r.File().name.c_str(), i, kMaxDecorationNode);
            continue;
        }
        if (k < 3 || letter < 0 || letter >= 26)
            continue;
        auto deco = std::make_unique<dcDecoObject>();
        const char model[2] = {static_cast<char>('A' + letter), 0};
        deco->SetMesh(std::make_unique<dcMesh>(dcFormat("Models\\%s.DCM", model)));
        deco->GetMesh()->SetParent(&r.World());
        deco->path = std::move(path);
        if (scene)
            scene->Add(deco.get());
        r.State().made.push_back(std::move(deco));
    }
    if (dropped > 1)
        dcLogger::Error(dcGetLogger(), "%s: %d decorations follow nodes off their path; dropped", r.File().name.c_str(),
                        dropped);
    return true;
}

// One chunk: the declaration, the streams straight into their buffers, the
// indices (16-bit in the buffer when the vertices allow).
bool ReadChunk(dcWorldFileReader& r, dcRenderChunk& chunk, Video* video)
{
    const char* what = "a render chunk";
    int32_t e;
    if (!r.Count(e, sizeof(VertexElement), what))
        return false;
    if (e > kMaxElements)
        return r.Refuse("%d vertex elements in a render chunk", e);
    std::vector<VertexElement> elements(static_cast<size_t>(e));
    if (!r.Bytes(elements.data(), int64_t{e} * sizeof(VertexElement), what))
        return false;
    const int32_t nv = r.Int();
    int32_t streams;
    if (!r.Count(streams, 5, what))
        return false;
    if (nv < 0 || streams > kMaxStreams)
        return r.Refuse("a render chunk of %d vertices in %d streams", nv, streams);
    if (video && e > 0)
        chunk.format.reset(video->CreateVertexFormat(elements.data(), e));
    chunk.buffers.resize(static_cast<size_t>(streams));
    for (int32_t s = 0; s < streams; ++s) {
        const bool dynamic = r.Byte() != 0;
        const int32_t stride = r.Int();
        if (stride <= 0 || stride > kMaxStride)
            return r.Refuse("a render chunk stream of stride %d", stride);
        const int64_t bytes = int64_t{stride} * nv;
        r.Fill(bytes);
        if (bytes > r.File().Remaining())
            return r.Refuse("a render chunk stream of %lld bytes", static_cast<long long>(bytes));
        VBuffer* buffer = video && nv > 0 ? video->CreateVBuffer(stride, nv, dynamic, true) : nullptr;
        chunk.buffers[static_cast<size_t>(s)].reset(buffer);
        void* target = buffer ? buffer->Lock({0, nv}, 0) : nullptr;
        if (target) {
            // Read before the refusal can take the buffer away.
            const int32_t read = r.File().Read(target, static_cast<int32_t>(bytes));
            buffer->Unlock();
            if (read != bytes)
                return r.Refuse("a render chunk stream ends early");
        } else if (!r.Skip(static_cast<int32_t>(bytes), what)) {
            return false;
        }
    }
    int32_t ni;
    if (!r.Count(ni, 4, what))
        return false;
    std::vector<int32_t> indices(static_cast<size_t>(ni));
    if (!r.Bytes(indices.data(), int64_t{ni} * 4, what))
        return false;
    for (int32_t i : indices)
        if (!r.Index(i, 0, nv, "a render chunk's vertex index"))
            return false;
    if (video && ni > 0) {
        chunk.indices.reset(video->CreateIBuffer(ni, nv, false, true));
        if (chunk.indices && chunk.indices->Lock({0, ni}, 0)) {
            for (int32_t i = 0; i < ni; ++i)
                *chunk.indices->Element(i) = indices[static_cast<size_t>(i)];
            chunk.indices->Unlock();
        }
    }
    r.State().chunkSizes.push_back({nv, ni});
    return true;
}

bool ReadMaterial(dcWorldFileReader& r, dcWorldMaterial& material, Video* video)
{
    const char* what = "a material";
    dcString shaderName;
    if (!r.String(shaderName, what))
        return false;
    if (video) {
        material.shader.reset(video->LoadShader(shaderName));
        if (material.shader)
            material.shader->SetParent(&r.World());
    }
    Shader* shader = material.shader.get();
    int32_t p;
    if (!r.Count(p, kParamBytes, what))
        return false;
    // Sized once: the variables point at the parameters' bytes.
    material.params.resize(static_cast<size_t>(p));
    for (dcMaterialParam& param : material.params) {
        if (!r.String(param.name, what))
            return false;
        param.type = r.Int();
        if (param.type == dcMaterialTextureParam) {
            const int32_t id = shader ? shader->AddVar(param.name, kTextureStorage, 0) : -1;
            dcString textureName;
            if (!r.String(textureName, what))
                return false;
            material.textureNames.push_back(textureName);
            material.textures.emplace_back(video ? video->GetTexture(textureName) : nullptr);
            if (shader)
                shader->SetTexture(id, material.textures.back().get());
            continue;
        }
        int32_t b;
        if (!r.Count(b, 1, what))
            return false;
        param.value.resize(static_cast<size_t>(b));
        if (!r.Bytes(param.value.data(), b, what))
            return false;
        if (shader) {
            const int32_t id = shader->AddVar(param.name, kBlockStorage, 0);
            shader->SetVar(id, param.value.empty() ? nullptr : param.value.data(), b);
        }
    }
    return true;
}

// A part's ranges lie inside what it draws from.
bool PartFits(dcWorldFileReader& r, const dcWorldMeshPart& part)
{
    int64_t vertices;
    int64_t indices;
    if (part.chunk >= 0) {
        const dcWorldLoadState::ChunkSize& size = r.State().chunkSizes[static_cast<size_t>(part.chunk)];
        vertices = size.vertices;
        indices = size.indices;
    } else {
        vertices = static_cast<int64_t>(r.World().GetRender().SourceVertices().size());
        indices = static_cast<int64_t>(r.World().GetRender().SourceIndices().size());
    }
    return part.firstVertex >= 0 && part.vertexCount >= 0 && int64_t{part.firstVertex} + part.vertexCount <= vertices &&
           part.firstIndex >= 0 && part.indexCount >= 0 && int64_t{part.firstIndex} + part.indexCount <= indices;
}

bool ReadMesh(dcWorldFileReader& r, dcWorldMesh& mesh)
{
    const char* what = "a mesh";
    if (!r.Vector(mesh.centre, what) || !r.Vector(mesh.halfExtents, what))
        return false;
    mesh.preTransformed = r.Int();
    int32_t parts;
    if (!r.Count(parts, kPartBytes, what))
        return false;
    mesh.parts.resize(static_cast<size_t>(parts));
    const int32_t chunks = static_cast<int32_t>(r.World().RenderChunks().size());
    std::vector<dcWorldMaterial>& materials = r.World().Materials();
    const int32_t materialCount = static_cast<int32_t>(materials.size());
    for (dcWorldMeshPart& part : mesh.parts) {
        part.chunk = r.Int();
        part.material = r.Int();
        part.firstVertex = r.Int();
        part.vertexCount = r.Int();
        part.firstIndex = r.Int();
        part.indexCount = r.Int();
        if (!r.Index(part.chunk, -1, chunks, "a mesh part's render chunk") ||
            !r.Index(part.material, -1, materialCount, "a mesh part's material"))
            return false;
        if (!PartFits(r, part))
            return r.Refuse("a mesh part's ranges (vertices %d+%d, indices %d+%d) leave its %s", part.firstVertex,
                            part.vertexCount, part.firstIndex, part.indexCount,
                            part.chunk >= 0 ? "render chunk" : "source arrays");
        part.shader = part.material >= 0 ? materials[static_cast<size_t>(part.material)].shader.get() : nullptr;
    }
    mesh.UpdateBounds();
    return true;
}

} // namespace

dcWorldFileReader::dcWorldFileReader(dcWorld& world)
    : m_world(world), m_state(world.GetLoadState()), m_file(m_state.file.get())
{
}

bool dcWorldFileReader::Count(int32_t& n, int64_t minBytes, const char* what)
{
    Fill(4);
    n = Int();
    if (n > 0)
        Fill(n * minBytes);
    if (m_file->PastEnd()) {
        // A file cut short, often where a section begins: the world keeps
        // what came before, and the player is told why the rest is missing.
        NoteEnd(what);
        n = 0;
        return true;
    }
    if (n < 0 || n * minBytes > m_file->Remaining())
        return Refuse("%s counts %d records where %d bytes remain", what, n, m_file->Remaining());
    return true;
}

void dcWorldFileReader::NoteEnd(const char* what)
{
    if (!m_file || !m_file->PastEnd() || m_state.reportedCutShort)
        return;
    m_state.reportedCutShort = true;
    dcLogger::Error(dcGetLogger(), "%s is cut short at %s; the world is loaded without what follows",
                    m_file->name.c_str(), what);
}

bool dcWorldFileReader::Index(int32_t value, int32_t lo, int32_t size, const char* what)
{
    if (value < lo || value >= size)
        return Refuse("%s names %d of %d", what, value, size);
    return true;
}

bool dcWorldFileReader::String(dcString& out, const char* what)
{
    const int32_t n = Int();
    if (n > 0)
        Fill(n);
    if (n < 0 || n > m_file->Remaining())
        return Refuse("%s holds a text of %d bytes where %d remain", what, n, m_file->Remaining());
    out = dcString::MakeEmpty();
    if (n == 0)
        return true;
    out.Resize(n);
    if (m_file->Read(out.Data(), n) != n)
        return Refuse("%s ends early", what);
    return true;
}

bool dcWorldFileReader::Bytes(void* out, int64_t n, const char* what)
{
    if (n > 0)
        Fill(n);
    if (n < 0 || n > m_file->Remaining())
        return Refuse("%s needs %lld bytes where %d remain", what, static_cast<long long>(n), m_file->Remaining());
    if (n > 0 && m_file->Read(out, static_cast<int32_t>(n)) != n)
        return Refuse("%s ends early", what);
    return true;
}

bool dcWorldFileReader::Skip(int32_t n, const char* what)
{
    if (n > 0)
        Fill(n);
    if (n < 0 || n > m_file->Remaining())
        return Refuse("%s needs %d bytes where %d remain", what, n, m_file->Remaining());
    m_file->Seek(n);
    return true;
}

bool dcWorldFileReader::Vector(dcVector3& out, const char* what)
{
    out.x = Float();
    out.y = Float();
    out.z = Float();
    NoteEnd(what);
    if (!std::isfinite(out.x) || !std::isfinite(out.y) || !std::isfinite(out.z))
        return Refuse("%s holds a point that is not a number", what);
    return true;
}

bool dcWorldFileReader::Rotation(dcQuaternion& out, const char* what)
{
    out.x = Float();
    out.y = Float();
    out.z = Float();
    out.w = Float();
    NoteEnd(what);
    if (!std::isfinite(out.x) || !std::isfinite(out.y) || !std::isfinite(out.z) || !std::isfinite(out.w))
        return Refuse("%s holds a rotation that is not a number", what);
    return true;
}

bool dcWorldFileReader::Refuse(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const dcString detail = dcFormatV(format, args);
    va_end(args);
    dcLogger::Error(dcGetLogger(), "%s is damaged: %s; the world is not loaded", m_file ? m_file->name.c_str() : "",
                    detail.c_str());
    m_state.ClearWorld(m_world);
    m_file = nullptr;
    return false;
}

float dcLoadWorldHeader(dcWorld& world, int32_t& subStep)
{
    dcWorldLoadState& state = world.GetLoadState();
    // The previous world goes in one frame and the new file is read in the
    // next: together they took longer than a frame should.
    if (subStep++ == 0) {
        // Nothing of the previous world stays, and nothing of it is reached.
        state.ClearWorld(world);
        world.RegisterHitSounds();
        return 0.5f;
    }
    // Held in memory: the steps then read many small records and skip the
    // unused fields of every object without a system call each. Only the
    // header is read here; a worker reads the rest while the steps read
    // what it holds, the collision tree is made on another meanwhile, and
    // the steps wait only where they overtake it.
    state.file = std::make_unique<dcMemoryFile>(std::unique_ptr<dcFile>(dcOpenFile(world.GetFileName())));
    state.file->FillTo(kHeaderBytes);
    dcFile& file = *state.file;
    char magic[3] = {0, 0, 0};
    if (file.size < 10 || file.Read(magic, 3) != 3 || std::memcmp(magic, "DC2", 3) != 0) {
        dcLogger::Print(dcGetLogger(), "%s is not a valid world", world.GetFileName().c_str());
        state.file.reset();
        return 1.0f;
    }
    file.ReadInt();
    const int32_t kind = file.ReadInt();
    file.ReadInt();
    if (kind != kWorldKind) {
        dcLogger::Print(dcGetLogger(), "%s is not a world", world.GetFileName().c_str());
        state.file.reset();
        return 1.0f;
    }
    state.file->FillOnWorker();
    return 1.0f;
}

namespace {

// The built mesh into the physics world, on the city's surface.
void PlaceCollision(dcWorld& world)
{
    dcWorldCollision& collision = world.GetCollision();
    collision.SetMaterial(&CitySurface());
    collision.AddToWorld(&world.GetPhysicsWorld());
    collision.GetFloor().SetMaterial(&CitySurface());
}

} // namespace

float dcLoadWorldCollision(dcWorld& world, int32_t& subStep)
{
    dcWorldFileReader r(world);
    if (!r.IsOpen())
        return 1.0f;
    dcWorldCollision& collision = world.GetCollision();
    switch (subStep++) {
    case 0: {
        int32_t v;
        if (!r.Count(v, sizeof(dcVector3), "the collision mesh"))
            return 1.0f;
        std::vector<dcVector3> vertices(static_cast<size_t>(v));
        if (!r.Bytes(vertices.data(), int64_t{v} * sizeof(dcVector3), "the collision mesh"))
            return 1.0f;
        collision.Vertices().Clear();
        collision.Vertices().Reserve(v);
        for (const dcVector3& p : vertices)
            collision.Vertices().Add(p);
        return 0.1f;
    }
    case 1: {
        int32_t t;
        if (!r.Count(t, sizeof(dcPhysicsTriangle), "the collision mesh"))
            return 1.0f;
        std::vector<dcPhysicsTriangle> triangles(static_cast<size_t>(t));
        if (!r.Bytes(triangles.data(), int64_t{t} * sizeof(dcPhysicsTriangle), "the collision mesh"))
            return 1.0f;
        const int32_t vertices = collision.Vertices().Count();
        collision.Triangles().Clear();
        collision.Triangles().Reserve(t);
        for (const dcPhysicsTriangle& tri : triangles) {
            for (int32_t corner : tri.v)
                if (!r.Index(corner, 0, vertices, "a collision triangle's vertex"))
                    return 1.0f;
            collision.Triangles().Add(tri);
        }
        return 0.3f;
    }
    case 2: {
        r.Fill(2 * sizeof(dcVector3));
        dcBox box;
        if (!r.Vector(box.centre, "the world box") || !r.Vector(box.halfExtents, "the world box"))
            return 1.0f;
        world.SetWorldBox(box);
        return 0.5f;
    }
    case 3:
        world.GetPhysicsWorld().CreateQuadTreeSpace(world.GetWorldBox().centre, world.GetWorldBox().halfExtents, 4);
        // The props' space is made meanwhile too; their step takes it.
        world.StartDynamicSpace();
        // The tree of a city's mesh takes longer than a frame: it is made on
        // a worker while the load screen keeps drawing and the next steps
        // read on. A small one is made at once.
        if (collision.Triangles().Count() >= dcWorldWorkerTreeTriangles)
            collision.StartBuild();
        else
            collision.Build();
        // The last step's cell file is read on a worker of its own while
        // the steps between read on.
        r.State().StartCellRead();
        return 0.9f;
    default:
        // A tree still being made is put in place by the first step that
        // needs it; the steps between read on meanwhile.
        if (!collision.IsBuilding())
            PlaceCollision(world);
        return 1.0f;
    }
}

bool dcWorldCollisionReady(dcWorld& world)
{
    dcWorldCollision& collision = world.GetCollision();
    if (!collision.IsBuilding())
        return true;
    // Asleep on the worker for a while rather than straight back: a caller
    // that asks again at once (a loop over the steps) spun on a core the
    // worker needed, hundreds of thousands of calls a load.
    collision.WaitForWorker(kTreeWaitMs);
    if (!collision.FinishBuild())
        return false;
    PlaceCollision(world);
    return true;
}

float dcLoadWorldGraphs(dcWorld& world, int32_t& subStep)
{
    dcWorldFileReader r(world);
    if (!r.IsOpen())
        return 1.0f;
    switch (subStep++) {
    case 0:
    case 1: {
        dcPathGraph discarded;
        if (!ReadPathGraph(r, discarded, "an unused graph"))
            return 1.0f;
        return subStep == 1 ? 0.1f : 0.2f;
    }
    case 2:
        if (!ReadNodeGraph(r, dcGetRoadGraph(), &r.State().nodeIds, 0.0f, "the road graph"))
            return 1.0f;
        return 0.4f;
    case 3:
        // Rails run above the road they share the graph's layout with.
        if (!ReadNodeGraph(r, dcGetRailGraph(), nullptr, 25.0f, "the rail graph") || !ReadPedGraph(r, dcGetPedGraph()))
            return 1.0f;
        return 0.5f;
    case 4:
        if (!ReadPathGraph(r, dcGetPathGraph(), "the path graph"))
            return 1.0f;
        dcGetPathGraph().BuildStrides();
        return 0.7f;
    default:
        ReadDecorations(r);
        return 1.0f;
    }
}

namespace {

// The bytes of the render geometry's source arrays read in one call: a big
// city's are megabytes, whose reading (and the first touch of their pages)
// took a load-screen frame of over 33 ms when done whole. A small city's fit
// in one call, as before.
constexpr int64_t kSourceBytesPerCall = int64_t{2} << 20;

// The next records of `left` onto the end of `into`, as many as the call's
// byte budget still takes.
template <typename T>
bool ReadSourceSlice(dcWorldFileReader& r, std::vector<T>& into, int32_t& left, int64_t& budget, const char* what)
{
    const auto n = static_cast<int32_t>(std::min<int64_t>(left, budget / static_cast<int64_t>(sizeof(T))));
    if (n == 0)
        return true;
    const size_t at = into.size();
    into.resize(at + static_cast<size_t>(n));
    left -= n;
    budget -= int64_t{n} * static_cast<int64_t>(sizeof(T));
    return r.Bytes(into.data() + at, int64_t{n} * static_cast<int64_t>(sizeof(T)), what);
}

} // namespace

// Sub-steps: 0 the vertex format and the vertex count, 1 the vertices and
// then the index count, 2 the indices and then the chunk count, each going
// on to the next while the call's budget lasts; 3 on a chunk each.
float dcLoadWorldRenderGeometry(dcWorld& world, int32_t& subStep)
{
    dcWorldFileReader r(world);
    if (!r.IsOpen())
        return 1.0f;
    Video* video = world.GetVideo();
    const char* what = "the render geometry";
    std::vector<dcWorldVertex>& vertices = world.GetRender().SourceVertices();
    std::vector<int32_t>& indices = world.GetRender().SourceIndices();
    int32_t& left = r.State().sourceLeft;
    int64_t budget = kSourceBytesPerCall;
    if (subStep == 0) {
        int32_t e;
        if (!r.Count(e, sizeof(VertexElement), what))
            return 1.0f;
        if (e > kMaxElements)
            return r.Refuse("%d vertex elements", e), 1.0f;
        std::vector<VertexElement> elements(static_cast<size_t>(e));
        if (!r.Bytes(elements.data(), int64_t{e} * sizeof(VertexElement), what))
            return 1.0f;
        if (video && e > 0)
            world.GetRender().SetVertexFormat(video->CreateVertexFormat(elements.data(), e));
        int32_t s;
        if (!r.Count(s, sizeof(dcWorldVertex), what))
            return 1.0f;
        vertices.clear();
        vertices.reserve(static_cast<size_t>(s));
        left = s;
        subStep = 1;
    }
    if (subStep == 1) {
        if (!ReadSourceSlice(r, vertices, left, budget, what))
            return 1.0f;
        if (left > 0)
            return 0.1f;
        int32_t i;
        if (!r.Count(i, 4, what))
            return 1.0f;
        indices.clear();
        indices.reserve(static_cast<size_t>(i));
        left = i;
        subStep = 2;
    }
    if (subStep == 2) {
        const size_t from = indices.size();
        if (!ReadSourceSlice(r, indices, left, budget, what))
            return 1.0f;
        const auto s = static_cast<int32_t>(vertices.size());
        for (size_t k = from; k < indices.size(); ++k)
            if (!r.Index(indices[k], 0, s, "a source index"))
                return 1.0f;
        if (left > 0)
            return 0.15f;
        // A chunk is at least its counts.
        int32_t c;
        if (!r.Count(c, 12, what))
            return 1.0f;
        world.RenderChunks().clear();
        world.RenderChunks().resize(static_cast<size_t>(c));
        r.State().chunkSizes.clear();
        subStep = 3;
        return 0.2f;
    }
    const int32_t chunks = static_cast<int32_t>(world.RenderChunks().size());
    const int32_t k = subStep - 3;
    if (k >= chunks)
        return 1.0f;
    if (!ReadChunk(r, world.RenderChunks()[static_cast<size_t>(k)], video))
        return 1.0f;
    ++subStep;
    return static_cast<float>(k) / static_cast<float>(chunks) * 0.7f + 0.2f;
}

float dcLoadWorldMaterials(dcWorld& world, int32_t& subStep)
{
    dcWorldFileReader r(world);
    if (!r.IsOpen())
        return 1.0f;
    std::vector<dcWorldMaterial>& materials = world.Materials();
    const dcSlice slice = dcReadSlice(r, subStep, materials, kMaterialBytes, "the materials", kMaterialsPerCall,
                                      [&](int32_t i) {
                                          return ReadMaterial(r, materials[static_cast<size_t>(i)], world.GetVideo());
                                      });
    switch (slice) {
    case dcSlice::kCounted:
        return 0.0f;
    case dcSlice::kFull:
        return static_cast<float>(subStep) / static_cast<float>(materials.size()) * 0.9f;
    case dcSlice::kDone:
        world.SetUpBatches();
        return 1.0f;
    default:
        return 1.0f;
    }
}

float dcLoadWorldMeshes(dcWorld& world, int32_t& subStep)
{
    dcWorldFileReader r(world);
    if (!r.IsOpen())
        return 1.0f;
    std::vector<dcWorldMesh>& meshes = world.Meshes();
    const dcSlice slice = dcReadSlice(r, subStep, meshes, kMeshBytes, "the meshes", kMeshesPerCall,
                                      [&](int32_t i) { return ReadMesh(r, meshes[static_cast<size_t>(i)]); });
    switch (slice) {
    case dcSlice::kCounted:
        return 0.0f;
    case dcSlice::kFull:
        return static_cast<float>(subStep) / static_cast<float>(meshes.size()) * 0.9f;
    default:
        return 1.0f;
    }
}

const std::array<dcWorldLoadStep, dcWorldLoadStepCount>& dcWorldLoadSteps()
{
    static const std::array<dcWorldLoadStep, dcWorldLoadStepCount> steps = {
        dcLoadWorldHeader,        dcLoadWorldCollision,       dcLoadWorldGraphs,
        dcLoadWorldRenderGeometry, dcLoadWorldMaterials,       dcLoadWorldMeshes,
        dcLoadWorldStaticObjects, dcLoadWorldDynamicObjects, dcLoadWorldLocators,
    };
    return steps;
}
