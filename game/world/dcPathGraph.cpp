#include "game/world/dcPathGraph.h"

#include <algorithm>

namespace {

bool IsPrime(int32_t p)
{
    if (p < 2)
        return false;
    for (int32_t d = 2; d <= p / d; ++d)
        if (p % d == 0)
            return false;
    return true;
}

} // namespace

void dcPathGraph::Resize(int32_t count)
{
    m_nodes = std::vector<dcPathNode>(static_cast<size_t>(std::max(count, 0)));
    m_strides.clear();
}

dcPathNode* dcPathGraph::Node(int32_t index)
{
    if (index < 0 || index >= Count())
        return nullptr;
    return &m_nodes[static_cast<size_t>(index)];
}

bool dcPathGraph::AddLink(int32_t from, int32_t to)
{
    dcPathNode* a = Node(from);
    dcPathNode* b = Node(to);
    if (!a || !b)
        return false;
    a->links.push_back(b);
    return true;
}

void dcPathGraph::BuildStrides()
{
    m_strides.clear();
    const int32_t count = Count();
    for (int32_t p = count / 200; p < count / 100; ++p)
        if (IsPrime(p))
            m_strides.push_back(p);
    if (m_strides.empty())
        m_strides.push_back(1);
}

dcPathGraph& dcGetPathGraph()
{
    static dcPathGraph graph;
    return graph;
}
