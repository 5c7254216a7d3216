/*
 * Carries the hand-on work the script nodes share: a firing, query or switch takes entity ids,
 * finds each in the scene at the moment it is needed and sends it a message. These calls are
 * synchronous and nest when a target fires or asks in turn, so each opens a dcScriptDepth and
 * stops once HandOn refuses. Node allocation goes to dcTriggerMemory, and the base record is read
 * and written here too.
 */
#include "game/script/dcTrigger.h"

#include "engine/core/dcScene.h"
#include "game/script/dcScriptDepth.h"
#include "game/script/dcSerialize.h"
#include "game/script/dcTriggerMemory.h"

#include <climits>

DC_DEFINE_ENTITY(dcTrigger, dcEntity)

dcTrigger::dcTrigger()
{
    // Destroy is overloaded, so this message goes to a wrapper that calls the virtual one; an
    // override such as dcCreateCar's is reached that way.
    DC_MESSAGE(dcMsgTriggerDestroy, OnTriggerDestroy);
    DC_MESSAGE(dcMsgTriggerEnable, Enable);
    DC_MESSAGE(dcMsgTriggerDisable, Disable);
    DC_MESSAGE(dcMsgTriggerEnabled, IsEnabled);
    DC_MESSAGE(dcMsgSerializeLoad, Load);
    DC_MESSAGE(dcMsgSerializeSave, Save);
}

dcTrigger::~dcTrigger() = default;

void* dcTrigger::operator new(size_t bytes)
{
    if (void* node = dcTriggerMemory::Allocate(bytes))
        return node;
    throw std::bad_alloc();
}

// The creators in dcTriggerFactory.h allocate through this form, so a lack of room gives them a
// null node instead of an exception.
void* dcTrigger::operator new(size_t bytes, const std::nothrow_t&) noexcept
{
    return dcTriggerMemory::Allocate(bytes);
}

void dcTrigger::operator delete(void* node) noexcept
{
    dcTriggerMemory::Release(node);
}

void dcTrigger::operator delete(void* node, const std::nothrow_t&) noexcept
{
    dcTriggerMemory::Release(node);
}

void dcTrigger::Destroy(void*)
{
    dcEntity::Destroy();
}

void dcTrigger::Enable(void*)
{
    // Fire and Relay do not look at this flag; a handler that has to obey it tests it first.
    enabled = true;
}

void dcTrigger::Disable(void*)
{
    enabled = false;
}

void dcTrigger::IsEnabled(bool* out)
{
    *out = enabled;
}

void dcTrigger::Save(dcSerializeWriter* writer)
{
    // Load reads in this same order. The enabled flag is not in the record, so loading leaves it
    // as it was.
    writer->Out().Write(opaque, sizeof(opaque));
    dcSaveRefList(writer, targets);
}

void dcTrigger::Load(dcSerializeReader* reader)
{
    reader->ReadBytes(opaque, sizeof(opaque));
    dcLoadRefList(reader, targets);
}

bool dcTrigger::FireTargets(dcScene* scene, int32_t sender, const std::vector<int32_t>& targets)
{
    if (!scene)
        return true;
    dcScriptDepth depth("firing");
    if (!depth.Entered())
        return false;
    // A copy: a target's work may end the node that owns the list.
    const std::vector<int32_t> list = targets;
    // Each pass walks the whole list and asks about the delay again, so three targets take six
    // hand-ons when nothing cuts the firing short.
    for (int32_t pass = 0; pass < 2; ++pass) {
        for (int32_t id : list) {
            if (!depth.HandOn())
                return false;
            dcEntity* e = id != 0 ? scene->Find(id) : nullptr;
            if (!e)
                continue;
            int32_t payload = sender;
            const bool delayed = e->HandleMessage(dcMsgTriggerDelay, &payload, 1, 0);
            if (delayed != (pass == 1))
                continue;
            // The delay handler was given a pointer to payload and may have written to it, so the
            // sender is put back.
            payload = sender;
            e->HandleMessage(dcMsgTriggerMessage, &payload, sizeof(payload), 0);
        }
    }
    return depth.Entered();
}

bool dcTrigger::QueryTargets(dcScene* scene, int32_t id, std::vector<int32_t>& out)
{
    dcEntity* e = id != 0 && scene ? scene->Find(id) : nullptr;
    if (!e)
        return false;
    // A node may answer by asking others (the random node does).
    dcScriptDepth depth("a target query");
    const size_t before = out.size();
    if (!depth.HandOn() || !e->HandleMessage(dcMsgGetTriggerTarget, &out, 1, 0))
        return false;
    // An answer costs what it brings: a maker fired without end answers with
    // everything it made, and each asker copies that on.
    const size_t brought = out.size() >= before ? out.size() - before : out.size();
    // With 5 ids before and 8 after, 3 are charged; if the handler replaced the list with 2 ids,
    // those 2 are.
    return depth.HandOn(brought < static_cast<size_t>(INT32_MAX) ? static_cast<int32_t>(brought) : INT32_MAX) &&
           depth.Entered();
}

void dcTrigger::SendToTargets(dcScene* scene, int32_t message, const std::vector<int32_t>& targets)
{
    if (!scene)
        return;
    dcScriptDepth depth(message == dcMsgTriggerReset ? "a reset" : "a switch");
    const std::vector<int32_t> list = targets;
    for (int32_t id : list) {
        if (!depth.HandOn())
            return;
        if (dcEntity* e = id != 0 ? scene->Find(id) : nullptr) {
            uint8_t byte = 0;
            e->HandleMessage(message, &byte, 1, 0);
        }
    }
}

void dcTrigger::Fire()
{
    FireTargets(GetScene(), GetInstanceId(), targets);
}

void dcTrigger::Relay(int32_t sender)
{
    FireTargets(GetScene(), sender, targets);
}

void dcSaveRefList(dcSerializeWriter* writer, const std::vector<int32_t>& ids)
{
    writer->Out().WriteInt(static_cast<int32_t>(ids.size()));
    for (int32_t id : ids)
        writer->WriteRef(id);
}

void dcLoadRefList(dcSerializeReader* reader, std::vector<int32_t>& ids)
{
    // Sized first, so a reference that reads as none leaves 0 in its place.
    const int32_t n = reader->ReadCount(4);
    ids.assign(static_cast<size_t>(n), 0);
    for (int32_t i = 0; i < n; ++i) {
        int32_t id = 0;
        reader->ReadRef(id);
        ids[static_cast<size_t>(i)] = id;
    }
}
