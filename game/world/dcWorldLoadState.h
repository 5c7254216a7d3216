// What one load of a world file keeps besides the world's tables: the open
// stream, the road graph's node ids, the street lights, traffic-light groups
// and special pedestrians' spawn pairs its names made, the scene entities it
// made (owned here, so the next load takes them all away), and the instance
// id the static objects began at. Held by the world; each load starts it
// afresh.
#pragma once

#include "engine/core/dcEntity.h"
#include "engine/core/dcVector.h"
#include "engine/files/dcFile.h"
#include "engine/files/dcReadAhead.h"
#include "game/world/dcPedGraph.h"

#include <cstdint>
#include <memory>
#include <vector>

class dcDynamicObject;
class dcGroundProbe;
class dcStreetLight;
class dcTLGroup;
class dcTrafficLamp;
class dcWorld;

// A place a special pedestrian (a hooker, a terrorist) appears at and walks
// to: node A at the locator's first point, node B at its second.
struct dcPedSpawnPair {
    dcPedNode a;
    dcPedNode b;
    int32_t inUse = 0;
    // -1 = any; else the level set and the level the pair is for.
    int32_t levelSet = -1;
    int32_t level = -1;
};

// What names make that lives above the world (the pick-ups): the folder
// that builds the kind installs its maker; without one the name makes
// nothing (logged once per load). The maker returns the entity bound to the prop (the load adds
// it to the game scene and owns it), or null.
struct dcWorldNameHooks {
    // "BONUS?" props: the letter picks the pick-up.
    dcEntity* (*makePickup)(char letter, dcDynamicObject* object) = nullptr;
};
dcWorldNameHooks& dcGetWorldNameHooks();

class dcWorldLoadState {
public:
    // Chunk sizes, for the mesh parts' ranges (the buffers hold none
    // without a device).
    struct ChunkSize {
        int32_t vertices;
        int32_t indices;
    };

    dcWorldLoadState();
    ~dcWorldLoadState();
    dcWorldLoadState(const dcWorldLoadState&) = delete;
    dcWorldLoadState& operator=(const dcWorldLoadState&) = delete;

    // Takes away everything a load made, in the world and here, leaving an
    // empty world: what the names made, the objects, tables, graphs, the
    // grid's cells and tested list, the city mesh's triangles, and the main
    // and props' physics spaces, sized for the old world.
    void ClearWorld(dcWorld& world);

    // The world file while a load reads it; null before, after, and once a
    // load has been refused.
    std::unique_ptr<dcMemoryFile> file;
    // The visibility cell file: read on a worker from the collision step
    // on (its inflating took a frame of its own), taken a frame before its
    // cells are made.
    static constexpr const char* kCellFileName = "Misc\\World.DCV";
    void StartCellRead();
    std::unique_ptr<dcReadAhead> cellRead;
    std::unique_ptr<dcFile> cellFile;
    // The ray that finds the ground under the lamps: made at the first lamp
    // and kept, where one a bulb made and destroyed a library geometry
    // more than a thousand times a load.
    std::unique_ptr<dcGroundProbe> groundProbe;
    // A light pool laid where the ground probe from `from` lands, once the
    // city mesh's tree is in place: the props are read while a worker makes
    // it, and the pools are laid in the props' order after the last.
    struct PendingPool {
        // One of the two; owned by their props' extension chains.
        dcStreetLight* light;
        dcTrafficLamp* lamp;
        dcVector3 from;
    };
    std::vector<PendingPool> pendingPools;
    // Node ids of the road graph, by node index.
    std::vector<int32_t> nodeIds;
    std::vector<ChunkSize> chunkSizes;
    // The render geometry's vertices (then indices) still to read: a big
    // city's source arrays are read a slice a call.
    int32_t sourceLeft = 0;
    // Owned by their props' extension chains.
    std::vector<dcStreetLight*> streetLights;
    // Owned by `made`.
    std::vector<dcTLGroup*> trafficGroups;
    std::vector<std::unique_ptr<dcPedSpawnPair>> hookers;
    std::vector<std::unique_ptr<dcPedSpawnPair>> terrorists;
    // Entities of the game scene the load made: decorations, pick-ups,
    // traffic-light groups, ambient sounds, speed cameras.
    std::vector<std::unique_ptr<dcEntity>> made;
    // The game scene's next free instance id when the static objects began;
    // the visibility cells name objects by it.
    int32_t idBase = 0;
    // Names whose maker was missing, logged once per load.
    bool reportedPickups = false;
    // Whether the file's end before its last section was told.
    bool reportedCutShort = false;
};
