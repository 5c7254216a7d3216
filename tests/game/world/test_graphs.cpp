// The node graphs' queries on small fixture graphs: the walk strides, the
// ring bounds, skip nodes and the far cut-off, the link rules of the nearest
// search, and the neighbour choices (including the seeded one two machines
// share); the pedestrian graph's searches on an empty graph.
#include "game/world/dcNodeGraph.h"
#include "game/world/dcPathGraph.h"
#include "game/world/dcPedGraph.h"
#include "tests/game/GameTestKit.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <vector>

namespace {

TEST(PathGraph, StridesArePrimesOfAHundredthOfTheNodes)
{
    const struct {
        int32_t nodes;
        std::vector<int32_t> strides;
    } cases[] = {
        {2000, {11, 13, 17, 19}}, // primes in [10, 20)
        {150, {1}},               // [0, 1): none
        {0, {1}},
        {200, {1}},               // [1, 2): 1 is no prime
        {400, {2, 3}},            // [2, 4)
        {1000, {5, 7}},           // [5, 10)
        {10000, {53, 59, 61, 67, 71, 73, 79, 83, 89, 97}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.nodes);
        dcPathGraph graph;
        graph.Resize(c.nodes);
        graph.BuildStrides();
        EXPECT_EQ(graph.Strides(), c.strides);
    }
}

// A road graph of nodes at the given (x, z) points, y as given; no links.
dcNodeGraph Graph(const std::vector<dcVector3>& points)
{
    dcNodeGraph graph;
    graph.Resize(static_cast<int32_t>(points.size()));
    for (size_t i = 0; i < points.size(); ++i)
        graph.Nodes()[i].position = points[i];
    return graph;
}

TEST(NodeGraph, RingBoundsAreStrictAndSkipNodesNeedLeave)
{
    // Radii 10 and 20 around (100, 0, 100), squared.
    const dcSpawnRing ring = {{100.0f, 0.0f, 100.0f}, 400.0f, 100.0f};
    const struct {
        const char* what;
        dcVector3 at;
        uint8_t skip;
        bool allowSkip;
        bool found;
    } cases[] = {
        {"inside", {115.0f, 0.0f, 100.0f}, 0, false, true},
        {"height does not count", {100.0f, 5000.0f, 115.0f}, 0, false, true},
        {"on the inner circle", {110.0f, 0.0f, 100.0f}, 0, false, false},
        {"on the outer circle", {100.0f, 0.0f, 120.0f}, 0, false, false},
        {"inside the hole", {101.0f, 0.0f, 101.0f}, 0, false, false},
        {"outside", {130.0f, 0.0f, 100.0f}, 0, false, false},
        {"a skip node", {115.0f, 0.0f, 100.0f}, 1, false, false},
        {"a skip node, allowed", {115.0f, 0.0f, 100.0f}, 1, true, true},
    };
    for (const auto& c : cases) {
        for (bool scan : {true, false}) {
            SCOPED_TRACE(::testing::Message() << c.what << (scan ? ", scan" : ", try"));
            dcNodeGraph graph = Graph({c.at});
            graph.Nodes()[0].skip = c.skip;
            EXPECT_EQ(graph.FindNodeInRing(ring, c.allowSkip, scan), c.found ? 0 : -1);
            EXPECT_EQ(graph.FindSpawnNode({ring}, c.allowSkip, scan), c.found ? 0 : -1);
        }
    }

    // A ring whose radii are equal holds nothing.
    dcNodeGraph graph = Graph({{110.0f, 0.0f, 100.0f}, {115.0f, 0.0f, 100.0f}});
    EXPECT_EQ(graph.FindNodeInRing({{100.0f, 0.0f, 100.0f}, 100.0f, 100.0f}, true, true), -1);
    // The spawn search wants every ring; no ring at all takes any node.
    const dcSpawnRing around = {{120.0f, 0.0f, 100.0f}, 36.0f, 0.0f};
    const dcSpawnRing beside = {{130.0f, 0.0f, 100.0f}, 36.0f, 0.0f};
    EXPECT_EQ(graph.FindSpawnNode({ring, around}, false, true), 1);
    EXPECT_EQ(graph.FindSpawnNode({ring, beside}, false, true), -1) << "the second node is beyond the second ring";
    EXPECT_NE(graph.FindSpawnNode({}, false, false), -1);
    // An empty graph finds nothing in either mode.
    dcNodeGraph empty;
    EXPECT_EQ(empty.FindNodeInRing(ring, true, true), -1);
    EXPECT_EQ(empty.FindSpawnNode({}, true, false), -1);
}

TEST(NodeGraph, NearestNodeRules)
{
    // Node 0 lies 5 away without a link; node 1 lies 6 away linked to the
    // skip node 2 (7 away); node 3 lies 8 away linked to node 1; node 4 is
    // 40,000 away, linked.
    dcNodeGraph graph = Graph({{5, 0, 0}, {0, 99, 6}, {-7, 0, 0}, {0, 0, -8}, {40000, 0, 0}});
    graph.Nodes()[2].skip = 1;
    ASSERT_TRUE(graph.AddLink(1, 2));
    ASSERT_TRUE(graph.AddLink(3, 1));
    ASSERT_TRUE(graph.AddLink(4, 3));
    const dcVector3 origin = {0, 0, 0};
    // Full mode needs a link, and one whose first link is no skip node.
    EXPECT_EQ(graph.FindNearestNode(origin, false, false), 3);
    EXPECT_EQ(graph.FindNearestNode(origin, true, false), 1) << "skip nodes allowed: the link may be one too";
    // Sampled mode wants no link; only skip nodes are left out.
    for (int32_t seed = 0; seed < 20; ++seed) {
        std::srand(static_cast<unsigned>(seed));
        const int32_t found = graph.FindNearestNode(origin, false, true);
        // Node 0 is visited whatever the step; a nearer one never exists.
        EXPECT_EQ(found, 0) << seed;
    }
    // The far cut-off: 40,000 units away is never found, 31,000 is.
    dcNodeGraph far = Graph({{0, 0, 0}, {40000, 0, 0}, {0, 0, 31000}});
    far.AddLink(0, 1);
    far.AddLink(1, 0);
    far.AddLink(2, 0);
    EXPECT_EQ(far.FindNearestNode({80000, 0, 0}, true, false), -1);
    EXPECT_EQ(far.FindNearestNode({0, 0, 0}, true, true), 0);
    EXPECT_EQ(far.FindNearestNode({0, 0, 62000}, true, false), 2) << "31,000 away";
    EXPECT_EQ(far.FindNearestNodeExcept({80000, 0, 0}, {}), -1);
    // On equal distance the earlier node wins.
    dcNodeGraph tie = Graph({{3, 0, 0}, {-3, 0, 0}});
    tie.AddLink(0, 1);
    tie.AddLink(1, 0);
    EXPECT_EQ(tie.FindNearestNode({0, 0, 0}, false, false), 0);
    EXPECT_EQ(tie.FindNearestNodeExcept({0, 0, 0}, {}), 0);
    EXPECT_EQ(tie.FindNearestNodeExcept({0, 0, 0}, {0}), 1);
    EXPECT_EQ(tie.FindNearestNodeExcept({0, 0, 0}, {0, 1}), -1);
}

TEST(NodeGraph, OneNodeWithoutLinks)
{
    dcNodeGraph graph = Graph({{1, 2, 3}});
    EXPECT_EQ(graph.FindNearestNode({0, 0, 0}, true, false), -1) << "full mode needs a link";
    EXPECT_EQ(graph.FindNearestNodeExcept({0, 0, 0}, {}), -1);
    EXPECT_EQ(graph.FindNearestNode({0, 0, 0}, true, true), 0);
    dcGraphNode& node = graph.Nodes()[0];
    EXPECT_EQ(node.RandomNeighbour(nullptr, false, false), &node);
    EXPECT_EQ(node.RandomNeighbourExcept({}, false, false), &node);
    int32_t seed = 5;
    EXPECT_EQ(node.RandomNeighbourSeeded(seed, nullptr, false, false), &node);
    EXPECT_EQ(seed, 5) << "no pick, no advance";
    EXPECT_EQ(graph.IndexOf(&node), 0);
    EXPECT_EQ(graph.IndexOf(nullptr), -1);
    dcGraphNode stranger;
    EXPECT_EQ(graph.IndexOf(&stranger), -1);
}

TEST(NodeGraph, TheRandomNodeIsTheOneNearARandomPointOfTheWorldBox)
{
    fixtures::WorkDir dir;
    dcGameLayer game(nullptr);
    // A box without extent: the random point is its centre.
    game.GetWorld().SetWorldBox({{1000.0f, 50.0f, -1000.0f}, {0.0f, 80.0f, 0.0f}});
    dcNodeGraph graph = Graph({{0, 0, 0}, {990, 0, -1000}, {1005, 0, -1000}});
    for (int32_t i = 0; i < 3; ++i)
        graph.AddLink(i, (i + 1) % 3);
    EXPECT_EQ(graph.FindRandomNode(false), 2);
}

// A node with links to three others.
struct Star {
    Star() : graph(Graph({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}}))
    {
        for (int32_t i = 1; i <= 3; ++i)
            graph.AddLink(0, i);
    }
    dcGraphNode& Centre() { return graph.Nodes()[0]; }
    dcGraphNode* Leaf(int32_t i) { return &graph.Nodes()[static_cast<size_t>(i)]; }
    dcNodeGraph graph;
};

