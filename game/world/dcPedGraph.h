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

class dcPedGraph {
public:
    // Replaces the nodes with `count` default ones (no links).
    void Resize(int32_t count);
    std::vector<dcPedNode>& Nodes() { return m_nodes; }
    const std::vector<dcPedNode>& Nodes() const { return m_nodes; }
    int32_t Count() const { return static_cast<int32_t>(m_nodes.size()); }
    // Null for an index outside the graph.
    dcPedNode* Node(int32_t index);

    int32_t FindNodeInRing(const dcSpawnRing& ring, bool scan) const;
    int32_t FindSpawnNode(const std::vector<dcSpawnRing>& rings, bool scan) const;
    // Sampled mode visits every step-th node (a random step of 1 to 10),
    // full mode all; no link is needed.
    int32_t FindNearestNode(const dcVector3& point, bool sampled) const;
    void DrawDebug(Video* video) const;

private:
    std::vector<dcPedNode> m_nodes;
};

// The program's pedestrian graph.
dcPedGraph& dcGetPedGraph();
