#include "engine/core/dcEntity.h"

#include "engine/core/dcScene.h"

namespace {

// Per thread, so an entity deleted on a loader thread never touches the main
// thread's broadcasts.
thread_local dcDeliveryList* t_innermost = nullptr;

} // namespace

dcEntity::~dcEntity()
{
    if (m_scene)
        m_scene->Unregister(this);
    dcDeliveryList::Forget(this);
}

void dcEntity::Destroy()
{
    if (m_scene)
        m_scene->DeferDelete(this);
    else
        delete this;
}

void dcEntity::RemoveSelf()
{
    if (m_scene)
        m_scene->Remove(this);
}

dcDeliveryList::dcDeliveryList(dcEntity** entities, int32_t count)
    : m_entities(entities), m_count(count), m_outer(t_innermost)
{
    t_innermost = this;
}

dcDeliveryList::~dcDeliveryList()
{
    t_innermost = m_outer;
}

void dcDeliveryList::Forget(const dcEntity* entity)
{
    // Costs one load unless a broadcast is running: entities are mostly
    // deleted by FlushDeletions, after the scene's broadcasts have ended.
    for (dcDeliveryList* list = t_innermost; list; list = list->m_outer) {
        for (int32_t i = 0; i < list->m_count; ++i) {
            if (list->m_entities[i] == entity)
                list->m_entities[i] = nullptr;
        }
    }
}
