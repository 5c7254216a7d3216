// The path graph the decorations glide along: nodes with the speed a
// decoration takes on while heading for them, and the strides of its walk.
#pragma once

#include "engine/core/dcVector.h"

#include <cstdint>
#include <vector>

class dcPathNode {
public:
    dcVector3 position = {0.0f, 0.0f, 0.0f};
    std::vector<dcPathNode*> links;
    // The speed a decoration takes on while heading for this node.
    float speed = 0.0f;
};

class dcPathGraph {
public:
    // Replaces the nodes with `count` default ones (no links); the strides
    // are emptied until built again.
    void Resize(int32_t count);
    std::vector<dcPathNode>& Nodes() { return m_nodes; }
    const std::vector<dcPathNode>& Nodes() const { return m_nodes; }
    int32_t Count() const { return static_cast<int32_t>(m_nodes.size()); }
    // Null for an index outside the graph.
    dcPathNode* Node(int32_t index);
    // Appends a link from one node to another; false for an index outside
    // the graph.
    bool AddLink(int32_t from, int32_t to);

    // Once the nodes are read: every prime p with count/200 <= p <
    // count/100 in increasing order, or {1} when there is none.
    void BuildStrides();
    const std::vector<int32_t>& Strides() const { return m_strides; }

private:
    std::vector<dcPathNode> m_nodes;
    std::vector<int32_t> m_strides;
};

// The program's path graph.
dcPathGraph& dcGetPathGraph();
