// The path graph the decorations glide along: nodes with the speed a
// decoration takes on while heading for them, and the strides of its walk.
#pragma once

#include "engine/core/dcVector.h"
#include "game/world/dcGraphSearch.h"

#include <cstdint>
#include <vector>

class dcPathNode {
public:
    dcVector3 position = {0.0f, 0.0f, 0.0f};
    std::vector<dcPathNode*> links;
    // The speed a decoration takes on while heading for this node.
    float speed = 0.0f;
};

class dcPathGraph : public dcGraphNodes<dcPathNode> {
public:
    // Replaces the nodes with `count` default ones (no links); the strides
    // are emptied until built again.
    void Resize(int32_t count);

    // Once the nodes are read: every prime p with count/200 <= p <
    // count/100 in increasing order, or {1} when there is none.
    void BuildStrides();
    const std::vector<int32_t>& Strides() const { return m_strides; }

private:
    std::vector<int32_t> m_strides;
};

// The program's path graph.
dcPathGraph& dcGetPathGraph();
