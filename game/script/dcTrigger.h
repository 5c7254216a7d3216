// The base of the script nodes: entities of the game scene that hold a list
// of target entity ids and fire them on messages. The node classes add what
// they do when fired; the dump reader makes them and they read their own
// records (dcSerialize.h).
#pragma once

#include "engine/core/dcEntity.h"
#include "game/script/dcScriptDepth.h"
#include "game/script/dcScriptMessages.h"

#include <cstddef>
#include <cstdint>
#include <new>
#include <vector>

class dcScene;
class dcSerializeReader;
class dcSerializeWriter;

class dcTrigger : public dcEntity {
    DC_DECLARE_ENTITY(dcTrigger);

public:
    // Firing nests no deeper than this; a cycle of relays stops here.
    static constexpr int32_t kMaxFireDepth = dcScriptDepth::kMaxDepth;

    dcTrigger();
    ~dcTrigger() override;

    // Nodes come from shared blocks (dcTriggerMemory.h); one bigger than a
    // block takes cannot be made.
    static void* operator new(size_t bytes);
    static void* operator new(size_t bytes, const std::nothrow_t&) noexcept;
    static void operator delete(void* node) noexcept;
    static void operator delete(void* node, const std::nothrow_t&) noexcept;

    using dcEntity::Destroy;
    // "dcTriggerDestroy": the node leaves its scene and is deleted.
    virtual void Destroy(void* payload);
    virtual void Enable(void* payload);
    virtual void Disable(void* payload);
    virtual void IsEnabled(bool* out);
    // The base record: opaque block, target list. Node classes with fields
    // write theirs first and end with these.
    virtual void Save(dcSerializeWriter* writer);
    virtual void Load(dcSerializeReader* reader);

    // Fires each target: first those that do not handle "dcTriggerDelay",
    // then those that do, each in list order; ids that are 0 or not in the
    // scene are skipped. Synchronous. Returns false when the script depth
    // bound cut the firing short.
    static bool FireTargets(dcScene* scene, int32_t sender, const std::vector<int32_t>& targets);
    // Sends "dcGetTriggerTarget" with out to the entity, under the script
    // depth bound; false when it is not in the scene, does not answer or the
    // bound cut the answer short.
    static bool QueryTargets(dcScene* scene, int32_t id, std::vector<int32_t>& out);
    // Sends the 1-byte message to each target in the scene, in list order,
    // under the script depth bound.
    static void SendToTargets(dcScene* scene, int32_t message, const std::vector<int32_t>& targets);

    // Fires the targets with this node as the sender.
    void Fire();
    // Fires the targets passing on the sender that reached this node.
    void Relay(int32_t sender);

    uint8_t opaque[16] = {};
    bool enabled = true;
    std::vector<int32_t> targets;

private:
    void OnTriggerDestroy(void* payload) { Destroy(payload); }
};

// A std::vector<int32_t> of ids written or read as a list: count, then one
// reference each.
void dcSaveRefList(dcSerializeWriter* writer, const std::vector<int32_t>& ids);
void dcLoadRefList(dcSerializeReader* reader, std::vector<int32_t>& ids);
