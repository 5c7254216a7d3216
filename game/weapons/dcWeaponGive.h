// The give operations of the six weapon classes and the weapons' part of
// the car services. A give takes an object from its class's free list (a
// new one when the list is empty) and, given a car, puts it in the car's
// weapon slot, which attaches it; it returns the object.
#pragma once

#include "game/vehicles/dcCar.h"
#include "game/weapons/dcCarWeapon.h"
#include "game/weapons/dcWeaponPool.h"

#include <cstdint>

template <typename T>
T* dcGiveWeapon(dcCar* car)
{
    T* weapon = dcWeaponPool<T>::Take();
    if (car)
        car->SetWeapon(weapon);
    return weapon;
}

// Null where the class is not available in this build.
dcCarWeapon* dcGiveWeaponFlamer(dcCar* car);
dcCarWeapon* dcGiveWeaponGrenade(dcCar* car);
dcCarWeapon* dcGiveWeaponMiniGun(dcCar* car);
dcCarWeapon* dcGiveWeaponMissile(dcCar* car);
dcCarWeapon* dcGiveWeaponRocket(dcCar* car);
dcCarWeapon* dcGiveWeaponAirStrike(dcCar* car);

// By type code 0..5; null (logged) for another code or a class that is not
// available.
dcCarWeapon* dcGiveWeaponByCode(dcCar* car, int32_t code);

// The car services that drive a weapon (attach, input, step, drawing, the
// HUD's gauge and icon) and the client car's weapon maker.
void dcInstallCarWeapons();
// The game layer is going: every pooled weapon and projectile lets go of
// what its devices made.
void dcShutdownCarWeapons();
