// The world's fixed step and the load-step driver: how many steps a frame
// runs, what each step does in which order, the step rate, pausing, and the
// progress a load reports.
#include "game/world/dcFixedStep.h"
#include "game/world/dcLoadSteps.h"
#include "tests/game/GameTestKit.h"
#include "tests/game/LayerKit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace {

using layertest::Recorder;

// Records every stage call as a letter and keeps the times passed in, so that the tests can
// compare the number, order and length of steps with plain values. The first fixture drives
// dcFixedStep::Run directly with this recorder, while LayerStep sends whole engine frames through
// a game layer and watches from an entity in its scene. Both reset the accumulator and the step
// rate, which outlive a single test. The load-step tests at the end are separate: they feed small
// step functions to the driver and follow the progress it returns.
class Stages : public dcFixedStep::Stages {
public:
    void Input(float s) override
    {
        log += 'I';
        stepTimes.push_back(s);
    }
    void Collide() override { log += 'C'; }
    void Step(float t) override
    {
        log += 'S';
        physicsTimes.push_back(t);
    }
    void Damage() override { log += 'D'; }
    void Update(float s) override
    {
        log += 'U';
        updateTimes.push_back(s);
    }

    std::string log;
    std::vector<float> stepTimes;
    std::vector<float> physicsTimes;
    std::vector<float> updateTimes;
};

class FixedStep : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A remainder from an earlier test would change the step count: with -0.0067 left over, a
        // frame of 0.005 s would run no step instead of one.
        dcFixedStep::Accumulator() = 0.0f;
        dcStepsPerSecond() = 75.0f;
    }
    void TearDown() override
    {
        dcFixedStep::Accumulator() = 0.0f;
        dcStepsPerSecond() = 75.0f;
    }
};

