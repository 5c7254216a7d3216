/*
 * Arms a car with a weapon that a script names in text: the name becomes a type code, the entity
 * must be a car simulated here, and the give by code does the rest. dcInstallWeaponScriptHooks
 * makes this reachable by setting one function pointer.
 */
#include "game/weapons/dcWeaponScriptHooks.h"

#include "engine/core/dcLogger.h"
#include "engine/net/dcClientScene.h"
#include "game/script/dcScriptHooks.h"
#include "game/vehicles/dcCarNet.h"
#include "game/weapons/dcWeaponGive.h"
#include "game/layer/dcGameLayer.h"

#include <strings.h>

namespace {

// By type code.
const char* const kNames[dcCarWeapon::kTypeCount] = {"Flamer", "Grenade", "MiniGun", "Missile", "Rocket", "AirStrike"};

// A dcCar_C or a car in a client scene is refused. Otherwise only a game layer with a client and
// no server says no; a host has both and passes.
bool Simulated(const dcCar& car)
{
    if (dynamic_cast<const dcCar_C*>(&car) || dynamic_cast<const dcClientScene*>(car.GetScene()))
        return false;
    const dcGameLayer* layer = dcGameLayer::Get();
    return !layer || !layer->GetClient() || layer->GetServer();
}

} // namespace

int32_t dcWeaponCodeByName(const dcString& text)
{
    for (int32_t code = 0; code < dcCarWeapon::kTypeCount; ++code)
        if (strcasecmp(text.c_str(), kNames[code]) == 0)
            return code;
    return -1;
}

bool dcArmCarByName(dcEntity* entity, const dcString& text)
{
    const int32_t code = dcWeaponCodeByName(text);
    auto* car = dynamic_cast<dcCar*>(entity);
    if (code < 0 || !car || !Simulated(*car))
        return false;
    if (!dcGiveWeaponByCode(car, code))
        return false;
    dcLogger::Info(dcGetLogger(), "Car %d carries the %s", car->GetInstanceId(), kNames[code]);
    return true;
}

void dcInstallWeaponScriptHooks()
{
    dcGetScriptHooks().armCar = &dcArmCarByName;
}
