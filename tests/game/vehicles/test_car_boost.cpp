// The car's boost on a simulating car with a listening audio device: the
// key does nothing with an empty store, a full store lasts ten seconds of
// boosting in runs each as long as "Boost.WAV", and the fire trail is laid
// along the BOOST node's path but never across a jump of 100 units.
#include "engine/physics/dcPhysicsBody.h"
#include "engine/sound/dcSoundVoice.h"
#include "game/vehicles/dcCarBoost.h"
#include "game/vehicles/dcCarNet.h"
#include "tests/game/vehicles/DemoCarKit.h"
#include "tools/fixtures/WavWriter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

constexpr float kBoostStep = 1.0f / 75.0f;
// The test's "Boost.WAV": two seconds of a quiet tone.
constexpr int32_t kRate = 22050;
constexpr float kSoundSeconds = 2.0f;

int32_t g_laid = 0;
std::vector<dcVector3> g_points;

bool CountFire(const dcVector3& position, const dcVector3&)
{
    ++g_laid;
    g_points.push_back(position);
    return true;
}

class CarBoost : public gametest::DemoCarSoundTest {
protected:
    void SetUp() override
    {
        DemoCarSoundTest::SetUp();
        if (HasFatalFailure())
            return;
        std::vector<int16_t> tone(static_cast<size_t>(kRate * kSoundSeconds));
        for (size_t i = 0; i < tone.size(); ++i)
            tone[i] = static_cast<int16_t>(3000.0 * std::sin(static_cast<double>(i) * 0.05));
        ASSERT_TRUE(dir.Write("Audio\\Boost.WAV", fixtures::MakeWav16(tone, 1, kRate)));
        g_laid = 0;
        g_points.clear();
        dcCarBoost::SetFireLayer(CountFire);
        car = new dcCar_S(demo);
        ASSERT_TRUE(car->SpawnAt(0, {0.0f, 50.0f, 0.0f}, dcQuaternionIdentity, dcVector3Zero));
    }
    void TearDown() override
    {
        dcCarBoost::SetFireLayer(nullptr);
        if (car)
            car->Destroy();
        DemoCarSoundTest::TearDown();
    }

    void Key(bool down)
    {
        dcCarInputRecord input;
        input.boostHeld = down ? 1 : 0;
        car->HandleMessage(dcMsgCarInput, &input, sizeof(input), 0);
    }
    void Update()
    {
        float dt = kBoostStep;
        car->HandleMessage(dcMsgUpdate, &dt, sizeof(dt), 0);
    }

    dcCar_S* car = nullptr;
};

TEST_F(CarBoost, WithAnEmptyStoreTheKeyDoesNothing)
{
    dcCarBoost& boost = *car->GetBoost();
    EXPECT_EQ(boost.amount, 0.0f); // a car enters the scene empty
    Key(true);
    for (int32_t i = 0; i < 10; ++i)
        Update();
    EXPECT_FALSE(boost.engaged);
    ASSERT_NE(boost.sound, nullptr);
    EXPECT_FALSE(boost.sound->IsPlaying());
    EXPECT_EQ(g_laid, 0);
}

TEST_F(CarBoost, AFullStoreLastsTenSecondsOfBoostingInRunsAsLongAsItsSound)
{
    dcCarBoost& boost = *car->GetBoost();
    boost.AddAmount(1.0f);
    ASSERT_NE(boost.sound, nullptr);
    ASSERT_NEAR(boost.sound->Length(), kSoundSeconds, 0.01f);
    Key(true); // held from now on: the car applies it again every step
    std::vector<int32_t> runs;
    int32_t engagedSteps = 0;
    bool was = false;
    for (int32_t i = 0; i < 75 * 30 && boost.amount > 0.0f; ++i) {
        const bool now = boost.engaged;
        if (now && !was)
            runs.push_back(0);
        if (now) {
            ++runs.back();
            ++engagedSteps;
            EXPECT_TRUE(boost.sound->IsPlaying());
        }
        // Each run ends with its sound.
        if (!now && was) {
            EXPECT_FALSE(boost.sound->IsPlaying());
        }
        was = now;
        Update();
    }
    EXPECT_EQ(boost.amount, 0.0f);
    EXPECT_FALSE(boost.engaged);
    // 0.1 a second: ten seconds of boosting, in runs of the sound's length
    // a second apart.
    EXPECT_NEAR(engagedSteps * kBoostStep, 10.0f, 0.1f);
    ASSERT_EQ(runs.size(), 5u);
    for (size_t i = 0; i + 1 < runs.size(); ++i)
        EXPECT_NEAR(runs[i] * kBoostStep, kSoundSeconds, 0.05f);
    // The last ends when the store is empty.
    EXPECT_LE(runs.back() * kBoostStep, kSoundSeconds + 0.02f);
}

TEST_F(CarBoost, TheTrailFollowsTheNodeButNeverCrossesAJump)
{
    ASSERT_FALSE(demo->boostPoints.empty());
    dcCarBoost& boost = *car->GetBoost();
    boost.AddAmount(1.0f);
    Key(true);
    // Far from the origin, where the nodes' last places start: no streak.
    const dcVector3 far = {800.0f, 50.0f, 800.0f};
    car->MoveTo(far);
    Update();
    EXPECT_EQ(g_laid, 0);
    // A node that has not moved lays nothing.
    car->MoveTo(far);
    Update();
    EXPECT_EQ(g_laid, 0);
    // Moved 10 units: about one particle a unit, along the way.
    car->MoveTo(far + dcVector3{10.0f, 0.0f, 0.0f});
    Update();
    EXPECT_GE(g_laid, 9);
    EXPECT_LE(g_laid, 11);
    for (const dcVector3& p : g_points)
        EXPECT_LT(std::fabs(p.x - (far.x + 5.0f)), 5.5f);
    // Moved 100 units in one step: no streak between the places.
    g_laid = 0;
    car->MoveTo(car->GetPosition() + dcVector3{100.0f, 0.0f, 0.0f});
    Update();
    EXPECT_EQ(g_laid, 0);
}

} // namespace
