// What the traffic tests share: a game layer with a main physics space,
// traffic car types written at test time (a cab, a van with far meshes and
// a truck, each with three damage stages, a wheel and a wreck; one player
// type so that the manager finds the types loaded), a road graph the test
// lays, fixed steps of the physics world (which move the traffic cars) and
// players whose stand-in cars stand where the test puts them.
#pragma once

#include "engine/physics/dcPhysicsWorld.h"
#include "game/population/dcTraffic.h"
#include "game/population/dcTrafficCar.h"
#include "game/vehicles/dcCarType.h"
#include "game/world/dcNodeGraph.h"
#include "game/layer/dcPlayer.h"
#include "tests/game/CollisionKit.h"
#include "tests/game/GameTestKit.h"
#include "tests/game/population/PedKit.h"
#include "tools/fixtures/TxcWriter.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace traffictest {

constexpr float kStep = 1.0f / 75.0f;
// The chassis meshes' box {centre, half extents}: 18 wide, 10 high, 44 long
// over wheel centres at height 0.
constexpr float kBody[6] = {0.0f, 5.0f, 0.0f, 9.0f, 5.0f, 22.0f};
constexpr float kWheel[6] = {0.0f, 0.0f, 0.0f, 1.25f, 4.0f, 4.0f};

class TrafficTest : public gametest::GameTest {
protected:
    using GameTest::GameTest;

    void SetUp() override
    {
        GameTest::SetUp();
        if (HasFatalFailure() || IsSkipped())
            return;
        dcPlayerCarTypes().clear();
        dcTrafficCarTypes().clear();
        dcGetRoadGraph().Resize(0);
        rig = std::make_unique<gametest::CollisionRig>(World());
        dcGetTrafficServices() = dcTrafficServices();
    }
    void TearDown() override
    {
        if (game) {
            game->Players().clear();
            ResetGame();
            if (Scene())
                Scene()->FlushDeletions();
        }
        for (dcTrafficCar* car : cars)
            delete car;
        cars.clear();
        players.clear();
        for (pedtest::TestCar* car : standIns)
            delete car;
        standIns.clear();
        rig.reset();
        dcGetTrafficServices() = dcTrafficServices();
        dcGetRoadGraph().Resize(0);
        dcPlayerCarTypes().clear();
        dcTrafficCarTypes().clear();
        GameTest::TearDown();
    }

    // Meshes at the kit's scale.
    void WriteMesh(const std::string& path, const float box[6])
    {
        float scaled[6];
        for (int32_t i = 0; i < 6; ++i)
            scaled[i] = box[i] * scale;
        ASSERT_TRUE(dir.Write(path, fixtures::WriteDcm(fixtures::MakeCarPartModel(scaled))));
    }
    // A traffic type with its meshes: three damage stages, the wheel, the
    // wreck and, with far, two far-distance meshes.
    void WriteTrafficType(const std::string& name, bool far = false)
    {
        fixtures::TxcCar car;
        car.name = name;
        car.wheels[0][1] = car.wheels[1][1] = car.wheels[2][1] = car.wheels[3][1] = 0.0f;
        for (auto& wheel : car.wheels)
            for (float& v : wheel)
                v *= scale;
        // A traffic car drives along its +Z.
        car.headLights = {{{-6.0f * scale, 5.0f * scale, 22.5f * scale}, {127, 127, 110}},
                          {{6.0f * scale, 5.0f * scale, 22.5f * scale}, {127, 127, 110}}};
        car.tailLights = {{{-7.0f * scale, 5.0f * scale, -22.5f * scale}, {127, 0, 0}}};
        const std::string folder = "Vehicles\\Traffic\\";
        ASSERT_TRUE(dir.Write(folder + name + ".TXC", fixtures::MakeTxc(car)));
        for (int32_t i = 0; i < 3; ++i)
            WriteMesh(folder + name + "\\Chassis" + std::to_string(i) + ".DCM", kBody);
        WriteMesh(folder + name + "\\Wheel.DCM", kWheel);
        WriteMesh(folder + name + "\\Stuk.DCM", kBody);
        if (far)
            for (int32_t i = 0; i < 2; ++i) {
                // Listed in one folder and loaded from the type's own.
                WriteMesh(folder + "Traffic\\" + name + "\\LOD" + std::to_string(i) + ".DCM", kBody);
                WriteMesh(folder + name + "\\LOD" + std::to_string(i) + ".DCM", kBody);
            }
    }
    // CABA, VAN (with far meshes), TRUCKX and the player type PLAYER.
    void LoadTypes(const std::vector<std::string>& names = {"CABA", "VAN", "TRUCKX"})
    {
        ASSERT_TRUE(dir.Write("Vehicles\\PLAYER.TXC", fixtures::MakeTxc(fixtures::TxcCar())));
        WriteMesh("Vehicles\\PLAYER\\Chassis0.DCM", kBody);
        for (const std::string& name : names)
            WriteTrafficType(name, name == "VAN");
        dcLoadCarTypes();
        ASSERT_EQ(dcTrafficCarTypes().size(), names.size());
    }
    dcCarType* Type(const char* name)
    {
        const int32_t i = dcTrafficCarTypeIndexByName(gametest::S(name), false);
        return i < 0 ? nullptr : dcTrafficCarTypes()[static_cast<size_t>(i)].get();
    }

