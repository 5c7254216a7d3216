/*
 * Runs pooled bullets that hit by a single ray and are seen as a moving tracer. Spawn takes a
 * bullet from the free list, resets it and adds it to the scene. Its first update casts the shared
 * ray, whose contacts come back through Cull and OnContact, and the nearest one gets a hole or
 * takes damage. Later updates only age the bullet until Release puts it back on the free list. The
 * ray, tracer mesh, hole set and sounds are shared, made for one world by LoadResources and
 * dropped by Shutdown.
 */
#include "game/weapons/dcBullet.h"

#include "engine/core/dcCamera.h"
#include "engine/core/dcEngineMessages.h"
#include "engine/core/dcMathUtil.h"
#include "engine/core/dcMatrix.h"
#include "engine/core/dcScene.h"
#include "engine/files/dcFileSystem.h"
#include "engine/physics/dcPhysicsShapes.h"
#include "engine/render/Texture.h"
#include "engine/render/Video.h"
#include "engine/render/dcMesh.h"
#include "game/weapons/dcCarWeapon.h"
#include "game/weapons/dcFreeList.h"
#include "game/weapons/dcGunEffects.h"
#include "game/services/dcDamageMessage.h"
#include "game/particles/dcDecal.h"
#include "game/weapons/dcGunRecords.h"
#include "game/layer/dcGameLayer.h"
#include "game/world/dcWorld.h"
#include "game/world/dcWorldMessages.h"

#include <algorithm>
#include <memory>

namespace {

constexpr uint32_t kStaticWorldBit = 0x1;
constexpr int32_t kPuffs = 4;
constexpr float kHoleHalf = 2.0f;
constexpr float kRicochetLength = 100.0f;

// The list called all owns the bullets, while free and live hold plain pointers to them: Spawn
// moves a bullet to live and Release moves it back to free. The counters whinesPlayed, tracerDraws
// and holesMade run on across worlds, as Shutdown does not reset them.
struct BulletShared {
    std::vector<std::unique_ptr<dcBullet>> all;
    std::vector<dcBullet*> free;
    std::vector<dcBullet*> live;
    dcWorld* world = nullptr;
    std::unique_ptr<dcPhysicsRay> ray;
    std::unique_ptr<dcMesh> tracer;
    dcDecalSet* holes = nullptr;
    std::unique_ptr<Texture> holeTexture;
    std::vector<std::unique_ptr<dcWeaponVoice>> whines;
    int32_t ring = 0;
    dcVector3 listener = {0.0f, 0.0f, 0.0f};
    int32_t whinesPlayed = 0;
    int32_t tracerDraws = 0;
    int32_t holesMade = 0;
};

BulletShared& Bullets()
{
    // Allocated once and never deleted, so it stays usable by code that runs late at exit, after
    // other statics have been destroyed.
    static auto* shared = new BulletShared;
    return *shared;
}

// The decal renderer keeps the sets it is given as long as it lives: the
// hole sets stay for the run and are emptied when their world goes.
std::vector<std::unique_ptr<dcDecalSet>>& HoleSets()
{
    static auto* sets = new std::vector<std::unique_ptr<dcDecalSet>>;
    return *sets;
}

} // namespace

DC_DEFINE_ENTITY(dcBullet, dcEntity)

dcBullet::dcBullet() : dcCollisionHandler(kCull | kContact)
{
    DC_MESSAGE(dcMsgUpdate, OnUpdate);
    DC_MESSAGE(dcMsgRender, OnRender);
}

dcBullet::~dcBullet() = default;

