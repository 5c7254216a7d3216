// One fixed step of the world among 2,000 entities of which 100 handle
// "dcUpdate" and "dcUserInput": through the game layer's two entity groups
// (as the game runs it), against the same step with both messages sent as
// plain scene broadcasts, which visit every entity to choose the receivers.
#include "BenchReport.h"

#include "engine/core/dcEngineMessages.h"
#include "engine/core/dcEntity.h"
#include "engine/core/dcScene.h"
#include "engine/runtime/dcEngine.h"
#include "game/world/dcFixedStep.h"
#include "game/layer/dcGameLayer.h"
#include "game/world/dcWorldStep.h"

#include <cstdio>
#include <memory>
#include <vector>

namespace {

constexpr int kEntities = 2000;
constexpr int kHandlers = 100;

const int32_t kIdle = dcHashName("dcBenchIdle");

class Mover : public dcEntity {
    DC_DECLARE_ENTITY(Mover);

public:
    Mover()
    {
        DC_MESSAGE(dcMsgUpdate, OnUpdate);
        DC_MESSAGE(dcMsgUserInput, OnInput);
    }
    float elapsed = 0.0f;
    int32_t inputs = 0;

private:
    void OnUpdate(const float* dt) { elapsed += *dt; }
    void OnInput(const float*) { ++inputs; }
};
DC_DEFINE_ENTITY(Mover, dcEntity)

class Sleeper : public dcEntity {
    DC_DECLARE_ENTITY(Sleeper);

public:
    Sleeper() { DC_MESSAGE(kIdle, OnIdle); }

private:
    void OnIdle() {}
};
DC_DEFINE_ENTITY(Sleeper, dcEntity)

// The layer (no device) active in the engine, its scene holding the
// entities: every twentieth handles the two messages.
struct Game {
    dcGameLayer layer{nullptr};
    std::vector<std::unique_ptr<dcEntity>> entities;
    Mover* first = nullptr;

    Game()
    {
        for (int i = 0; i < kEntities; ++i) {
            if (i % (kEntities / kHandlers) == 0)
                entities.emplace_back(new Mover);
            else
                entities.emplace_back(new Sleeper);
            layer.GetScene()->Add(entities.back().get());
        }
        first = static_cast<Mover*>(entities.front().get());
        dcGetEngine()->SetMLP(&layer, false);
    }
    ~Game()
    {
        dcGetEngine()->SetMLP(nullptr, false);
        for (auto& e : entities)
            layer.GetScene()->Remove(e.get());
    }
};

// The world's step with both messages broadcast over the whole scene.
class SceneStep : public dcWorldStep {
public:
    SceneStep(dcWorld& world, dcScene* scene) : dcWorldStep(world, nullptr), m_world(world), m_scene(scene) {}
    void Input(float) override
    {
        float last = m_world.GetPhysicsWorld().GetLastStepTime();
        m_scene->Broadcast(dcMsgUserInput, &last, 4, 0);
    }
    void Update(float s) override { m_scene->Broadcast(dcMsgUpdate, &s, 4, 0); }

private:
    dcWorld& m_world;
    dcScene* m_scene;
};

// Exactly one step per call.
int32_t OneStep(dcFixedStep::Stages& stages)
{
    dcFixedStep::Accumulator() = 0.0f;
    return dcFixedStep::Run(1.0f / dcStepsPerSecond(), stages, 1.0f);
}

void LayerGroups(benchmark::State& state)
{
    Game game;
    dcWorld& world = game.layer.GetWorld();
    dcWorldStep stages(world, &game.layer.UpdateGroup());
    for (auto _ : state)
        benchmark::DoNotOptimize(OneStep(stages));
    const int32_t inputs = game.first->inputs;
    OneStep(stages);
    if (game.first->inputs != inputs + 1 || game.layer.UpdateGroup().Count() != kHandlers)
        state.SkipWithError("the groups missed their entities");
}
BENCHMARK(LayerGroups);

void SceneBroadcasts(benchmark::State& state)
{
    Game game;
    dcWorld& world = game.layer.GetWorld();
    SceneStep stages(world, game.layer.GetScene());
    for (auto _ : state)
        benchmark::DoNotOptimize(OneStep(stages));
    const int32_t inputs = game.first->inputs;
    OneStep(stages);
    if (game.first->inputs != inputs + 1)
        state.SkipWithError("the broadcast missed its entities");
}
BENCHMARK(SceneBroadcasts);

void AfterRun(const BenchReport& report)
{
    const double groups = report.Ns("LayerGroups");
    const double scene = report.Ns("SceneBroadcasts");
    std::printf("one fixed step, %d entities (%d handle \"dcUpdate\" and \"dcUserInput\")\n", kEntities, kHandlers);
    std::printf("  through the layer's groups: %.0f ns\n", groups);
    std::printf("  with plain scene broadcasts: %.0f ns\n", scene);
    if (groups > 0.0)
        std::printf("  scene broadcasts / groups: %.2f\n", scene / groups);
}

} // namespace

DC_BENCH_MAIN(AfterRun)
