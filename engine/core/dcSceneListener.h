// An object told about every entity entering and leaving a dcScene; the
// scene replays its entities to a listener when it is attached.
// dcEntityGroup is the one kind the engine uses.
#pragma once

#include "engine/core/dcArray.h"

#include <cstdint>

class dcEntity;
class dcScene;

class dcSceneListener {
public:
    dcSceneListener() = default;
    // Detaches from the scene it is attached to, so the scene never calls a
    // deleted listener (defined with the scene).
    virtual ~dcSceneListener();
    dcSceneListener(const dcSceneListener&) = delete;
    dcSceneListener& operator=(const dcSceneListener&) = delete;

    // The entity entered the scene.
    virtual void OnAdd(dcEntity* entity) = 0;
    // The entity left through dcScene::Remove or dcScene::DeferDelete.
    virtual void OnRemove(dcEntity* entity) = 0;
    // The entity is being deleted while in the scene; its own class's part is
    // already gone, so it must not be asked anything.
    virtual void OnDestroy(dcEntity* entity) = 0;
    // Forgets every entity (before a replay).
    virtual void Clear() {}
    // Number of receivers whose HandleMessage returned true.
    virtual int32_t Broadcast(int32_t /*id*/, void* /*payload*/, int32_t /*size*/, int32_t /*extra*/)
    {
        return 0;
    }

    dcScene* GetScene() const { return m_scene; }

protected:
    friend class dcScene;

    dcScene* m_scene = nullptr;
    dcArray<int32_t> m_messageIds;
};
