// What the tram tests share: the traffic kit's game layer, physics and
// players, the three tram models written at test time, a rail graph the
// test lays and a game mode whose local player has a car (a tram moves only
// then).
#pragma once

#include "engine/core/dcEngineMessages.h"
#include "game/population/dcTramObject.h"
#include "game/population/dcTrams.h"
#include "tests/game/LayerKit.h"
#include "tests/game/population/TrafficKit.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tramtest {

// The tram model's box {centre, half extents}: 10 wide, 12 high, 40 long.
constexpr float kTramBox[6] = {0.0f, 6.0f, 0.0f, 5.0f, 6.0f, 20.0f};

class TramTest : public traffictest::TrafficTest {
protected:
    void SetUp() override
    {
        TrafficTest::SetUp();
        if (HasFatalFailure() || IsSkipped())
            return;
        dcGetRailGraph().Resize(0);
        game->SetGame(&mode);
    }
    void TearDown() override
    {
        for (dcTramObject* tram : trams)
            delete tram;
        trams.clear();
        if (game)
            game->SetGame(nullptr);
        mode.localPlayer = nullptr;
        TrafficTest::TearDown();
        dcGetRailGraph().Resize(0);
    }

    // The models 1..3 (those listed).
    void WriteModels(const std::vector<int32_t>& numbers = {1, 2, 3})
    {
        for (int32_t n : numbers)
            ASSERT_TRUE(dir.Write("Models\\Tram" + std::to_string(n) + ".dcm",
                                  fixtures::WriteDcm(fixtures::MakeCarPartModel(kTramBox))));
    }

    // Rail nodes at the points, each linked to the next (the last to the
    // first with loop).
    static void Rail(const std::vector<dcVector3>& points, bool loop)
    {
        dcNodeGraph& g = dcGetRailGraph();
        g.Resize(static_cast<int32_t>(points.size()));
        for (size_t i = 0; i < points.size(); ++i)
            g.Node(static_cast<int32_t>(i))->position = points[i];
        const int32_t n = static_cast<int32_t>(points.size());
        for (int32_t i = 0; i + 1 < n; ++i)
            g.AddLink(i, i + 1);
        if (loop && n > 1)
            g.AddLink(n - 1, 0);
    }
    static dcGraphNode* RailNode(int32_t i) { return dcGetRailGraph().Node(i); }

    // The local player, its stand-in car at the point.
    dcPlayer* LocalPlayer(const dcVector3& at)
    {
        mode.localPlayer = AddPlayer(at);
        return mode.localPlayer;
    }

    // A tram of the model placed on the node (deleted by the test's end).
    dcTramObject_S* PlaceTram(int32_t node, int32_t model = 0)
    {
        auto* tram = new dcTramObject_S(model);
        trams.push_back(tram);
        tram->Place(RailNode(node), 1, static_cast<int32_t>(Scene()->NextId()));
        return tram;
    }

    // One fixed step as the game runs it: the physics, then "dcUpdate" to
    // the trams.
    void TramSteps(int32_t count, const std::vector<dcTramObject*>& moving)
    {
        for (int32_t i = 0; i < count; ++i) {
            rig->Simulate();
            float dt = traffictest::kStep;
            for (dcTramObject* tram : moving)
                tram->HandleMessage(dcMsgUpdate, &dt, sizeof(dt), 0);
        }
    }

    layertest::TestGameMode mode;
    std::vector<dcTramObject*> trams;
};

} // namespace tramtest
