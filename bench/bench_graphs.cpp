// The road graph's nearest-node search (FindNearestNode) on a graph of
// 20,000 linked nodes, in full mode (every node visited, each checked for a
// link) and in sampled mode (every step-th node, the step drawn from 1 to
// 10), measured in the same run; and their ratio.
#include "BenchReport.h"

#include "game/world/dcNodeGraph.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

constexpr int32_t kNodes = 20000;
// 160 x 125 nodes, 50 units apart, each linked to its right and lower
// neighbours; every seventh a skip node.
constexpr int32_t kColumns = 160;
constexpr float kSpacing = 50.0f;
constexpr int32_t kQueries = 256;

struct Setup {
    Setup()
    {
        graph.Resize(kNodes);
        for (int32_t i = 0; i < kNodes; ++i) {
            dcGraphNode* node = graph.Node(i);
            node->position = {static_cast<float>(i % kColumns) * kSpacing, 0.0f,
                              static_cast<float>(i / kColumns) * kSpacing};
            node->skip = i % 7 == 0 ? 1 : 0;
            if (i % kColumns + 1 < kColumns)
                graph.AddLink(i, i + 1);
            if (i + kColumns < kNodes)
                graph.AddLink(i, i + kColumns);
            if (graph.Node(i)->links.empty())
                graph.AddLink(i, i - 1);
        }
        std::srand(1);
        const float width = kColumns * kSpacing;
        const float depth = static_cast<float>(kNodes / kColumns) * kSpacing;
        for (int32_t q = 0; q < kQueries; ++q)
            points.push_back({width * static_cast<float>(std::rand()) / RAND_MAX, 0.0f,
                              depth * static_cast<float>(std::rand()) / RAND_MAX});
    }
    dcNodeGraph graph;
    std::vector<dcVector3> points;
};

Setup& TheSetup()
{
    static Setup s;
    return s;
}

void Nearest(benchmark::State& state, bool sampled)
{
    Setup& s = TheSetup();
    size_t q = 0;
    int64_t found = 0;
    for (auto _ : state) {
        const int32_t index = s.graph.FindNearestNode(s.points[q], false, sampled);
        benchmark::DoNotOptimize(index);
        found += index >= 0 ? 1 : 0;
        q = (q + 1) % s.points.size();
    }
    state.counters["found_share"] = static_cast<double>(found) / static_cast<double>(state.iterations());
}
BENCHMARK_CAPTURE(Nearest, full, false)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(Nearest, sampled, true)->Unit(benchmark::kMicrosecond);

void AfterRun(const BenchReport& report)
{
    std::printf("FindNearestNode on a road graph of %d nodes\n", kNodes);
    std::printf("  full mode: %.2f us\n", report.Ns("Nearest/full") / 1000.0);
    std::printf("  sampled mode: %.2f us\n", report.Ns("Nearest/sampled") / 1000.0);
    report.PrintRatio("full / sampled", "Nearest/full", "Nearest/sampled");
}

} // namespace

DC_BENCH_MAIN(AfterRun)
