#include "game/script/dcStateTriggers.h"

#include "engine/core/dcEngineMessages.h"
#include "engine/core/dcScene.h"
#include "engine/input/dcInputDevice.h"
#include "game/script/dcSerialize.h"

#include <cstdlib>

DC_DEFINE_ENTITY(dcCountTrigger, dcTrigger)

dcCountTrigger::dcCountTrigger()
{
    DC_MESSAGE(dcMsgTriggerReset, OnReset);
    DC_MESSAGE(dcMsgTriggerMessage, OnFire);
    DC_MESSAGE(dcMsgTriggerText, OnText);
}

bool dcCountTrigger::Passes(int32_t mode, int32_t count, int32_t limit)
{
    switch (mode) {
    case 0: return count == limit;
    case 1: return count != limit;
    case 2: return count < limit;
    case 3: return count > limit;
    case 4: return count <= limit;
    case 5: return count >= limit;
    // Limit 0 has no multiples to meet; -1 divides everything, and the lowest
    // count divided by it would trap.
    case 6: return limit != 0 && (limit == -1 || count % limit == 0);
    default: return false;
    }
}

void dcCountTrigger::OnReset(void*)
{
    count = startValue;
}

void dcCountTrigger::OnFire(int32_t* sender)
{
    if (!enabled)
        return;
    const bool pass = Passes(mode, count, limit);
    // Wraps rather than overflows after two billion firings.
    count = static_cast<int32_t>(static_cast<uint32_t>(count) + 1u);
    if (pass)
        Relay(*sender);
}

void dcCountTrigger::OnText(dcTriggerTextRequest* request)
{
    switch (request->which) {
    case 0: request->text = dcFormat("%d", count); break;
    case 1: request->text = dcFormat("%d", static_cast<int32_t>(static_cast<uint32_t>(limit) - static_cast<uint32_t>(count))); break;
    case 2: request->text = dcFormat("%d/%d", count, limit); break;
    default: break;
    }
}

void dcCountTrigger::Save(dcSerializeWriter* writer)
{
    writer->Out().WriteInt(startValue);
    writer->Out().WriteInt(limit);
    writer->Out().WriteInt(mode);
    dcTrigger::Save(writer);
}

void dcCountTrigger::Load(dcSerializeReader* reader)
{
    startValue = reader->ReadInt();
    limit = reader->ReadInt();
    mode = reader->ReadInt();
    count = startValue;
    dcTrigger::Load(reader);
}

DC_DEFINE_ENTITY(dcTimeTrigger, dcTrigger)

dcTimeTrigger::dcTimeTrigger()
{
    DC_MESSAGE(dcMsgTriggerReset, OnReset);
    DC_MESSAGE(dcMsgUpdate, OnUpdate);
    DC_MESSAGE(dcMsgTriggerMessage, OnFire);
    DC_MESSAGE(dcMsgTriggerText, OnText);
}

void dcTimeTrigger::OnReset(void*)
{
    remaining = 0.0f;
}

void dcTimeTrigger::OnUpdate(float* dt)
{
    if (!(remaining > 0.0f))
        return;
    remaining -= *dt;
    if (remaining <= 0.0f)
        Fire();
}

void dcTimeTrigger::OnFire(int32_t*)
{
    // A zero or negative duration still runs for one update.
    if (enabled)
        remaining = duration > 1e-9f ? duration : 1e-9f;
}

void dcTimeTrigger::OnText(dcTriggerTextRequest* request)
{
    const double elapsed = static_cast<double>(duration - remaining);
    switch (request->which) {
    case 0: request->text = dcFormat("%.2f", elapsed); break;
    case 1: request->text = dcFormat("%.2f", static_cast<double>(remaining)); break;
    case 2: request->text = dcFormat("%.2f/%.2f", elapsed, static_cast<double>(duration)); break;
    default: break;
    }
}

void dcTimeTrigger::Save(dcSerializeWriter* writer)
{
    writer->Out().WriteFloat(duration);
    dcTrigger::Save(writer);
}

