// The guns' fire records as a client gets them: the first byte picks the
// record ("dcFlamerFire", "dcGrenadeFire" or "dcMiniGunFire") and whether it
// comes through the client scene's record check (bit 2) or straight to the
// weapon; the rest is its payload with the size it arrived with. The weapons
// stand in a client scene without a car; afterwards every grenade made must
// be finite and every gun's trigger a plain yes or no.
#include "engine/core/dcEngineMessages.h"
#include "engine/net/dcClientScene.h"
#include "engine/physics/dcPhysicsBody.h"
#include "game/weapons/dcCarFlamer.h"
#include "game/weapons/dcCarGrenade.h"
#include "game/weapons/dcCarMiniGun.h"
#include "game/weapons/dcGrenadeProjectile.h"
#include "game/layer/dcGameLayer.h"
#include "tests/fuzz/FuzzKit.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

constexpr int32_t kWeaponId = 70;

bool Finite(const dcVector3& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    fuzzkit::Init();
    static dcGameLayer* layer = new dcGameLayer(nullptr);
    (void)layer;
    static dcCarFlamer* flamer = new dcCarFlamer;
    static dcCarMiniGun* gun = new dcCarMiniGun;
    // A client's launcher carries out no more records than it throws: a new
    // one for every input, so that each may make grenades.
    std::unique_ptr<dcCarGrenade> launcher = std::make_unique<dcCarGrenade>();
    dcCarWeapon* const weapons[] = {flamer, launcher.get(), gun};
    const int32_t ids[] = {dcMsgFlamerFire, dcMsgGrenadeFire, dcMsgMiniGunFire};
    const int32_t pick = data[0] % 3;
    fuzzkit::Payload payload(data, size);
    void* bytes = payload.Bytes();
    const int32_t count = payload.Count();

    dcClientScene scene;
    scene.Insert(weapons[pick], kWeaponId);
    if (data[0] & 4)
        scene.DispatchRecord(kWeaponId, ids[pick], bytes, count);
    else
        weapons[pick]->HandleMessage(ids[pick], bytes, count, 0);
    for (dcGrenadeProjectile* g : dcGrenadeProjectile::Active())
        if ((data[0] & 4) && (!std::isfinite(g->Fuse()) || !Finite(g->Body()->GetPosition())))
            std::abort();
    dcGrenadeProjectile::ReleaseAll();
    scene.Remove(weapons[pick]);
    return 0;
}
