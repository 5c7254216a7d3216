#include "game/script/dcStateTriggers.h"

#include "engine/core/dcEngineMessages.h"
#include "engine/core/dcScene.h"
#include "engine/input/dcInputDevice.h"
#include "game/script/dcSerialize.h"

#include <cstdlib>
#include <utility>

namespace {

// Takes entries out of a list one at a time, the i-th of those left in list
// order each time, as erasing from a copy would, but in log time: a count
// tree over the list finds the i-th entry left. Long lists stay linear.
class PickList {
public:
    explicit PickList(std::vector<int32_t> ids) : m_ids(std::move(ids)), m_tree(m_ids.size() + 1, 0)
    {
        const size_t n = m_ids.size();
        for (size_t i = 1; i <= n; ++i) {
            m_tree[i] += 1;
            if (const size_t up = i + (i & (~i + 1)); up <= n)
                m_tree[up] += m_tree[i];
        }
        m_left = n;
        for (m_top = 1; m_top * 2 <= n; m_top *= 2) {}
    }

    size_t Left() const { return m_left; }

    // The i-th entry left (from 0, below Left()), taken out.
    int32_t Take(size_t i)
    {
        const size_t n = m_ids.size();
        size_t at = 0;
        size_t want = i + 1;
        for (size_t step = m_top; step > 0; step /= 2) {
            if (at + step <= n && m_tree[at + step] < want) {
                at += step;
                want -= m_tree[at];
            }
        }
        for (size_t j = at + 1; j <= n; j += j & (~j + 1))
            --m_tree[j];
        --m_left;
        return m_ids[at];
    }

private:
    std::vector<int32_t> m_ids;
    std::vector<size_t> m_tree;
    size_t m_left = 0;
    size_t m_top = 1;
};

} // namespace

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
    // The probes and the picks are hand-ons like those of any firing: a node
    // among its own candidates nests under the one bound.
    dcScriptDepth depth("firing");
    std::vector<int32_t> candidates;
    for (int32_t id : targets) {
        if (!depth.HandOn())
            return;
        dcEntity* e = id != 0 ? scene->Find(id) : nullptr;
        bool on = false;
        if (e && e->HandleMessage(dcMsgTriggerEnabled, &on, 1, 0) && on)
            candidates.push_back(id);
    }
    // The chosen are fired directly, not through FireTargets: a delay node
    // among them is not held back.
    const int32_t from = *sender;
    PickList pool(std::move(candidates));
    for (int32_t k = 0; k < pickCount && pool.Left() > 0; ++k) {
        if (!depth.HandOn())
            return;
        const int32_t id = pool.Take(static_cast<size_t>(std::rand()) % pool.Left());
        if (dcEntity* e = scene->Find(id)) {
            int32_t payload = from;
            e->HandleMessage(dcMsgTriggerMessage, &payload, sizeof(payload), 0);
        }
    }
}

void dcRandomTrigger::OnGetTargets(std::vector<int32_t>* out)
{
    // The whole list is looked at, so it counts against the bound whether
    // or not its entries are asked.
    dcScriptDepth depth("a target query");
    if (!depth.HandOn(static_cast<int32_t>(targets.size())))
        return;
    PickList pool(targets);
    dcScene* scene = GetScene();
    for (int32_t k = 0; k < pickCount && pool.Left() > 0 && depth.Entered(); ++k)
        QueryTargets(scene, pool.Take(static_cast<size_t>(std::rand()) % pool.Left()), *out);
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