void dcBullet::LoadResources()
{
    dcRegisterGunShutdown();
    BulletShared& shared = Bullets();
    dcWorld* world = dcGetWorld();
    if (!world || shared.world == world)
        return;
    // Reached only when the world has changed: live bullets and resources tied to the previous
    // world must go before new ones are made. Spawn calls this before it takes a bullet, so the
    // new one is not caught up in it.
    Shutdown();
    shared.world = world;
    shared.ray = std::make_unique<dcPhysicsRay>(kRange);
    shared.ray->SetFlags(0x11);
    shared.ray->SetParams(true, true);
    shared.ray->SetCategoryBits(kRayCategory);
    shared.ray->SetCollideBits(kRayCollide);
    shared.ray->AddToWorld(&world->GetPhysicsWorld());
    // Cast only by a bullet's own first update, never in the world's pass.
    shared.ray->Disable();
    shared.tracer = std::make_unique<dcMesh>(dcString::FromChars("Models\\Bullet_Trail.DCM"));
    shared.tracer->SetParent(world);
    dcDecalService* decals = world->GetDecalRenderer();
    Video* video = world->GetVideo();
    if (decals && video) {
        HoleSets().push_back(std::make_unique<dcDecalSet>());
        // HoleSets owns the set and this is a borrowed pointer, which lets Shutdown forget the set
        // without freeing it under the renderer.
        shared.holes = HoleSets().back().get();
        shared.holeTexture.reset(video->GetTexture(dcString::FromChars("BulletHole.DCT")));
        shared.holes->texture = shared.holeTexture.get();
        shared.holes->shader = decals->LoadShader(dcString::FromChars("dcDecal_Mod.DCS"));
        decals->AddDecalSet(shared.holes);
    }
    for (const dcString& name : dcListFiles(dcString::FromChars("Audio\\BulletHit_Reflected*.WAV")))
        shared.whines.push_back(std::make_unique<dcWeaponVoice>(name.c_str(), 100.0f, 250.0f));
    shared.ring = 0;
}

void dcBullet::Shutdown()
{
    BulletShared& shared = Bullets();
    // Release erases the bullet from this list, so the loop takes the front one until none is
    // left; iterating over the list would break as it shrinks.
    while (!shared.live.empty())
        shared.live.front()->Release();
    shared.ray.reset();
    shared.tracer.reset();
    if (shared.holes) {
        // The set outlives the texture, so its pointer to it is cleared before the texture is
        // freed below.
        shared.holes->texture = nullptr;
        shared.holes->shader = nullptr;
        shared.holes->submitted.clear();
        shared.holes = nullptr;
    }
    shared.holeTexture.reset();
    shared.whines.clear();
    shared.world = nullptr;
}

dcBullet* dcBullet::Spawn(dcPhysicsGeom* owner, const dcVector3& start, const dcVector3& direction, float damage)
{
    dcGameLayer* layer = dcGameLayer::Get();
    dcScene* scene = layer ? layer->GetScene() : nullptr;
    if (!scene)
        return nullptr;
    LoadResources();
    BulletShared& shared = Bullets();
    // A reused bullet still holds the values of its last flight, so they are set again here. The
    // hit point and normal can stay stale, because Resolve reads them only after a contact has
    // written them.
    dcBullet* bullet = dcTakeFirstFree(shared.free, shared.all);
    bullet->m_start = start;
    bullet->m_direction = direction;
    bullet->m_owner = dcWeaponTarget::Of(owner);
    bullet->m_damage = damage;
    bullet->m_age = 0.0f;
    bullet->m_hitGeometry = nullptr;
    bullet->m_hitDistance = 1e9f;
    // A refused bullet goes straight back to the free list and not through Release, which ignores
    // a bullet that was never marked live.
    if (!scene->Add(bullet)) {
        shared.free.push_back(bullet);
        return nullptr;
    }
    bullet->m_live = true;
    shared.live.push_back(bullet);
    return bullet;
}

void dcBullet::Release()
{
    BulletShared& shared = Bullets();
    if (!m_live)
        return;
    // The flag drops first, so a further call returns at once and the bullet cannot enter the free
    // list twice.
    m_live = false;
    m_owner.Clear();
    if (dcScene* scene = GetScene())
        scene->Remove(this);
    shared.live.erase(std::find(shared.live.begin(), shared.live.end(), this));
    shared.free.push_back(this);
}

