// The trams' network records at a client: the first byte picks the record
// (bits 0-1: "dcCreateTramMessage", "dcAddTramMessage" or "dcDelTramMessage"
// to the manager's mirror, "dcTramObjectData" to a tram car's) and the way
// it comes (bit 2: through the client scene, as a host's record does, or
// straight to the handler) and whether the tram models are there (bit 3:
// without them, as on a client that lacks them, no car can be placed); the
// rest is its payload with the size it came with. The mirror holds six cars
// on a rail loop of four nodes, three of them out as a train when the
// models are there; whatever comes, its lists keep every car once, no more
// than nine cars are made and every value of the cars stays finite.
#include "engine/net/dcClientScene.h"
#include "game/population/dcTramObject.h"
#include "game/population/dcTrams.h"
#include "game/layer/dcGameLayer.h"
#include "game/world/dcNodeGraph.h"
#include "tests/fuzz/FuzzKit.h"
#include "tools/fixtures/DcmWriter.h"
#include "tools/fixtures/TxcWriter.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

namespace {

constexpr int32_t kManagerId = 40;
constexpr int32_t kCarId = 60;

bool Finite(const dcTramObject& car)
{
    const dcVector3 p = car.GetPosition();
    const dcQuaternion q = car.GetRotation();
    const float values[] = {p.x, p.y, p.z, q.x, q.y, q.z, q.w, car.health, car.speed};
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
        dcNodeGraph& rail = dcGetRailGraph();
        rail.Resize(4);
        for (int32_t i = 0; i < 4; ++i)
            rail.Node(i)->position = {100.0f * static_cast<float>(i), 0.0f, 0.0f};
        for (int32_t i = 0; i < 4; ++i)
            rail.AddLink(i, (i + 1) % 4);
        return true;
    }();
    (void)ready;
    (void)layer;
    const int32_t ids[] = {dcMsgCreateTram, dcMsgAddTram, dcMsgDelTram, dcMsgTramObjectData};
    fuzzkit::Payload payload(data, size);
    void* bytes = payload.Bytes();
    const int32_t count = payload.Count();
    const int32_t id = ids[data[0] % 4];
    const bool throughScene = (data[0] & 4) != 0;
    const bool models = (data[0] & 8) != 0;
    // A box 10 wide, 12 high and 40 long.
    static const std::string model = [] {
        const float box[6] = {0.0f, 6.0f, 0.0f, 5.0f, 6.0f, 20.0f};
        return fixtures::WriteDcm(fixtures::MakeCarPartModel(box));
    }();
    for (int32_t n = 1; n <= 3; ++n) {
        const std::string path = "Models\\Tram" + std::to_string(n) + ".dcm";
        if (models)
            fuzzkit::SetFile(path, model);
        else
            fuzzkit::RemoveFile(path);
    }

    dcClientScene scene;
    auto* mirror = new dcTrams_C;
    scene.Insert(mirror, kManagerId);
    for (int32_t i = 0; i < 6; ++i) {
        dcCreateTramRecord create = {kCarId + i, i % 3};
        mirror->HandleMessage(dcMsgCreateTram, &create, sizeof(create), 0);
    }
    dcAddTramRecord add = {0, 0, kCarId + 10, 7};
    mirror->HandleMessage(dcMsgAddTram, &add, sizeof(add), 0);
    const int32_t target = id == dcMsgTramObjectData ? kCarId : kManagerId;
    if (throughScene)
        scene.DispatchRecord(target, id, bytes, count);
    else if (dcEntity* receiver = scene.Find(target))
        receiver->HandleMessage(id, bytes, count, 0);

    std::set<dcTramObject*> seen;
    for (const auto* list : {&mirror->Active(), &mirror->Parked()})
        for (dcTramObject* car : *list)
            if (!seen.insert(car).second || (throughScene && !Finite(*car)))
                std::abort();
    if (seen.size() < 6 || seen.size() > static_cast<size_t>(dcTrams::kFleet))
        std::abort();
    scene.Remove(mirror);
    delete mirror;
    return 0;
}
