// An explosion: a sphere that grows with the world's physics steps until it
// reaches its end radius, damages what it touches (geometries without a
// body, at once in every collision pass) and what it pushes (bodies, through
// the forces of its contact joints), and is drawn from the world's
// late-render list as nine nested translucent shells. Spawning one also plays
// a sound and throws debris. Wrecked cars, grenades, missiles and rockets
// spawn them; explosions come from a pool and go back to it.
#pragma once

#include "engine/core/dcString.h"
#include "engine/core/dcVector.h"
#include "engine/physics/dcCollisionHandler.h"
#include "engine/physics/dcPhysicsJoint.h"
#include "engine/physics/dcPhysicsShapes.h"
#include "engine/physics/dcPhysicsWorld.h"
#include "game/weapons/dcWeaponTarget.h"
#include "game/world/dcWorldRenderable.h"

#include <cstdint>
#include <vector>

class dcMesh;
class dcWorld;

class dcExplosion : public dcWorldRenderable,
                    public dcPhysicsStepListener,
                    public dcPhysicsSphere,
                    public dcCollisionHandler,
                    public dcPhysicsJointForce {
public:
    // Only so many explosions touch anything at once; those spawned beyond
    // grow and draw, nothing more.
    static constexpr int32_t kMaxTouching = 20;
    // The sphere's collision category and what it collides with (vehicle and
    // pedestrian bodies).
    static constexpr uint32_t kCategory = 64;
    static constexpr uint32_t kCollide = 4;

    dcExplosion();
    ~dcExplosion() override;

    // Starts an explosion in the game layer's world at the position, caused
    // by the owner geometry's entity (or nobody): the radius grows from
    // start to end, its square by `growth` per second. With the sound flag
    // the named sound plays there, or, without a name, a random
    // "Audio\Explosion*.WAV" ("Explosion.WAV" when there is none). Null
    // without a world. The owner is read now, so it must still live; the
    // explosion holds it only while its entity does.
    static dcExplosion* Spawn(dcPhysicsGeom* owner, const dcVector3& position, float startRadius, float endRadius,
                              float growth, bool playSound, const dcString& soundName);
    // The same with a damage factor other than 1.
    static dcExplosion* SpawnWithFactor(dcPhysicsGeom* owner, const dcVector3& position, float startRadius,
                                        float endRadius, float growth, float damageFactor, bool playSound,
                                        const dcString& soundName);
    // Ends one explosion: off the world's step, physics and late-render
    // list, back to the end of the free list. Nothing for one not running.
    static void Release(dcExplosion* explosion);
    // Ends every running explosion (the game layer's reset).
    static void ReleaseAll();
    // The game layer whose world the explosions ran in is going: every
    // explosion ends, and the mesh (made on its device, under its world) and
    // the sound list are let go; the next spawn looks for them again.
    static void Shutdown();

    // The nine shells, faded as the radius nears its end.
    void Render(dcCamera* camera) override;
    // Step listener: attaching puts the sphere into the physics world unless
    // kMaxTouching explosions already run; detaching takes it out.
    void OnAdd(dcPhysicsWorld* world) override;
    void OnRemove(dcPhysicsWorld* world) override;
    // Growth; reaching the end radius ends the explosion.
    void OnStep(dcPhysicsWorld* world, float dt) override;
    // Bodies that nothing may push (frozen or immovable) are left alone.
    bool Cull(dcPhysicsGeom* geometry, dcPhysicsGeom* other) override;
    // Wakes what it touches, damages a bodiless owner at once and listens
    // to the forces on a body's contact joints.
    dcPhysicsJointForce* GetForceListener(dcPhysicsGeom* geometry, dcPhysicsGeom* other) override;
    // The push damage of one contact joint.
    void OnForce(dcPhysicsContactJoint* record, float dt, dcVector3& force1, dcVector3& torque1, dcVector3& force2,
                 dcVector3& torque2) override;

    float GetStartRadius() const { return m_startRadius; }
    float GetEndRadius() const { return m_endRadius; }
    float GetGrowth() const { return m_growth; }
    float GetYaw() const { return m_yaw; }
    float GetDamageFactor() const { return m_damageFactor; }
    // The geometry of whatever caused it, as given to Spawn (compare it; it
    // may have gone since).
    dcPhysicsGeom* GetOwnerGeometry() const { return m_owner.geometry; }
    // In the physics world: it can touch things.
    bool IsTouching() const { return m_touching; }
    // The sound chosen at its spawn (played only with the sound flag).
    const dcString& GetSoundName() const { return m_soundName; }

    static const std::vector<dcExplosion*>& Active();
    static int32_t LiveCount();
    static int32_t PooledCount();
    // "Audio\Explosion*.WAV", as last listed.
    static const std::vector<dcString>& SoundNames();

private:
    // The entity that caused the explosion, while its scene still holds it;
    // none once it has gone (its geometry may be gone with it).
    dcEntity* Source() const { return m_owner.Entity(); }
    void SendDamage(dcEntity* receiver, float amount, int32_t cause) const;

    float m_startRadius = 0.0f;
    float m_endRadius = 0.0f;
    float m_growth = 0.0f;
    // Radians, fixed for the explosion's life.
    float m_yaw = 0.0f;
    float m_damageFactor = 1.0f;
    // Held by its entity, which may leave while the explosion grows.
    dcWeaponTarget m_owner;
    dcWorld* m_world = nullptr;
    bool m_touching = false;
    dcString m_soundName;
};
