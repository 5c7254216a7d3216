// Traffic-light groups and their lamps on an in-memory world: the cycle of
// phases and the stop bytes it leaves at the guarded road nodes through the
// edge cases of the timer, a disabled lamp, "dcTLData", the fade of bulbs
// and pools, and what a lamp draws at each effects detail.
#include "engine/core/dcEngineMessages.h"
#include "game/world/dcDynamicObject.h"
#include "game/world/dcNodeGraph.h"
#include "game/particles/dcParticle.h"
#include "game/world/dcTLGroup.h"
#include "game/world/dcTrafficLamp.h"
#include "tests/game/GameTestKit.h"
#include "tools/fixtures/LogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <memory>
#include <string>
#include <vector>

namespace {

using gametest::S;

// Two phases of one lamp each, at road nodes 0 and 1, in a game layer
// without a device.
class TrafficLights : public gametest::GameTest {
protected:
    void SetUp() override
    {
        GameTest::SetUp();
        roads.Resize(3);
        roads.AddLink(0, 2);
        roads.AddLink(1, 2);
        roads.AddLink(2, 0);
        group.name = S("001");
        Build(2);
    }

    // One lamp per phase; phase k's lamp guards node k.
    void Build(int32_t phases)
    {
        for (int32_t k = 0; k < phases; ++k) {
            auto prop = std::make_unique<dcDynamicObject>();
            prop->Place({100.0f * static_cast<float>(k), 0.0f, 0.0f}, dcQuaternionIdentity);
            prop->kind = 1; // can be knocked over
            lamps.push_back(new dcTrafficLamp(prop.get(), roads.Node(k)));
            World().DynamicObjects().push_back(std::move(prop));
        }
        ASSERT_TRUE(group.GrowPhases(phases));
        for (int32_t k = 0; k < phases; ++k)
            ASSERT_TRUE(group.AddLamp(k, lamps[static_cast<size_t>(k)]));
    }

    void Update(float dt) { group.HandleMessage(dcMsgUpdate, &dt, sizeof(dt), 0); }

    // The states of the lamps and the stop bytes of their nodes, as a text:
    // "R1 G0" is a red lamp at a stopped node and a green one at a free node.
    std::string Lights()
    {
        std::string text;
        for (dcTrafficLamp* lamp : lamps) {
            const int32_t s = lamp->GetState() & ~dcTrafficLamp::kDisabled;
            text += text.empty() ? "" : " ";
            text += s == dcTrafficLamp::kRed ? "R" : s == dcTrafficLamp::kAmber ? "A" : s == dcTrafficLamp::kGreen ? "G" : "?";
            text += std::to_string(lamp->GetNode() ? lamp->GetNode()->stop : 9);
        }
        return text;
    }

