/*
 * Keeps prime strides suited to the graph's node count.
 */
#include "game/world/dcPathGraph.h"

namespace {

bool IsPrime(int32_t p)
{
    if (p < 2)
        return false;
    // Dividing instead of squaring d avoids overflow.
    for (int32_t d = 2; d <= p / d; ++d)
        if (p % d == 0)
            return false;
    return true;
}

} // namespace

void dcPathGraph::Resize(int32_t count)
{
    dcGraphNodes::Resize(count);
    // The strides fit only the old count; BuildStrides must run again.
    m_strides.clear();
}

void dcPathGraph::BuildStrides()
{
    m_strides.clear();
    const int32_t count = Count();
    // 1000 nodes give 5 and 7; under 100 the range is empty and 1 is used.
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
