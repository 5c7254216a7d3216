// What the cab tests share: the demo city with its car and pedestrian
// types, a cab with its player (and a stand-in driver) at a place, fare
// passengers of the demo walker, the drop points of the city's locators,
// and world steps that run the cab, the passengers and the physics.
#pragma once

#include "engine/core/dcEngineMessages.h"
#include "engine/core/dcMatrix.h"
#include "engine/physics/dcPhysicsWorld.h"
#include "game/modes/dcVurnDropPoint.h"
#include "game/modes/dcVurnPed.h"
#include "game/modes/dcVurn_S.h"
#include "game/population/dcPedType.h"
#include "game/layer/dcPlayer.h"
#include "tests/game/LayerKit.h"
#include "tests/game/vehicles/DemoCarKit.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace cabtest {

constexpr float kDt = 1.0f / 75.0f;
constexpr float kKmh = 1.0f / 0.36f; // units per second of 1 km/h

class CabCity : public gametest::DemoCityTest {
protected:
    void SetUp() override
    {
        DemoCityTest::SetUp();
        if (HasFatalFailure())
            return;
        dcFreePedTypes();
        dcLoadPedTypes();
        walker = dcFindPedType(gametest::S("Walker"));
        ASSERT_NE(walker, nullptr);
        for (const dcWorldLocator& l : World().Locators()) {
            const std::string name = l.name.c_str();
            if (name.rfind("DROPPOINT_", 0) != 0)
                continue;
            auto point = std::make_unique<dcVurnDropPoint>();
            point->SetPosition(l.a);
            const size_t blank = name.find(' ');
            point->SetName(gametest::S(blank == std::string::npos ? "" : name.substr(blank + 1)));
            dropPoints.push_back(std::move(point));
        }
        ASSERT_EQ(dropPoints.size(), 7u);
    }
    void TearDown() override
    {
        RemoveFaresAndCabs();
        dropPoints.clear();
        dcFreePedTypes();
        DemoCityTest::TearDown();
    }

    // The passengers, then the cabs and their players, out of the game.
    void RemoveFaresAndCabs()
    {
        // Passengers first: a riding one tells its cab.
        fares.clear();
        if (game)
            game->Players().clear();
        for (dcVurn_S* cab : cabs)
            cab->Destroy();
        cabs.clear();
        for (dcPlayer* player : players)
            player->Destroy();
        players.clear();
    }

    // A cab at rest at the point, facing along the direction, with its player
    // in the game layer and a driver.
    dcVurn_S* AddCab(const dcVector3& at, const dcVector3& facing = {-1.0f, 0.0f, 0.0f})
    {
        auto* cab = new dcVurn_S(demo);
        dcMatrix look = dcMatrixIdentity;
        dcMatrixLookDirection(look, dcVec3Normalize(facing));
        EXPECT_TRUE(cab->SpawnAt(0, at, dcQuatFromMatrix(look), dcVector3Zero));
        auto* player = new dcPlayer;
        player->SetCarId(cab->GetInstanceId());
        EXPECT_TRUE(Scene()->Add(player));
        game->Players().push_back(player);
        players.push_back(player);
        cab->driver = &driver;
        cabs.push_back(cab);
        return cab;
    }
    // A fare of the type given, the walker's by default.
    dcVurnPed* AddFare(dcPedType* type = nullptr)
    {
        fares.push_back(std::make_unique<dcVurnPed>(type ? type : walker));
        return fares.back().get();
    }
    // Steps of the world: the cabs, the passengers, then the physics.
    void Step(int32_t steps)
    {
        dcPhysicsWorld& physics = World().GetPhysicsWorld();
        for (int32_t i = 0; i < steps; ++i) {
            float dt = kDt;
            for (dcVurn_S* cab : cabs)
                cab->HandleMessage(dcMsgUpdate, &dt, sizeof(dt), 0);
            for (auto& fare : fares)
                if (fare->GetScene())
                    fare->HandleMessage(dcMsgUpdate, &dt, sizeof(dt), 0);
            physics.BeginStep();
            physics.Collide();
            physics.Step(kDt);
        }
    }
    static float Seconds(int32_t steps) { return static_cast<float>(steps) * kDt; }
    // The cab's first door point in the world.
    static dcVector3 DoorOf(const dcVurn_S* cab)
    {
        dcVector3 at;
        cab->GetPosition(at);
        return at + dcVec3TransformNormal(cab->GetCarType()->doorPos[0], dcQuatToMatrix(cab->GetRotation()));
    }
    // The passenger's distance from the door, less its own reach, as the
    // passenger measures it.
    static float EdgeDistance(const dcVurnPed* fare, const dcVurn_S* cab)
    {
        dcVector3 d = DoorOf(cab) - fare->GetPosition();
        d.y = 0.0f;
        return d.Length() - fare->GetBox()->GetHalfExtents().Length();
    }

    dcPedType* walker = nullptr;
    layertest::Idle driver;
    std::vector<dcVurn_S*> cabs;
    std::vector<dcPlayer*> players;
    std::vector<std::unique_ptr<dcVurnPed>> fares;
    std::vector<std::unique_ptr<dcVurnDropPoint>> dropPoints;
};

} // namespace cabtest
