/*
 * Connects the computer driver's weapon table to the car weapon classes. Each operation that acts
 * on a weapon checks its type code and class through AIWeaponAs and then calls the weapon's own
 * method, so a null or different weapon makes the call do nothing.
 */
#include "game/weapons/dcAIWeapons.h"

#include "game/vehicles/dcAIDriver.h"
#include "game/weapons/dcCarFlamer.h"
#include "game/weapons/dcCarGrenade.h"
#include "game/weapons/dcCarMiniGun.h"
#include "game/weapons/dcCarMissile.h"
#include "game/weapons/dcCarRocket.h"

namespace {

// The weapon of that type code as its class; null for any other, so a slot
// whose weapon is not what its code says is left alone.
template <typename T>
T* AIWeaponAs(dcCarWeapon* weapon, int32_t code)
{
    return weapon && weapon->GetTypeCode() == code ? dynamic_cast<T*>(weapon) : nullptr;
}

} // namespace

void dcInstallAIWeapons()
{
    dcAIWeaponServices& s = dcGetAIWeaponServices();
    // With no weapon the code is -1, so the caller can ask about an empty slot without testing it
    // first.
    s.typeCode = [](dcCarWeapon* weapon) { return weapon ? weapon->GetTypeCode() : -1; };
    s.fireFlamer = [](dcCarWeapon* weapon) {
        if (auto* flamer = AIWeaponAs<dcCarFlamer>(weapon, dcCarWeapon::kFlamer))
            flamer->Fire();
    };
    s.throwGrenade = [](dcCarWeapon* weapon, float seconds) {
        if (auto* grenades = AIWeaponAs<dcCarGrenade>(weapon, dcCarWeapon::kGrenade))
            grenades->Throw(seconds);
    };
    s.minigunInput = [](dcCarWeapon* weapon, bool fire) {
        if (auto* gun = AIWeaponAs<dcCarMiniGun>(weapon, dcCarWeapon::kMiniGun))
            gun->Input(fire, false, false, false);
    };
    s.fireMissile = [](dcCarWeapon* weapon, dcPhysicsGeom* target) {
        if (auto* missile = AIWeaponAs<dcCarMissile>(weapon, dcCarWeapon::kMissile)) {
            // Fire takes no target, so the given one has to be put into the missile's lock before
            // the call.
            missile->Lock().SetLocked(target);
            missile->Fire();
        }
    };
    s.fireRocket = [](dcCarWeapon* weapon) {
        if (auto* rockets = AIWeaponAs<dcCarRocket>(weapon, dcCarWeapon::kRocket))
            rockets->Fire();
    };
}

void dcRemoveAIWeapons()
{
    // Assigning a new table puts all its entries back to their defaults at once, so an operation
    // added to the install needs no matching line here.
    dcGetAIWeaponServices() = dcAIWeaponServices();
}
