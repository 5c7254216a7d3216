// The entities of a scene that handle any of a chosen set of messages, kept
// so that frequent broadcasts ("dcUpdate", "dcRender", "dcUserInput") visit
// only them. Attach it with dcScene::AddListener.
#pragma once

#include "engine/core/dcArray.h"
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
    void Clear() override { m_members.Clear(); }
    // Sends to the members of the moment it starts, in joining order; one
    // that joins meanwhile does not receive it, one deleted meanwhile is
    // skipped. Does not flush the scene's deletions.
    int32_t Broadcast(int32_t id, void* payload, int32_t size, int32_t extra) override;

    int32_t Count() const { return m_members.Count(); }
    dcEntity* Member(int32_t i) const { return m_members[i]; }
    int32_t MessageCount() const { return m_messageIds.Count(); }

private:
    bool Wants(const dcEntity* entity) const;

    dcArray<dcEntity*> m_members;
};
