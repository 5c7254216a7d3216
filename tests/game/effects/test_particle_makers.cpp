// The particle makers' kinds of particle and aging, run by the game scene's
// "dcUpdate" through the world's fixed step: fire re-drawn at each reuse,
// smoke keeping its divisor and spin, gravity for sparks and blood only,
// the slow fade's end at alpha 0.01, the recycling of a full maker, and the
// steamer's ten puffs a second.
#include "engine/core/dcEngineMessages.h"
#include "engine/core/dcScene.h"
#include "game/effects/dcParticleMakers.h"
#include "game/effects/dcSteamer.h"
#include "tests/game/GameTestKit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <set>

namespace {

using gametest::S;

// A step of 1/75 s makes 75 steps one second, so a step count divided by 75 gives the elapsed time
// the expectations below use: 15 steps are 0.2 s, 30 are 0.4 s.
constexpr float kStep = 1.0f / 75.0f;
constexpr float kTurn = 2.0f * std::numbers::pi_v<float>;

// The scene is given raw pointers while the fixture keeps the ownership in m_owned, so a maker put
// in by InScene lives until TearDown. Tests that never step the world use a maker on the stack
// instead.
class ParticleMakers : public gametest::GameTest {
protected:
    void TearDown() override
    {
        // Before the base's TearDown, because the makers were built on its world and added to its
        // scene.
        m_owned.clear();
        GameTest::TearDown();
    }
    // Steps of the world's fixed step: each sends "dcUpdate" to the scene's
    // update group.
    void Steps(int32_t n)
    {
        for (int32_t i = 0; i < n; ++i)
            World().Update(nullptr, kStep);
    }
    // Into the game scene, as the game layer's effects put them.
    template <typename Maker>
    Maker& InScene(std::unique_ptr<Maker> maker)
    {
        // The reference is taken before the move; afterwards maker is null and could not be
        // dereferenced.
        Maker& m = *maker;
        Scene()->Add(&m);
        m_owned.push_back(std::move(maker));
        return m;
    }

private:
    std::vector<std::unique_ptr<dcEntity>> m_owned;
};

TEST_F(ParticleMakers, AReusedFireParticleGetsANewFadeRateSpinAndAngle)
{
    // Not in the scene, so no update ages or turns the particle. A change between two reads can
    // then come from Spawn alone.
    FireMaker fire(&World());
    auto* p = static_cast<dcFireParticle*>(fire.Spawn(dcParticleEmitter::kMakeNew));
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(p->quads.size(), 1u);
    EXPECT_FLOAT_EQ(p->quads[0].offsetX, -5.0f);
    EXPECT_FLOAT_EQ(p->quads[0].sizeY, 10.0f);
    std::set<float> rates;
    std::set<int> spins;
    float angle = p->angle;
    int32_t turned = 0;
    for (int32_t i = 0; i < 40; ++i) {
        rates.insert(p->fadeRate);
        spins.insert(p->spin);
        // The three rates are 1.5 / 2, 1.5 / 3 and 1.5 / 4. All are exact in binary, which is why
        // plain == is enough here.
        EXPECT_TRUE(p->fadeRate == 0.75f || p->fadeRate == 0.5f || p->fadeRate == 0.375f) << p->fadeRate;
        EXPECT_GE(p->spin, -10);
        EXPECT_LE(p->spin, 9);
        EXPECT_GE(p->angle, 0.0f);
        EXPECT_LT(p->angle, kTurn);
        fire.Kill(p);
        ASSERT_EQ(fire.Spawn(dcParticleEmitter::kMakeNew), p) << "taken again from the free list";
        // Compares with the angle of the life just ended. The sets above read a life at the top of
        // the loop, so they see the first spawn and 39 reuses, while this counts all 40 reuses.
        turned += p->angle != angle ? 1 : 0;
        angle = p->angle;
    }
    EXPECT_EQ(fire.made, 1);
    EXPECT_EQ(rates.size(), 3u) << "1.5 / n for n 2, 3 and 4";
    EXPECT_GT(spins.size(), 5u);
    EXPECT_EQ(turned, 40);
}

TEST_F(ParticleMakers, AReusedSmokeParticleKeepsItsDivisorAndSpinAndStartsAtAngleZero)
{
    SmokeMaker smoke(&World(), S("Smoke.DCT"));
    std::set<int> divisors;
    int32_t turnedNew = 0;
    // Nothing is killed in this loop, so the 30 spawns give 30 different particles, enough draws
    // for each of the three divisors to turn up.
    for (int32_t i = 0; i < 30; ++i) {
        auto* p = static_cast<dcSmokeParticle*>(smoke.Spawn(dcParticleEmitter::kMakeNew));
        divisors.insert(p->lifeDivisor);
        turnedNew += p->angle > 0.0f && p->angle < kTurn ? 1 : 0;
    }
    EXPECT_EQ(divisors, (std::set<int>{2, 3, 4}));
    EXPECT_EQ(turnedNew, 30) << "a new puff starts turned";

    // The oldest of the 30. Its angle and alpha are changed before the kill so that a reset can be
    // told from values left alone; divisor and spin must come through the same reset untouched.
    auto* p = static_cast<dcSmokeParticle*>(smoke.GetActive()[0]);
    const uint8_t divisor = p->lifeDivisor;
    const int8_t spin = p->spin;
    p->angle = 2.0f;
    p->colour[3] = 0.3f;
    smoke.Kill(p);
    ASSERT_EQ(smoke.Spawn(dcParticleEmitter::kMakeNew), p);
    EXPECT_EQ(p->lifeDivisor, divisor);
    EXPECT_EQ(p->spin, spin);
    EXPECT_FLOAT_EQ(p->angle, 0.0f);
    EXPECT_FLOAT_EQ(p->colour[3], 1.0f);
    ASSERT_EQ(p->quads.size(), 1u);
    EXPECT_FLOAT_EQ(p->quads[0].sizeX, 10.0f);
}

TEST_F(ParticleMakers, SparksAndBloodFallWithTheWorldsGravityFireAndSmokeDoNot)
{
    // Pairs a maker with whether gravity is expected to act on it, so that one loop checks both
    // groups.
    struct Case {
        dcParticleMaker* maker;
        bool falls;
    };
    SparkMaker& sparks = InScene(std::make_unique<SparkMaker>(&World(), S("spark.dct"), 0));
    BloodMaker& blood = InScene(std::make_unique<BloodMaker>(&World()));
    FireMaker& fire = InScene(std::make_unique<FireMaker>(&World()));
    SmokeMaker& smoke = InScene(std::make_unique<SmokeMaker>(&World(), S("Smoke.DCT")));
    const Case cases[] = {{&sparks, true}, {&blood, true}, {&fire, false}, {&smoke, false}};
    for (const Case& c : cases) {
        dcParticle* p = c.maker->Spawn(dcParticleEmitter::kMakeNew);
        // Overwrites whatever velocity the spawn gave: y starts at 0, so any y velocity found
        // later is gravity's.
        p->velocity = {10.0f, 0.0f, 0.0f};
    }
    // 0.2 s is shorter than any of the four lifetimes, so each maker still has its particle. The
    // quickest smoke, divisor 2, loses 1.5 alpha a second and lasts about 0.67 s.
    Steps(15);
    const float gravity = World().GetPhysicsWorld().GetGravity().y;
    // With no gravity the falling and the floating kinds would give the same numbers, and the
    // checks below would prove nothing.
    ASSERT_LT(gravity, 0.0f);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.maker->GetClassName().c_str());
        ASSERT_EQ(c.maker->GetActive().size(), 1u);
        const dcParticle& p = *c.maker->GetActive()[0];
        EXPECT_NEAR(p.velocity.y, c.falls ? gravity * 15.0f * kStep : 0.0f, 1e-3f);
        // Sideways motion is the same for all four kinds: 10 units a second for 0.2 s is 2 units,
        // with no drag.
        EXPECT_NEAR(p.position.x, 10.0f * 15.0f * kStep, 1e-4f);
        if (c.falls)
            EXPECT_LT(p.position.y, 0.0f);
        else
            EXPECT_FLOAT_EQ(p.position.y, 0.0f);
    }
}

