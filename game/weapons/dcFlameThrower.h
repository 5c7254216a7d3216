// The flamer's ring of fire around its car: while lit, seven streams turning
// at 10 radians a second throw flame particles (1400 a second, seen) and
// damage spheres (350 a second, unseen) that burn what they touch. Once put
// out it steps on until what it made has died.
#pragma once

#include "engine/core/dcQuaternion.h"
#include "engine/core/dcVector.h"
#include "engine/physics/dcCollisionHandler.h"
#include "engine/physics/dcPhysicsShapes.h"
#include "engine/physics/dcPhysicsWorld.h"
#include "game/weapons/dcCarWeapon.h"
#include "game/weapons/dcWeaponTarget.h"
#include "game/particles/dcParticle.h"
#include "game/world/dcWorldRenderable.h"

#include <cstdint>
#include <memory>
#include <vector>

class dcWorld;

class dcFlameParticle : public dcParticle {
public:
    dcFlameParticle();
    int8_t spin = 0;
};

class dcFlameSphere : public dcPhysicsSphere, public dcCollisionHandler {
public:
    static constexpr float kRadius = 10.0f;
    static constexpr uint32_t kCategory = 16;
    static constexpr uint32_t kCollide = 4;
    static constexpr uint32_t kPedestrianBit = 0x1000;
    static constexpr float kDamage = 2.5f;

    dcFlameSphere();
    bool Cull(dcPhysicsGeom* geometry, dcPhysicsGeom* other) override;
    bool OnContact(dcPhysicsGeom* geometry, dcPhysicsGeom* other, dcVector3& position, dcVector3& normal,
                   float& depth) override;

    // The car's chassis, held by the car: a sphere that outlives its car
    // blames nobody for what it burns.
    dcWeaponTarget owner;
    dcVector3 velocity = {0.0f, 0.0f, 0.0f};
    float life = 0.0f;
};

class dcFlameThrower : public dcPhysicsStepListener, public dcWorldRenderable {
public:
    static constexpr int32_t kStreams = 7;
    static constexpr float kSpinRate = 10.0f;
    static constexpr float kParticleEvery = 0.005f;
    static constexpr float kSphereEvery = 0.02f;
    static constexpr float kSpeed = 500.0f;
    static constexpr float kSphereLife = 0.5f;
    static constexpr float kFade = 0.75f;

    dcFlameThrower();
    ~dcFlameThrower() override;

    // On a car (its chassis geometry): stepping in the game world, drawn
    // from its late list.
    void Attach(dcPhysicsGeom* ownerGeometry);
    // Off the car: put out; steps on until its particles and spheres died.
    void Detach();
    void Light();
    void Follow(const dcVector3& position, const dcQuaternion& orientation, const dcVector3& velocity);

    void OnStep(dcPhysicsWorld* world, float dt) override;
    void Render(dcCamera* camera) override;

    bool IsBurning() const { return m_burning; }
    bool IsStepping() const { return m_gameWorld != nullptr; }
    const std::vector<dcFlameParticle*>& Particles() const { return m_activeParticles; }
    const std::vector<dcFlameSphere*>& Spheres() const { return m_activeSpheres; }
    // Made since the start.
    int64_t particlesMade = 0;
    int64_t spheresMade = 0;
    dcWeaponVoice& LoopVoice() { return m_loopVoice; }
    dcWeaponVoice& StartVoice() { return m_startVoice; }

    // Every flame leaves its world (the game layer is going).
    static void ShutdownAll();

private:
    void Unregister();

    dcWeaponVoice m_startVoice;
    dcWeaponVoice m_loopVoice;
    float m_spin = 0.0f;
    float m_particleCredit = 0.0f;
    float m_sphereCredit = 0.0f;
    std::vector<std::unique_ptr<dcFlameParticle>> m_particles;
    std::vector<dcFlameParticle*> m_freeParticles;
    std::vector<dcFlameParticle*> m_activeParticles;
    std::vector<std::unique_ptr<dcFlameSphere>> m_spheres;
    std::vector<dcFlameSphere*> m_freeSpheres;
    std::vector<dcFlameSphere*> m_activeSpheres;
    dcWeaponTarget m_owner;
    bool m_burning = false;
    bool m_attached = false;
    dcVector3 m_position = {0.0f, 0.0f, 0.0f};
    dcQuaternion m_orientation = {0.0f, 0.0f, 0.0f, 1.0f};
    dcVector3 m_velocity = {0.0f, 0.0f, 0.0f};
    dcWorld* m_gameWorld = nullptr;
};
