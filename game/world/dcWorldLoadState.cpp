#include "game/world/dcWorldLoadState.h"

#include "engine/core/dcScene.h"
#include "game/world/dcDynamicObject.h"
#include "game/world/dcGroundProbe.h"
#include "game/world/dcMaterialBatch.h"
#include "game/world/dcNodeGraph.h"
#include "game/world/dcPathGraph.h"
#include "game/world/dcTLGroup.h"
#include "game/world/dcWorld.h"

dcWorldNameHooks& dcGetWorldNameHooks()
{
    static dcWorldNameHooks hooks;
    return hooks;
}

dcWorldLoadState::dcWorldLoadState() = default;

dcWorldLoadState::~dcWorldLoadState()
{
    // The groups and pick-ups name props of the world, which outlives this.
    trafficGroups.clear();
    made.clear();
}

void dcWorldLoadState::StartCellRead()
{
    cellRead.reset();
    cellRead = std::make_unique<dcReadAhead>(dcString::FromChars(kCellFileName));
}

void dcWorldLoadState::ClearWorld(dcWorld& world)
{
    file.reset();
    // A read still under way is waited for: it is a few milliseconds, and
    // the next load starts its own.
    cellRead.reset();
    cellFile.reset();
    // The groups point at lamps of the props and the pick-ups at the props:
    // they go first.
    pendingPools.clear();
    trafficGroups.clear();
    made.clear();
    streetLights.clear();
    hookers.clear();
    terrorists.clear();
    nodeIds.clear();
    chunkSizes.clear();
    reportedPickups = false;
    reportedCutShort = false;

    dcMaterialBatch::All().clear();
    dcDynamicObject::ClearAwake();
    dcDynamicObject::ReleaseBodies();
    world.GetGrid().ClearObjects();
    dcWorldRender& render = world.GetRender();
    if (dcScene* scene = render.GetScene())
        scene->Remove(&render);
    // The props' space goes before the props: it lets go of all of them at
    // once, where each prop leaving it on its own walked the list of its
    // quadtree cell, which holds the newest first, to find itself.
    world.DestroyDynamicSpace();
    world.DynamicObjects().clear();
    // The next world gets spaces of its own size; what still belongs to
    // the physics world (the city mesh and its floor, cars that outlive the
    // reset) joins the next main space when the load makes it.
    world.GetPhysicsWorld().DestroyMainSpace();
    world.ResizeStaticObjects(0);
    world.Locators().clear();
    world.Meshes().clear();
    world.Materials().clear();
    world.RenderChunks().clear();
    render.SourceVertices().clear();
    render.SourceIndices().clear();

    dcWorldCollision& collision = world.GetCollision();
    collision.Vertices().Clear();
    collision.Triangles().Clear();
    collision.Build();

    // The road and rail graphs always hold a node; the others may be empty.
    dcGetRoadGraph().Resize(1);
    dcGetRailGraph().Resize(1);
    dcGetPedGraph().Resize(0);
    dcGetPathGraph().Resize(0);
}
