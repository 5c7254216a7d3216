// World files (.DCW): the input as "Maps\Fuzz.DCW", loaded through all nine
// steps into the game layer's world on the headless device (or without one),
// as the load driver calls them. Whatever loaded must hold together: parts
// inside their chunks or source arrays, objects on meshes of the table,
// triangles on vertices of the mesh and naming a static object or none,
// links inside their graphs, and a train's walk along the rails ends within
// the rail's node count. Then the visibility query and the batch fill
// run once over it.
#include "engine/core/dcCamera.h"
#include "engine/render/D3D9Video.h"
#include "game/world/dcDynamicObject.h"
#include "game/layer/dcGameLayer.h"
#include "game/world/dcNodeGraph.h"
#include "game/world/dcPedGraph.h"
#include "game/world/dcWorldFile.h"
#include "game/world/dcWorldLoadState.h"
#include "tests/fuzz/FuzzKit.h"
#include "tests/fuzz/FuzzVideo.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

void Check(bool ok)
{
    if (!ok)
        std::abort();
}

void CheckWorld(dcWorld& world)
{
    dcWorldLoadState& state = world.GetLoadState();
    const int64_t sourceVertices = static_cast<int64_t>(world.GetRender().SourceVertices().size());
    const int64_t sourceIndices = static_cast<int64_t>(world.GetRender().SourceIndices().size());
    for (int32_t i : world.GetRender().SourceIndices())
        Check(i >= 0 && i < sourceVertices);
    for (const dcWorldMesh& mesh : world.Meshes()) {
        for (const dcWorldMeshPart& part : mesh.parts) {
            Check(part.material >= -1 && part.material < static_cast<int32_t>(world.Materials().size()));
            Check(part.chunk >= -1 && part.chunk < static_cast<int32_t>(state.chunkSizes.size()));
            const int64_t vertices = part.chunk >= 0 ? state.chunkSizes[static_cast<size_t>(part.chunk)].vertices
                                                     : sourceVertices;
            const int64_t indices = part.chunk >= 0 ? state.chunkSizes[static_cast<size_t>(part.chunk)].indices
                                                    : sourceIndices;
            Check(part.firstVertex >= 0 && part.vertexCount >= 0 && part.firstVertex + int64_t{part.vertexCount} <= vertices);
            Check(part.firstIndex >= 0 && part.indexCount >= 0 && part.firstIndex + int64_t{part.indexCount} <= indices);
        }
    }
    const dcWorldMesh* first = world.Meshes().empty() ? nullptr : world.Meshes().data();
    const dcWorldMesh* last = first + world.Meshes().size();
    for (const dcWorldObject& o : world.StaticObjects())
        Check(o.GetMesh() >= first && o.GetMesh() < last);
    for (const auto& p : world.DynamicObjects())
        Check(!p || (p->GetMesh() >= first && p->GetMesh() < last));
    const int32_t vertices = world.GetCollision().Vertices().Count();
    const int32_t statics = static_cast<int32_t>(world.StaticObjects().size());
    for (const dcPhysicsTriangle& t : world.GetCollision().Triangles()) {
        for (int32_t v : t.v)
            Check(v >= 0 && v < vertices);
        Check(t.unused == -1 || (t.unused >= 0 && t.unused < statics));
    }
    const dcNodeGraph& roads = dcGetRoadGraph();
    for (const dcGraphNode& n : roads.Nodes())
        for (const dcGraphNode* l : n.links)
            Check(roads.IndexOf(l) >= 0);
    dcNodeGraph& rails = dcGetRailGraph();
    for (const dcGraphNode& n : rails.Nodes())
        for (const dcGraphNode* l : n.links)
            Check(rails.IndexOf(l) >= 0);
    // A train's walk from the first rail nodes: however the links run, it
    // ends within the node count.
    const int32_t starts = rails.Count() < 64 ? rails.Count() : 64;
    for (int32_t i = 0; i < starts; ++i) {
        dcRailPoint at;
        at.from = rails.Node(i);
        at.to = at.from->links.empty() ? nullptr : at.from->links.front();
        at.position = at.from->position;
        int32_t steps = rails.Count();
        for (int32_t car = 0; car < 3; ++car)
            if (dcNodeGraph::WalkFirstLinks(at, 40.0f, steps) != dcRailWalk::kDone)
                break;
        Check(steps >= 0);
    }
    const dcPedGraph& peds = dcGetPedGraph();
    for (const dcPedNode& n : peds.Nodes())
        for (const dcPedNode* l : n.links)
            Check(peds.IndexOf(l) >= 0);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Kept for the process: at exit the program-wide tables its world
    // clears (the material batches) may already be gone.
    static dcGameLayer* game = new dcGameLayer(fuzzkit::Video());
    const char* name = "Maps\\Fuzz.DCW";
    fuzzkit::SetFile(name, data, size);
    dcWorld& world = game->GetWorld();
    world.SetFileName(dcString::FromChars(name));
    int32_t current = 0;
    int32_t subStep = 0;
    for (int32_t calls = 0; current < dcWorldLoadStepCount; ++calls) {
        // Every step ends within a bounded number of calls.
        Check(calls < 1000000);
        if (dcWorldLoadSteps()[static_cast<size_t>(current)](world, subStep) == 1.0f) {
            ++current;
            subStep = 0;
        }
    }
    Check(world.GetLoadState().file == nullptr);
    CheckWorld(world);

    dcCamera camera;
    camera.SetViewport(0, 0, 64, 64);
    camera.SetFarPlane(5000.0f);
    camera.SetPosition(world.GetWorldBox().centre);
    camera.Update();
    world.SetCamera(&camera);
    world.GetRender().ClearBatches();
    world.GetGrid().VisTest(&camera, 1, 31);
    world.GetRender().FillBatches();
    world.GetRender().ClearBatches();
    world.SetCamera(nullptr);
    if (D3D9Video* video = fuzzkit::Video())
        fuzzkit::TrimFixedFunction(video, 256);
    return 0;
}
