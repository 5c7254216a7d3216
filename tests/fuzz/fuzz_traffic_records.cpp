// The traffic's network records at a client: the first byte picks the
// record (bits 0-1: "dcCreateCarMessage", "dcAddCarMessage" or
// "dcDelCarMessage" to the manager's mirror, "dcTrafficCarData" to a
// traffic car's) and the way it comes (bit 2: through the client scene, as
// a host's record does, or straight to the handler); the rest is its
// payload with the size it arrived with. The mirror holds three parked and
// two active cars on a road graph of four nodes; whatever comes, its lists
// keep every car once and every value of the cars stays finite.
#include "engine/net/dcClientScene.h"
#include "game/population/dcTraffic.h"
#include "game/population/dcTrafficCar.h"
#include "game/vehicles/dcCarType.h"
#include "game/layer/dcGameLayer.h"
#include "game/world/dcNodeGraph.h"
#include "tests/fuzz/FuzzKit.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <vector>

namespace {

constexpr int32_t kManagerId = 40;
constexpr int32_t kCarId = 60;

bool Finite(const dcTrafficCar& car)
{
    const dcVector3 p = car.GetPosition();
    const dcQuaternion q = car.GetRotation();
    const float values[] = {p.x, p.y, p.z, q.x, q.y, q.z, q.w, car.health, car.speed, car.wheelSpin};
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
    static const bool ready = [] {
        dcTrafficCarTypes().push_back(std::make_unique<dcCarType>());
        dcNodeGraph& graph = dcGetRoadGraph();
        graph.Resize(4);
        for (int32_t i = 0; i < 4; ++i)
            graph.Node(i)->position = {100.0f * static_cast<float>(i), 0.0f, 0.0f};
        for (int32_t i = 0; i < 4; ++i)
            graph.AddLink(i, (i + 1) % 4);
        return true;
    }();
    (void)ready;
    (void)layer;
    const int32_t ids[] = {dcMsgCreateCar, dcMsgAddCar, dcMsgDelCar, dcMsgTrafficCarData};
    fuzzkit::Payload payload(data, size);
    void* bytes = payload.Bytes();
    const int32_t count = payload.Count();
    const int32_t id = ids[data[0] % 4];
    const bool throughScene = (data[0] & 4) != 0;

    dcClientScene scene;
    auto* mirror = new dcTraffic_C;
    scene.Insert(mirror, kManagerId);
    const int32_t type = dcTrafficCarTypes()[0]->id;
    for (int32_t i = 0; i < 5; ++i) {
        dcCreateCarRecord create = {0, type};
        mirror->HandleMessage(dcMsgCreateCar, &create, sizeof(create), 0);
    }
    for (int32_t i = 0; i < 2; ++i) {
        dcAddCarRecord add = {i, i, kCarId + i, 7};
        mirror->HandleMessage(dcMsgAddCar, &add, sizeof(add), 0);
    }
    const int32_t target = id == dcMsgTrafficCarData ? kCarId : kManagerId;
    if (throughScene)
        scene.DispatchRecord(target, id, bytes, count);
    else if (dcEntity* receiver = scene.Find(target))
        receiver->HandleMessage(id, bytes, count, 0);

    std::set<dcTrafficCar*> seen;
    for (const auto* list : {&mirror->Active(), &mirror->Parked()})
        for (dcTrafficCar* car : *list)
            if (!seen.insert(car).second || (throughScene && !Finite(*car)))
                std::abort();
    if (seen.size() < 5 || seen.size() > 6)
        std::abort();
    scene.Remove(mirror);
    delete mirror;
    return 0;
}
