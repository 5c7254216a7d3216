/*
 * Builds the effects of a game layer and lends them to the cars, traffic, weapons and guns. The
 * constructor makes the particle makers and renderers first and then installs plain pointers to
 * them in the shared services; the destructor takes those back before the members go. During the
 * run the layer passes particles to RenderParticles, and brackets each pass with BeginPass and
 * EndPass, between which the car lights are gathered.
 */
#include "game/effects/dcGameEffectsSet.h"

#include "engine/core/dcScene.h"
#include "game/effects/dcCarParticles.h"
#include "game/effects/dcGunParticles.h"
#include "game/effects/dcTrafficEffects.h"
#include "game/vehicles/dcCar.h"
#include "game/weapons/dcDebris.h"
#include "game/weapons/dcExplosion.h"
#include "game/weapons/dcGrenadeProjectile.h"
#include "game/weapons/dcWeaponGive.h"
#include "game/weapons/dcHomingMissile.h"
#include "game/weapons/dcRocketProjectile.h"
#include "game/weapons/dcWeaponSounds.h"
#include "game/layer/dcGameLayer.h"
#include "game/world/dcWorldMessages.h"

namespace {

constexpr int32_t kParticleCapacity = 10000;
constexpr int32_t kCarLightCapacity = 100;

dcString S(const char* s)
{
    return dcString::FromChars(s);
}

// A wrecked car blows up at its chassis with a random explosion sound.
void ExplodeWreck(dcPhysicsGeom* chassis, const dcVector3& position)
{
    dcExplosion::Spawn(chassis, position, 5.0f, 200.0f, 50000.0f, true, dcString());
}

} // namespace

dcGameEffectsSet::dcGameEffectsSet(dcGameLayer& layer, Video* video)
{
    dcWorld& world = layer.GetWorld();
    dcScene* scene = layer.GetScene();
    // Before the blood, whose splats it draws.
    auto decals = std::make_unique<dcDecalRenderer>(video);
    // Set while `decals` still holds the renderer; the move below leaves it empty.
    decals->SetParent(&world);
    world.SetDecalRenderer(std::move(decals));

    m_fire = std::make_unique<FireMaker>(&world);
    m_smoke = std::make_unique<SmokeMaker>(&world, S("Smoke.DCT"));
    m_sparks = std::make_unique<SparkMaker>(&world, S("spark.dct"), 0);
    m_weed = std::make_unique<SparkMaker>(&world, S("weed.dct"), 0);
    m_smoke2 = std::make_unique<SmokeMaker>(&world, S("Smoke.DCT"));
    // The flag belongs to the whole maker, so the steam has a second one; setting it on m_smoke
    // would change the smoke that cars, traffic, weapons and guns share.
    m_smoke2->slowFade = 1;
    m_sparks2 = std::make_unique<SparkMaker>(&world, S("spark.dct"), 1);
    m_blood = std::make_unique<BloodMaker>(&world);
    if (scene)
        for (dcParticleMaker* maker : Makers())
            scene->Add(maker);
    // Under the world, so the particle shader finds "View" and "Proj".
    m_particles = std::make_unique<dcParticleRenderer>(video, kParticleCapacity);
    m_particles->SetParent(&world);
    m_particles->AddShader("dcParticle_Add.DCS");
    // The one renderer every car's lights draw through, for the run.
    m_carLights = std::make_unique<dcParticleRenderer>(video, kCarLightCapacity);
    m_carLights->SetParent(&world);
    m_carLights->AddShader("dcParticle_Add.DCS");

    // Borrows m_smoke2, so it is made after it. It is also declared after it in the class, and so
    // is destroyed first.
    m_steamer = std::make_unique<dcSteamer>(m_smoke2.get(), &world);
    // From here on the services hold plain pointers into this object, so every maker and renderer
    // they name must exist by now, and the destructor must clear them.
    dcInstallCarParticles({m_smoke.get(), m_fire.get(), m_sparks.get(), m_carLights.get()});
    dcGetCarServices().explode = ExplodeWreck;
    dcInstallTrafficEffects({m_smoke.get(), m_fire.get(), m_sparks.get(), m_carLights.get()});
    dcInstallCarWeapons();
    dcGetWeaponParticles() = {m_fire.get(), m_smoke.get()};
    dcInstallGunParticles(m_smoke.get(), video, &world);
}

// This body runs before the unique_ptr members are destroyed, so the services let go while the
// makers are still alive.
dcGameEffectsSet::~dcGameEffectsSet()
{
    // The cars outlive the makers only without their particles.
    dcInstallCarParticles({});
    dcGetCarServices().explode = nullptr;
    dcInstallTrafficEffects({});
    dcGetWeaponParticles() = {};
    // The explosions, the showers and their meshes belong to this layer's
    // world and device.
    dcExplosion::Shutdown();
    dcDebris::Shutdown();
    dcShutdownCarWeapons();
    dcRemoveGunParticles();
}

// The constructor adds the makers to the scene in this order, after all seven are made.
std::vector<dcParticleMaker*> dcGameEffectsSet::Makers() const
{
    return {m_fire.get(), m_smoke.get(), m_sparks.get(), m_weed.get(), m_smoke2.get(), m_sparks2.get(), m_blood.get()};
}

void dcGameEffectsSet::MakeLensFlare(dcScene* scene)
{
    // The old flare leaves the scene it is in, which need not be the one passed in, before the
    // assignment below destroys it.
    if (m_flare && m_flare->GetScene())
        m_flare->GetScene()->Remove(m_flare.get());
    m_flare = std::make_unique<dcLensFlare>();
    if (scene)
        scene->Add(m_flare.get());
}

// Without a flare the direction is not kept, and a new flare starts from its own default until the
// next call.
void dcGameEffectsSet::SetFlareDirection(const dcVector3& direction)
{
    if (m_flare)
        m_flare->direction = direction;
}

void dcGameEffectsSet::RenderParticles(dcCamera* camera, const std::vector<dcParticle*>& particles)
{
    m_particles->Render(camera, particles);
}

// Starts a new gather for the car lights; EndPass draws what has come in since, so the two calls
// go in pairs around the pass.
void dcGameEffectsSet::BeginPass(int32_t)
{
    m_carLights->BeginGather();
}

void dcGameEffectsSet::EndPass(dcCamera* camera, int32_t pass)
{
    m_carLights->DrawGathered({camera, pass, dcPassBit(pass)});
}

void dcGameEffectsSet::ReleaseProjectiles()
{
    dcExplosion::ReleaseAll();
    dcGrenadeProjectile::ReleaseAll();
    dcRocketProjectile::ReleaseAll();
    dcHomingMissile::ReleaseAll();
}

// There is no floor: 0.1 less a step of 0.25 leaves -0.15, so a reader cannot wait for exactly
// zero.
void dcGameEffectsSet::LowerSoundCooldowns(float dt)
{
    dcGrenadeSoundCooldown -= dt;
    dcRocketSoundCooldown -= dt;
}

std::unique_ptr<dcGameEffects> dcMakeGameEffects(dcGameLayer& layer, Video* video)
{
    return std::make_unique<dcGameEffectsSet>(layer, video);
}
