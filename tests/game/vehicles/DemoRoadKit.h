// The demo cab on the first road node of the demo city, with the driving
// step as the game runs it and the questions the drive tests ask of it.
#pragma once

#include "engine/core/dcEngineMessages.h"
#include "engine/core/dcMatrix.h"
#include "engine/physics/dcPhysicsWorld.h"
#include "game/layer/dcEntityCamera.h"
#include "game/layer/dcPlayer.h"
#include "game/services/dcDamageMessage.h"
#include "game/vehicles/dcCar.h"
#include "game/vehicles/dcDriver.h"
#include "game/world/dcNodeGraph.h"
#include "tests/game/vehicles/DemoCarKit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

namespace drivetest {

constexpr float kDt = 1.0f / 75.0f;
constexpr float kPi = 3.14159265358979f;

class DrivingOnTheDemoRoad : public gametest::DemoCityTest {
protected:
    void SetUp() override
    {
        DemoCityTest::SetUp();
        if (HasFatalFailure())
            return;
        car = new dcCar_S(demo);
        ASSERT_TRUE(car->SpawnAt(0, dcGetRoadGraph().Nodes()[0].position, dcQuaternionIdentity, dcVector3Zero));
        Step(75); // settle on the wheels
    }
    void TearDown() override
    {
        if (car)
            car->Destroy();
        DemoCityTest::TearDown();
    }

    void Step(int32_t steps)
    {
        dcPhysicsWorld& physics = World().GetPhysicsWorld();
        for (int32_t i = 0; i < steps; ++i) {
            float dt = kDt;
            car->HandleMessage(dcMsgUpdate, &dt, sizeof(dt), 0);
            physics.BeginStep();
            physics.Collide();
            physics.Step(kDt);
        }
    }
    void Damage(float amount, int32_t damageClass)
    {
        dcDamageMessage damage{nullptr, nullptr, amount, damageClass, 0};
        car->HandleMessage(dcMsgDamage, &damage, sizeof(damage), 0);
    }
    float Speed() const { return std::sqrt(dcVec3Dot(car->GetLinearVelocity(), car->GetLinearVelocity())); }
    // Velocity in car space (x side, y up, z back).
    dcVector3 Local(const dcVector3& v) const
    {
        const dcMatrix r = dcQuatToMatrix(car->GetRotation());
        return {v.x * r(0, 0) + v.y * r(0, 1) + v.z * r(0, 2), v.x * r(1, 0) + v.y * r(1, 1) + v.z * r(1, 2),
                v.x * r(2, 0) + v.y * r(2, 1) + v.z * r(2, 2)};
    }
    dcVector3 Forward(float speed) const
    {
        return dcVec3TransformNormal({0.0f, 0.0f, -speed}, dcQuatToMatrix(car->GetRotation()));
    }

    // A human driver of the car with its player, on the camera; null (with
    // a failure) when the scene refuses them.
    dcHumanDriver* AttachDriver(dcEntityCamera& camera)
    {
        auto* player = new dcPlayer;
        player->SetCarId(car->GetInstanceId());
        EXPECT_TRUE(Scene()->Add(player));
        auto* driver = new dcHumanDriver;
        EXPECT_TRUE(Scene()->Add(driver));
        driver->Attach(player, &camera);
        EXPECT_EQ(driver->GetCar(), car);
        return driver->GetCar() == car ? driver : nullptr;
    }
    // The driver takes its player along, and the player its car.
    void DropDriver(dcHumanDriver* driver)
    {
        const int32_t carId = car->GetInstanceId();
        Scene()->DestroyById(driver->GetInstanceId());
        Scene()->FlushDeletions();
        if (!Scene()->Find(carId))
            car = nullptr;
    }

    dcCar_S* car = nullptr;
};

} // namespace drivetest
