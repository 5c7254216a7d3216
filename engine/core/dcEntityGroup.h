// The entities of a scene that handle any of a chosen set of messages, kept
// so that frequent broadcasts ("dcUpdate", "dcRender", "dcUserInput") visit
// only them. Attach it with dcScene::AddListener.
#pragma once

#include "engine/core/dcArray.h"
#include "engine/core/dcMessageMap.h"
#include "engine/core/dcSceneListener.h"

#include <cstdint>

class dcEntityGroup : public dcSceneListener {
public:
    dcEntityGroup() = default;
    ~dcEntityGroup() override = default;

    // Adds a message to the set; an attached group is refilled from its scene.
    void AddMessage(int32_t id);

    // Joins once, when it handles any of the group's messages.
    void OnAdd(dcEntity* entity) override;
    void OnRemove(dcEntity* entity) override;
    void OnDestroy(dcEntity* entity) override;
    void Clear() override
    {
        m_members.Clear();
        m_routes.Clear();
    }
    // Sends to the members of the moment it starts, in joining order; one
    // that joins meanwhile does not receive it, one deleted meanwhile is
    // skipped. Does not flush the scene's deletions.
    int32_t Broadcast(int32_t id, void* payload, int32_t size, int32_t extra) override;

    int32_t Count() const { return m_members.Count(); }
    dcEntity* Member(int32_t i) const { return m_members[i]; }
    int32_t MessageCount() const { return m_messageIds.Count(); }

private:
    bool Wants(const dcEntity* entity) const;
    // The member's route for the group's first message, or none (null
    // handler): found when it joins, and again for every member once any
    // class has bound a message since.
    dcMessageRoute RouteOf(dcEntity* entity) const;

    dcArray<dcEntity*> m_members;
    // Per member, in the same order: the first message goes straight to the
    // handler, without the lookup through the class's tables each time.
    dcArray<dcMessageRoute> m_routes;
    // The tables' generation the routes were all found in; a broadcast
    // finds them again when a class has bound a message since.
    uint32_t m_routesGeneration = 0;
};
