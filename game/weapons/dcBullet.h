// A chain-gun bullet: resolved on its first update by one long ray from the
// muzzle (the nearest thing hit takes it: the static world gets a hole,
// smoke and maybe a ricochet whine near the viewer; anything that belongs
// to an entity takes damage), while a tracer flies 10000 units along its
// line for one second. Bullets are entities of the game scene, pooled.
#pragma once

#include "engine/core/dcEntity.h"
#include "engine/core/dcVector.h"
#include "engine/physics/dcCollisionHandler.h"
#include "game/weapons/dcWeaponTarget.h"

#include <cstdint>
#include <vector>

class dcPhysicsGeom;
struct dcRenderParams;

class dcBullet : public dcEntity, public dcCollisionHandler {
    DC_DECLARE_ENTITY(dcBullet);

public:
    static constexpr float kRange = 10000.0f;
    static constexpr float kLife = 1.0f;
    static constexpr float kDamage = 5.0f;
    // The ray meets the static world (1) and vehicles and pedestrians (4).
    static constexpr uint32_t kRayCategory = 160;
    static constexpr uint32_t kRayCollide = 7;
    // The whine is heard where the reflected path passes within this
    // squared distance of the listener.
    static constexpr float kWhineReachSq = 1000.0f;

    dcBullet();
    ~dcBullet() override;

    // From the free list (or new), into the game scene; null without one.
    // The owner is the firing car's chassis, held by the car: a bullet that
    // outlives its car blames nobody for its hit.
    static dcBullet* Spawn(dcPhysicsGeom* owner, const dcVector3& start, const dcVector3& direction, float damage);
    // The ray, the tracer, the hole decals and the whines; nothing when
    // made for this world already.
    static void LoadResources();
    // Every live bullet leaves its scene; the shared resources go (the game
    // layer is going).
    static void Shutdown();

    void OnUpdate(float* dt);
    void OnRender(dcRenderParams* params);
    bool Cull(dcPhysicsGeom* geometry, dcPhysicsGeom* other) override;
    bool OnContact(dcPhysicsGeom* geometry, dcPhysicsGeom* other, dcVector3& position, dcVector3& normal,
                   float& depth) override;

    dcPhysicsGeom* HitGeometry() const { return m_hitGeometry; }
    const dcVector3& HitPoint() const { return m_hitPoint; }
    float Age() const { return m_age; }

    static int32_t LiveCount();
    static int32_t Whines();
    static int32_t TracerDraws();
    static int32_t Holes();
    // The ricochet test against the last listener point.
    static void Ricochet(const dcVector3& point, const dcVector3& reflected);
    static void SetListener(const dcVector3& point);

private:
    void Resolve();
    void Release();

    dcWeaponTarget m_owner;
    float m_age = 0.0f;
    dcVector3 m_start = {0.0f, 0.0f, 0.0f};
    dcVector3 m_direction = {0.0f, 0.0f, -1.0f};
    float m_damage = 1.0f;
    dcPhysicsGeom* m_hitGeometry = nullptr;
    float m_hitDistance = 1e9f;
    dcVector3 m_hitPoint = {0.0f, 0.0f, 0.0f};
    dcVector3 m_hitNormal = {0.0f, 1.0f, 0.0f};
    bool m_live = false;
};
