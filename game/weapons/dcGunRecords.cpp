/*
 * Describes the byte layout and permitted values of the three guns' fire records, and gives each
 * record name its hashed message id. Two more functions register these shapes and the guns'
 * shutdown, each a single time however often they are called.
 */
#include "game/weapons/dcGunRecords.h"

#include "engine/core/dcClassInfo.h"
#include "engine/net/dcClientScene.h"
#include "game/weapons/dcBullet.h"
#include "game/weapons/dcFlameThrower.h"
#include "game/weapons/dcGrenadeProjectile.h"
#include "game/weapons/dcShellCasing.h"
#include "game/weapons/dcWeaponPool.h"

#include <cstddef>

const int32_t dcMsgFlamerFire = dcHashName("dcFlamerFire");
const int32_t dcMsgGrenadeFire = dcHashName("dcGrenadeFire");
const int32_t dcMsgMiniGunFire = dcHashName("dcMiniGunFire");

namespace {

// The longest fuse anyone throws with (the computer driver's), and a little.
constexpr float kLongestFuse = 10.25f;

} // namespace

dcNetRecordShape dcFlamerFireShape()
{
    // Its value is never read.
    return dcNetRecordShape("dcFlamerFire", sizeof(dcFlamerFire)).Bytes("unused", 0, 1);
}

dcNetRecordShape dcGrenadeFireShape()
{
    dcNetRecordShape shape("dcGrenadeFire", sizeof(dcGrenadeFire));
    shape.Position("origin", offsetof(dcGrenadeFire, origin));
    static const char* const kVelocity[3] = {"velocity 1", "velocity 2", "velocity 3"};
    static const char* const kFuse[3] = {"fuse 1", "fuse 2", "fuse 3"};
    for (int32_t i = 0; i < 3; ++i) {
        // The origin takes 12 bytes and each grenade 16, so the velocities start at 12, 28 and 44.
        // The fuse follows its velocity 12 bytes on, at 24, 40 and 56, which ends the record at
        // 60.
        const int32_t at = static_cast<int32_t>(offsetof(dcGrenadeFire, grenades) + i * sizeof(dcGrenadeFire::Grenade));
        shape.Velocity(kVelocity[i], at);
        shape.FloatRange(kFuse[i], at + 12, 0.0f, kLongestFuse);
    }
    return shape;
}

dcNetRecordShape dcMiniGunFireShape()
{
    // Values other than 0 and 1 are ignored by the gun.
    return dcNetRecordShape("dcMiniGunFire", sizeof(dcMiniGunFire)).Bytes("trigger", 0, 1);
}

void dcAcceptGunRecords()
{
    // A static local is initialised once, even with several threads, so later calls do nothing.
    static const bool done = [] {
        dcClientScene::AcceptRecord(dcFlamerFireShape());
        dcClientScene::AcceptRecord(dcGrenadeFireShape());
        dcClientScene::AcceptRecord(dcMiniGunFireShape());
        return true;
    }();
    (void)done;
}

// Every grenade launch calls this, so after the first call it costs only the check of a static.
void dcRegisterGunShutdown()
{
    static const bool done = [] {
        dcWeaponPools::Register([] {
            dcFlameThrower::ShutdownAll();
            dcGrenadeProjectile::Shutdown();
            dcShellCasing::Shutdown();
            dcBullet::Shutdown();
        });
        return true;
    }();
    (void)done;
}
