// The homing missile: it leaves the car's missile mount, bends toward its
// heading (slightly below the car's line of sight) or, with a target, steers
// at it ever harder as it closes in; it speeds up toward 5000 units a
// second, trails fire, and on contact deals 500 damage and a large
// explosion; after 10 s it explodes where it is. Missiles come from a pool
// and go back to it.
#pragma once

#include "game/weapons/dcWeaponProjectile.h"

#include <vector>

class dcMesh;

class dcHomingMissile : public dcWeaponProjectile {
public:
    static constexpr float kLife = 10.0f;
    static constexpr float kDamage = 500.0f;

    dcHomingMissile();
    ~dcHomingMissile() override;

    // Launches one missile from the pool in the game layer's world, homing
    // on the target geometry (none: it flies its heading); null without a
    // world.
    static dcHomingMissile* Spawn(dcPhysicsGeom* owner, const dcVector3& position, const dcVector3& direction,
                                  const dcVector3& heading, float speed, dcPhysicsGeom* target);
    static void Release(dcHomingMissile* missile);
    static void ReleaseAll();
    static void LoadShared();
    static void Shutdown();
    static dcMesh* Mesh();
    static const std::vector<dcHomingMissile*>& Active();
    static const std::vector<dcHomingMissile*>& Free();

    // Explosions made since the start (tests count them).
    static int32_t Explosions();

    void Render(dcCamera* camera) override;
    void OnStep(dcPhysicsWorld* world, float dt) override;
    // Only its launcher is passed through.
    bool Cull(dcPhysicsGeom* geometry, dcPhysicsGeom* other) override;
    bool OnContact(dcPhysicsGeom* geometry, dcPhysicsGeom* other, dcVector3& position, dcVector3& normal,
                   float& depth) override;

    // The target while its entity lives; a destroyed target is let go and
    // the missile flies on along its heading.
    dcPhysicsGeom* GetTarget() const { return m_target.Get(); }
    void Explode(const dcVector3& position);

private:
    dcWeaponTarget m_target;
};
