// The receiving part of every object that takes messages. An object holds a
// dcEntity part (often as a second base) and a per-class dcMessageMap; a
// dcScene registers the part under an instance id.
#pragma once

#include "engine/core/dcClassInfo.h"
#include "engine/core/dcMessageMap.h"
#include "engine/core/dcString.h"

#include <cstdint>

class dcScene;

class dcEntity {
public:
    dcEntity() = default;
    // Leaves the scene it is in (listeners get OnDestroy, the id is freed)
    // and drops out of every broadcast now running.
    virtual ~dcEntity();
    dcEntity(const dcEntity&) = delete;
    dcEntity& operator=(const dcEntity&) = delete;

    // A new handle to the class's static name.
    virtual dcString GetClassName() const = 0;
    virtual int32_t GetClassId() const = 0;
    virtual bool HandlesMessage(int32_t id) const = 0;
    // True when some handler took the message. Size is what the sender
    // states (a count locally, the byte length of a network record); extra is
    // 0 locally and the sending client's id on a host.
    virtual bool HandleMessage(int32_t id, void* payload, int32_t size, int32_t extra) = 0;
    // Where HandleMessage would send the message: true, with the route,
    // when the first handler it reaches never declines, so that calling that
    // handler with the owner is all HandleMessage does. A group keeps the
    // routes of its members for the message it sends every step.
    virtual bool RouteMessage(int32_t id, dcMessageRoute& route);

    // Deletion through the scene: deferred until its next outermost broadcast
    // ends. An entity outside any scene is deleted at once.
    void Destroy();
    // Leaves the scene without being deleted: what most entities do on
    // "dcGameReset". Nothing when it is in no scene.
    void RemoveSelf();

    dcScene* GetScene() const { return m_scene; }
    int32_t GetInstanceId() const { return m_id; }

private:
    friend class dcScene;

    dcScene* m_scene = nullptr;
    int32_t m_id = 0;
};

// The end of every class's lookup chain: nothing is handled here. The slots
// stay pure so that each concrete class must declare itself.
inline bool dcEntity::HandlesMessage(int32_t) const
{
    return false;
}

inline bool dcEntity::HandleMessage(int32_t, void*, int32_t, int32_t)
{
    return false;
}

inline bool dcEntity::RouteMessage(int32_t, dcMessageRoute&)
{
    return false;
}

// Entities a broadcast is walking. Deleting an entity clears it from every
// list still being walked, so the broadcast skips it rather than calling
// freed memory. Lists nest (a handler may broadcast again); the innermost is
// on top.
class dcDeliveryList {
public:
    dcDeliveryList(dcEntity** entities, int32_t count);
    ~dcDeliveryList();
    dcDeliveryList(const dcDeliveryList&) = delete;
    dcDeliveryList& operator=(const dcDeliveryList&) = delete;

    // Clears every slot holding entity in every list of this thread.
    static void Forget(const dcEntity* entity);

private:
    dcEntity** m_entities;
    int32_t m_count;
    dcDeliveryList* m_outer;
};

// First in the body of a class that receives messages: its class info, its
// message map and the four dcEntity operations. Leaves the access private.
#define DC_DECLARE_ENTITY(Class)                                                       \
public:                                                                                \
    static dcClassInfo s_classInfo;                                                    \
    static dcMessageMap s_messageMap;                                                  \
    dcString GetClassName() const override;                                            \
    int32_t GetClassId() const override;                                               \
    bool HandlesMessage(int32_t id) const override;                                    \
    bool HandleMessage(int32_t id, void* payload, int32_t size, int32_t extra) override; \
    bool RouteMessage(int32_t id, dcMessageRoute& route) override;                     \
                                                                                       \
private:                                                                               \
    using dcMapOwner = Class

// In the class's .cpp: defines what DC_DECLARE_ENTITY declared. Base is the
// nearest base with a message map, or dcEntity. Lookups try the class's own
// table, then Base's chain.
#define DC_DEFINE_ENTITY(Class, Base) DC_DEFINE_ENTITY_AS(Class, Base, #Class)

// The same for the client and server forms ("dcTrams_S"): own name, the id
// of IdName ("dcTrams").
#define DC_DEFINE_ENTITY_AS(Class, Base, IdName)                                             \
    dcClassInfo Class::s_classInfo(#Class, IdName);                                          \
    constinit dcMessageMap Class::s_messageMap;                                              \
    dcString Class::GetClassName() const { return s_classInfo.name; }                        \
    int32_t Class::GetClassId() const { return s_classInfo.id; }                             \
    bool Class::HandlesMessage(int32_t id) const                                             \
    {                                                                                        \
        return s_messageMap.Handles(id) || Base::HandlesMessage(id);                         \
    }                                                                                        \
    bool Class::HandleMessage(int32_t id, void* payload, int32_t size, int32_t extra)        \
    {                                                                                        \
        return s_messageMap.Dispatch(this, id, payload, size, extra)                         \
            || Base::HandleMessage(id, payload, size, extra);                                \
    }                                                                                        \
    bool Class::RouteMessage(int32_t id, dcMessageRoute& route)                              \
    {                                                                                        \
        dcMessageHandler handler = nullptr;                                                  \
        bool always = false;                                                                 \
        if (!s_messageMap.Route(id, handler, always))                                        \
            return Base::RouteMessage(id, route);                                            \
        if (!always)                                                                         \
            return false;                                                                    \
        route.handler = handler;                                                             \
        route.owner = this;                                                                  \
        return true;                                                                         \
    }
