#include "engine/core/dcEntityGroup.h"

#include "engine/core/dcEntity.h"
#include "engine/core/dcScene.h"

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

int32_t dcEntityGroup::Broadcast(int32_t id, void* payload, int32_t size, int32_t extra)
{
    // A copy: handlers add and remove members, which would shift the array
    // under a walk by index.
    dcArray<dcEntity*> receivers(m_members);
    dcDeliveryList delivery(receivers.Data(), receivers.Count());
    int32_t handled = 0;
    for (int32_t i = 0; i < receivers.Count(); ++i) {
        dcEntity* entity = receivers[i];
        if (entity && entity->HandleMessage(id, payload, size, extra))
            ++handled;
    }
    return handled;
}