TEST(GraphNode, NeighbourChoice)
{
    Star star;
    dcGraphNode& centre = star.Centre();
    // Stopped: the caller waits, unless it ignores stops.
    centre.stop = 1;
    EXPECT_EQ(centre.RandomNeighbour(nullptr, false, false), nullptr);
    EXPECT_EQ(centre.RandomNeighbourExcept({}, false, false), nullptr);
    int32_t seed = 0;
    EXPECT_EQ(centre.RandomNeighbourSeeded(seed, nullptr, false, false), nullptr);
    EXPECT_NE(centre.RandomNeighbour(nullptr, false, true), nullptr);
    centre.stop = 0;

    // Never the previous node, never a skip node unless allowed; when none
    // will do, null.
    star.Leaf(2)->skip = 1;
    for (int32_t i = 0; i < 50; ++i) {
        EXPECT_EQ(centre.RandomNeighbour(star.Leaf(1), false, false), star.Leaf(3));
        // Ten random picks and no scan: the one link that will do, or none.
        dcGraphNode* except = centre.RandomNeighbourExcept({star.Leaf(3)}, false, false);
        EXPECT_TRUE(except == star.Leaf(1) || except == nullptr);
    }
    for (int32_t i = 1; i <= 3; ++i)
        star.Leaf(i)->skip = 1;
    EXPECT_EQ(centre.RandomNeighbour(nullptr, false, false), nullptr);
    EXPECT_EQ(centre.RandomNeighbourExcept({}, false, false), nullptr);
    EXPECT_NE(centre.RandomNeighbour(nullptr, true, false), nullptr);

    // A single link is taken whatever it is, even a skip node or the
    // previous one; excluded it gives null.
    dcNodeGraph pair = Graph({{0, 0, 0}, {1, 0, 0}});
    pair.AddLink(0, 1);
    dcGraphNode& a = pair.Nodes()[0];
    dcGraphNode* b = &pair.Nodes()[1];
    b->skip = 1;
    EXPECT_EQ(a.RandomNeighbour(b, false, false), b);
    EXPECT_EQ(a.RandomNeighbourExcept({}, false, false), b);
    EXPECT_EQ(a.RandomNeighbourExcept({b}, true, false), nullptr);
    seed = 7;
    EXPECT_EQ(a.RandomNeighbourSeeded(seed, b, false, false), b);
}

