// The weapon classes this build does not have yet: their gives hand out
// nothing.
#include "game/weapons/dcWeaponGive.h"

dcCarWeapon* dcGiveWeaponMissile(dcCar*)
{
    return nullptr;
}

dcCarWeapon* dcGiveWeaponRocket(dcCar*)
{
    return nullptr;
}

dcCarWeapon* dcGiveWeaponAirStrike(dcCar*)
{
    return nullptr;
}