void dcBullet::OnUpdate(float* dt)
{
    if (!dt)
        return;
    // The age is exactly 0 until time has been added to it, which is how the first update is
    // recognised. The ray is cast before the age moves on.
    if (m_age == 0.0f)
        Resolve();
    m_age += *dt;
    // The limit itself still counts as alive: with steps of 0.25 the fourth update reaches 1.0 and
    // keeps the bullet, and the fifth releases it.
    if (m_age > kLife)
        Release();
}

void dcBullet::Resolve()
{
    BulletShared& shared = Bullets();
    dcPhysicsRay* ray = shared.ray.get();
    if (!ray || !ray->GetWorld())
        return;
    // The one ray serves all bullets, so this bullet is its handler for this cast alone.
    // CollideWithWorld reports to Cull and OnContact, which leave the nearest hit in the m_hit
    // fields. Clearing the handler afterwards keeps the ray from pointing at a bullet that has
    // gone back to the pool.
    ray->SetCollisionHandler(this);
    ray->Set(m_start, m_direction);
    ray->Enable();
    ray->CollideWithWorld();
    ray->Disable();
    ray->SetCollisionHandler(nullptr);
    if (!m_hitGeometry)
        return;
    if (const dcGunEffects& effects = dcGetGunEffects(); effects.smokePuff) {
        for (int32_t i = 0; i < kPuffs; ++i) {
            const dcVector3 at = m_hitPoint
                + dcVector3{dcRandomFloat(-1.0f, 1.0f), dcRandomFloat(-1.0f, 1.0f), dcRandomFloat(-1.0f, 1.0f)};
            // Puffs drift up to 12.5 units a second either way on x and z, and from 0 to 25 on y,
            // so none starts downwards.
            const dcVector3 velocity = {dcRandomFloat(-0.5f, 0.5f) * 25.0f, dcRandomFloat(0.0f, 1.0f) * 25.0f,
                                        dcRandomFloat(-0.5f, 0.5f) * 25.0f};
            effects.smokePuff(at, velocity, 0.5f);
        }
    }
    if (m_hitGeometry->GetCategoryBits() & kStaticWorldBit) {
        if (shared.holes && shared.world) {
            shared.world->HitDecals().push_back(dcDecalRing::Counter());
            dcDecal& hole = dcDecalRing::Add(shared.holes);
            dcVector3 p, q;
            dcOrthonormalBasis(m_hitNormal, p, q);
            dcMatrix frame = dcMatrixIdentity;
            dcMatrixFromDirectionAndUp(frame, p, m_hitNormal);
            // A flat square of 4 by 4 units in local x and z. The frame turns it so that its y
            // axis follows the hit normal, which lays it on the surface, and the hit point then
            // moves it into place.
            const dcVector3 corners[4] = {{-kHoleHalf, 0.0f, -kHoleHalf},
                                          {-kHoleHalf, 0.0f, kHoleHalf},
                                          {kHoleHalf, 0.0f, -kHoleHalf},
                                          {kHoleHalf, 0.0f, kHoleHalf}};
            const float uv[4][2] = {{0.0f, 0.0f}, {0.0f, 1.0f}, {1.0f, 0.0f}, {1.0f, 1.0f}};
            for (int32_t i = 0; i < 4; ++i) {
                hole.corners[i] = dcVec3TransformNormal(corners[i], frame) + m_hitPoint;
                hole.uv[i][0] = uv[i][0];
                hole.uv[i][1] = uv[i][1];
            }
            hole.colour = {1.0f, 1.0f, 1.0f, 1.0f};
        }
        ++shared.holesMade;
        const dcVector3 d = m_direction;
        // Mirrors the direction about the surface. With d (0.6, -0.8, 0) and normal (0, 1, 0) the
        // dot product is -0.8, the mirrored direction is (0.6, 0.8, 0), and the path becomes (60,
        // 80, 0).
        const dcVector3 reflected = (d - m_hitNormal * (2.0f * dcVec3Dot(d, m_hitNormal))) * kRicochetLength;
        Ricochet(m_hitPoint, reflected);
    } else if (dcEntity* receiver = m_hitGeometry->GetOwner()) {
        // The damage given to Spawn is a multiplier of kDamage, so a bullet spawned with 2 sends
        // 10. Geometry that is neither static world nor owned by an entity gets no message.
        const dcDamageMessage damage = {m_owner.Entity(), nullptr, m_damage * kDamage,
                                        dcDamageMessage::kBullet, dcDamageMessage::kCauseBullet};
        dcSendDamage(receiver, damage);
    }
}

