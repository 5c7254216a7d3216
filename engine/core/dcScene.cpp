#include "engine/core/dcScene.h"

#include "engine/core/dcLogger.h"

#include <vector>

const int32_t dcMsgSceneAdd = dcHashName("dcSceneAdd");
const int32_t dcMsgSceneDel = dcHashName("dcSceneDel");

namespace {

constexpr uint32_t kTopBit = 0x80000000u;

} // namespace

dcSceneListener::~dcSceneListener()
{
    if (m_scene)
        m_scene->RemoveListener(this);
}

dcScene::~dcScene()
{
    for (auto& [key, entity] : m_entities) {
        if (entity->m_scene == this)
            entity->m_scene = nullptr;
    }
    m_entities.Clear();
    for (dcSceneListener* listener : m_listeners) {
        if (listener->m_scene == this)
            listener->m_scene = nullptr;
    }
    m_listeners.Clear();
    // Nobody else would ever delete these.
    FlushDeletions();
}

bool dcScene::Insert(dcEntity* entity, int32_t id)
{
    if (!entity)
        return false;
    // A destroyed entity must not come back: its pending deletion would leave
    // the map pointing at freed memory.
    if (entity->m_scene && entity->m_scene->IsPending(entity)) {
        dcLogger::Error(dcGetLogger(), "dcScene: %s is destroyed and cannot be inserted",
                        entity->GetClassName().c_str());
        return false;
    }
    // An entity lives in one scene under one id: deleting it frees only the
    // entry its id names, and a second entry would be left pointing at it.
    if (entity->m_scene) {
        dcLogger::Error(dcGetLogger(), "dcScene: %s is already in a scene and cannot be inserted",
                        entity->GetClassName().c_str());
        return false;
    }
    const auto key = static_cast<uint32_t>(id);
    if (dcEntity* holder = m_entities.Insert(key, entity)) {
        dcLogger::Error(dcGetLogger(), "dcScene: Instance id %u is already taken by %s", key,
                        holder->GetClassName().c_str());
        return false;
    }
    // The last id would wrap the counter to 0, an id the network scenes reserve.
    const bool derived = key >= kDerivedIdBase && key < kDerivedIdEnd;
    if (m_nextId <= key && key != UINT32_MAX && !derived)
        m_nextId = key + 1;
    entity->m_id = id;
    entity->m_scene = this;
    for (int32_t i = 0; i < m_listeners.Count(); ++i)
        m_listeners[i]->OnAdd(entity);
    return true;
}

bool dcScene::Add(dcEntity* entity)
{
    if (!entity || !Insert(entity, static_cast<int32_t>(NextId())))
        return false;
    dcSendSceneAdd(entity);
    return true;
}

bool dcScene::AddWithId(dcEntity* entity, int32_t id)
{
    if (!Insert(entity, id))
        return false;
    dcSendSceneAdd(entity);
    return true;
}

void dcSendSceneAdd(dcEntity* entity)
{
    if (!entity)
        return;
    dcEntity* self = entity;
    entity->HandleMessage(dcMsgSceneAdd, &self, 1, 0);
}

void dcScene::Remove(dcEntity* entity)
{
    // A destroyed entity has already left; taking it out again would clear
    // the scene pointer that guards its pending deletion. An entity of
    // another scene (or of none) is not ours to take out: clearing its scene
    // pointer would leave that scene holding it after it is deleted.
    if (!entity || entity->m_scene != this || IsPending(entity))
        return;
    TakeOut(entity, false);
}

void dcScene::TakeOut(dcEntity* entity, bool queued)
{
    dcEntity* self = entity;
    entity->HandleMessage(dcMsgSceneDel, &self, 1, 0);
    // The entity destroyed itself on hearing it leaves: DeferDelete has done
    // the whole removal, and the scene pointer must keep naming this scene.
    if (!queued && IsPending(entity))
        return;
    for (int32_t i = 0; i < m_listeners.Count(); ++i)
        m_listeners[i]->OnRemove(entity);
    m_entities.Erase(static_cast<uint32_t>(entity->m_id), entity);
    entity->m_scene = nullptr;
    // Top-bit ids are not kept outside a scene.
    if (static_cast<uint32_t>(entity->m_id) & kTopBit)
        entity->m_id = 0;
}

void dcScene::Unregister(dcEntity* entity)
{
    for (int32_t i = 0; i < m_listeners.Count(); ++i)
        m_listeners[i]->OnDestroy(entity);
    m_entities.Erase(static_cast<uint32_t>(entity->m_id), entity);
    // Destroyed and then deleted outright: it must not be deleted again.
    int32_t pending = m_pending.IndexOf(entity);
    if (pending >= 0)
        m_pending.RemoveAt(pending);
}

void dcScene::DeferDelete(dcEntity* entity)
{
    if (!entity || IsPending(entity))
        return;
    // Queued before Remove, so an entity that destroys itself again while it
    // hears "dcSceneDel" is found pending and ignored.
    m_pending.Add(entity);
    TakeOut(entity, true);
    entity->m_scene = this;
}

void dcScene::DestroyById(int32_t id)
{
    if (dcEntity* entity = Find(id))
        DeferDelete(entity);
}

