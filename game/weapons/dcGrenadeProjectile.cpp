/*
 * Keeps a pool of grenades that bounce on the static world and explode when their fuse ends. Spawn
 * takes one from the free list and registers it as step listener and renderable; its body exists
 * only between OnAdd and OnRemove. Each step first corrects a grenade that went through the
 * ground, then collides it, slows it and burns the fuse. Every way out goes through Release, which
 * unregisters the grenade and moves it from the active list to the free one.
 */
#include "game/weapons/dcGrenadeProjectile.h"

#include "engine/core/dcMatrix.h"
#include "engine/files/dcFileSystem.h"
#include "engine/physics/dcPhysicsBody.h"
#include "engine/render/dcMesh.h"
#include "game/weapons/dcExplosion.h"
#include "game/weapons/dcFreeList.h"
#include "game/weapons/dcWeaponSounds.h"
#include "game/weapons/dcGunRecords.h"
#include "game/layer/dcGameLayer.h"
#include "game/world/dcWorld.h"
#include "game/world/dcWorldCollision.h"

#include <algorithm>
#include <cstdlib>

namespace {

// The static world's mesh is category 1.
constexpr uint32_t kGrenadeCollide = 1;
constexpr int32_t kRenderPass = 1;

// The first surface of the city's mesh along a grenade's path between two
// steps: a grenade falling fast moves more than its radius in a step and
// passes through the thin ground between two tests of its sphere.
class PathProbe : public dcCollisionHandler {
public:
    PathProbe() : dcCollisionHandler(kContact), m_ray(1.0f)
    {
        m_ray.SetCategoryBits(16);
        m_ray.SetCollideBits(kGrenadeCollide);
        m_ray.SetFlags(dcPhysicsGeom::kQuiet | dcPhysicsGeom::kHearsAll);
        m_ray.SetCollisionHandler(this);
    }
    ~PathProbe() override { m_ray.SetCollisionHandler(nullptr); }
    // The ray holds a pointer to this probe as its handler, so a copy's ray would report to the
    // original.
    PathProbe(const PathProbe&) = delete;
    PathProbe& operator=(const PathProbe&) = delete;

    // The point crossed and the surface's normal toward where the path
    // began; false when it crossed nothing.
    bool Cast(dcWorld& world, const dcVector3& from, const dcVector3& to, dcVector3& point, dcVector3& normal)
    {
        const dcVector3 path = to - from;
        const float length = path.Length();
        // Rules out a path of no length, which the division below couldn't take, and one that
        // isn't a number.
        if (!(length > 0.0f))
            return false;
        m_from = from;
        m_hit = false;
        m_nearest = 1e30f;
        m_ray.SetLength(length);
        m_ray.Set(from, path * (1.0f / length));
        // The contacts arrive in OnContact during this call, so the result can be read straight
        // after it.
        dcPhysicsCollideGeoms(&world.GetPhysicsWorld(), &m_ray, &world.GetCollision());
        if (!m_hit)
            return false;
        point = m_point;
        // Mesh normals may face either way. For a fall from height 5 through ground at 0 with
        // normal (0, -1, 0), the dot product is -5, so the normal is turned to (0, 1, 0), back to
        // the side the grenade came from.
        normal = dcVec3Dot(m_normal, from - m_point) < 0.0f ? m_normal * -1.0f : m_normal;
        return true;
    }

    bool OnContact(dcPhysicsGeom*, dcPhysicsGeom*, dcVector3& position, dcVector3& normal, float&) override
    {
        // Contacts may come in any order, so the nearest to the start is kept. Squared distances
        // are enough to compare.
        const float d = (position - m_from).LengthSq();
        if (d < m_nearest) {
            m_nearest = d;
            m_hit = true;
            m_point = position;
            m_normal = normal;
        }
        return false;
    }

private:
    dcPhysicsRay m_ray;
    dcVector3 m_from = dcVector3Zero;
    dcVector3 m_point = dcVector3Zero;
    dcVector3 m_normal = dcVector3Zero;
    float m_nearest = 0.0f;
    bool m_hit = false;
};

// The list all owns the grenades, while free and active only point into it. The flag
// explosionsListed remembers that the folder was searched, even when nothing was found.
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
    std::unique_ptr<PathProbe> path;
};