void dcBullet::Ricochet(const dcVector3& point, const dcVector3& reflected)
{
    BulletShared& shared = Bullets();
    const float lengthSq = reflected.LengthSq();
    if (lengthSq <= 0.0f)
        return;
    // A result of zero or less means the listener is not ahead of the bounce, so the bullet does
    // not pass by.
    const float t = dcVec3Dot(shared.listener - point, reflected);
    if (t <= 0.0f)
        return;
    // Finds the point of the path nearest the listener, with the fraction capped at 1 so it stays
    // on the path. For a bounce at the origin along (100, 0, 0) and a listener at (50, 20, 0), t
    // is 5000 and lengthSq 10000, so the point is (50, 0, 0). The squared distance of 400 is under
    // 1000 and the whine is heard.
    const dcVector3 closest = point + reflected * std::min(1.0f, t / lengthSq);
    if ((shared.listener - closest).LengthSq() >= kWhineReachSq)
        return;
    // Counted before the check for sounds, so the tally also covers whines that had no voice to
    // play them.
    ++shared.whinesPlayed;
    if (shared.whines.empty())
        return;
    shared.whines[static_cast<size_t>(shared.ring)]->PlayOnceAt(shared.listener);
    // Takes the voices in turn, so quick successive hits do not restart the same one; with three
    // voices the order is 0, 1, 2, 0.
    shared.ring = (shared.ring + 1) % static_cast<int32_t>(shared.whines.size());
}

void dcBullet::SetListener(const dcVector3& point)
{
    Bullets().listener = point;
}

bool dcBullet::Cull(dcPhysicsGeom*, dcPhysicsGeom* other)
{
    // Keeps the ray from hitting the car that fired it. The test of other comes first so that a
    // null geometry never matches an absent owner.
    return other && other == m_owner.Get();
}

bool dcBullet::OnContact(dcPhysicsGeom*, dcPhysicsGeom* other, dcVector3& position, dcVector3& normal, float& depth)
{
    // Depth serves as the distance along the ray. The starting value of 1e9 lies far beyond
    // kRange, so the first contact is taken and later ones replace it only when strictly nearer.
    if (depth < m_hitDistance) {
        m_hitGeometry = other;
        m_hitDistance = depth;
        // The point is moved off the surface by the normal, which lifts the hole and the smoke
        // clear of it.
        m_hitPoint = position + normal;
        m_hitNormal = normal;
    }
    return false;
}

void dcBullet::OnRender(dcRenderParams* params)
{
    BulletShared& shared = Bullets();
    if (!params)
        return;
    // Each render pass with a camera updates the listener, even when there is no tracer to draw;
    // Ricochet later measures against this point.
    if (params->camera)
        shared.listener = params->camera->GetPosition();
    if (!shared.tracer)
        return;
    dcMatrix world = dcMatrixIdentity;
    dcMatrixLookDirection(world, m_direction);
    // The tracer's place depends on age alone: at 0.25 seconds it is 2500 units along the line. It
    // is not stopped by the hit, which was settled on the first update.
    dcMatrixTranslate(world, m_start + m_direction * (m_age * kRange));
    shared.tracer->Draw(world, params->pass);
    ++shared.tracerDraws;
}

int32_t dcBullet::LiveCount()
{
    return static_cast<int32_t>(Bullets().live.size());
}

int32_t dcBullet::Whines()
{
    return Bullets().whinesPlayed;
}

int32_t dcBullet::TracerDraws()
{
    return Bullets().tracerDraws;
}

int32_t dcBullet::Holes()
{
    return Bullets().holesMade;
}
