// Fixtures of the weapon tests: the demo city in the game layer's world with
// the demo car types and the weapons' car services installed (the ones a
// test had before are put back), a simulating car on the first road node,
// and the same over loopback with a client mirror of that car.
#pragma once

#include "engine/core/dcEngineMessages.h"
#include "game/vehicles/dcCarNet.h"
#include "game/weapons/dcDebris.h"
#include "game/weapons/dcExplosion.h"
#include "game/weapons/dcWeaponGive.h"
#include "tests/game/NetKit.h"
#include "tests/game/vehicles/DemoCarKit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace gametest {

constexpr float kWeaponStep = 1.0f / 75.0f;

inline float Distance(const dcVector3& a, const dcVector3& b)
{
    const dcVector3 d = a - b;
    return std::sqrt(dcVec3Dot(d, d));
}

class WeaponCityTest : public DemoCityTest {
protected:
    void SetUp() override
    {
        savedCar = dcGetCarServices();
        savedGive = dcGetCarGiveServices();
        DemoCityTest::SetUp();
        if (HasFatalFailure())
            return;
        dcInstallCarWeapons();
    }
    void TearDown() override
    {
        // The cars go with their effects while the layer is still there.
        if (Scene()) {
            for (int32_t id : cars)
                Scene()->DestroyById(id);
            Scene()->FlushDeletions();
            Scene()->FlushDeletions();
        }
        DemoCityTest::TearDown();
        // As the game's effects set does when its layer goes: what exploded
        // belongs to this test's world, not to the next test's.
        dcExplosion::Shutdown();
        dcDebris::Shutdown();
        dcShutdownCarWeapons();
        dcGetCarServices() = savedCar;
        dcGetCarGiveServices() = savedGive;
    }

    // A simulating car at rest on the first road node, facing -Z.
    dcCar_S* MakeCar(const dcVector3& offset = dcVector3Zero)
    {
        auto* car = new dcCar_S(demo);
        EXPECT_TRUE(car->SpawnAt(0, Road(0) + offset, dcQuaternionIdentity, dcVector3Zero));
        cars.push_back(car->GetInstanceId());
        return car;
    }
    // One "dcUpdate" to the car (its driving step) and one physics step.
    void StepCar(dcCar& car, float dt = kWeaponStep)
    {
        car.HandleMessage(dcMsgUpdate, &dt, sizeof(dt), 0);
    }

    // The ids of the cars made; those still in the scene go at the end.
    std::vector<int32_t> cars;
    dcCarServices savedCar;
    dcCarGiveServices savedGive;
};

} // namespace gametest