TEST(GraphNode, SeededChoiceIsTheSameOnEveryMachine)
{
    Star star;
    dcGraphNode& centre = star.Centre();
    // seed' = seed x 1664525 + 1013904223 (wrapping), link |seed'| % 3.
    const struct {
        int32_t seed;
        int32_t stored;
        int32_t link;
    } cases[] = {
        {0, 1013904223, 1013904223 % 3},
        {1, 1015568748, 1015568748 % 3},
        {-1, 1012239698, 1012239698 % 3},
        // The most negative seed has no positive counterpart; its
        // magnitude is 2,147,483,648, which leaves 2.
        {-1512697883, INT_MIN, 2},
        {1111111111, 188741754, 188741754 % 3},
        {1000, -1616538073, 1616538073 % 3}, // a negative result is negated
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.seed);
        int32_t seed = c.seed;
        dcGraphNode* chosen = centre.RandomNeighbourSeeded(seed, nullptr, true, false);
        EXPECT_EQ(seed, c.stored);
        EXPECT_EQ(chosen, star.Leaf(1 + c.link));
    }
    // A pick that will not do draws again from the new seed; after ten,
    // null without a scan.
    for (int32_t i = 1; i <= 3; ++i)
        star.Leaf(i)->skip = 1;
    int32_t seed = 0;
    EXPECT_EQ(centre.RandomNeighbourSeeded(seed, nullptr, false, false), nullptr);
    int32_t expected = 0;
    for (int32_t k = 0; k < 10; ++k)
        expected = static_cast<int32_t>(static_cast<uint32_t>(expected) * 1664525u + 1013904223u);
    EXPECT_EQ(seed, expected) << "ten picks";
}

