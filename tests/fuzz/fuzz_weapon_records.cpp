// The weapons' fire records: the first byte picks the record (bits 0-1:
// "dcAirStrikeFire", "dcMissileFire" or "dcRocketFire" to the weapon of
// that class on a client's car) and the way it comes (bit 2: through the
// client scene, as the host's record does, or straight to the handler); the
// rest is its payload with the size it arrived with. Whatever it launches
// goes back to its pool, and the weapon back to its free list.
#include "engine/core/dcEngineMessages.h"
#include "engine/net/dcClientScene.h"
#include "game/vehicles/dcCarNet.h"
#include "game/weapons/dcCarAirStrike.h"
#include "game/weapons/dcCarMissile.h"
#include "game/weapons/dcCarRocket.h"
#include "game/weapons/dcExplosion.h"
#include "game/weapons/dcHomingMissile.h"
#include "game/weapons/dcRocketProjectile.h"
#include "game/weapons/dcWeaponGive.h"
#include "game/layer/dcGameLayer.h"
#include "tests/fuzz/FuzzKit.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace {

constexpr int32_t kCarId = 40;
constexpr int32_t kWeaponId = 41;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    fuzzkit::Init();
    static dcGameLayer* layer = [] {
        auto* l = new dcGameLayer(nullptr);
        dcInstallCarWeapons();
        return l;
    }();
    (void)layer;
    static dcCarType type;
    const int32_t which = data[0] % 3;
    const int32_t ids[] = {dcMsgAirStrikeFire, dcMsgMissileFire, dcMsgRocketFire};
    fuzzkit::Payload payload(data, size);
    void* bytes = payload.Bytes();
    const int32_t count = payload.Count();

    auto* car = new dcCar_C(&type);
    dcClientScene scene;
    scene.Insert(car, kCarId);
    dcCarWeapon* weapon = which == 0   ? static_cast<dcCarWeapon*>(dcGiveAirStrike(car))
                          : which == 1 ? static_cast<dcCarWeapon*>(dcGiveHomingMissile(car))
                                       : static_cast<dcCarWeapon*>(dcGiveRocketLauncher(car));
    scene.Insert(weapon, kWeaponId);
    if (data[0] & 4)
        scene.DispatchRecord(kWeaponId, ids[which], bytes, count);
    else
        weapon->HandleMessage(ids[which], bytes, count, 0);
    float dt = 1.0f / 75.0f;
    car->HandleMessage(dcMsgUpdate, &dt, sizeof(dt), 0);
    car->SetWeapon(nullptr);
    dcRocketProjectile::ReleaseAll();
    dcHomingMissile::ReleaseAll();
    dcExplosion::ReleaseAll();
    delete car;
    return 0;
}