TEST_F(ParticleMakers, EachKindAgesByItsRuleAndLeavesForTheFreeList)
{
    SparkMaker& sparks = InScene(std::make_unique<SparkMaker>(&World(), S("spark.dct"), 0));
    BloodMaker& blood = InScene(std::make_unique<BloodMaker>(&World()));
    FireMaker& fire = InScene(std::make_unique<FireMaker>(&World()));
    SmokeMaker& smoke = InScene(std::make_unique<SmokeMaker>(&World(), S("Smoke.DCT")));
    auto* spark = static_cast<dcSparkParticle*>(sparks.Spawn(dcParticleEmitter::kMakeNew));
    ASSERT_EQ(spark->quads.size(), 1u);
    // The size is drawn at random, so the test reads it back and checks its range, then that the
    // quad is centred: its offset is minus half its size.
    const float s = spark->quads[0].sizeX;
    EXPECT_GE(s, 0.25f);
    EXPECT_LE(s, 0.75f);
    EXPECT_FLOAT_EQ(spark->quads[0].offsetX, -s / 2.0f);
    blood.Spawn(dcParticleEmitter::kMakeNew);
    auto* flame = static_cast<dcFireParticle*>(fire.Spawn(dcParticleEmitter::kMakeNew));
    // Spin is in radians a second: 4 for 0.4 s adds the 1.6 expected below. The sum is not wrapped
    // at a full turn.
    flame->spin = 4;
    const float flameAngle = flame->angle;
    auto* puff = static_cast<dcSmokeParticle*>(smoke.Spawn(dcParticleEmitter::kMakeNew));
    // Fixes the random divisor at its slowest value, which gives the puff a known end: 3 / 4 =
    // 0.75 alpha a second.
    puff->lifeDivisor = 4;

    Steps(30); // 0.4 s
    EXPECT_NEAR(spark->life, 0.6f, 1e-4f);
    EXPECT_NEAR(spark->colour[3], 0.36f, 1e-4f) << "alpha is life squared";
    EXPECT_NEAR(flame->colour[3], 1.0f - flame->fadeRate * 0.4f, 1e-4f);
    EXPECT_NEAR(flame->angle, flameAngle + 1.6f, 1e-4f);
    EXPECT_NEAR(puff->colour[3], 1.0f - 0.3f, 1e-4f) << "3 dt / 4 a step";

    // Blood and sparks last a second; the smoke of divisor 4 a third more.
    Steps(46);
    // 76 steps so far, one past the full second, so rounding in the summed life cannot leave a
    // particle just alive.
    EXPECT_TRUE(sparks.GetActive().empty());
    EXPECT_TRUE(blood.GetActive().empty());
    // The whole capacity is free again, so the dead particle went back to the list rather than
    // being lost.
    EXPECT_EQ(sparks.FreeCount(), 5000);
    EXPECT_EQ(blood.FreeCount(), 2000);
    EXPECT_EQ(smoke.GetActive().size(), 1u);
    // Step 100. The puff's alpha is about 0.01 after 99 steps (1 - 0.75 x 1.32), too close to the
    // limit to rely on; one more step brings it to about 0.
    Steps(24);
    EXPECT_TRUE(smoke.GetActive().empty()) << "gone once at or below 0.01";
    // The slowest flame loses 0.375 a second and reaches 0 after 200 steps; this is step 201,
    // again one spare for rounding.
    Steps(101); // 2.68 s in all
    EXPECT_TRUE(fire.GetActive().empty()) << "faded to 0 by 2.67 s at the slowest";
}