// Never deleted, so the material each grenade points to outlives them all.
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

// The hit sound is chosen once per object and stays with it through every reuse.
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

// The order matters: the body is made in OnAdd, so position and velocity can be set only after the
// listener is added. Clearing m_stepped keeps the first step from probing a path that starts where
// this grenade ended its previous life.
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
    g->m_stepped = false;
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
    // More than the click gap, so the first hit is heard.
    m_sinceClick = 1.0f;
}

void dcGrenadeProjectile::OnRemove(dcPhysicsWorld*)
{
    // The sphere is taken off the body before the body is destroyed, so that it isn't left tied to
    // a dead one.
    if (m_body)
        m_body->SetGeom(nullptr);
    m_body.reset();
}

void dcGrenadeProjectile::OnStep(dcPhysicsWorld* physics, float dt)
{
    m_sinceClick += dt;
    if (m_gameWorld && &m_gameWorld->GetPhysicsWorld() == physics) {
        if (m_body) {
            // Crossed the ground since the last step: back onto it, where
            // its sphere meets it.
            const dcVector3 at = m_body->GetPosition();
            dcVector3 point;
            dcVector3 normal;
            GrenadeShared& shared = Grenades();
            if (!shared.path)
                shared.path = std::make_unique<PathProbe>();
            // Only a move longer than the radius can skip the ground. At 200 units a second and 60
            // steps a second a grenade moves about 3.3 units, so the path is probed; at 30 it
            // moves half a unit and the probe is saved.
            if (m_stepped && (at - m_lastAt).LengthSq() > kRadius * kRadius &&
                shared.path->Cast(*m_gameWorld, m_lastAt, at, point, normal))
                m_body->SetPosition(point + normal * (kRadius * 0.5f));
        }
        dcPhysicsCollideGeoms(physics, this, &m_gameWorld->GetCollision());
    }
    if (m_body) {
        // Taken after the correction, so the next probe starts from the side of the ground the
        // grenade was put back on.
        m_lastAt = m_body->GetPosition();
        m_stepped = true;
    }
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
    // The cooldown is shared by all grenades. When three explode in the same step, the first sets
    // it to 0.25 and the other two explode silently.
    const bool loud = dcGrenadeSoundCooldown < 0.0f;
    if (loud) {
        dcGrenadeSoundCooldown = kSoundGap;
        ++shared.soundsPlayed;
    }
    const dcVector3 at = m_body ? m_body->GetPosition() : GetPosition();
    dcExplosion::SpawnWithFactor(m_owner.Get(), at, 5.0f, 200.0f, 50000.0f, m_damageFactor, loud, sound);
    // Comes last because it clears the owner and puts this grenade up for reuse.
    Release();
}

// The time is reset by every contact, heard or not, so a click needs more than a quarter second
// without touching. Contacts at 0, 0.2 and 0.4 seconds give one click, and a rolling grenade stays
// quiet.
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
    // A second release does nothing. Otherwise the grenade would stand in the free list twice and
    // be handed to two launches.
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
    // Release takes the grenade out of this list, so the front is read afresh each time.
    while (!shared.active.empty())
        shared.active.front()->Release();
}

// Grenades stay in the pool without a world. The mesh, the probe and the explosion list are made
// again when next needed, while the hit sound names are kept.
void dcGrenadeProjectile::Shutdown()
{
    GrenadeShared& shared = Grenades();
    ReleaseAll();
    shared.mesh.reset();
    shared.explosions.clear();
    shared.explosionsListed = false;
    shared.path.reset();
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

// Counts only the explosions that were loud, not those silenced by the cooldown.
int32_t dcGrenadeProjectile::SoundsPlayed()
{
    return Grenades().soundsPlayed;
}