    // Nodes at the points; each links to the next (the last to none).
    static void Road(const std::vector<dcVector3>& points, bool loop = false)
    {
        dcNodeGraph& g = dcGetRoadGraph();
        g.Resize(static_cast<int32_t>(points.size()));
        for (size_t i = 0; i < points.size(); ++i)
            g.Node(static_cast<int32_t>(i))->position = points[i];
        const int32_t n = static_cast<int32_t>(points.size());
        for (int32_t i = 0; i + 1 < n; ++i)
            g.AddLink(i, i + 1);
        if (loop && n > 1)
            g.AddLink(n - 1, 0);
    }
    static dcGraphNode* Node(int32_t i) { return dcGetRoadGraph().Node(i); }

    // A simulating car of the type placed on the node (deleted by the
    // test's end).
    dcTrafficCar_S* PlaceCar(const char* typeName, int32_t node, int32_t seed = 1)
    {
        auto* car = new dcTrafficCar_S(Type(typeName));
        cars.push_back(car);
        car->Place(Node(node), seed, static_cast<int32_t>(Scene()->NextId()));
        return car;
    }

    // Fixed steps of the physics world: the collision pass and the step,
    // which calls the cars' steps.
    void Steps(int32_t count)
    {
        for (int32_t i = 0; i < count; ++i)
            rig->Simulate();
    }

    // A player whose stand-in car stands at the point.
    dcPlayer* AddPlayer(const dcVector3& at)
    {
        auto* car = new pedtest::TestCar;
        car->position = at;
        standIns.push_back(car);
        EXPECT_TRUE(Scene()->Add(car));
        players.push_back(std::make_unique<dcPlayer>());
        players.back()->SetCarId(car->GetInstanceId());
        game->Players().push_back(players.back().get());
        return players.back().get();
    }

    // The size of the types the test writes: the manager's tests fill a
    // ring with small cars.
    float scale = 1.0f;
    std::unique_ptr<gametest::CollisionRig> rig;
    std::vector<dcTrafficCar*> cars;
    std::vector<std::unique_ptr<dcPlayer>> players;
    std::vector<pedtest::TestCar*> standIns;
};

// Counts what the traffic asks of the effects and weapons: the explosions
// and the fire and smoke particles (real particles of a plain emitter).
struct ServiceCounts {
    static ServiceCounts& Get()
    {
        static ServiceCounts counts;
        return counts;
    }
    void Install()
    {
        *this = ServiceCounts();
        dcTrafficServices& s = dcGetTrafficServices();
        s.explode = [](dcPhysicsGeom* owner, const dcVector3& at) {
            ++Get().explosions;
            Get().explodedOwner = owner;
            Get().explodedAt = at;
        };
        s.fireParticle = []() -> dcParticle* {
            ++Get().fire;
            return Get().emitter->Spawn(dcParticleEmitter::kMakeNew);
        };
        s.smokeParticle = []() -> dcParticle* {
            ++Get().smoke;
            return Get().emitter->Spawn(dcParticleEmitter::kMakeNew);
        };
        s.drawHalos = [](dcParticleEmitter&, const dcRenderParams&) { ++Get().haloDraws; };
    }
    int32_t explosions = 0;
    dcPhysicsGeom* explodedOwner = nullptr;
    dcVector3 explodedAt = {0.0f, 0.0f, 0.0f};
    int32_t fire = 0;
    int32_t smoke = 0;
    int32_t haloDraws = 0;
    std::shared_ptr<dcParticleEmitter> emitter = std::make_shared<dcParticleEmitter>(0);
};

} // namespace traffictest
