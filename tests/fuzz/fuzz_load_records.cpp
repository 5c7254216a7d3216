// The load screens' network records: the first byte picks the record
// ("dcVurnInitLoad", "dcVurnLoadingMessage", "dcVurnStartMessage") and
// whether it came from a client of this host (bit 2) or through a client
// scene; the rest is its payload with the size it arrived with. The layer
// is a joined client without a connection whose managers wait outside the
// scene, and the screen lists two players.
#include "engine/net/dcClientScene.h"
#include "game/modes/dcVurnLoadScreen.h"
#include "game/world/dcGameLayer.h"
#include "tests/fuzz/FuzzKit.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace {

class Manager : public dcEntity {
public:
    dcString GetClassName() const override { return dcString::FromChars("Manager"); }
    int32_t GetClassId() const override { return 12; }
    bool HandlesMessage(int32_t) const override { return false; }
    bool HandleMessage(int32_t, void*, int32_t, int32_t) override { return false; }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    fuzzkit::Init();
    static dcGameLayer* layer = [] {
        auto* l = new dcGameLayer(nullptr);
        static dcClientScene scene;
        l->SetClient(nullptr, &scene);
        return l;
    }();
    static dcVurnLoadScreen* screen = [] {
        auto* s = new dcVurnLoadScreen(40);
        s->rows.push_back({5, dcString::FromChars("A")});
        s->rows.push_back({6, dcString::FromChars("B")});
        return s;
    }();
    Manager managers[3];
    layer->traffic = &managers[0];
    layer->pedestrians = &managers[1];
    layer->trams = &managers[2];
    const int32_t ids[] = {dcMsgVurnInitLoad, dcMsgVurnLoadingMessage, dcMsgVurnStartMessage,
                           dcMsgVurnLoadingMessage};
    // A copy the handlers may write into, as a scene's receive buffer.
    std::vector<uint8_t> payload(data + 1, data + size);
    payload.reserve(payload.size() + 1);
    const int32_t extra = (data[0] & 4) ? 5 : 0;
    screen->HandleMessage(ids[data[0] & 3], payload.empty() ? nullptr : payload.data(),
                          static_cast<int32_t>(payload.size()), extra);
    volatile float keep = screen->rows[0].progress + screen->rows[1].progress;
    (void)keep;
    for (Manager& m : managers)
        if (dcScene* scene = m.GetScene())
            scene->Remove(&m);
    layer->traffic = layer->pedestrians = layer->trams = nullptr;
    return 0;
}