void dcTimeTrigger::Load(dcSerializeReader* reader)
{
    duration = reader->ReadFloat();
    dcTrigger::Load(reader);
}

DC_DEFINE_ENTITY(dcRandomTrigger, dcTrigger)

dcRandomTrigger::dcRandomTrigger()
{
    DC_MESSAGE(dcMsgTriggerMessage, OnFire);
    DC_MESSAGE(dcMsgGetTriggerTarget, OnGetTargets);
}

void dcRandomTrigger::OnFire(int32_t* sender)
{
    if (!enabled)
        return;
    dcScene* scene = GetScene();
    if (!scene)
        return;
    std::vector<int32_t> candidates;
    for (int32_t id : targets) {
        dcEntity* e = id != 0 ? scene->Find(id) : nullptr;
        bool on = false;
        if (e && e->HandleMessage(dcMsgTriggerEnabled, &on, 1, 0) && on)
            candidates.push_back(id);
    }
    // The chosen are fired directly, not through FireTargets: a delay node
    // among them is not held back.
    const int32_t from = *sender;
    for (int32_t k = 0; k < pickCount && !candidates.empty(); ++k) {
        const size_t i = static_cast<size_t>(std::rand()) % candidates.size();
        if (dcEntity* e = scene->Find(candidates[i])) {
            int32_t payload = from;
            e->HandleMessage(dcMsgTriggerMessage, &payload, sizeof(payload), 0);
        }
        candidates.erase(candidates.begin() + static_cast<std::ptrdiff_t>(i));
    }
}

void dcRandomTrigger::OnGetTargets(std::vector<int32_t>* out)
{
    std::vector<int32_t> pool = targets;
    dcScene* scene = GetScene();
    for (int32_t k = 0; k < pickCount && !pool.empty(); ++k) {
        const size_t i = static_cast<size_t>(std::rand()) % pool.size();
        QueryTargets(scene, pool[i], *out);
        pool.erase(pool.begin() + static_cast<std::ptrdiff_t>(i));
    }
}

void dcRandomTrigger::Save(dcSerializeWriter* writer)
{
    writer->Out().WriteInt(pickCount);
    dcTrigger::Save(writer);
}

void dcRandomTrigger::Load(dcSerializeReader* reader)
{
    pickCount = reader->ReadInt();
    dcTrigger::Load(reader);
}

DC_DEFINE_ENTITY(dcKeyTrigger, dcTrigger)

dcKeyTrigger::dcKeyTrigger()
{
    DC_MESSAGE(dcMsgUserInput, OnUserInput);
    DC_MESSAGE(dcMsgTriggerMessage, OnFire);
}

void dcKeyTrigger::OnFire(int32_t*)
{
    if (enabled)
        armed = true;
}

// Disabling an armed node does not disarm it.
void dcKeyTrigger::OnUserInput(void*)
{
    if (!armed)
        return;
    for (dcInputCode code : codes) {
        bool hit = false;
        switch (keyMode) {
        case 0: hit = dcInputPressed(code); break;
        case 1: hit = dcInputReleased(code); break;
        case 2: hit = dcInputValue(code) != 0.0f; break;
        default: break;
        }
        if (hit) {
            Fire();
            armed = false;
            return;
        }
    }
}

void dcKeyTrigger::Save(dcSerializeWriter* writer)
{
    writer->Out().WriteInt(keyMode);
    writer->Out().WriteInt(static_cast<int32_t>(codes.size()));
    for (dcInputCode code : codes)
        writer->Out().WriteInt(code);
    dcTrigger::Save(writer);
}

void dcKeyTrigger::Load(dcSerializeReader* reader)
{
    keyMode = reader->ReadInt();
    const int32_t n = reader->ReadCount(4);
    codes.assign(static_cast<size_t>(n), 0);
    for (int32_t i = 0; i < n; ++i)
        codes[static_cast<size_t>(i)] = reader->ReadInt();
    dcTrigger::Load(reader);
}