TEST_F(ParticleMakers, TheSlowFadeSmokeNeverReachesZeroAndDiesAtOneHundredth)
{
    SmokeMaker& steam = InScene(std::make_unique<SmokeMaker>(&World(), S("Smoke.DCT")));
    steam.slowFade = 1;
    dcParticle* p = steam.Spawn(dcParticleEmitter::kMakeNew);
    float last = 1.0f;
    int32_t steps = 0;
    // The bound of 5000 steps, over a minute of play, ends the loop should the puff never die.
    while (!steam.GetActive().empty() && steps < 5000) {
        // Read before the step, so after the loop it holds the alpha from just before the step
        // that killed the puff.
        last = p->colour[3];
        Steps(1);
        ++steps;
    }
    ASSERT_TRUE(steam.GetActive().empty());
    // Each step keeps 1 - 0.3 dt of the alpha: 0.01 comes after about 15 s.
    const int32_t expected = static_cast<int32_t>(std::ceil(std::log(0.01f) / std::log(1.0f - 0.3f * kStep)));
    EXPECT_NEAR(steps, expected, 2);
    EXPECT_GT(last, 0.01f);
    // p is still readable after its death: the maker keeps a dead particle on its free list and
    // does not delete it.
    EXPECT_GT(p->colour[3], 0.0f) << "the share it loses never empties it";
    EXPECT_LE(p->colour[3], 0.01f);
}

