/*
 * Chooses the next node for whatever follows a graph, moves points along first links and searches
 * the nodes for a place. The RandomNeighbour methods first ask Settled, which answers the cases
 * that need no choice, and then draw links until one passes both Takes and their own exclusion.
 * The searches hand a filter to dcGraphSearch and get back a node index. Roads and rails each have
 * their own graph, shared by the whole program.
 */
#include "game/world/dcNodeGraph.h"

#include "engine/core/dcMathUtil.h"
#include "game/world/dcWorldHost.h"
#include "game/world/dcWorld.h"

#include <algorithm>
#include <cstdlib>

namespace {

bool Contains(const std::vector<dcGraphNode*>& list, const dcGraphNode* node)
{
    return std::find(list.begin(), list.end(), node) != list.end();
}

// |seed| % count without negating the most negative int32, which has no
// positive counterpart.
int32_t SeededPick(int32_t seed, int32_t count)
{
    // For the most negative seed the unsigned subtraction gives 2147483648, so a count of 5 yields
    // 3.
    const uint32_t magnitude = seed < 0 ? 0u - static_cast<uint32_t>(seed) : static_cast<uint32_t>(seed);
    return static_cast<int32_t>(magnitude % static_cast<uint32_t>(count));
}

} // namespace

// The stop flag is looked at first, so a stopped node gives null even when it has one link or
// none. False comes back only with two or more links, which is why the callers can take a
// remainder by the link count without testing for zero.
bool dcGraphNode::Settled(bool ignoreStop, const std::vector<dcGraphNode*>* excluded, dcGraphNode*& answer)
{
    answer = nullptr;
    if (stop && !ignoreStop)
        return true;
    if (links.size() == 1) {
        if (!excluded || !Contains(*excluded, links[0]))
            answer = links[0];
        return true;
    }
    if (links.empty()) {
        answer = this;
        return true;
    }
    return false;
}

dcGraphNode* dcGraphNode::RandomNeighbour(const dcGraphNode* previous, bool allowSkip, bool ignoreStop)
{
    dcGraphNode* answer = nullptr;
    if (Settled(ignoreStop, nullptr, answer))
        return answer;
    const int32_t count = static_cast<int32_t>(links.size());
    for (int32_t k = 0; k < kPicks; ++k) {
        dcGraphNode* pick = links[static_cast<size_t>(std::rand() % count)];
        if (Takes(pick, allowSkip) && pick != previous)
            return pick;
    }
    // Ten picks can all miss although a good link exists. After this scan, null means that each
    // link is the previous node or a skip node that is not allowed.
    for (dcGraphNode* link : links)
        if (Takes(link, allowSkip) && link != previous)
            return link;
    return nullptr;
}

dcGraphNode* dcGraphNode::RandomNeighbourExcept(const std::vector<dcGraphNode*>& excluded, bool allowSkip,
                                                bool ignoreStop)
{
    dcGraphNode* answer = nullptr;
    if (Settled(ignoreStop, &excluded, answer))
        return answer;
    const int32_t count = static_cast<int32_t>(links.size());
    for (int32_t k = 0; k < kPicks; ++k) {
        dcGraphNode* pick = links[static_cast<size_t>(std::rand() % count)];
        if (Takes(pick, allowSkip) && !Contains(excluded, pick))
            return pick;
    }
    // Null does not prove that no link was left: with two links, one of them excluded, ten even
    // picks all miss about once in 1024 calls.
    return nullptr;
}

dcGraphNode* dcGraphNode::RandomNeighbourSeeded(int32_t& seed, const dcGraphNode* previous, bool allowSkip,
                                                bool ignoreStop)
{
    dcGraphNode* answer = nullptr;
    if (Settled(ignoreStop, nullptr, answer))
        return answer;
    const int32_t count = static_cast<int32_t>(links.size());
    for (int32_t k = 0; k < kPicks; ++k) {
        // The seed moves once per pick and not at all when Settled answers, so machines stay in
        // step only while their links, flags and previous node agree too. Unsigned arithmetic
        // keeps the wrap defined. Seed 0 becomes 1013904223, which with four links takes index 3.
        seed = static_cast<int32_t>(static_cast<uint32_t>(seed) * 1664525u + 1013904223u);
        dcGraphNode* pick = links[static_cast<size_t>(SeededPick(seed, count))];
        if (Takes(pick, allowSkip) && pick != previous)
            return pick;
    }
    return nullptr;
}

