// A human driver in its car for the driver and HUD tests: a car of the type
// at the origin of the game layer's scene, a player for it and the driver
// bound to both and to the camera.
#pragma once

#include "engine/core/dcScene.h"
#include "game/vehicles/dcCar.h"
#include "game/vehicles/dcDriver.h"
#include "game/layer/dcEntityCamera.h"
#include "game/layer/dcPlayer.h"

namespace drivertest {

// The game makes the networked forms; the tests use the base with a type.
class TestCar : public dcCar {
public:
    explicit TestCar(dcCarType* type) { Setup(type); }
};

struct Seat {
    TestCar* car = nullptr;
    dcPlayer* player = nullptr;
    dcHumanDriver* driver = nullptr;
};

// False when any of them could not enter the scene.
inline bool SeatHumanDriver(dcScene* scene, dcCarType* type, dcEntityCamera* camera, Seat& seat)
{
    seat.car = new TestCar(type);
    if (!seat.car->SpawnAt(0, {0.0f, 0.0f, 0.0f}, dcQuaternionIdentity, {0.0f, 0.0f, 0.0f}))
        return false;
    seat.player = new dcPlayer;
    seat.player->SetCarId(seat.car->GetInstanceId());
    if (!scene->Add(seat.player))
        return false;
    seat.driver = new dcHumanDriver;
    if (!scene->Add(seat.driver))
        return false;
    seat.driver->Attach(seat.player, camera);
    return seat.driver->GetCar() == seat.car;
}

} // namespace drivertest
