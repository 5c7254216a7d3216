/*
 * Picks the next node for a walker and links nodes in pairs. The graph's searches hand their work
 * to the shared dcGraphSearch helpers and differ in the test they apply to a node.
 */
#include "game/world/dcPedGraph.h"

#include <algorithm>
#include <cstdlib>

dcPedNode* dcPedNode::RandomNeighbour(dcPedNode* previous)
{
    const int32_t count = static_cast<int32_t>(links.size());
    if (count == 1)
        return links[0];
    if (count == 0)
        return this;
    // With two different links all ten picks hit the previous node about once in 1024 calls (0.5
    // to the tenth power), and the walker then turns back.
    for (int32_t k = 0; k < kPicks; ++k) {
        dcPedNode* pick = links[static_cast<size_t>(std::rand() % count)];
        if (pick != previous)
            return pick;
    }
    return previous;
}

void dcPedNode::Link(dcPedNode* other)
{
    if (!other)
        return;
    // Duplicates are not checked: linking a pair twice lists each node twice in the other, which
    // raises its odds in RandomNeighbour.
    links.push_back(other);
    other->links.push_back(this);
}

int32_t dcPedGraph::FindNodeInRing(const dcSpawnRing& ring, bool scan) const
{
    return dcGraphSearch::Find(Count(), scan, [&](int32_t i) {
        return dcGraphSearch::InRing(ring, m_nodes[static_cast<size_t>(i)].position);
    });
}

int32_t dcPedGraph::FindSpawnNode(const std::vector<dcSpawnRing>& rings, bool scan) const
{
    return dcGraphSearch::Find(Count(), scan, [&](int32_t i) {
        return dcGraphSearch::InEveryRing(rings, m_nodes[static_cast<size_t>(i)].position);
    });
}

int32_t dcPedGraph::FindNearestNode(const dcVector3& point, bool sampled) const
{
    const int32_t step = sampled ? dcGraphSearch::SampleStep() : 1;
    return dcGraphSearch::Nearest(m_nodes, point, step, [](const dcPedNode&) { return true; });
}

void dcPedGraph::DrawDebug(Video* video) const
{
    dcGraphSearch::DrawNodes(video, m_nodes);
}

dcPedGraph& dcGetPedGraph()
{
    static dcPedGraph graph;
    return graph;
}