dcRailWalk dcNodeGraph::WalkFirstLinks(dcRailPoint& point, float distance, int32_t& steps)
{
    float left = distance;
    // Landing exactly on a node counts as reaching it. With nodes at x = 0, 10 and 20 and a
    // distance of 15, the first gap leaves 5, the second is too long, and the point ends at x =
    // 15.
    while (point.to && (point.to->position - point.position).Length() <= left) {
        // Tested before the move, so on kLoop the point still stands on the last node it reached.
        if (steps <= 0)
            return dcRailWalk::kLoop;
        --steps;
        // The gap must be taken off before the position moves onto the node, or it would measure
        // zero.
        left -= (point.to->position - point.position).Length();
        point.position = point.to->position;
        point.from = point.to;
        point.to = point.from->links.empty() ? nullptr : point.from->links.front();
    }
    if (!point.to)
        return dcRailWalk::kDeadEnd;
    dcVector3 d = point.to->position - point.position;
    d.Normalize();
    point.position = point.position + d * left;
    return dcRailWalk::kDone;
}

int32_t dcNodeGraph::FindNodeInRing(const dcSpawnRing& ring, bool allowSkip, bool scan) const
{
    return dcGraphSearch::Find(Count(), scan, [&](int32_t i) {
        const dcGraphNode& node = m_nodes[static_cast<size_t>(i)];
        return (allowSkip || node.skip == 0) && dcGraphSearch::InRing(ring, node.position);
    });
}

int32_t dcNodeGraph::FindSpawnNode(const std::vector<dcSpawnRing>& rings, bool allowSkip, bool scan) const
{
    return dcGraphSearch::Find(Count(), scan, [&](int32_t i) {
        const dcGraphNode& node = m_nodes[static_cast<size_t>(i)];
        // Without the scan an occupied node can be returned.
        return (allowSkip || node.skip == 0) && (!scan || node.occupancy == 0) &&
            dcGraphSearch::InEveryRing(rings, node.position);
    });
}

int32_t dcNodeGraph::FindNearestNode(const dcVector3& point, bool allowSkip, bool sampled) const
{
    if (sampled) {
        return dcGraphSearch::Nearest(m_nodes, point, dcGraphSearch::SampleStep(),
                                      [&](const dcGraphNode& node) { return allowSkip || node.skip == 0; });
    }
    return dcGraphSearch::Nearest(m_nodes, point, 1, [&](const dcGraphNode& node) {
        // The empty test must come first, since links[0] is read after it. The sampled search
        // above accepts nodes without links.
        return !node.links.empty() && (allowSkip || (node.skip == 0 && node.links[0]->skip == 0));
    });
}

int32_t dcNodeGraph::FindNearestNodeExcept(const dcVector3& point, const std::vector<int32_t>& excluded) const
{
    return dcGraphSearch::Nearest(m_nodes, point, 1, [&](const dcGraphNode& node) {
        return !node.links.empty() && std::find(excluded.begin(), excluded.end(), IndexOf(&node)) == excluded.end();
    });
}

int32_t dcNodeGraph::FindRandomNode(bool allowSkip) const
{
    dcBox box = {{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}};
    if (dcWorld* world = dcGetWorld())
        box = world->GetWorldBox();
    const dcVector3& c = box.centre;
    const dcVector3& e = box.halfExtents;
    // Half of each half extent: with e.x = 100 the offset runs from -50 to 50, so the point stays
    // in the middle half of the box. Without a world the box is zero and the search starts at the
    // origin.
    const float r1 = dcRandomFloat(-e.x * 0.5f, e.x * 0.5f);
    const float r2 = dcRandomFloat(-e.z * 0.5f, e.z * 0.5f);
    return FindNearestNode({c.x + r1, 2.0f * c.y, c.z + r2}, allowSkip, false);
}

void dcNodeGraph::DrawDebug(Video* video) const
{
    dcGraphSearch::DrawNodes(video, m_nodes);
}

dcNodeGraph& dcGetRoadGraph()
{
    static dcNodeGraph graph;
    return graph;
}

dcNodeGraph& dcGetRailGraph()
{
    static dcNodeGraph graph;
    return graph;
}