TEST_F(ParticleMakers, AFullMakerRecyclesItsOldestInModeOne)
{
    FireMaker fire(&World());
    // The recycle mode takes free entries while there are some, so these 500 spawns fill the maker
    // without reusing a particle.
    dcParticle* first = fire.Spawn(dcParticleEmitter::kRecycleOldest);
    for (int32_t i = 1; i < 500; ++i)
        fire.Spawn(dcParticleEmitter::kRecycleOldest);
    EXPECT_EQ(fire.FreeCount(), 0);
    dcParticle* second = fire.GetActive()[1];
    first->colour[3] = 0.1f;
    // The oldest is the front of the active list. Once reused it moves to the back, which makes
    // second the next to be taken.
    EXPECT_EQ(fire.Spawn(dcParticleEmitter::kRecycleOldest), first);
    EXPECT_FLOAT_EQ(first->colour[3], 1.0f);
    EXPECT_EQ(fire.Spawn(dcParticleEmitter::kRecycleOldest), second);
    EXPECT_EQ(fire.made, 500);
    EXPECT_EQ(fire.GetActive().size(), 500u);
    EXPECT_EQ(fire.GetActive().back(), second);
}

TEST_F(ParticleMakers, ASteamPointNearTheCameraPuffsAboutTenTimesASecond)
{
    SmokeMaker& steam = InScene(std::make_unique<SmokeMaker>(&World(), S("Smoke.DCT")));
    steam.slowFade = 1;
    auto owned = std::make_unique<dcSteamer>(&steam, &World());
    dcSteamer& steamer = InScene(std::move(owned));
    // The camera stands at (0, 0, 10).
    steamer.AddPoint({0.0f, 0.0f, 0.0f}, {0.0f, -1.0f, 0.0f});
    // The second argument is the source the steam comes from. This point is about 5090 units from
    // the camera and must give no puff at all.
    steamer.AddPoint({0.0f, 0.0f, 5100.0f}, {0.0f, 0.0f, 5000.0f}); // beyond reach
    steamer.AddPoint({100.0f, 0.0f, 0.0f}, {100.0f, 0.0f, 0.0f});   // no direction of its own
    Steps(75);
    int32_t near = 0, still = 0, far = 0;
    for (const dcParticle* q : steam.GetActive()) {
        const auto& p = static_cast<const dcSmokeParticle&>(*q);
        // A puff from the points at z 0 moves at most 10 units in the second, so a z over 1000 can
        // only belong to the distant point.
        far += p.position.z > 1000.0f ? 1 : 0;
        EXPECT_EQ(p.shaderIndex, 1) << "added";
        // 15 is none of the 2, 3 and 4 a smoke maker draws, so the steamer sets its own value
        // after the spawn.
        EXPECT_EQ(p.lifeDivisor, 15);
        EXPECT_EQ(p.spin, 2);
        EXPECT_LE(p.colour[0], 0.5f);
        EXPECT_EQ(p.colour[0], p.colour[2]);
        const float speed = p.velocity.Length();
        EXPECT_GE(speed, 3.0f - 1e-4f);
        EXPECT_LE(speed, 10.0f + 1e-4f);
        // The two working points stand at x 0 and x 100 and their puffs do not drift in x, so 50
        // tells them apart.
        if (p.position.x < 50.0f) {
            ++near;
            EXPECT_NEAR(p.velocity.y, speed, 1e-4f) << "away from the source";
        } else {
            ++still;
            EXPECT_NEAR(p.velocity.z, speed, 1e-4f) << "along +z";
        }
    }
    // Ten or eleven, as the summed step times may or may not reach one more puff by the last step.
    // None has died meanwhile: a second of slow fade leaves an alpha of about 0.74.
    EXPECT_GE(near, 10);
    EXPECT_LE(near, 11);
    EXPECT_EQ(still, near);
    EXPECT_EQ(far, 0);
}

TEST_F(ParticleMakers, AMakerHandlesOnlyAWholeStepTime)
{
    FireMaker& fire = InScene(std::make_unique<FireMaker>(&World()));
    dcParticle* p = fire.Spawn(dcParticleEmitter::kMakeNew);
    p->velocity = {1.0f, 0.0f, 0.0f};
    uint8_t shortPayload = 1;
    fire.HandleMessage(dcMsgUpdate, &shortPayload, 1, 0);
    // The length is right and the pointer is null, so checking the size alone would not catch this
    // one.
    fire.HandleMessage(dcMsgUpdate, nullptr, 4, 0);
    EXPECT_FLOAT_EQ(p->position.x, 0.0f);
    float dt = 0.5f;
    // Shows that the two messages above were ignored for their payload: the same message with a
    // full float moves the particle, 1 unit a second for 0.5 s.
    fire.HandleMessage(dcMsgUpdate, &dt, sizeof(dt), 0);
    EXPECT_FLOAT_EQ(p->position.x, 0.5f);
}

} // namespace
