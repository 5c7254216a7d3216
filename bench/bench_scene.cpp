// A scene broadcast visits every entity once to choose the receivers, then
// calls the ones that handle the message; a group visits only its members.
// The figure is the cost per handling entity with 10,000 entities of which
// 1,000 handle the message.
#include "BenchReport.h"

#include "engine/core/dcEntity.h"
#include "engine/core/dcEntityGroup.h"
#include "engine/core/dcScene.h"

#include <cstdio>
#include <memory>
#include <vector>

namespace {

const int32_t kTick = dcHashName("dcBenchTick");
const int32_t kIdle = dcHashName("dcBenchIdle");

constexpr int kEntities = 10000;
constexpr int kHandlers = 1000;

class Ticker : public dcEntity {
    DC_DECLARE_ENTITY(Ticker);

public:
    Ticker() { DC_MESSAGE(kTick, OnTick); }
    float elapsed = 0.0f;

private:
    void OnTick(const float* dt) { elapsed += *dt; }
};
DC_DEFINE_ENTITY(Ticker, dcEntity)

// Handles something else, so its lookup misses its table and its base's.
class Sleeper : public dcEntity {
    DC_DECLARE_ENTITY(Sleeper);

public:
    Sleeper() { DC_MESSAGE(kIdle, OnIdle); }

private:
    void OnIdle() {}
};
DC_DEFINE_ENTITY(Sleeper, dcEntity)

class BenchScene : public dcScene {
public:
    BenchScene() { m_nextId = 3; }
    uint32_t NextId() override { return m_nextId++; }
};

// Every tenth entity ticks.
struct Population {
    BenchScene scene;
    dcEntityGroup group;
    std::vector<std::unique_ptr<dcEntity>> entities;

    Population()
    {
        group.AddMessage(kTick);
        scene.AddListener(&group);
        for (int i = 0; i < kEntities; ++i) {
            if (i % (kEntities / kHandlers) == 0)
                entities.emplace_back(new Ticker);
            else
                entities.emplace_back(new Sleeper);
            scene.Add(entities.back().get());
        }
    }
};

void SceneBroadcast(benchmark::State& state)
{
    Population p;
    float dt = 1.0f / 75.0f;
    for (auto _ : state) {
        int32_t n = p.scene.Broadcast(kTick, &dt, 1, 0);
        benchmark::DoNotOptimize(n);
    }
    if (p.scene.Broadcast(kTick, &dt, 1, 0) != kHandlers)
        state.SkipWithError("wrong number of receivers");
}
BENCHMARK(SceneBroadcast);

void GroupBroadcast(benchmark::State& state)
{
    Population p;
    float dt = 1.0f / 75.0f;
    for (auto _ : state) {
        int32_t n = p.group.Broadcast(kTick, &dt, 1, 0);
        benchmark::DoNotOptimize(n);
    }
    if (p.group.Broadcast(kTick, &dt, 1, 0) != kHandlers)
        state.SkipWithError("wrong number of receivers");
}
BENCHMARK(GroupBroadcast);

void AfterRun(const BenchReport& report)
{
    std::printf("scene broadcast, ns per handling entity (%d of %d handle it): %.1f\n", kHandlers, kEntities,
                report.Ns("SceneBroadcast") / kHandlers);
    std::printf("group broadcast, ns per handling entity: %.1f\n", report.Ns("GroupBroadcast") / kHandlers);
}

} // namespace

DC_BENCH_MAIN(AfterRun)
