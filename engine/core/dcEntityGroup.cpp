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

dcMessageRoute dcEntityGroup::RouteOf(dcEntity* entity) const
{
    dcMessageRoute route;
    if (m_messageIds.Count() == 0 || !entity->RouteMessage(m_messageIds[0], route))
        return {};
    return route;
}

void dcEntityGroup::OnAdd(dcEntity* entity)
{
    if (Wants(entity)) {
        m_members.Add(entity);
        m_routes.Add(RouteOf(entity));
    }
}

void dcEntityGroup::OnRemove(dcEntity* entity)
{
    if (Wants(entity)) {
        const int32_t i = m_members.IndexOf(entity);
        m_members.RemoveAt(i);
        m_routes.RemoveAt(i);
    }
}

void dcEntityGroup::OnDestroy(dcEntity* entity)
{
    // No test: the entity's own class is already gone.
    const int32_t i = m_members.IndexOf(entity);
    m_members.RemoveAt(i);
    m_routes.RemoveAt(i);
}

namespace {

// The receivers' copies of the broadcasts running on this thread, one per
// nesting level, kept from one broadcast to the next: the copy of a large
// group, made and freed at each broadcast, cost the allocator more than the
// walk took.
struct BroadcastCopies {
    std::vector<std::unique_ptr<std::vector<dcEntity*>>> levels;
    // The members' routes beside them, for the group's first message.
    std::vector<std::unique_ptr<std::vector<dcMessageRoute>>> routes;
    size_t depth = 0;
};

thread_local BroadcastCopies t_copies;

} // namespace

int32_t dcEntityGroup::Broadcast(int32_t id, void* payload, int32_t size, int32_t extra)
{
    // A copy: handlers add and remove members, which would shift the array
    // under a walk by index. A handler's own broadcast takes the next level.
    BroadcastCopies& copies = t_copies;
    if (copies.depth == copies.levels.size()) {
        copies.levels.push_back(std::make_unique<std::vector<dcEntity*>>());
        copies.routes.push_back(std::make_unique<std::vector<dcMessageRoute>>());
    }
    std::vector<dcEntity*>& receivers = *copies.levels[copies.depth];
    receivers.assign(m_members.Data(), m_members.Data() + m_members.Count());
    // The routes stand for the first message only.
    const bool routed = m_messageIds.Count() > 0 && id == m_messageIds[0];
    if (routed && m_routesGeneration != dcMessageMap::Generation()) {
        m_routesGeneration = dcMessageMap::Generation();
        for (int32_t i = 0; i < m_members.Count(); ++i)
            m_routes[i] = RouteOf(m_members[i]);
    }
    std::vector<dcMessageRoute>& routes = *copies.routes[copies.depth];
    if (routed)
        routes.assign(m_routes.Data(), m_routes.Data() + m_routes.Count());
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
        if (!entity)
            continue;
        // A handler that never declines, called as HandleMessage would.
        const dcMessageRoute* route = routed ? &routes[static_cast<size_t>(i)] : nullptr;
        if (route && route->handler) {
            const dcMessageHandler handler = route->handler;
            if (handler(route->owner, payload, size, extra))
                ++handled;
        } else if (entity->HandleMessage(id, payload, size, extra)) {
            ++handled;
        }
    }
    return handled;
}
