#include "game/weapons/dcWeaponTarget.h"

#include "engine/core/dcEntity.h"
#include "engine/core/dcScene.h"
#include "engine/core/dcSceneListener.h"
#include "engine/physics/dcPhysicsGeom.h"

#include <unordered_map>
#include <vector>

namespace {

// One per scene that holds a watched entity: it hears every entity leave or
// die there and forgets it. The scene lets go of its listeners when it is
// deleted or its entities move on, so a watch without a scene knows nothing
// any more. Watches are never deleted: a hold may name one for as long as
// it likes, and one left without a scene serves the next scene.
class SceneWatch : public dcSceneListener {
public:
    void OnAdd(dcEntity*) override {}
    void OnRemove(dcEntity* entity) override { m_stays.erase(entity); }
    void OnDestroy(dcEntity* entity) override { m_stays.erase(entity); }
    void Clear() override { m_stays.clear(); }

    uint64_t Stay(const dcEntity* entity)
    {
        static uint64_t serial = 0;
        auto [it, added] = m_stays.try_emplace(entity, 0);
        if (added)
            it->second = ++serial;
        return it->second;
    }
    bool Holds(const dcEntity* entity, uint64_t stay) const
    {
        if (!GetScene())
            return false;
        auto it = m_stays.find(entity);
        return it != m_stays.end() && it->second == stay;
    }

private:
    std::unordered_map<const dcEntity*, uint64_t> m_stays;
};

std::vector<SceneWatch*>& Watches()
{
    static auto* watches = new std::vector<SceneWatch*>;
    return *watches;
}

SceneWatch* WatchOf(dcScene* scene)
{
    SceneWatch* idle = nullptr;
    for (SceneWatch* watch : Watches()) {
        if (watch->GetScene() == scene)
            return watch;
        if (!idle && !watch->GetScene())
            idle = watch;
    }
    if (!idle) {
        idle = new SceneWatch;
        Watches().push_back(idle);
    }
    // Attaching clears what it knew of its last scene.
    scene->AddListener(idle);
    return idle;
}

} // namespace

dcWeaponTarget dcWeaponTarget::Of(dcPhysicsGeom* geometry)
{
    return Of(geometry, geometry ? geometry->GetOwner() : nullptr);
}

dcWeaponTarget dcWeaponTarget::Of(dcPhysicsGeom* geometry, dcEntity* owner)
{
    dcWeaponTarget t;
    t.geometry = geometry;
    t.entity = owner;
    dcScene* scene = owner ? owner->GetScene() : nullptr;
    // One already taken out (a deletion pending) is gone for the weapons.
    if (!scene || scene->Find(owner->GetInstanceId()) != owner)
        return t;
    SceneWatch* watch = WatchOf(scene);
    t.watch = watch;
    t.stay = watch->Stay(owner);
    return t;
}

dcEntity* dcWeaponTarget::Entity() const
{
    const auto* watch = static_cast<const SceneWatch*>(this->watch);
    return entity && watch && watch->Holds(entity, stay) ? entity : nullptr;
}

dcPhysicsGeom* dcWeaponTarget::Get() const
{
    if (!geometry)
        return nullptr;
    if (!entity)
        return geometry;
    return Entity() ? geometry : nullptr;
}
