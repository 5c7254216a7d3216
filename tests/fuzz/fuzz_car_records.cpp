// The car's network records: the first byte picks the record ("dcCarInput"
// to a simulating car, "dcCarData", "dcCarSetWeapon" or "dcCarSetSpecial" to
// a client's car), the rest is its payload with the size it arrived with.
// The cars stand in no scene, so the records meet the checks alone.
#include "engine/core/dcEngineMessages.h"
#include "game/vehicles/dcCarNet.h"
#include "tests/fuzz/FuzzKit.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    static dcCarType type;
    const int32_t ids[] = {dcMsgCarInput, dcMsgCarData, dcMsgCarSetWeapon, dcMsgCarSetSpecial};
    // A copy the handlers may write into, as a scene's receive buffer.
    std::vector<uint8_t> payload(data + 1, data + size);
    payload.reserve(payload.size() + 1);
    const int32_t id = ids[data[0] % 4];
    auto* host = new dcCar_S(&type);
    auto* client = new dcCar_C(&type);
    dcEntity* target = id == dcMsgCarInput ? static_cast<dcEntity*>(host) : static_cast<dcEntity*>(client);
    target->HandleMessage(id, payload.empty() ? nullptr : payload.data(), static_cast<int32_t>(payload.size()), 0);
    float dt = 1.0f / 75.0f;
    host->HandleMessage(dcMsgUpdate, &dt, sizeof(dt), 0);
    client->HandleMessage(dcMsgUpdate, &dt, sizeof(dt), 0);
    volatile float keep = client->health + client->rpm + host->throttle + host->brake;
    (void)keep;
    delete host;
    delete client;
    return 0;
}
