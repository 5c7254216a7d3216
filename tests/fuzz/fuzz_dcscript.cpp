// Script dumps: the input as "Scripts\Fuzz.dcScript", read with the whole
// factory into a scene; the roots are fired and asked for their entities and
// places, the nodes updated (detectors report) and asked for their texts,
// and what was read is written again (cycles and shared nodes included)
// before every node is taken down.
#include "engine/core/dcEngineMessages.h"
#include "engine/net/dcServerScene.h"
#include "game/script/dcEntityQuery.h"
#include "game/script/dcScriptMessages.h"
#include "game/script/dcSerialize.h"
#include "game/script/dcTrigger.h"
#include "game/script/dcTriggerFactory.h"
#include "tests/fuzz/FuzzKit.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace {

// Counts what the writer gives it and keeps nothing.
class NullStream : public dcWriteStream {
public:
    int32_t GetPos() override { return m_pos; }
    void SetPos(int32_t position) override { m_pos = position; }
    void WriteChar(int32_t) override { m_pos += 1; }
    void WriteShort(int32_t) override { m_pos += 2; }
    void WriteInt(int32_t) override { m_pos += 4; }
    void WriteUInt(uint32_t) override { m_pos += 4; }
    void WriteFloat(float) override { m_pos += 4; }
    void WriteString(const char*, int32_t length) override { m_pos += 4 + (length > 0 ? length : 0); }
    void Write(const void*, int32_t count) override { m_pos += count; }

private:
    int32_t m_pos = 0;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzkit::Init();
    dcTriggerFactory::Build();
    const char* name = "Scripts\\Fuzz.dcScript";
    fuzzkit::SetFile(name, data, size);

    dcServerScene scene;
    dcSerializeReader reader;
    reader.SetScene(&scene);
    dcTriggerFactory::RegisterAll(reader);
    std::vector<int32_t> roots;
    reader.ReadDump(dcString::FromChars(name), roots);

    for (int32_t id : roots) {
        if (dcEntity* e = scene.Find(id)) {
            int32_t sender = 0;
            e->HandleMessage(dcMsgTriggerMessage, &sender, sizeof(sender), 0);
        }
    }
    // What other nodes, cameras and detectors ask of a node.
    for (int32_t id : roots) {
        std::vector<int32_t> answer;
        dcTrigger::QueryTargets(&scene, id, answer);
        dcOrientationReply where;
        dcSendOrientationQuery(&scene, id, &where);
    }
    float dt = 0.5f;
    for (int32_t i = 0; i < 3; ++i)
        scene.Broadcast(dcMsgUpdate, &dt, sizeof(dt), 0);
    for (int32_t which = 0; which < 3; ++which) {
        dcTriggerTextRequest text{dcString::MakeEmpty(), which};
        scene.Broadcast(dcMsgTriggerText, &text, sizeof(text), 0);
    }
    uint8_t byte = 0;
    scene.Broadcast(dcMsgTriggerReset, &byte, 1, 0);

    NullStream out;
    dcSerializeWriter writer(&scene, &out, reader.GetVersion());
    writer.WriteDump(roots);

    // Volumes do not take "dcTriggerDestroy": whatever is left goes by hand.
    scene.Broadcast(dcMsgTriggerDestroy, &byte, 1, 0);
    std::vector<dcEntity*> left;
    for (const auto& [id, e] : scene.Entities())
        left.push_back(e);
    for (dcEntity* e : left)
        delete e;
    return 0;
}
