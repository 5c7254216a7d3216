// The road graph and the rail graph: nodes read from the world file that
// traffic cars, computer drivers and trams follow. The queries find a node
// near a point, inside spawn rings or at random, and choose the next node.
#pragma once

#include "engine/core/dcVector.h"
#include "game/world/dcGraphSearch.h"

#include <cstdint>
#include <vector>

class Video;

class dcGraphNode {
public:
    static constexpr int32_t kPicks = 10;

    // The next node to drive to, or null when the caller must wait (the
    // node is stopped) or no link will do. With one link, that node
    // whatever it is; with none, this node itself; else up to ten random
    // picks of a link that is neither a skip node (unless allowed) nor the
    // previous node, then the first such link in order.
    dcGraphNode* RandomNeighbour(const dcGraphNode* previous, bool allowSkip, bool ignoreStop);
    // As RandomNeighbour, avoiding the excluded nodes; after ten failed
    // picks null (no scan). A single excluded link gives null.
    dcGraphNode* RandomNeighbourExcept(const std::vector<dcGraphNode*>& excluded, bool allowSkip, bool ignoreStop);
    // As RandomNeighbour's first four steps, but each pick advances the
    // caller's seed (seed x 1664525 + 1013904223, wrapping at 32 bits) and
    // takes link |seed| % count, so machines sharing the seed choose alike;
    // after ten failed picks null.
    dcGraphNode* RandomNeighbourSeeded(int32_t& seed, const dcGraphNode* previous, bool allowSkip, bool ignoreStop);

    dcVector3 position = {0.0f, 0.0f, 0.0f};
    std::vector<dcGraphNode*> links;
    // Read from the world file.
    float value = 1.0f;
    // 1 while a traffic lamp at this node shows red or amber.
    uint8_t stop = 0;
    // Left out of searches unless the caller allows it.
    uint8_t skip = 0;
    // Traffic and tram cars that entered the world here and are still out.
    int32_t occupancy = 0;

private:
    bool Takes(const dcGraphNode* link, bool allowSkip) const { return allowSkip || link->skip == 0; }
    // The answers that need no pick: stopped (null), a single link (that
    // one, or null when it is excluded), no link (this node). False when a
    // pick must decide.
    bool Settled(bool ignoreStop, const std::vector<dcGraphNode*>* excluded, dcGraphNode*& answer);
};

// A point on the rails: on the way from one node toward the next.
struct dcRailPoint {
    dcGraphNode* from = nullptr;
    dcGraphNode* to = nullptr;
    dcVector3 position = {0.0f, 0.0f, 0.0f};
};

// How a walk along the first links ended.
enum class dcRailWalk {
    kDone,
    // A node without links ends the way.
    kDeadEnd,
    // The walk stepped onto more nodes than it may: it came round a loop
    // shorter than the distance (a node that is its own first link, two that
    // are each other's).
    kLoop,
};

class dcNodeGraph : public dcGraphNodes<dcGraphNode> {
public:
    // Moves the point the distance further along the first links of the
    // nodes. Every node stepped onto spends one of `steps`; a caller walking
    // from one start gives the node count, so that no walk outlasts the
    // graph however its links run.
    static dcRailWalk WalkFirstLinks(dcRailPoint& point, float distance, int32_t& steps);

    // A node inside the ring that is not a skip node (unless allowed).
    int32_t FindNodeInRing(const dcSpawnRing& ring, bool allowSkip, bool scan) const;
    // A node inside every ring (an empty list takes any node); the scan
    // also passes over occupied nodes.
    int32_t FindSpawnNode(const std::vector<dcSpawnRing>& rings, bool allowSkip, bool scan) const;
    // The strictly nearest node. Sampled mode visits every step-th node
    // (a random step of 1 to 10); full mode visits all, and a node counts
    // only with a link whose first link is no skip node (unless allowed).
    int32_t FindNearestNode(const dcVector3& point, bool allowSkip, bool sampled) const;
    // The strictly nearest node with a link whose index is not excluded.
    int32_t FindNearestNodeExcept(const dcVector3& point, const std::vector<int32_t>& excluded) const;
    // The node nearest to a random point of the game world's box.
    int32_t FindRandomNode(bool allowSkip) const;
    // Debug lines: 10 units up from each node and to each linked node.
    void DrawDebug(Video* video) const;
};

// The program's road graph and rail graph.
dcNodeGraph& dcGetRoadGraph();
dcNodeGraph& dcGetRailGraph();
