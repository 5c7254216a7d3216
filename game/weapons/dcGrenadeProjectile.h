// A grenade: a small bouncing body that meets only the static world (cars,
// traffic and pedestrians it passes through), clicks when it hits at most
// every quarter second, and explodes when its fuse runs out. Pooled.
#pragma once

#include "engine/core/dcString.h"
#include "engine/core/dcVector.h"
#include "engine/physics/dcCollisionHandler.h"
#include "engine/physics/dcPhysicsShapes.h"
#include "engine/physics/dcPhysicsWorld.h"
#include "game/weapons/dcCarWeapon.h"
#include "game/weapons/dcWeaponTarget.h"
#include "game/world/dcWorldRenderable.h"

#include <cstdint>
#include <memory>
#include <vector>

class dcPhysicsBody;
class dcWorld;

class dcGrenadeProjectile : public dcWorldRenderable,
                            public dcPhysicsStepListener,
                            public dcCollisionHandler,
                            public dcPhysicsSphere {
public:
    static constexpr float kRadius = 1.0f;
    static constexpr float kMass = 10.0f;
    static constexpr float kClickGap = 0.25f;
    static constexpr float kSoundGap = 0.25f;

    dcGrenadeProjectile();
    ~dcGrenadeProjectile() override;

    // From the free list (or new), rolling in the game world; null without
    // one. The owner is the launching car's collision space, held by the
    // car: a grenade that outlives its car explodes with no owner.
    static dcGrenadeProjectile* Spawn(const dcWeaponTarget& owner, const dcVector3& origin,
                                      const dcVector3& velocity, float fuse, float damageFactor);
    // Every rolling grenade back to the free list (a game's reset).
    static void ReleaseAll();
    // The game layer is going: all released, the mesh and lists let go.
    static void Shutdown();

    void OnAdd(dcPhysicsWorld* world) override;
    void OnRemove(dcPhysicsWorld* world) override;
    void OnStep(dcPhysicsWorld* world, float dt) override;
    bool OnContact(dcPhysicsGeom* geometry, dcPhysicsGeom* other, dcVector3& position, dcVector3& normal,
                   float& depth) override;
    void Render(dcCamera* camera) override;

    dcPhysicsBody* Body() const { return m_body.get(); }
    float Fuse() const { return m_fuse; }
    // The launcher's space while its car lives.
    dcPhysicsGeom* Owner() const { return m_owner.Get(); }
    dcWeaponVoice& HitVoice() { return *m_hitVoice; }

    static const std::vector<dcGrenadeProjectile*>& Active();
    static int32_t LiveCount();
    static int32_t PooledCount();
    // Explosion sounds played since the start.
    static int32_t SoundsPlayed();

private:
    void Release();

    std::unique_ptr<dcPhysicsBody> m_body;
    dcWeaponTarget m_owner;
    float m_sinceClick = 1.0f;
    float m_fuse = 0.0f;
    float m_damageFactor = 1.0f;
    std::unique_ptr<dcWeaponVoice> m_hitVoice;
    dcWorld* m_gameWorld = nullptr;
    // Where the body was after the last step, once it has taken one.
    dcVector3 m_lastAt = dcVector3Zero;
    bool m_stepped = false;
};
