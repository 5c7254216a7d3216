// The registry of entities by instance id: hands out ids, tells entities and
// listeners when they enter and leave, broadcasts messages and delays the
// deletion of destroyed entities until no broadcast of it is running.
// dcClientScene and dcServerScene are its network forms.
#pragma once

#include "engine/core/dcArray.h"
#include "engine/core/dcEntity.h"
#include "engine/core/dcEntityMap.h"
#include "engine/core/dcSceneListener.h"

#include <cstdint>

// Sent to an entity entering through Add or AddWithId (payload: a pointer to
// the entity pointer, size 1) and leaving through Remove or DeferDelete.
extern const int32_t dcMsgSceneAdd;
extern const int32_t dcMsgSceneDel;

class dcScene {
public:
    // Walked in ascending (unsigned) id order as (id, entity) pairs.
    using EntityMap = dcEntityMap;

    dcScene() = default;
    // Does not own its entities: those still in it are detached (scene
    // pointer cleared) and kept; those destroyed and still pending are
    // deleted, as was asked of them. Attached listeners are detached.
    virtual ~dcScene();
    dcScene(const dcScene&) = delete;
    dcScene& operator=(const dcScene&) = delete;

    // The id Add hands out next.
    virtual uint32_t NextId() = 0;

    // Registers the entity under id without any message and tells the
    // listeners; raises the next id past id. An id that is already taken, an
    // entity that is already in a scene, or one that was destroyed, is
    // refused with a log line and nothing changes.
    bool Insert(dcEntity* entity, int32_t id);
    // Room for about more entities to come (a script dump makes thousands at
    // once), so the index does not grow step by step meanwhile.
    void Reserve(int32_t more) { m_entities.Reserve(more > 0 ? static_cast<size_t>(more) : 0); }
    // Insert under NextId(), then "dcSceneAdd".
    bool Add(dcEntity* entity);
    // Insert under an id from elsewhere (a network record, a script dump),
    // then "dcSceneAdd".
    bool AddWithId(dcEntity* entity, int32_t id);
    // Ids in [kDerivedIdBase, kDerivedIdEnd) are derived by every machine
    // alike from an id the scene handed out (a car's horn from its car's);
    // inserting one leaves the counter where it is, so that the counter
    // never walks into the range.
    static constexpr uint32_t kDerivedIdBase = 0x40000000u;
    static constexpr uint32_t kDerivedIdEnd = 0x80000000u;
    // Takes the entity out without deleting it: "dcSceneDel", listeners'
    // OnRemove, id freed, scene pointer cleared. The entity keeps its id,
    // except that an id with the top bit set becomes 0. Nothing for an
    // entity already destroyed or not in this scene.
    void Remove(dcEntity* entity);
    // Called by the entity's destructor: listeners' OnDestroy, id freed. No
    // message: the entity is half gone.
    void Unregister(dcEntity* entity);
    // Removes the entity now and deletes it when the next outermost broadcast
    // ends. Its scene pointer keeps naming this scene meanwhile, so a second
    // Destroy lands here and is ignored.
    void DeferDelete(dcEntity* entity);
    // DeferDelete of the entity under id; nothing for 0 or a free id.
    void DestroyById(int32_t id);

    // Sends the message to every entity that handles it, in ascending id
    // order; returns how many took it. Entities are chosen before the first
    // call: one added meanwhile does not receive it, one removed meanwhile
    // still does, one deleted meanwhile is skipped.
    int32_t Broadcast(int32_t id, void* payload, int32_t size, int32_t extra);
    // Deletes every pending entity, last queued first.
    void FlushDeletions();

    // Attaches the listener and replays every entity to it.
    void AddListener(dcSceneListener* listener);
    // Detaches without telling the listener anything; false when absent.
    bool RemoveListener(dcSceneListener* listener);
    // Clear, then OnAdd for every entity in ascending id order.
    void ReplayTo(dcSceneListener* listener);

    // Moves every entity (under the id other gives it, MovedInId: its own
    // but in a client scene) and every listener to other, which drops (and
    // clears) its own listeners; the moved listeners also take in the
    // entities other already held. An entity whose id is taken there stays
    // here, and the moved listeners let it go. Pending deletions stay here.
    // Other's counter goes on past ours, unless ours counts a client's own
    // ids (the derived range), which are no count for another scene.
    void MoveAllTo(dcScene* other);

    // Logs the entity count and a count per class, in order of first
    // appearance.
    void DumpEntities() const;

    // The entity under id; null for 0 and for a free id.
    dcEntity* Find(int32_t id) const;
    int32_t Count() const { return static_cast<int32_t>(m_entities.size()); }
    const EntityMap& Entities() const { return m_entities; }
    int32_t ListenerCount() const { return m_listeners.Count(); }
    int32_t PendingCount() const { return m_pending.Count(); }
    bool IsBroadcasting() const { return m_broadcastDepth > 0; }
    uint32_t GetNextId() const { return m_nextId; }

    // The receiver of network records addressed to the scene itself; not
    // owned.
    dcEntity* GetDefaultReceiver() const { return m_defaultReceiver; }
    void SetDefaultReceiver(dcEntity* receiver) { m_defaultReceiver = receiver; }

protected:
    // The id an entity that MoveAllTo brings here takes: the one it had.
    virtual uint32_t MovedInId(uint32_t id) { return id; }

    // Each network scene sets its own start.
    uint32_t m_nextId = 0;

private:
    // Remove's work; queued when DeferDelete has already queued the entity.
    void TakeOut(dcEntity* entity, bool queued);
    bool IsPending(const dcEntity* entity) const { return m_pending.IndexOf(const_cast<dcEntity*>(entity)) >= 0; }

    EntityMap m_entities;
    dcArray<dcSceneListener*> m_listeners;
    dcArray<dcEntity*> m_pending;
    int32_t m_broadcastDepth = 0;
    dcEntity* m_defaultReceiver = nullptr;
};

// "dcSceneAdd" alone, for an entity inserted earlier (the script reader sends
// it once the entity's state is loaded).
void dcSendSceneAdd(dcEntity* entity);
