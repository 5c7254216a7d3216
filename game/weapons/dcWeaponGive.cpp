/*
 * Turns a weapon's type code into a pooled weapon in a car's slot, and fills the tables of
 * functions through which the car code drives its weapon. dcInstallCarWeapons sets the car and
 * give services, the Rocket special's launch hook and the AI weapons; its giveWeapon entry leads
 * back to dcGiveWeaponByCode. dcShutdownCarWeapons takes the launch hook and the AI weapons away
 * before it shuts the projectile and weapon pools down.
 */
#include "game/weapons/dcWeaponGive.h"

#include "engine/core/dcLogger.h"
#include "game/vehicles/dcCarNet.h"
#include "game/weapons/dcAIWeapons.h"
#include "game/weapons/dcHomingMissile.h"
#include "game/weapons/dcRocketProjectile.h"
#include "game/specials/dcVurnSpecials.h"
#include "game/world/dcWorldMessages.h"

dcCarWeapon* dcGiveWeaponByCode(dcCar* car, int32_t code)
{
    // Indexed by type code, so the order of the entries is the numbering: 0 gives the flamer, 4
    // the rocket launcher and 5 the air strike.
    static dcCarWeapon* (*const kGive[dcCarWeapon::kTypeCount])(dcCar*) = {
        dcGiveWeaponFlamer, dcGiveWeaponGrenade, dcGiveWeaponMiniGun,
        dcGiveWeaponMissile, dcGiveWeaponRocket, dcGiveWeaponAirStrike};
    // Keeps the index inside the table: -1 or 6 is logged and gives null, and the car keeps what
    // it has.
    if (code < 0 || code >= dcCarWeapon::kTypeCount) {
        dcLogger::Warning(dcGetLogger(), "No weapon has type %d", code);
        return nullptr;
    }
    dcCarWeapon* weapon = kGive[code](car);
    if (!weapon)
        dcLogger::Warning(dcGetLogger(), "Weapon %d is not available", code);
    return weapon;
}

void dcInstallCarWeapons()
{
    dcCarServices& car = dcGetCarServices();
    car.attachWeapon = [](dcCarWeapon* weapon, dcCar* owner) { weapon->Attach(owner); };
    car.updateWeapon = [](dcCarWeapon* weapon, float dt) { weapon->Update(dt); };
    car.weaponInput = [](dcCarWeapon* weapon, bool down, bool pressed, bool released, bool second) {
        weapon->Input(down, pressed, released, second);
    };
    car.renderWeapon = [](dcCarWeapon* weapon, const dcRenderParams& params) {
        weapon->Render(params.camera, params.pass);
    };
    car.weaponShowsHud = [](dcCarWeapon* weapon) { return weapon->ShowsHud(); };
    car.weaponAmmo = [](dcCarWeapon* weapon) { return weapon->AmmoFraction(); };
    car.weaponIcon = [](dcCarWeapon* weapon) { return weapon->GetHudIcon(); };

    dcCarGiveServices& give = dcGetCarGiveServices();
    give.giveWeapon = [](dcCar& owner, int32_t type) { return dcGiveWeaponByCode(&owner, type); };
    give.weaponEntity = [](dcCarWeapon* weapon) -> dcEntity* { return weapon; };
    give.weaponType = [](dcCarWeapon* weapon) { return weapon->GetTypeCode(); };

    // The Rocket special fires the launcher's pooled rocket. Its launch runs
    // on every machine the on record reaches, so each flies its own.
    dcVurnRocket::launchRocket = [](const dcVurnRocket::Launch& launch) {
        dcRocketProjectile::Spawn(launch.owner, launch.point, launch.direction, launch.heading, launch.speed,
                                  launch.phase);
    };
    dcInstallAIWeapons();
}

void dcShutdownCarWeapons()
{
    // The hook spawns from the rocket pool, so it goes before that pool is shut down.
    dcVurnRocket::launchRocket = nullptr;
    dcRemoveAIWeapons();
    dcRocketProjectile::Shutdown();
    dcHomingMissile::Shutdown();
    dcWeaponPools::Shutdown();
}