    dcNodeGraph roads;
    dcTLGroup group;
    std::vector<dcTrafficLamp*> lamps; // the props' chains own them
};

TEST_F(TrafficLights, TheCycleOfTwoPhases)
{
    EXPECT_EQ(Lights(), "R1 R1") << "a lamp joins its phase red";
    // Red for 5 s after the start, then phase 0 amber for about a second,
    // then phase 1 green.
    const struct {
        float dt;
        const char* lights;
        float timer;
        int32_t phase;
    } steps[] = {
        {4.9f, "R1 R1", 4.9f, 0},   {0.1f, "A1 R1", 100.0f, 0}, {1.0f, "A1 R1", 101.0f, 0},
        {0.01f, "R1 G0", 0.0f, 1}, {5.0f, "R1 A1", 100.0f, 1}, {1.5f, "G0 R1", 0.0f, 0},
    };
    for (const auto& s : steps) {
        Update(s.dt);
        EXPECT_EQ(Lights(), s.lights);
        EXPECT_NEAR(group.GetTimer(), s.timer, 1e-3f);
        EXPECT_EQ(group.GetCurrentPhase(), s.phase);
    }
    // A stopped node gives traffic no next node.
    EXPECT_EQ(roads.Node(1)->RandomNeighbour(nullptr, true, false), nullptr);
    EXPECT_EQ(roads.Node(0)->RandomNeighbour(nullptr, true, false), roads.Node(2));

    // The reset: everything red, the cycle from its start.
    ResetGame();
    Scene()->Add(&group);
    ResetGame();
    EXPECT_EQ(Lights(), "R1 R1");
    EXPECT_EQ(group.GetTimer(), 0.0f);
    EXPECT_EQ(group.GetCurrentPhase(), 0);
    Scene()->Remove(&group);
}

TEST_F(TrafficLights, TimerJumps)
{
    const struct {
        const char* what;
        float start;
        std::vector<float> dts;
        std::vector<std::string> lights;
        float timer;
    } cases[] = {
        {"past 5 in one update: amber, then the switch", 4.9f, {6.0f, 0.01f}, {"A1 R1", "R1 G0"}, 0.0f},
        {"past 101 in one update: no amber", 4.9f, {97.0f}, {"R1 G0"}, 0.0f},
        {"between 100 and 101 inclusive: nothing", 100.0f, {0.5f, 0.5f}, {"R1 R1", "R1 R1"}, 101.0f},
        {"and just past 101", 101.0f, {0.001f}, {"R1 G0"}, 0.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        group.Reset();
        group.SetTimer(c.start);
        for (size_t i = 0; i < c.dts.size(); ++i) {
            Update(c.dts[i]);
            EXPECT_EQ(Lights(), c.lights[i]) << "update " << i;
        }
        EXPECT_NEAR(group.GetTimer(), c.timer, 1e-3f);
    }
    // The amber jump: 4.9 + 6 lands at 105.9.
    group.Reset();
    group.SetTimer(4.9f);
    Update(6.0f);
    EXPECT_NEAR(group.GetTimer(), 105.9f, 1e-3f);
}

TEST_F(TrafficLights, OnePhaseTurnsRedAndGreenAtOnce)
{
    dcTLGroup single;
    single.GrowPhases(1);
    dcTrafficLamp* lamp = lamps[0];
    ASSERT_TRUE(single.AddLamp(0, lamp));
    float dt = 5.0f;
    single.HandleMessage(dcMsgUpdate, &dt, sizeof(dt), 0);
    EXPECT_EQ(lamp->GetState(), dcTrafficLamp::kAmber);
    dt = 1.5f;
    single.HandleMessage(dcMsgUpdate, &dt, sizeof(dt), 0);
    EXPECT_EQ(lamp->GetState(), dcTrafficLamp::kGreen) << "next = current: red, then green again";
    EXPECT_EQ(lamp->GetNode()->stop, 0);
    EXPECT_EQ(single.GetCurrentPhase(), 0);
}

TEST_F(TrafficLights, ADisabledLampNoLongerStopsTraffic)
{
    // Phase 1 green, phase 0 red: then phase 1's prop is knocked over.
    group.SetTimer(4.9f);
    Update(97.0f);
    ASSERT_EQ(Lights(), "R1 G0");
    WakeProp(World().DynamicObjects()[1].get());
    EXPECT_NE(lamps[1]->GetState() & dcTrafficLamp::kDisabled, 0);
    // Amber and red leave its node as the green left it.
    Update(5.0f);
    EXPECT_EQ(Lights(), "R1 A0");
    Update(1.5f);
    EXPECT_EQ(Lights(), "G0 R0");
    // The next green of its phase keeps the node free; a reset makes the
    // lamp red and whole again.
    group.Reset();
    EXPECT_EQ(lamps[1]->GetState(), dcTrafficLamp::kRed);
    EXPECT_EQ(Lights(), "R1 R1");
}

TEST_F(TrafficLights, TLDataCutsTheGreenShort)
{
    group.SetTimer(0.5f);
    group.HandleMessage(dcMsgTLData, nullptr, 0, 0);
    EXPECT_EQ(group.GetTimer(), 5.0f);
    Update(0.01f);
    EXPECT_EQ(Lights(), "A1 R1");
}

TEST_F(TrafficLights, ALampForAPhaseTheGroupLacksIsRefused)
{
    fixtures::LogCapture log(0);
    dcTrafficLamp stray(nullptr, roads.Node(2));
    EXPECT_FALSE(group.AddLamp(2, &stray));
    EXPECT_FALSE(group.AddLamp(-1, &stray));
    EXPECT_EQ(log.Lines().size(), 2u);
    EXPECT_EQ(roads.Node(2)->stop, 0) << "a refused lamp is not set red";
    EXPECT_EQ(group.Phase(0).size(), 1u);
    EXPECT_EQ(group.Phase(1).size(), 1u);
    // No phase list grows without bound from a prop's name.
    EXPECT_FALSE(group.GrowPhases(dcTLGroup::kMaxPhases + 1));
    EXPECT_EQ(group.PhaseCount(), 2);
    // A group without phases only counts time.
    dcTLGroup empty;
    float dt = 200.0f;
    empty.HandleMessage(dcMsgUpdate, &dt, sizeof(dt), 0);
    EXPECT_EQ(empty.GetCurrentPhase(), 0);
}

TEST_F(TrafficLights, BulbsAndPoolsFadeWithTheFrameTime)
{
    dcTrafficLamp* lamp = lamps[1];
    lamp->PlacePools({0.0f, 0.0f, 0.0f}, dcMatrixIdentity);
    gametest::EngineFrames frames;
    frames.Frame(250);
    ASSERT_NEAR(dcGetEngine()->GetFrameTime(), 0.25f, 1e-4f);
    // Phase 1 turns green: its red bulb dims at 1 a second, its green one
    // brightens at 4.
    group.SetTimer(4.9f);
    Update(97.0f);
    EXPECT_NEAR(lamp->BulbIntensity(dcTrafficLamp::kRedBulb), 0.75f, 1e-4f);
    EXPECT_NEAR(lamp->BulbIntensity(dcTrafficLamp::kAmberBulb), 128.0f / 255.0f - 0.25f, 1e-4f);
    EXPECT_NEAR(lamp->BulbIntensity(dcTrafficLamp::kGreenBulb), 1.0f, 1e-4f);
    EXPECT_NEAR(lamp->GetBulb(dcTrafficLamp::kGreenBulb)->colour[3], 1.0f, 1e-4f);
    // Red pool: red + amber, at most 1; green pool: green + amber.
    EXPECT_NEAR(lamp->RedPool().colour.a, 1.0f, 1e-4f);
    EXPECT_NEAR(lamp->GreenPool().colour.a, 1.0f, 1e-4f);
    for (int32_t i = 0; i < 3; ++i)
        Update(0.0f);
    EXPECT_NEAR(lamp->BulbIntensity(dcTrafficLamp::kRedBulb), 0.0f, 1e-4f);
    EXPECT_NEAR(lamp->RedPool().colour.a, 0.0f, 1e-4f);
    EXPECT_NEAR(lamp->GreenPool().colour.a, 1.0f, 1e-4f);
}

// The group leaves the lamps of a phase alone once they have come to rest;
// every bulb and pool must still read, bit for bit, what a fade at every
// update gives, through a cycle, a reset, a pause (frame time 0) and a
// negative time scale, which stirs lamps at rest. Groups of every size: the
// small ones keep their lamps in the group itself, a larger one gives that
// up as it grows.
TEST_F(TrafficLights, LampsAtRestReadAsIfFadedEveryUpdate)
{
    const struct {
        int32_t phases;
        int32_t lampsPerPhase;
    } shapes[] = {{2, 1}, {4, 3}, {5, 1}, {3, 5}, {1, 13}};
    for (const auto& shape : shapes) {
        SCOPED_TRACE(testing::Message() << shape.phases << " phases of " << shape.lampsPerPhase << " lamps");
        dcTLGroup grown;
        std::vector<dcTrafficLamp*> mine;
        // Lamp by lamp, phase by phase, as the world's names add them.
        ASSERT_TRUE(grown.GrowPhases(1));
        for (int32_t k = 0; k < shape.phases; ++k) {
            ASSERT_TRUE(grown.GrowPhases(k + 1));
            for (int32_t j = 0; j < shape.lampsPerPhase; ++j) {
                auto prop = std::make_unique<dcDynamicObject>();
                prop->Place({10.0f * static_cast<float>(mine.size()), 0.0f, 50.0f}, dcQuaternionIdentity);
                mine.push_back(new dcTrafficLamp(prop.get(), k < 2 && j == 0 ? roads.Node(k) : nullptr));
                World().DynamicObjects().push_back(std::move(prop));
                ASSERT_TRUE(grown.AddLamp(k, mine.back()));
            }
        }
        ASSERT_EQ(grown.PhaseCount(), shape.phases);
        gametest::EngineFrames frames;
        std::vector<std::array<float, dcTrafficLamp::kBulbs>> expected(mine.size());
        for (size_t k = 0; k < mine.size(); ++k)
            for (int32_t b = 0; b < dcTrafficLamp::kBulbs; ++b)
                expected[k][static_cast<size_t>(b)] = mine[k]->BulbIntensity(b);
        const struct {
            int32_t updates;
            uint32_t frameMs;
            const char* scale;
            bool reset;
        } stretches[] = {
            {30, 250, "T 1", false}, {20, 0, "T 1", false}, {10, 100, "T 1", false}, {6, 100, "T -0.5", false},
            {40, 40, "T 1", false},  {1, 40, "T 1", true},  {60, 1000, "T 1", false},
        };
        int32_t update = 0;
        int32_t greens = 0;
        for (const auto& s : stretches) {
            dcGetEngine()->ExecuteLine(S(s.scale));
            if (s.reset)
                grown.Reset(); // states only: the intensities fade on from where they are
            for (int32_t u = 0; u < s.updates; ++u, ++update) {
                frames.Frame(s.frameMs);
                const float t = dcGetEngine()->GetFrameTime();
                float dt = 0.5f;
                grown.HandleMessage(dcMsgUpdate, &dt, sizeof(dt), 0);
                greens += grown.GetTimer() == 0.0f ? 1 : 0; // the switch to the next phase's green
                for (size_t k = 0; k < mine.size(); ++k) {
                    const dcTrafficLamp& lamp = *mine[k];
                    std::array<float, dcTrafficLamp::kBulbs>& e = expected[k];
                    for (int32_t b = 0; b < dcTrafficLamp::kBulbs; ++b) {
                        float& v = e[static_cast<size_t>(b)];
                        v = (lamp.GetState() & (1 << b)) ? std::min(1.0f, v + 4.0f * t) : std::max(0.0f, v - t);
                        ASSERT_EQ(lamp.BulbIntensity(b), v) << "update " << update << ", lamp " << k << ", bulb " << b;
                        ASSERT_EQ(lamp.GetBulb(b)->colour[3], v) << "update " << update;
                    }
                    ASSERT_EQ(lamp.RedPool().colour.a, std::min(1.0f, e[0] + e[1])) << "update " << update;
                    ASSERT_EQ(lamp.GreenPool().colour.a, std::min(1.0f, e[2] + e[1])) << "update " << update;
                }
            }
        }
        EXPECT_GE(greens, shape.phases) << "every phase had its green";
        dcGetEngine()->ExecuteLine(S("T 1"));
    }
}

TEST_F(TrafficLights, WhatALampDrawsAtEachDetail)
{
    dcTrafficLamp* lamp = lamps[0];
    // Bulbs 5.5 apart above and below a point 1.3 up and 8 back of the prop.
    EXPECT_NEAR(lamp->BulbPosition(dcTrafficLamp::kRedBulb).y, 6.8f, 1e-4f);
    EXPECT_NEAR(lamp->BulbPosition(dcTrafficLamp::kGreenBulb).y, 1.3f - 5.5f, 1e-4f);
    EXPECT_NEAR(lamp->BulbPosition(dcTrafficLamp::kAmberBulb).z, -8.0f, 1e-4f);
    ASSERT_NE(lamp->GetBulb(dcTrafficLamp::kRedBulb), nullptr);
    EXPECT_EQ(game->GetParticleEmitter().GetActive().size(), 6u) << "three bulbs a lamp";

    auto drawn = [&] {
        int32_t bulbs = 0;
        for (int32_t b = 0; b < dcTrafficLamp::kBulbs; ++b) {
            dcParticle* p = lamp->GetBulb(b);
            bulbs += (p->flags & dcParticle::kDraw) ? 1 : 0;
            p->flags = static_cast<uint16_t>(p->flags & ~dcParticle::kDraw);
        }
        const int32_t pools = dcDecalBatch::Count();
        dcDecalBatch::Clear();
        return std::to_string(bulbs) + " bulbs, " + std::to_string(pools) + " pools";
    };
    dcDecalBatch::Clear();
    lamp->Draw();
    EXPECT_EQ(drawn(), "3 bulbs, 0 pools") << "no pools before they are laid";
    lamp->PlacePools({0.0f, 0.0f, 0.0f}, dcMatrixIdentity);
    ASSERT_NE(lamp->RedPool().set, nullptr);
    EXPECT_NE(lamp->RedPool().set, lamp->GreenPool().set);
    // One quad for both, between 150 and 225 from the point to each side.
    const float s = lamp->RedPool().corners[2].x;
    EXPECT_GE(s, 150.0f);
    EXPECT_LE(s, 225.0f);
    for (int32_t i = 0; i < 4; ++i) {
        EXPECT_EQ(lamp->RedPool().corners[i].x, lamp->GreenPool().corners[i].x);
        EXPECT_EQ(lamp->RedPool().corners[i].z, lamp->GreenPool().corners[i].z);
    }
    lamp->Draw();
    EXPECT_EQ(drawn(), "3 bulbs, 2 pools");

    // A dark pool is not drawn.
    gametest::EngineFrames frames;
    frames.Frame(1000);
    Update(0.0f); // the red lamp: amber and green go dark, and with them the green pool
    lamp->Draw();
    EXPECT_EQ(drawn(), "3 bulbs, 1 pools");

    // Detail 0: nothing drawn, and the stop bytes still work.
    dcGetConfig().effectsDetail = 0;
    lamp->Draw();
    EXPECT_EQ(drawn(), "0 bulbs, 0 pools");
    group.SetTimer(4.9f);
    Update(97.0f);
    EXPECT_EQ(Lights(), "R1 G0");
    dcGetConfig().effectsDetail = 1;
    lamp->Draw();
    EXPECT_EQ(drawn(), "3 bulbs, 1 pools");
    lamp->Disable();
    lamp->Draw();
    EXPECT_EQ(drawn(), "0 bulbs, 0 pools");
}

} // namespace
