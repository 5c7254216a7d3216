// One fixed step of 100 entity detectors placed by script volumes, each
// watching 20 moving balls (the detectors' "dcUpdate": ask each ball for its
// geometry, collide, report changes to the volume), against the 2,000 bare
// geometry collisions the same step makes, measured in the same run; and
// their ratio.
#include "BenchReport.h"

#include "engine/core/dcEngineMessages.h"
#include "engine/core/dcScene.h"
#include "engine/physics/dcPhysicsShapes.h"
#include "engine/physics/dcPhysicsWorld.h"
#include "game/script/dcEntityDetector.h"
#include "game/script/dcPointTriggers.h"
#include "game/script/dcTrigger.h"
#include "game/layer/dcGameLayer.h"

#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

// Builds one scene on first use and times two benchmarks over it. In both, each iteration first
// moves the balls; one then sends every detector its update message, while the other collides each
// detector's sphere with each ball directly. Because the motion is inside both timed loops, its
// cost is in both figures. The step count is shared too, so the second benchmark carries on along
// the balls' paths from where the first stopped.
constexpr int32_t kDetectors = 100;
constexpr int32_t kBalls = 20;

// A moving entity the detectors watch.
class Ball : public dcEntity {
    DC_DECLARE_ENTITY(Ball);

public:
    explicit Ball(const dcVector3& at) : sphere(5.0f)
    {
        DC_MESSAGE(dcMsgGetGeometry, OnGeometry);
        sphere.SetPosition(at);
    }
    dcPhysicsSphere sphere;

private:
    // Hands out the address of the ball's own sphere, so the pointer is good only as long as the
    // ball lives.
    void OnGeometry(dcPhysicsGeom** out) { *out = &sphere; }
};

DC_DEFINE_ENTITY(Ball, dcEntity)

// Answers the balls' ids, as a maker node answers what it made.
class BallSource : public dcTrigger {
    DC_DECLARE_ENTITY(BallSource);

public:
    BallSource() { DC_MESSAGE(dcMsgGetTriggerTarget, OnGetTargets); }
    std::vector<int32_t> ids;

private:
    void OnGetTargets(std::vector<int32_t>* out) { *out = ids; }
};

DC_DEFINE_ENTITY(BallSource, dcTrigger)

struct Setup {
    Setup() : layer(std::make_unique<dcGameLayer>(nullptr))
    {
        dcScene* scene = layer->GetScene();
        for (int32_t i = 0; i < kBalls; ++i) {
            balls.push_back(std::make_unique<Ball>(dcVector3{0.0f, 0.0f, 0.0f}));
            scene->Add(balls.back().get());
            source.ids.push_back(balls.back()->GetInstanceId());
        }
        scene->Add(&source);
        // Spheres of radius 40 on a 10 x 10 grid 100 apart; the balls sweep
        // across it.
        for (int32_t i = 0; i < kDetectors; ++i) {
            volumes.push_back(std::make_unique<dcVolumeTrigger>());
            dcVolumeTrigger* v = volumes.back().get();
            // Column is i % 10 and row is i / 10: detector 37 sits at (700, 0, 300). With radius
            // 40 against a ball's 5, contact needs centres within 45, so a ball touches at most
            // one detector at a time.
            v->position = {100.0f * static_cast<float>(i % 10), 0.0f, 100.0f * static_cast<float>(i / 10)};
            v->radius = 40.0f;
            v->watchedSources = {source.GetInstanceId()};
            scene->Add(v);
            int32_t sender = 0;
            // Sent once position, radius and sources are set; the next line relies on the detector
            // having been made, with its id in madeDetectors, by the time this returns.
            v->HandleMessage(dcMsgTriggerMessage, &sender, sizeof(sender), 0);
            detectors.push_back(dynamic_cast<dcEntityDetector*>(scene->Find(v->madeDetectors.back())));
        }
    }
    // The detectors are held as raw pointers and deleted here, before any member is destroyed.
    // Members then go in reverse order, so the layer, declared first, outlives the volumes, source
    // and balls.
    ~Setup()
    {
        for (dcEntityDetector* d : detectors)
            delete d;
    }
    // Moves every ball along its own line.
    void Move()
    {
        ++step;
        for (int32_t i = 0; i < kBalls; ++i) {
            // Balls are one unit of t apart and a step adds 0.01. Ball 3 at step 100 has t = 4,
            // which puts it near (71.6, 0, 684.3). Both coordinates stay within -50 to 950, just
            // past the grid's 0 to 900.
            const float t = 0.01f * static_cast<float>(step) + static_cast<float>(i);
            balls[static_cast<size_t>(i)]->sphere.SetPosition(
                {450.0f + 500.0f * std::sin(t), 0.0f, 450.0f + 500.0f * std::cos(1.3f * t)});
        }
    }

    std::unique_ptr<dcGameLayer> layer;
    std::vector<std::unique_ptr<Ball>> balls;
    BallSource source;
    std::vector<std::unique_ptr<dcVolumeTrigger>> volumes;
    std::vector<dcEntityDetector*> detectors;
    int64_t step = 0;
};

Setup& TheSetup()
{
    static Setup s;
    return s;
}

void DetectorStep(benchmark::State& state)
{
    Setup& s = TheSetup();
    for (auto _ : state) {
        s.Move();
        float dt = 1.0f / 75.0f;
        for (dcEntityDetector* d : s.detectors)
            d->HandleMessage(dcMsgUpdate, &dt, sizeof(dt), 0);
    }
}
BENCHMARK(DetectorStep)->Unit(benchmark::kMicrosecond);

void BareCollisions(benchmark::State& state)
{
    Setup& s = TheSetup();
    dcPhysicsWorld* world = &s.layer->GetWorld().GetPhysicsWorld();
    int64_t touching = 0;
    for (auto _ : state) {
        s.Move();
        for (dcEntityDetector* d : s.detectors)
            for (const auto& ball : s.balls)
                touching += dcPhysicsCollideGeoms(world, &d->GetSphere(), &ball->sphere) ? 1 : 0;
    }
    // Uses the count, so the compiler can't drop the collisions as dead work.
    benchmark::DoNotOptimize(touching);
}
BENCHMARK(BareCollisions)->Unit(benchmark::kMicrosecond);

void AfterRun(const BenchReport& report)
{
    std::printf("One fixed step: %d detectors placed by volume nodes, each watching %d moving entities\n",
                kDetectors, kBalls);
    std::printf("  detector step: %.1f us\n", report.Ns("DetectorStep") / 1e3);
    std::printf("  the same %d bare geometry collisions: %.1f us\n", kDetectors * kBalls,
                report.Ns("BareCollisions") / 1e3);
    report.PrintRatio("detector step / bare collisions", "DetectorStep", "BareCollisions");
}

} // namespace

DC_BENCH_MAIN(AfterRun)
