#include "game/weapons/dcGrenadeProjectile.h"

#include "engine/core/dcMatrix.h"
#include "engine/files/dcFileSystem.h"
#include "engine/physics/dcPhysicsBody.h"
#include "engine/render/dcMesh.h"
#include "game/weapons/dcExplosion.h"
#include "game/weapons/dcFreeList.h"
#include "game/weapons/dcWeaponSounds.h"
#include "game/weapons/dcGunRecords.h"
#include "game/world/dcGameLayer.h"
#include "game/world/dcWorld.h"
#include "game/world/dcWorldCollision.h"

#include <algorithm>
#include <cstdlib>

namespace {

// The static world's mesh is category 1.
constexpr uint32_t kGrenadeCollide = 1;
constexpr int32_t kRenderPass = 1;

struct GrenadeShared {
    std::vector<std::unique_ptr<dcGrenadeProjectile>> all;
    std::vector<dcGrenadeProjectile*> free;
    std::vector<dcGrenadeProjectile*> active;
    std::unique_ptr<dcMesh> mesh;
    std::vector<dcString> explosions;
    bool explosionsListed = false;
    std::vector<dcString> hits;
    int32_t soundsPlayed = 0;
    // Frictionless and lively.
    dcPhysicsMaterial material{0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.25f, 0.0f};
};

GrenadeShared& Grenades()
{
    static auto* shared = new GrenadeShared;
    return *shared;
}

std::vector<dcString> ListGrenadeSounds(const char* pattern)
{
    std::vector<dcString> names;
    for (const dcString& name : dcListFiles(dcString::FromChars(pattern)))
        names.push_back(name);
    return names;
}

} // namespace

dcGrenadeProjectile::dcGrenadeProjectile() : dcCollisionHandler(kContact), dcPhysicsSphere(kRadius)
{
    GrenadeShared& shared = Grenades();
    SetCollideBits(kGrenadeCollide);
    SetMaterial(&shared.material);
    SetCollisionHandler(this);
    if (shared.hits.empty())
        shared.hits = ListGrenadeSounds("Audio\\GrenadeHit*.WAV");
    const dcString name = shared.hits.empty() ? dcString::FromChars("GrenadeHit.WAV")
                                              : shared.hits[static_cast<size_t>(std::rand()) % shared.hits.size()];
    m_hitVoice = std::make_unique<dcWeaponVoice>(name.c_str(), 100.0f, 250.0f);
}

dcGrenadeProjectile::~dcGrenadeProjectile()
{
    if (dcPhysicsWorld* world = dcPhysicsStepListener::GetWorld())
        world->RemoveStepListener(this);
    SetCollisionHandler(nullptr);
}

dcGrenadeProjectile* dcGrenadeProjectile::Spawn(const dcWeaponTarget& owner, const dcVector3& origin,
                                                const dcVector3& velocity, float fuse, float damageFactor)
{
    dcWorld* world = dcGetWorld();
    if (!world)
        return nullptr;
    dcRegisterGunShutdown();
    GrenadeShared& shared = Grenades();
    if (!shared.mesh) {
        shared.mesh = std::make_unique<dcMesh>(dcString::FromChars("Models\\Grenade.DCM"));
        shared.mesh->SetParent(world);
    }
    dcGrenadeProjectile* g = dcTakeFirstFree(shared.free, shared.all);
    g->m_owner = owner;
    g->m_fuse = fuse;
    g->m_damageFactor = damageFactor;
    g->m_gameWorld = world;
    world->GetPhysicsWorld().AddStepListener(g);
    world->AddRenderable(g);
    if (g->m_body) {
        g->m_body->SetPosition(origin);
        g->m_body->SetLinearVel(velocity);
    }
    shared.active.push_back(g);
    return g;
}

void dcGrenadeProjectile::OnAdd(dcPhysicsWorld* world)
{
    m_body = std::make_unique<dcPhysicsBody>(world);
    m_body->SetMass(kMass);
    m_body->SetSphereInertia(kRadius);
    m_body->SetGeom(this);
    m_body->Enable();
    m_sinceClick = 1.0f;
}

