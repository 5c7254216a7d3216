// The rocket the launcher, the air strike and the Rocket special all fire:
// it leaves along its launch direction, turns toward its heading, speeds up
// toward 5000 units a second while it wobbles, trails smoke, and explodes on
// what it touches (pedestrians excepted) or when its life of about five
// seconds runs out. Rockets come from a pool and go back to it.
#pragma once

#include "game/weapons/dcWeaponProjectile.h"

#include <vector>

class dcMesh;

class dcRocketProjectile : public dcWeaponProjectile {
public:
    static constexpr float kLife = 5.0f;
    static constexpr float kDamage = 50.0f;
    // Explosion sounds closer together than this are one sound.
    static constexpr float kSoundGap = 0.25f;
    // The vertical wobble starts once this much life is left.
    static constexpr float kVerticalWobbleLife = 4.0f;

    dcRocketProjectile();
    ~dcRocketProjectile() override;

    // Launches one rocket from the pool in the game layer's world; null
    // without a world. Its life is 5 s give or take half a second, the share
    // taken from the wobble phase, so every machine that launches the rocket
    // of one record gives it the same life.
    static dcRocketProjectile* Spawn(dcPhysicsGeom* owner, const dcVector3& position, const dcVector3& direction,
                                     const dcVector3& heading, float speed, float wobblePhase);
    static void Release(dcRocketProjectile* rocket);
    static void ReleaseAll();
    // The shared mesh and sound list, loaded once (the launcher and the air
    // strike ask for them when they are made).
    static void LoadShared();
    // The layer is going: every rocket ends, the mesh and the list go.
    static void Shutdown();
    static dcMesh* Mesh();
    static const std::vector<dcRocketProjectile*>& Active();
    static const std::vector<dcRocketProjectile*>& Free();
    // "Audio\Rocket_Explosion*.WAV" as listed.
    static const std::vector<dcString>& SoundNames();
    // The explosion sounds actually played (tests count them).
    static int32_t SoundsPlayed();

    // Explosions made since the start (tests count them).
    static int32_t Explosions();

    void Render(dcCamera* camera) override;
    void OnStep(dcPhysicsWorld* world, float dt) override;
    // Its launcher and every pedestrian are passed through.
    bool Cull(dcPhysicsGeom* geometry, dcPhysicsGeom* other) override;
    bool OnContact(dcPhysicsGeom* geometry, dcPhysicsGeom* other, dcVector3& position, dcVector3& normal,
                   float& depth) override;

    float GetWobblePhase() const { return m_phase; }
    void Explode(const dcVector3& position);

private:
    float m_phase = 0.0f;
};