TEST_F(FixedStep, AFrameRunsTheStepsItsTimeCallsForAndNeverMoreThanASecondsWorth)
{
    struct Case {
        const char* what;
        float frameTime;
        int32_t steps;
    };
    // A step runs while the accumulator is above 0, then takes 1/75 s off it. The 60 Hz frame goes
    // 0.0167, 0.0033, -0.01: two steps. One second is 75 steps on paper, but float rounding leaves
    // a sliver above 0, hence the 76th.
    const Case cases[] = {
        {"a 60 Hz frame", 1.0f / 60.0f, 2},
        {"0.02 s: 0.02 > 0, then 0.0067 > 0", 0.02f, 2},
        {"exactly one step", 1.0f / 75.0f, 1},
        {"1 s", 1.0f, 76},
        {"3 s counts as 1 s", 3.0f, 76},
        {"not a number counts as 1 s", std::numeric_limits<float>::quiet_NaN(), 76},
        {"infinite counts as 1 s", std::numeric_limits<float>::infinity(), 76},
        {"nothing", 0.0f, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        dcFixedStep::Accumulator() = 0.0f;
        Stages stages;
        EXPECT_EQ(dcFixedStep::Run(c.frameTime, stages, 1.0f), c.steps);
        EXPECT_EQ(static_cast<int32_t>(stages.updateTimes.size()), c.steps);
        // Up to one step ahead, never behind.
        EXPECT_LE(dcFixedStep::Accumulator(), 0.0f);
        // The slack is for the one-second cases, which end almost a full step below 0.
        EXPECT_GT(dcFixedStep::Accumulator(), -1.0f / 75.0f - 1e-6f);
    }
    dcFixedStep::Accumulator() = 0.0f;
    Stages stages;
    dcFixedStep::Run(0.02f, stages, 1.0f);
    // The overshoot of about -0.0067 s is kept and shortens the time the next frame has to run.
    EXPECT_NEAR(dcFixedStep::Accumulator(), 0.02f - 2.0f / 75.0f, 1e-6f);
}

TEST_F(FixedStep, EachStepRunsInputCollisionPhysicsDamageAndUpdateInThatOrder)
{
    Stages stages;
    // The accumulator goes 0.03, 0.0167, 0.0033, -0.01, which makes three steps.
    ASSERT_EQ(dcFixedStep::Run(0.03f, stages, 1.0f), 3);
    EXPECT_EQ(stages.log, "ICSDUICSDUICSDU");
}

TEST_F(FixedStep, TheRateSetsTheStepAndTheTimeScaleOnlyThePhysicsStep)
{
    dcStepsPerSecond() = 30.0f;
    Stages stages;
    ASSERT_EQ(dcFixedStep::Run(0.01f, stages, 2.0f), 1);
    EXPECT_FLOAT_EQ(stages.stepTimes[0], 1.0f / 30.0f);
    EXPECT_FLOAT_EQ(stages.updateTimes[0], 1.0f / 30.0f);
    EXPECT_FLOAT_EQ(stages.physicsTimes[0], 2.0f / 30.0f);
}

TEST_F(FixedStep, ARateBelowOneCannotMakeTheLoopEndless)
{
    // All three rates act as 1: the step is one second long and uses up the frame at once. Taken
    // as it is, -5 would give a step of -0.2 s, and the accumulator would grow with each pass.
    for (float rate : {0.0f, -5.0f, std::numeric_limits<float>::quiet_NaN()}) {
        dcFixedStep::Accumulator() = 0.0f;
        dcStepsPerSecond() = rate;
        Stages stages;
        EXPECT_EQ(dcFixedStep::Run(1.0f, stages, 1.0f), 1);
    }
}

class LayerStep : public gametest::GameTest {
protected:
    void SetUp() override
    {
        GameTest::SetUp();
        dcFixedStep::Accumulator() = 0.0f;
        dcStepsPerSecond() = 75.0f;
        Scene()->Add(&recorder);
    }
    void TearDown() override
    {
        // Undoes SetUp in reverse: the scene is still needed to take the recorder out, so this
        // comes before the base class's TearDown.
        Scene()->Remove(&recorder);
        dcFixedStep::Accumulator() = 0.0f;
        dcStepsPerSecond() = 75.0f;
        GameTest::TearDown();
    }

    Recorder recorder;
};

TEST_F(LayerStep, AThreeSecondFrameRuns76StepsNever225)
{
    gametest::EngineFrames frames(game.get());
    frames.Frame(3000);
    // The frame is cut to one second; uncut it would be 3 x 75 = 225 steps.
    EXPECT_EQ(recorder.Count('U'), 76);
    EXPECT_EQ(recorder.Count('I'), 76);
    // Input first in every step.
    EXPECT_EQ(recorder.log.substr(0, 4), "IUIU");
}

TEST_F(LayerStep, SetStepSize30MakesTheUpdateCarryAThirtiethAndThePhysicsStepLastIt)
{
    dcStepsPerSecond() = 30.0f;
    gametest::EngineFrames frames(game.get());
    frames.Frame(10);
    ASSERT_EQ(recorder.updates.size(), 1u);
    EXPECT_FLOAT_EQ(recorder.updates[0], 1.0f / 30.0f);
    EXPECT_FLOAT_EQ(World().GetPhysicsWorld().GetLastStepTime(), 1.0f / 30.0f);
    // The next step's input carries the step just run.
    frames.Frame(40);
    ASSERT_GE(recorder.inputs.size(), 2u);
    EXPECT_FLOAT_EQ(recorder.inputs[1], 1.0f / 30.0f);
}

TEST_F(LayerStep, WhilePausedInputArrivesOncePerFrameAndUpdateNever)
{
    gametest::EngineFrames frames(game.get());
    game->paused = 1;
    for (int i = 0; i < 5; ++i)
        frames.Frame(16);
    EXPECT_EQ(recorder.Count('I'), 5);
    EXPECT_EQ(recorder.Count('U'), 0);
    game->paused = 0;
    recorder.Clear();
    frames.Frame(16);
    EXPECT_GT(recorder.Count('U'), 0);
    EXPECT_EQ(recorder.Count('U'), recorder.Count('I'));
}

TEST_F(LayerStep, OnlyTheEntitiesThatHandleTheMessagesAreVisited)
{
    layertest::Idle idle;
    Scene()->Add(&idle);
    // The one member of each group is the fixture's recorder; the idle entity joined neither.
    EXPECT_EQ(game->UpdateGroup().Count(), 1);
    EXPECT_EQ(game->InputGroup().Count(), 1);
    Scene()->Remove(&idle);
}

// A step that needs two calls (0.5, then 1.0) in the second place.
int32_t g_calls = 0;
std::vector<int32_t> g_subSteps;

float Done(dcWorld&, int32_t&)
{
    ++g_calls;
    return 1.0f;
}

// The post-increment makes the first call see 0 and return a half, and the second see 1 and
// finish. The counter is left at 2, so the zero checked later is the driver's doing.
float TwoCalls(dcWorld&, int32_t& subStep)
{
    ++g_calls;
    g_subSteps.push_back(subStep);
    return subStep++ == 0 ? 0.5f : 1.0f;
}

TEST(LoadSteps, AStepReturningAHalfGivesItsShareAndStaysUntilDone)
{
    g_calls = 0;
    g_subSteps.clear();
    dcLoadSteps steps({Done, TwoCalls, Done, Done, Done, Done, Done, Done, Done});
    dcWorld world(nullptr);
    EXPECT_FLOAT_EQ(steps.Run(world), 1.0f / 9.0f);
    EXPECT_EQ(steps.Current(), 1);
    // Progress is the finished steps plus the current step's share, over nine: (1 + 0.5) / 9.
    EXPECT_FLOAT_EQ(steps.Run(world), 1.0f / 9.0f + 0.5f / 9.0f);
    EXPECT_EQ(steps.Current(), 1);
    EXPECT_FLOAT_EQ(steps.Run(world), 2.0f / 9.0f);
    EXPECT_EQ(steps.Current(), 2);
    // The sub-step counter carried the step's progress and starts again at 0.
    EXPECT_EQ(g_subSteps, (std::vector<int32_t>{0, 1}));
    EXPECT_EQ(dcLoadSteps::SubStep(), 0);
    for (int32_t i = 2; i < 9; ++i) {
        EXPECT_FALSE(steps.IsLoaded());
        EXPECT_FLOAT_EQ(steps.Run(world), static_cast<float>(i + 1) / 9.0f);
    }
    EXPECT_FALSE(steps.IsLoaded());
    // The ninth step already brought the progress to 1, but only this further run marks the load
    // as done. It calls no step: the ten calls counted are eight of Done and two of TwoCalls.
    EXPECT_FLOAT_EQ(steps.Run(world), 1.0f);
    EXPECT_TRUE(steps.IsLoaded());
    EXPECT_EQ(g_calls, 10);
}

TEST(LoadSteps, WithoutAWorldFileTheNineStepsEndAtOnce)
{
    const auto& nine = dcWorldLoadSteps();
    ASSERT_EQ(nine.size(), 9u);
    dcWorld world(nullptr);
    // The header's first call only clears the old world.
    int32_t sub = 0;
    // The counter is deliberately kept between these two calls, since it tells the first step
    // which half it is in.
    EXPECT_EQ(nine[0](world, sub), 0.5f);
    EXPECT_EQ(nine[0](world, sub), 1.0f);
    for (size_t i = 1; i < nine.size(); ++i) {
        sub = 0;
        EXPECT_EQ(nine[i](world, sub), 1.0f) << "step " << i + 1;
    }
}

} // namespace
