// What the world, the game layer and its commands use of a car: the cars
// (a higher folder) implement it, and a player reaches its car through it.
#pragma once

#include "engine/core/dcQuaternion.h"
#include "engine/core/dcString.h"
#include "engine/core/dcVector.h"

#include <cstdint>

class dcEntity;
struct dcCameraSlot;

class dcWorldCar {
public:
    virtual ~dcWorldCar() = default;

    // The car's entity part (its receiver in the game scene).
    virtual dcEntity* GetEntity() = 0;
    // Writes the chassis position into out and returns it.
    virtual dcVector3& GetPosition(dcVector3& out) const = 0;
    // The chassis at the position at rest, the wheels around it.
    virtual void MoveTo(const dcVector3& position) = 0;
    virtual dcVector3 GetLinearVelocity() const = 0;
    // Cash in the car; the speed camera takes its fine from it.
    virtual int32_t& Cash() = 0;
    // Fills the boost to 1.0 (full); nothing without a boost.
    virtual void FillBoost() = 0;
    // The car type's name (its folder under "Vehicles").
    virtual dcString GetCarTypeName() const = 0;
    // Slot [mode] (0..9) of the car type; null outside that range.
    virtual dcCameraSlot* GetCameraSlot(int32_t mode) = 0;
};
