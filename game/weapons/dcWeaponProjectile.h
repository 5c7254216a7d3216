// What the rocket and the homing missile share: a pooled sphere that flies
// with the world's physics steps, is drawn from the world's late-render
// list, hums with a looping voice, never hits the car that launched it and
// explodes on contact or when its life runs out. The flight, the contact
// rules and the explosion are each class's own.
#pragma once

#include "engine/core/dcVector.h"
#include "engine/physics/dcCollisionHandler.h"
#include "engine/physics/dcPhysicsShapes.h"
#include "engine/physics/dcPhysicsWorld.h"
#include "game/weapons/dcCarWeapon.h"
#include "game/weapons/dcLockOnRay.h"
#include "game/world/dcWorldRenderable.h"

#include <cstdint>

class dcEntity;
class dcMesh;
class dcParticleEmitter;
class dcWorld;

// The particle makers the projectiles' trails take from; the effects
// install them with the game layer and take them away with it.
struct dcWeaponParticles {
    dcParticleEmitter* fire = nullptr;
    dcParticleEmitter* smoke = nullptr;
};
dcWeaponParticles& dcGetWeaponParticles();

class dcWeaponProjectile : public dcWorldRenderable,
                           public dcPhysicsStepListener,
                           public dcPhysicsSphere,
                           public dcCollisionHandler {
public:
    // Rockets and missiles; they collide with the world, vehicles and
    // pedestrians.
    static constexpr uint32_t kCategory = 288;
    static constexpr uint32_t kCollide = 7;
    static constexpr float kTopSpeed = 5000.0f;

    ~dcWeaponProjectile() override;

    // Step listener: the sphere joins and leaves the physics world with it.
    void OnAdd(dcPhysicsWorld* world) override;
    void OnRemove(dcPhysicsWorld* world) override;

    const dcVector3& GetHeading() const { return m_heading; }
    const dcVector3& GetDirection() const { return m_direction; }
    float GetSpeed() const { return m_speed; }
    float GetLife() const { return m_life; }
    bool HasExploded() const { return m_exploded; }
    dcPhysicsGeom* GetOwnerGeometry() const { return m_owner.geometry; }
    dcWeaponVoice& GetLoopVoice() { return m_loop; }
    // The layer is going: the voice goes with its device.
    void ReleaseDeviceResources() { m_loop.Release(); }

protected:
    dcWeaponProjectile(const char* loopSound);

    // A share of the length of the model's half extents; a unit for a model
    // that is missing (it has no extents), so the projectile still hits.
    static float RadiusOf(const dcMesh* mesh, float share);
    // Placed and on its way: on the world's step and late-render list, the
    // loop voice playing. False without a world.
    bool Launch(dcPhysicsGeom* owner, const dcVector3& position, const dcVector3& direction,
                const dcVector3& heading, float speed);
    // Off the world's step and list, the loop voice stopped.
    void Land();

    // The launching car's entity while it is still in its scene (the damage
    // and the explosion are blamed on it), else none.
    dcEntity* Source() const { return m_owner.Entity(); }
    // The owner geometry while its entity is alive, for the explosion.
    dcPhysicsGeom* LiveOwner() const { return m_owner.Get(); }
    // Particles from the maker along the flight: p + direction x u(0, 0.1),
    // thrown up and about at 25 units a second.
    void Trail(dcParticleEmitter* maker, const dcVector3& p);
    // The sphere's orientation from the direction of flight.
    void Orient(bool lookDirection);
    void MoveVoice();

    dcVector3 m_heading = {0.0f, 0.0f, -1.0f};
    dcVector3 m_direction = {0.0f, 0.0f, -1.0f};
    float m_speed = 0.0f;
    dcWeaponTarget m_owner;
    float m_life = 0.0f;
    float m_trailTimer = 0.0f;
    bool m_exploded = false;
    dcWeaponVoice m_loop;
    dcWorld* m_world = nullptr;
};
