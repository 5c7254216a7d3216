// The car's network records: the first byte picks the record (bits 0-1:
// "dcCarInput" to a simulating car, "dcCarData", "dcCarSetWeapon" or
// "dcCarSetSpecial" to a client's car), the way it comes (bit 2: through the
// network scene, as a peer's record does, or straight to the handler) and,
// for input through the host's scene, whether its sender drives the car
// (bit 3); the rest is its payload with the size it arrived with. The cars
// stand in scenes without physics; what comes through a scene must leave
// every value of both cars finite.
#include "engine/core/dcEngineMessages.h"
#include "engine/net/dcClientScene.h"
#include "engine/net/dcServerScene.h"
#include "game/vehicles/dcCarNet.h"
#include "game/layer/dcGameLayer.h"
#include "game/layer/dcPlayer.h"
#include "tests/fuzz/FuzzKit.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

constexpr int32_t kCarId = 40;
constexpr int32_t kDriver = 5;
constexpr int32_t kOther = 6;

bool Finite(const dcCar& car)
{
    const float values[] = {car.health, car.rpm,   car.throttle,   car.brake,
                            car.steer,  car.handbrake, car.steerAngle, const_cast<dcCar&>(car).GetBoost()->amount};
    for (float v : values)
        if (!std::isfinite(v))
            return false;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    fuzzkit::Init();
    static dcGameLayer* layer = new dcGameLayer(nullptr);
    static dcCarType type;
    static dcPlayer* player = [] {
        auto* p = new dcPlayer;
        p->SetCarId(kCarId);
        p->clientId = kDriver;
        return p;
    }();
    layer->Players() = {player};
    const int32_t ids[] = {dcMsgCarInput, dcMsgCarData, dcMsgCarSetWeapon, dcMsgCarSetSpecial};
    fuzzkit::Payload payload(data, size);
    void* bytes = payload.Bytes();
    const int32_t count = payload.Count();
    const int32_t id = ids[data[0] % 4];
    const bool throughScene = (data[0] & 4) != 0;

    auto* host = new dcCar_S(&type);
    auto* client = new dcCar_C(&type);
    dcServerScene hostScene;
    dcClientScene clientScene;
    hostScene.Insert(host, kCarId);
    clientScene.Insert(client, kCarId);
    if (!throughScene) {
        dcEntity* target = id == dcMsgCarInput ? static_cast<dcEntity*>(host) : static_cast<dcEntity*>(client);
        target->HandleMessage(id, bytes, count, 0);
    } else if (id == dcMsgCarInput) {
        hostScene.DispatchRecord(kCarId, id, bytes, count, (data[0] & 8) ? kDriver : kOther);
    } else {
        clientScene.DispatchRecord(kCarId, id, bytes, count);
    }
    float dt = 1.0f / 75.0f;
    host->HandleMessage(dcMsgUpdate, &dt, sizeof(dt), 0);
    client->HandleMessage(dcMsgUpdate, &dt, sizeof(dt), 0);
    if (throughScene && (!Finite(*host) || !Finite(*client)))
        std::abort();
    delete host;
    delete client;
    layer->Players().clear();
    return 0;
}
