// The pedestrian graph: the nodes pedestrians and waiting passengers walk
// between. Its searches are the road graph's without skip nodes; an empty
// graph is legal (a world may have no pavements) and finds nothing.
#pragma once

#include "engine/core/dcVector.h"
#include "game/world/dcGraphSearch.h"

#include <cstdint>
#include <vector>

class Video;

class dcPedNode {
public:
    static constexpr int32_t kPicks = 10;

    // With one link that node, with none this node; else up to ten random
    // picks of a link other than the previous node, then the previous node.
    dcPedNode* RandomNeighbour(dcPedNode* previous);
    // Links both ways.
    void Link(dcPedNode* other);

    dcVector3 position = {0.0f, 0.0f, 0.0f};
    std::vector<dcPedNode*> links;
};

class dcPedGraph : public dcGraphNodes<dcPedNode> {
public:
    int32_t FindNodeInRing(const dcSpawnRing& ring, bool scan) const;
    int32_t FindSpawnNode(const std::vector<dcSpawnRing>& rings, bool scan) const;
    // Sampled mode visits every step-th node (a random step of 1 to 10),
    // full mode all; no link is needed.
    int32_t FindNearestNode(const dcVector3& point, bool sampled) const;
    void DrawDebug(Video* video) const;
};

// The program's pedestrian graph.
dcPedGraph& dcGetPedGraph();
