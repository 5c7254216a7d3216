// The effects the game layer owns for the run, made by its constructor
// through the maker the front end installs: the shared particle makers and
// renderer, the world's decal renderer and steamer, the lens flare of the
// running game, the wrecked cars' explosions; it also returns the weapons'
// projectiles to their pools and runs down their sound cooldowns.
#pragma once

#include "game/effects/dcDecalRenderer.h"
#include "game/effects/dcLensFlare.h"
#include "game/effects/dcParticleMakers.h"
#include "game/effects/dcParticleRenderer.h"
#include "game/effects/dcSteamer.h"
#include "game/services/dcGameServices.h"

#include <memory>

class dcGameEffectsSet : public dcGameEffects {
public:
    dcGameEffectsSet(dcGameLayer& layer, Video* video);
    ~dcGameEffectsSet() override;

    void MakeLensFlare(dcScene* scene) override;
    void SetFlareDirection(const dcVector3& direction) override;
    void RenderParticles(dcCamera* camera, const std::vector<dcParticle*>& particles) override;
    void ReleaseProjectiles() override;
    void LowerSoundCooldowns(float dt) override;
    void BeginPass(int32_t pass) override;
    void EndPass(dcCamera* camera, int32_t pass) override;

    dcLensFlare* GetLensFlare() const { return m_flare.get(); }
    dcParticleRenderer* GetParticleRenderer() const { return m_particles.get(); }
    dcParticleRenderer* GetCarLightRenderer() const { return m_carLights.get(); }
    // The makers in the order they were made: fire, smoke, sparks, weed,
    // the steam's slow smoke, sparks, blood.
    std::vector<dcParticleMaker*> Makers() const;
    FireMaker& GetFire() { return *m_fire; }
    SmokeMaker& GetSmoke(int32_t i) { return i == 0 ? *m_smoke : *m_smoke2; }
    SparkMaker& GetSparks() { return *m_sparks; }
    BloodMaker& GetBlood() { return *m_blood; }
    dcSteamer& GetSteamer() { return *m_steamer; }

private:
    std::unique_ptr<FireMaker> m_fire;
    std::unique_ptr<SmokeMaker> m_smoke;
    std::unique_ptr<SparkMaker> m_sparks;
    std::unique_ptr<SparkMaker> m_weed;
    std::unique_ptr<SmokeMaker> m_smoke2;
    std::unique_ptr<SparkMaker> m_sparks2;
    std::unique_ptr<BloodMaker> m_blood;
    std::unique_ptr<dcParticleRenderer> m_particles;
    std::unique_ptr<dcParticleRenderer> m_carLights;
    std::unique_ptr<dcSteamer> m_steamer;
    std::unique_ptr<dcLensFlare> m_flare;
};

// The maker the front end installs with dcSetGameEffectsMaker.
std::unique_ptr<dcGameEffects> dcMakeGameEffects(dcGameLayer& layer, Video* video);