int32_t dcScene::Broadcast(int32_t id, void* payload, int32_t size, int32_t extra)
{
    ++m_broadcastDepth;
    // Chosen first, so that the HandleMessage of each hits its class's cache
    // and so that handlers may add and remove entities freely.
    dcArray<dcEntity*> receivers;
    for (const auto& [key, entity] : m_entities) {
        if (entity->HandlesMessage(id))
            receivers.Add(entity);
    }
    int32_t handled = 0;
    {
        dcDeliveryList delivery(receivers.Data(), receivers.Count());
        for (int32_t i = 0; i < receivers.Count(); ++i) {
            dcEntity* entity = receivers[i]; // null once deleted meanwhile
            if (entity && entity->HandleMessage(id, payload, size, extra))
                ++handled;
        }
    }
    if (--m_broadcastDepth == 0)
        FlushDeletions();
    return handled;
}

void dcScene::FlushDeletions()
{
    while (m_pending.Count() > 0) {
        const int32_t last = m_pending.Count() - 1;
        dcEntity* entity = m_pending[last];
        entity->m_scene = nullptr;
        m_pending.RemoveAt(last);
        delete entity;
    }
}

void dcScene::AddListener(dcSceneListener* listener)
{
    if (!listener)
        return;
    // A listener follows one scene; leaving the old one's array keeps that
    // scene from calling it after it is deleted.
    if (listener->m_scene && listener->m_scene != this)
        listener->m_scene->RemoveListener(listener);
    listener->m_scene = this;
    if (m_listeners.IndexOf(listener) < 0)
        m_listeners.Add(listener);
    ReplayTo(listener);
}

bool dcScene::RemoveListener(dcSceneListener* listener)
{
    int32_t i = m_listeners.IndexOf(listener);
    if (i < 0)
        return false;
    m_listeners.RemoveAt(i);
    if (listener->m_scene == this)
        listener->m_scene = nullptr;
    return true;
}

void dcScene::ReplayTo(dcSceneListener* listener)
{
    listener->Clear();
    for (const auto& [key, entity] : m_entities)
        listener->OnAdd(entity);
}

void dcScene::MoveAllTo(dcScene* other)
{
    if (!other || other == this)
        return;
    // The other scene's own entities: its listeners knew them, ours did not.
    dcArray<dcEntity*> theirs;
    for (const auto& [key, entity] : other->m_entities)
        theirs.Add(entity);
    const std::vector<dcEntityMap::Entry> mine(m_entities.begin(), m_entities.end());
    for (const auto& [key, entity] : mine) {
        // An entity the other scene refuses (its id is taken there) stays here.
        entity->m_scene = nullptr;
        if (other->Insert(entity, static_cast<int32_t>(other->MovedInId(key))))
            m_entities.Erase(key, entity);
        else
            entity->m_scene = this;
    }
    // A client's counter stands among its own ids: a host going on from there
    // would hand out ids that its clients make for themselves.
    if (other->m_nextId < m_nextId && m_nextId < kDerivedIdBase)
        other->m_nextId = m_nextId;
    // The dropped listeners will hear nothing more of the other scene's
    // entities, so they must not keep pointers to them.
    for (dcSceneListener* listener : other->m_listeners) {
        if (listener->m_scene == other)
            listener->m_scene = nullptr;
        listener->Clear();
    }
    other->m_listeners = m_listeners;
    // The moved listeners name their new scene, so a later AddMessage replays
    // the right entities and deleting this scene leaves them intact. They
    // learn of the entities that were already there and forget those that
    // stayed behind, whose deletion they would otherwise never hear of.
    for (dcSceneListener* listener : other->m_listeners) {
        listener->m_scene = other;
        for (const auto& [key, entity] : m_entities)
            listener->OnRemove(entity);
        for (dcEntity* entity : theirs)
            listener->OnAdd(entity);
    }
    m_listeners.Clear();
}

void dcScene::DumpEntities() const
{
    struct Row {
        int32_t classId;
        int32_t count;
        const dcEntity* first; // names the row
    };
    dcLogger* log = dcGetLogger();
    dcLogger::Print(log, "^1EntityDump list (%d entities active)", Count());
    dcArray<Row> rows;
    for (const auto& [key, entity] : m_entities) {
        const int32_t classId = entity->GetClassId();
        int32_t r = 0;
        while (r < rows.Count() && rows[r].classId != classId)
            ++r;
        if (r == rows.Count())
            rows.Add({classId, 1, entity});
        else
            ++rows[r].count;
    }
    dcLogger::Print(log, "^1EntityDump stats (%d types active)", rows.Count());
    for (const Row& row : rows) {
        dcLogger::Print(log, "EntityType: Name = %s", row.first->GetClassName().c_str());
        dcLogger::Print(log, "EntityType: Count = %d", row.count);
        dcLogger::Print(log, "%s", "");
    }
    dcLogger::Print(log, "^1EntityDump complete (%d entities active) (%d types active)", Count(), rows.Count());
}

dcEntity* dcScene::Find(int32_t id) const
{
    if (id == 0)
        return nullptr;
    return m_entities.Find(static_cast<uint32_t>(id));
}
