// The weapon classes this build does not have yet: their gives hand out
// nothing.
#include "game/weapons/dcWeaponGive.h"

dcCarWeapon* dcGiveWeaponFlamer(dcCar*)
{
    return nullptr;
}

dcCarWeapon* dcGiveWeaponGrenade(dcCar*)
{
    return nullptr;
}

dcCarWeapon* dcGiveWeaponMiniGun(dcCar*)
{
    return nullptr;
}
