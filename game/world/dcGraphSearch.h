// What the road, rail, pedestrian and path graphs share: the node array
// that links point into, the spawn ring, horizontal distance, the scan and
// try modes of the ring searches, the strictly-nearest walk and the debug
// lines. Distances are squared and horizontal (X, Z).
#pragma once

#include "engine/core/dcColor.h"
#include "engine/core/dcVector.h"
#include "engine/render/Video.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

// A ring around a point, filled by the callers (traffic, trams, the game
// modes); the searches read only these leading fields. The radii are
// squared.
struct dcSpawnRing {
    dcVector3 centre;
    float outer;
    float inner;
};

// A graph's nodes in one array. Links are pointers into it, so the array is
// only ever replaced whole, never grown while links exist; node indices are
// array indices.
template <typename T>
class dcGraphNodes {
public:
    // Replaces the nodes with `count` default ones (no links).
    void Resize(int32_t count) { m_nodes = std::vector<T>(static_cast<size_t>(std::max(count, 0))); }
    std::vector<T>& Nodes() { return m_nodes; }
    const std::vector<T>& Nodes() const { return m_nodes; }
    int32_t Count() const { return static_cast<int32_t>(m_nodes.size()); }
    // Null for an index outside the graph.
    T* Node(int32_t index)
    {
        return index < 0 || index >= Count() ? nullptr : &m_nodes[static_cast<size_t>(index)];
    }
    // Appends a link from one node to another; false for an index outside
    // the graph.
    bool AddLink(int32_t from, int32_t to)
    {
        T* a = Node(from);
        T* b = Node(to);
        if (!a || !b)
            return false;
        a->links.push_back(b);
        return true;
    }
    // The node's index, -1 for null or a node not of this graph.
    int32_t IndexOf(const T* node) const
    {
        if (!node || m_nodes.empty() || node < m_nodes.data() || node >= m_nodes.data() + m_nodes.size())
            return -1;
        return static_cast<int32_t>(node - m_nodes.data());
    }

protected:
    std::vector<T> m_nodes;
};

namespace dcGraphSearch {

// Nothing is ever found farther than this (squared): about 31,623 units.
inline constexpr float kFarthest = 1e9f;
inline constexpr int32_t kTries = 1000;

inline float DistanceSqXZ(const dcVector3& a, const dcVector3& b)
{
    const float dx = a.x - b.x;
    const float dz = a.z - b.z;
    return dx * dx + dz * dz;
}

// Both bounds are strict: a point on either circle is outside.
inline bool InRing(const dcSpawnRing& ring, const dcVector3& point)
{
    const float d = DistanceSqXZ(ring.centre, point);
    return ring.inner < d && d < ring.outer;
}

inline bool InEveryRing(const std::vector<dcSpawnRing>& rings, const dcVector3& point)
{
    for (const dcSpawnRing& ring : rings)
        if (!InRing(ring, point))
            return false;
    return true;
}

// Scan mode looks at each node once, from a random start and wrapping
// around; try mode draws up to 1000 random indices. The index of the first
// node that qualifies, -1 when none does or there are no nodes.
template <typename Qualifies>
int32_t Find(int32_t count, bool scan, Qualifies qualifies)
{
    if (count <= 0)
        return -1;
    if (scan) {
        const int32_t start = std::rand() % count;
        for (int32_t k = 0; k < count; ++k) {
            const int32_t i = (start + k) % count;
            if (qualifies(i))
                return i;
        }
        return -1;
    }
    for (int32_t k = 0; k < kTries; ++k) {
        const int32_t i = std::rand() % count;
        if (qualifies(i))
            return i;
    }
    return -1;
}

// The strictly nearest node among those visited (0, step, 2 x step, ...)
// that the caller accepts; on equal distance the earlier node stays.
template <typename Node, typename Accept>
int32_t Nearest(const std::vector<Node>& nodes, const dcVector3& point, int32_t step, Accept accept)
{
    float best = kFarthest;
    int32_t found = -1;
    const int32_t count = static_cast<int32_t>(nodes.size());
    for (int32_t i = 0; i < count; i += step) {
        const Node& node = nodes[static_cast<size_t>(i)];
        if (!accept(node))
            continue;
        const float d = DistanceSqXZ(node.position, point);
        if (d < best) {
            best = d;
            found = i;
        }
    }
    return found;
}

// The sampled walk's step, 1 to 10.
inline int32_t SampleStep()
{
    return std::rand() % 10 + 1;
}

// Debug lines in white: 10 units up from each node and to each linked node.
template <typename Node>
void DrawNodes(Video* video, const std::vector<Node>& nodes)
{
    if (!video)
        return;
    const dcColor white = {1.0f, 1.0f, 1.0f, 1.0f};
    for (const Node& node : nodes) {
        video->DrawLine(node.position, node.position + dcVector3{0.0f, 10.0f, 0.0f}, white);
        for (const Node* link : node.links)
            video->DrawLine(node.position, link->position, white);
    }
}

} // namespace dcGraphSearch