TEST(PedGraph, AnEmptyGraphFindsNothing)
{
    dcPedGraph graph;
    const dcSpawnRing ring = {{0, 0, 0}, 1e12f, 0.0f};
    EXPECT_EQ(graph.FindNodeInRing(ring, true), -1);
    EXPECT_EQ(graph.FindNodeInRing(ring, false), -1);
    EXPECT_EQ(graph.FindSpawnNode({ring}, true), -1);
    EXPECT_EQ(graph.FindSpawnNode({}, false), -1);
    EXPECT_EQ(graph.FindNearestNode({0, 0, 0}, true), -1);
    EXPECT_EQ(graph.FindNearestNode({0, 0, 0}, false), -1);
}

TEST(PedGraph, SearchesAndNeighbours)
{
    dcPedGraph graph;
    graph.Resize(4);
    const dcVector3 at[] = {{10, 0, 0}, {0, 0, 20}, {-30, 7, 0}, {0, 0, 40000}};
    for (int32_t i = 0; i < 4; ++i)
        graph.Nodes()[static_cast<size_t>(i)].position = at[i];
    // No link is needed; the far node is never found.
    EXPECT_EQ(graph.FindNearestNode({0, 0, 0}, false), 0);
    EXPECT_EQ(graph.FindNearestNode({0, 0, 80000}, false), -1);
    EXPECT_EQ(graph.FindNodeInRing({{0, 0, 0}, 900.0f, 400.0f}, true), -1) << "30 away is on the outer circle";
    EXPECT_EQ(graph.FindNodeInRing({{0, 0, 0}, 901.0f, 400.0f}, true), 2);

    dcPedNode* a = graph.Node(0);
    dcPedNode* b = graph.Node(1);
    dcPedNode* c = graph.Node(2);
    EXPECT_EQ(a->RandomNeighbour(nullptr), a) << "no link: itself";
    a->Link(b);
    EXPECT_EQ(b->links, (std::vector<dcPedNode*>{a})) << "linked both ways";
    EXPECT_EQ(a->RandomNeighbour(b), b) << "one link: that one";
    a->Link(c);
    for (int32_t i = 0; i < 20; ++i)
        EXPECT_EQ(a->RandomNeighbour(b), c);
    // Every link the previous node: after ten picks, the previous node.
    dcPedNode d;
    d.links = {b, b};
    EXPECT_EQ(d.RandomNeighbour(b), b);
    EXPECT_EQ(graph.Node(4), nullptr);
}

} // namespace
