// Where script nodes live: nodes made on one thread and deleted on another,
// in any order, each in room of its own, and the blocks given back once the
// last node in them is gone.
#include "game/script/dcRelayTriggers.h"
#include "game/script/dcStateTriggers.h"
#include "game/script/dcTriggerMemory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <thread>
#include <utility>
#include <vector>

namespace {

TEST(TriggerMemory, NodesMadeOnAThreadAreDeletedAnywhereAndTheirBlocksGoBack)
{
    const int64_t before = dcTriggerMemory::BlocksHeld();
    // Enough for several blocks; two sizes, interleaved.
    constexpr int kNodes = 6000;
    std::vector<dcTrigger*> nodes;
    std::thread maker([&] {
        for (int i = 0; i < kNodes; ++i) {
            dcTrigger* node = i % 2 ? static_cast<dcTrigger*>(new dcCountTrigger) : new dcDummyTrigger;
            node->targets.assign(1, i);
            nodes.push_back(node);
        }
    });
    maker.join();

    // Each in room of its own, on the boundary, and still holding what was
    // written into it.
    std::vector<std::pair<uintptr_t, size_t>> spans;
    for (int i = 0; i < kNodes; ++i) {
        ASSERT_EQ(nodes[i]->targets, std::vector<int32_t>{i});
        const auto at = reinterpret_cast<uintptr_t>(nodes[i]);
        EXPECT_EQ(at % dcTriggerMemory::kAlignment, 0u);
        spans.emplace_back(at, i % 2 ? sizeof(dcCountTrigger) : sizeof(dcDummyTrigger));
    }
    std::sort(spans.begin(), spans.end());
    for (size_t i = 1; i < spans.size(); ++i)
        ASSERT_GE(spans[i].first, spans[i - 1].first + spans[i - 1].second) << "nodes overlap";

    // Every other node first, then the rest in reverse: blocks stay while a
    // node in them lives, and all go back with the last.
    for (int i = 0; i < kNodes; i += 2)
        delete nodes[i];
    if (dcTriggerMemory::BlocksHeld() != 0) {
        EXPECT_GT(dcTriggerMemory::BlocksHeld(), before);
    }
    for (int i = kNodes - 1; i > 0; i -= 2)
        delete nodes[i];
    EXPECT_EQ(dcTriggerMemory::BlocksHeld(), before);
}

} // namespace
