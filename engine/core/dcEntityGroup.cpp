#include "engine/core/dcEntityGroup.h"

#include "engine/core/dcEntity.h"
#include "engine/core/dcScene.h"

#include <memory>
#include <vector>

void dcEntityGroup::AddMessage(int32_t id)
{
    m_messageIds.Add(id);
    if (m_scene)
        m_scene->ReplayTo(this);
}

bool dcEntityGroup::Wants(const dcEntity* entity) const
{
    for (int32_t id : m_messageIds) {
        if (entity->HandlesMessage(id))
            return true;
    }
    return false;
}

void dcEntityGroup::OnAdd(dcEntity* entity)
{
    if (Wants(entity))
        m_members.Add(entity);
}

void dcEntityGroup::OnRemove(dcEntity* entity)
{
    if (Wants(entity))
        m_members.RemoveAt(m_members.IndexOf(entity));
}

void dcEntityGroup::OnDestroy(dcEntity* entity)
{
    // No test: the entity's own class is already gone.
    m_members.RemoveAt(m_members.IndexOf(entity));
}

namespace {

// The receivers' copies of the broadcasts running on this thread, one per
// nesting level, kept from one broadcast to the next: the copy of a large
// group, made and freed at each broadcast, cost the allocator more than the
// walk took.
struct BroadcastCopies {
    std::vector<std::unique_ptr<std::vector<dcEntity*>>> levels;
    size_t depth = 0;
};

thread_local BroadcastCopies t_copies;

} // namespace

int32_t dcEntityGroup::Broadcast(int32_t id, void* payload, int32_t size, int32_t extra)
{
    // A copy: handlers add and remove members, which would shift the array
    // under a walk by index. A handler's own broadcast takes the next level.
    BroadcastCopies& copies = t_copies;
    if (copies.depth == copies.levels.size())
        copies.levels.push_back(std::make_unique<std::vector<dcEntity*>>());
    std::vector<dcEntity*>& receivers = *copies.levels[copies.depth];
    receivers.assign(m_members.Data(), m_members.Data() + m_members.Count());
    struct Level {
        BroadcastCopies& copies;
        explicit Level(BroadcastCopies& c) : copies(c) { ++copies.depth; }
        ~Level() { --copies.depth; }
        Level(const Level&) = delete;
        Level& operator=(const Level&) = delete;
    } level(copies);
    const auto count = static_cast<int32_t>(receivers.size());
    dcDeliveryList delivery(receivers.data(), count);
    int32_t handled = 0;
    for (int32_t i = 0; i < count; ++i) {
        dcEntity* entity = receivers[static_cast<size_t>(i)];
        if (entity && entity->HandleMessage(id, payload, size, extra))
            ++handled;
    }
    return handled;
}
