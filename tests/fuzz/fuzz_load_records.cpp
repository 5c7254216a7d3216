// The load screens' network records: the first byte picks the record
// ("dcVurnInitLoad", "dcVurnLoadingMessage", "dcVurnStartMessage"), whether
// it came from a client of this host (bit 2) or from the host, and whether it
// is handed to the screen (bit 3 clear) or comes through the network scene
// of its side as a peer's record does, from the player 5 or (bit 4) from a
// connection that is no player; the rest is its payload with the size it
// arrived with. The layer holds a host scene and a client scene without
// connections, its managers wait outside them, and the screen lists two
// players; what comes through a scene leaves every bar finite and in 0..1.
// Bit 5 sends the test start's records ("dcInitLoad", "dcLoadingMessage",
// "dcStartMessage") to the test start's screen instead.
#include "engine/net/dcClientScene.h"
#include "engine/net/dcServerScene.h"
#include "game/modes/dcLoadScreen.h"
#include "game/modes/dcVurnLoadScreen.h"
#include "game/layer/dcGameLayer.h"
#include "tests/fuzz/FuzzKit.h"

#include <cstddef>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

class Manager : public dcEntity {
public:
    dcString GetClassName() const override { return dcString::FromChars("Manager"); }
    int32_t GetClassId() const override { return 12; }
    bool HandlesMessage(int32_t) const override { return false; }
    bool HandleMessage(int32_t, void*, int32_t, int32_t) override { return false; }
};

constexpr int32_t kScreenId = 1000;
constexpr int32_t kTestScreenId = 1001;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    fuzzkit::Init();
    static dcServerScene hostScene;
    static dcClientScene clientScene;
    static dcGameLayer* layer = [] {
        auto* l = new dcGameLayer(nullptr);
        l->SetServer(nullptr, &hostScene);
        l->SetClient(nullptr, &clientScene);
        return l;
    }();
    static dcVurnLoadScreen* screen = [] {
        auto* s = new dcVurnLoadScreen(40);
        s->rows.push_back({5, dcString::FromChars("A")});
        s->rows.push_back({6, dcString::FromChars("B")});
        s->Register(kScreenId);
        return s;
    }();
    static dcLoadScreen* testScreen = [] {
        auto* s = new dcLoadScreen(dcString::FromChars("Maps\\Test.DCW"));
        s->rows.push_back({5, dcString::FromChars("A")});
        s->rows.push_back({6, dcString::FromChars("B")});
        s->Register(kTestScreenId);
        return s;
    }();
    Manager managers[3];
    layer->traffic = &managers[0];
    layer->pedestrians = &managers[1];
    layer->trams = &managers[2];
    const int32_t ids[] = {dcMsgVurnInitLoad, dcMsgVurnLoadingMessage, dcMsgVurnStartMessage,
                           dcMsgVurnLoadingMessage};
    fuzzkit::Payload payload(data, size);
    void* bytes = payload.Bytes();
    const int32_t count = payload.Count();
    const int32_t testIds[] = {dcMsgInitLoad, dcMsgLoadingMessage, dcMsgStartMessage, dcMsgLoadingMessage};
    const bool test = (data[0] & 32) != 0;
    const int32_t id = test ? testIds[data[0] & 3] : ids[data[0] & 3];
    dcVurnLoadScreen* target = test ? testScreen : screen;
    const int32_t targetId = test ? kTestScreenId : kScreenId;
    const bool fromClient = (data[0] & 4) != 0;
    if ((data[0] & 8) == 0)
        target->HandleMessage(id, bytes, count, fromClient ? 5 : 0);
    else if (fromClient)
        hostScene.DispatchRecord(targetId, id, bytes, count, (data[0] & 16) ? 7 : 5);
    else
        clientScene.DispatchRecord(targetId, id, bytes, count);
    for (const dcVurnLoadScreen::Row& row : target->rows)
        if ((data[0] & 8) != 0 && !(row.progress >= 0.0f && row.progress <= 1.0f))
            std::abort();
    volatile float keep = target->rows[0].progress + target->rows[1].progress;
    (void)keep;
    for (Manager& m : managers)
        if (dcScene* scene = m.GetScene())
            scene->Remove(&m);
    layer->traffic = layer->pedestrians = layer->trams = nullptr;
    return 0;
}
