/*
 * Supplies the guns' effect hooks with smoke puffs, a flame renderer and the flame texture. The
 * hooks are plain functions, so what they use lives in one shared GunParticles, filled on install
 * and emptied on removal. The smoke maker is borrowed; the renderer and texture are owned.
 */
#include "game/effects/dcGunParticles.h"

#include "engine/render/Texture.h"
#include "engine/render/Video.h"
#include "game/effects/dcParticleMakers.h"
#include "game/effects/dcParticleRenderer.h"
#include "game/weapons/dcGunEffects.h"
#include "game/world/dcWorld.h"

#include <memory>

namespace {

constexpr int32_t kFlameQuads = 10000;

struct GunParticles {
    SmokeMaker* smoke = nullptr;
    std::unique_ptr<dcParticleRenderer> flames;
    std::unique_ptr<Texture> fire;
};

// Made on first use and never deleted, so no destructor runs at exit; dcRemoveGunParticles is what
// frees the renderer and texture.
GunParticles& Current()
{
    static GunParticles* current = new GunParticles;
    return *current;
}

void SmokePuff(const dcVector3& position, const dcVector3& velocity, float alpha)
{
    SmokeMaker* smoke = Current().smoke;
    dcParticle* puff = smoke ? smoke->Spawn(dcParticleEmitter::kMakeNew) : nullptr;
    // Null without a maker or when the spawn yields nothing; the puff is then skipped.
    if (!puff)
        return;
    puff->shaderIndex = 0;
    puff->position = position;
    puff->velocity = velocity;
    // Only the alpha is set; the other channels stay as the maker left them.
    puff->colour[3] = alpha;
}

void DrawFlames(dcCamera* camera, const std::vector<dcParticle*>& particles)
{
    if (Current().flames)
        Current().flames->Render(camera, particles);
}

Texture* FlameTexture()
{
    return Current().fire.get();
}

} // namespace

void dcInstallGunParticles(SmokeMaker* smoke, Video* video, dcWorld* world)
{
    GunParticles& current = Current();
    current.smoke = smoke;
    current.flames = std::make_unique<dcParticleRenderer>(video, kFlameQuads);
    if (world)
        current.flames->SetParent(world);
    current.flames->AddShader("dcParticle_Add.DCS");
    current.fire.reset(video ? video->GetTexture(dcString::FromChars("Fire.DCT")) : nullptr);
    dcGunEffects& hooks = dcGetGunEffects();
    hooks.smokePuff = SmokePuff;
    hooks.drawFlames = DrawFlames;
    hooks.flameTexture = FlameTexture;
}

void dcRemoveGunParticles()
{
    // Resets the whole hook table before the state behind it is released.
    dcGetGunEffects() = dcGunEffects();
    GunParticles& current = Current();
    current.smoke = nullptr;
    current.flames.reset();
    current.fire.reset();
}