void dcGrenadeProjectile::OnRemove(dcPhysicsWorld*)
{
    if (m_body)
        m_body->SetGeom(nullptr);
    m_body.reset();
}

void dcGrenadeProjectile::OnStep(dcPhysicsWorld* physics, float dt)
{
    m_sinceClick += dt;
    if (m_gameWorld && &m_gameWorld->GetPhysicsWorld() == physics)
        dcPhysicsCollideGeoms(physics, this, &m_gameWorld->GetCollision());
    if (m_body)
        m_body->SetLinearVel(dcVec3Lerp(m_body->GetLinearVel(), {0.0f, 0.0f, 0.0f}, dt));
    m_fuse -= dt;
    if (m_fuse >= 0.0f)
        return;
    GrenadeShared& shared = Grenades();
    if (!shared.explosionsListed) {
        shared.explosions = ListGrenadeSounds("Audio\\Grenade_Explosion*.WAV");
        shared.explosionsListed = true;
    }
    const dcString sound = shared.explosions.empty()
        ? dcString::FromChars("Grenade_Explosion.WAV")
        : shared.explosions[static_cast<size_t>(std::rand()) % shared.explosions.size()];
    const bool loud = dcGrenadeSoundCooldown < 0.0f;
    if (loud) {
        dcGrenadeSoundCooldown = kSoundGap;
        ++shared.soundsPlayed;
    }
    const dcVector3 at = m_body ? m_body->GetPosition() : GetPosition();
    dcExplosion::SpawnWithFactor(m_owner.Get(), at, 5.0f, 200.0f, 50000.0f, m_damageFactor, loud, sound);
    Release();
}

bool dcGrenadeProjectile::OnContact(dcPhysicsGeom*, dcPhysicsGeom*, dcVector3& position, dcVector3&, float&)
{
    if (m_sinceClick > kClickGap)
        m_hitVoice->PlayOnceAt(position);
    m_sinceClick = 0.0f;
    return true;
}

void dcGrenadeProjectile::Release()
{
    GrenadeShared& shared = Grenades();
    auto it = std::find(shared.active.begin(), shared.active.end(), this);
    if (it == shared.active.end())
        return;
    // A world already gone has cut its listeners loose, and its lists went
    // with it.
    if (dcPhysicsWorld* physics = dcPhysicsStepListener::GetWorld()) {
        physics->RemoveStepListener(this);
        if (m_gameWorld)
            m_gameWorld->RemoveRenderable(this);
    }
    m_gameWorld = nullptr;
    m_owner.Clear();
    shared.free.push_back(this);
    shared.active.erase(std::find(shared.active.begin(), shared.active.end(), this));
}

void dcGrenadeProjectile::ReleaseAll()
{
    GrenadeShared& shared = Grenades();
    while (!shared.active.empty())
        shared.active.front()->Release();
}

void dcGrenadeProjectile::Shutdown()
{
    GrenadeShared& shared = Grenades();
    ReleaseAll();
    shared.mesh.reset();
    shared.explosions.clear();
    shared.explosionsListed = false;
    for (auto& g : shared.all)
        g->m_hitVoice->Release();
}

void dcGrenadeProjectile::Render(dcCamera*)
{
    GrenadeShared& shared = Grenades();
    if (!shared.mesh || !m_body)
        return;
    dcMatrix world = m_body->GetTransform();
    shared.mesh->Draw(world, kRenderPass);
}

const std::vector<dcGrenadeProjectile*>& dcGrenadeProjectile::Active()
{
    return Grenades().active;
}

int32_t dcGrenadeProjectile::LiveCount()
{
    return static_cast<int32_t>(Grenades().active.size());
}

int32_t dcGrenadeProjectile::PooledCount()
{
    return static_cast<int32_t>(Grenades().free.size());
}

int32_t dcGrenadeProjectile::SoundsPlayed()
{
    return Grenades().soundsPlayed;
}
