// The weapons' part of the script's hooks: a computer driver's maker whose
// text names a weapon arms the car it drives.
#pragma once

#include "engine/core/dcString.h"

#include <cstdint>

class dcEntity;

// The type code of the weapon the text names, in any case ("Flamer",
// "Grenade", "MiniGun", "Missile", "Rocket", "AirStrike"); -1 for any other
// text.
int32_t dcWeaponCodeByName(const dcString& text);

// Gives the car the named weapon where the car is simulated (single player
// or the host; a client learns it from the host's weapon record), with one
// log line; false, silently, for other text, a client or no car.
bool dcArmCarByName(dcEntity* car, const dcString& text);

void dcInstallWeaponScriptHooks();
