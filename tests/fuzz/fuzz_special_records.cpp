// The on/off record "dcSpecialMessage" of the horns, the sirens and the
// specials: the first byte picks the receiver (bits 0-2: a car's horn, a
// police car's siren, or one of the six specials on a car under the id the
// host gave it), the way it comes (bit 3: through the client scene, as the
// host's record does, or straight to the handler) and, through the scene,
// whether it is addressed to the horn of a car that is not there (bit 4);
// the rest is its payload with the size it arrived with. Three steps of
// both cars follow, then everything goes back where it came from.
#include "engine/core/dcEngineMessages.h"
#include "engine/net/dcClientScene.h"
#include "game/vehicles/dcCarHorn.h"
#include "game/vehicles/dcCarNet.h"
#include "game/vehicles/dcCarType.h"
#include "game/weapons/dcExplosion.h"
#include "game/specials/dcGiveSpecial.h"
#include "game/weapons/dcRocketProjectile.h"
#include "game/specials/dcVurnSpecials.h"
#include "game/weapons/dcWeaponGive.h"
#include "game/layer/dcGameLayer.h"
#include "tests/fuzz/FuzzKit.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace {

constexpr int32_t kCarId = 40;
constexpr int32_t kPoliceId = 41;
constexpr int32_t kSpecialId = 42;
constexpr int32_t kAbsentCarId = 43;

// A client's car whose horn is made without a physics world.
class FuzzCar : public dcCar_C {
public:
    using dcCar_C::dcCar_C;
    using dcCar::AttachHorn;
};

const char* const kSpecials[] = {"dcVurnRock", "dcVurnRocket", "dcVurnGravity",
                                 "dcVurnJump", "dcVurnBrake",  "dcVurnFat"};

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
    static dcCarType* police = [] {
        auto* t = new dcCarType;
        t->fileName = dcString::FromChars("POLICE");
        return t;
    }();
    fuzzkit::Payload payload(data, size);
    void* bytes = payload.Bytes();
    const int32_t count = payload.Count();
    const int32_t which = data[0] & 7;

    dcClientScene scene;
    auto* car = new FuzzCar(&type);
    auto* policeCar = new FuzzCar(police);
    scene.Insert(car, kCarId);
    scene.Insert(policeCar, kPoliceId);
    car->AttachHorn();
    policeCar->AttachHorn();
    dcEntity* receiver = which == 0 ? static_cast<dcEntity*>(car->horn) : static_cast<dcEntity*>(policeCar->horn);
    int32_t target = dcCarHornId(which == 0 ? kCarId : kPoliceId);
    if (which >= 2) {
        receiver = dcGiveSpecialOfClass(car, dcHashName(kSpecials[which - 2]), kSpecialId);
        target = kSpecialId;
    }
    if (data[0] & 16)
        target = dcCarHornId(kAbsentCarId);
    if (data[0] & 8)
        scene.DispatchRecord(target, dcMsgSpecialMessage, bytes, count);
    else if (receiver)
        receiver->HandleMessage(dcMsgSpecialMessage, bytes, count, 0);
    float dt = 1.0f / 75.0f;
    for (int32_t i = 0; i < 3; ++i) {
        car->HandleMessage(dcMsgUpdate, &dt, sizeof(dt), 0);
        policeCar->HandleMessage(dcMsgUpdate, &dt, sizeof(dt), 0);
    }
    car->SetSpecial(nullptr);
    dcRocketProjectile::ReleaseAll();
    dcExplosion::ReleaseAll();
    delete car;
    delete policeCar;
    return 0;
}
