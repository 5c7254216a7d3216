// The program-wide particle effects: blood, fire, smoke and sparks. Each
// maker is an emitter with its own kind of particle, texture, shaders and
// renderer, and an entity of the game scene: "dcUpdate" ages its particles
// and "dcRender" draws them. Other parts take particles with Spawn, set
// where they go and their colour, and leave the aging to the maker.
#pragma once

#include "engine/core/dcEntity.h"
#include "engine/core/dcString.h"
#include "game/effects/dcParticleRenderer.h"
#include "game/particles/dcParticle.h"

#include <cstdint>
#include <memory>

class Texture;
class dcWorld;
struct dcDecalSet;

// Blood and sparks live a second.
class dcBloodParticle : public dcParticle {
public:
    void Reset() override;
    float life = 1.0f;
};

class dcSparkParticle : public dcParticle {
public:
    void Reset() override;
    float life = 1.0f;
};

// Fire fades by its own rate and spins; both are drawn anew at each reset.
class dcFireParticle : public dcParticle {
public:
    void Reset() override;
    float fadeRate = 0.5f;
    // Radians per second.
    int8_t spin = 0;
};

// Smoke keeps the divisor and spin it was made with; a reset turns it back
// to angle 0.
class dcSmokeParticle : public dcParticle {
public:
    dcSmokeParticle();
    void Reset() override;
    uint8_t lifeDivisor = 2;
    int8_t spin = 0;
};

class dcParticleMaker : public dcParticleEmitter, public dcEntity {
    DC_DECLARE_ENTITY(dcParticleMaker);

public:
    static constexpr int32_t kRendererQuads = 10000;

    ~dcParticleMaker() override;

    // The emitter's update, then each active particle ages; those aged out
    // go back to the free list.
    void Tick(float dt);
    // Pass 1 rebuilds the vertices from the active particles; every pass
    // draws the batches its shaders have.
    void Render(const dcRenderParams& params);

    dcParticleRenderer& GetRenderer() { return m_renderer; }
    Texture* GetTexture() const { return m_texture.get(); }

protected:
    // With a world, the renderer loads its shaders through the world's
    // device and draws under the world's shader variables; without one the
    // maker only counts and ages.
    dcParticleMaker(int32_t capacity, dcWorld* world, const char* texture);
    void UseWorldGravity(dcWorld* world);
    // The particle's age step; false once it has aged out.
    virtual bool Age(dcParticle& particle, float dt) = 0;
    // A new particle gets the maker's texture.
    dcParticle* Textured(dcParticle* particle);

private:
    bool OnTick(void* payload, int32_t size, int32_t extra);
    bool OnRender(void* payload, int32_t size, int32_t extra);

    dcParticleRenderer m_renderer;
    std::unique_ptr<Texture> m_texture;
};

class BloodMaker : public dcParticleMaker {
    DC_DECLARE_ENTITY(BloodMaker);

public:
    // "Blood.DCT" through "dcParticle_Mod.DCS", falling under the world's
    // gravity; its splat decals ("BloodSplat.DCT", "dcDecal_Mod.DCS") join
    // the world's decal renderer.
    explicit BloodMaker(dcWorld* world);
    ~BloodMaker() override;

    dcDecalSet* GetSplats() const { return m_splats; }

protected:
    dcParticle* CreateParticle() override;
    bool Age(dcParticle& particle, float dt) override;

private:
    std::unique_ptr<Texture> m_splatTexture;
    dcDecalSet* m_splats = nullptr;
};

class FireMaker : public dcParticleMaker {
    DC_DECLARE_ENTITY(FireMaker);

public:
    // "Fire.DCT" through "dcParticle_Add.DCS"; no gravity.
    explicit FireMaker(dcWorld* world);

protected:
    dcParticle* CreateParticle() override;
    bool Age(dcParticle& particle, float dt) override;
};

class SmokeMaker : public dcParticleMaker {
    DC_DECLARE_ENTITY(SmokeMaker);

public:
    // Shader 0 "dcParticle_Mod.DCS", shader 1 "dcParticle_Add.DCS"; no
    // gravity.
    SmokeMaker(dcWorld* world, const dcString& textureName);

    // Fades by a share of what is left (the steam) rather than steadily.
    uint8_t slowFade = 0;
    // Alpha at or below which a particle is gone.
    static constexpr float kGone = 0.01f;

protected:
    dcParticle* CreateParticle() override;
    bool Age(dcParticle& particle, float dt) override;
};

class SparkMaker : public dcParticleMaker {
    DC_DECLARE_ENTITY(SparkMaker);

public:
    // Through "dcParticle_Add.DCS", falling under the world's gravity; the
    // variant is kept but changes nothing.
    SparkMaker(dcWorld* world, const dcString& textureName, int32_t variant);

    int32_t variant;

protected:
    dcParticle* CreateParticle() override;
    bool Age(dcParticle& particle, float dt) override;
};
