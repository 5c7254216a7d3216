/*
 * Runs explosions from a shared pool through a fixed cycle. Spawn takes an idle object or makes
 * one, fills it in and attaches it to the world's step and late-render lists; attaching decides
 * whether its sphere also joins the physics world. From then on OnStep grows the radius, the
 * collision callbacks and OnForce turn contacts into damage messages, and Render draws the shells
 * from the current radius. Passing the end radius makes OnStep call Release, which undoes the
 * attachments and returns the object to the pool. Mesh and sound list are found at the first spawn
 * and kept until Shutdown.
 */
#include "game/weapons/dcExplosion.h"

#include "engine/core/dcCamera.h"
#include "engine/core/dcMathUtil.h"
#include "engine/core/dcMatrix.h"
#include "engine/core/dcQuaternion.h"
#include "engine/files/dcFileSystem.h"
#include "engine/physics/dcPhysicsBody.h"
#include "engine/render/dcMesh.h"
#include "engine/runtime/dcEngine.h"
#include "engine/sound/dcAudioDevice.h"
#include "engine/sound/dcVolumeGroup.h"
#include "game/weapons/dcDebris.h"
#include "game/services/dcDamageMessage.h"
#include "game/services/dcFrontEndServices.h"
#include "game/layer/dcGameLayer.h"
#include "game/world/dcWorld.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>

namespace {

// The late-render list is drawn while the world holds no pass of its own.
constexpr int32_t kLateRenderPass = 0;
// Render gives shell i an opacity of i tenths before fading, so nine shells stay below 1; a tenth
// would reach it.
constexpr int32_t kShells = 9;
// Heard fully within this distance, not at all beyond the far one.
constexpr float kSoundNear = 2500.0f;
constexpr float kSoundFar = 10000.0f;
// Touch damage per second of contact, push damage per squared unit of
// force and second, both before the damage factor.
constexpr float kTouchDamage = 100.0f;
// At factor 1 a force of length 20000 gives 4e8 * 5e-8 = 20 damage per second; twice the force
// gives four times as much.
constexpr float kPushDamage = 5e-8f;
// The shower every explosion throws.
constexpr float kDebrisLife = 7.0f;
constexpr int32_t kDebrisLeast = 12;
// dcDebris cuts the random draw down to a whole number, so 23 pieces need a draw of exactly the
// upper end.
constexpr int32_t kDebrisGreatest = 23;
constexpr float kDebrisSpeed = 100.0f;
// Bodies that nothing pushes: the explosion leaves them alone.
constexpr uint32_t kUntouchable = dcPhysicsBody::kFrozen | dcPhysicsBody::kImmovable;

// What every explosion shares. Never destroyed: the objects live for the
// whole run, and the mesh must not outlive its device at exit (Shutdown
// lets it go with the game layer).
struct Shared {
    // Owns the objects; the free and active lists hold plain pointers into it, so ending an
    // explosion deletes nothing.
    std::vector<std::unique_ptr<dcExplosion>> all;
    // Taken from the front, given back at the end.
    std::vector<dcExplosion*> free;
    std::vector<dcExplosion*> active;
    std::unique_ptr<dcMesh> mesh;
    int32_t alphaVar = -1;
    bool meshSought = false;
    std::vector<dcString> sounds;
    // Kept apart from the list itself, so that an empty result is not searched for again at every
    // spawn.
    bool soundsListed = false;
    // Frictionless and soft: an explosion shoves rather than grips.
    dcPhysicsMaterial material{0.0f, 0.0f, 0.0f, 0.0f, 0.1f, 0.01f, 0.0f, 0.0f};
};

Shared& TheShared()
{
    static Shared* shared = new Shared;
    return *shared;
}

// The shell mesh under the world's shader variables, with "AlphaFader".
void FindMesh(Shared& shared, dcWorld* world)
{
    shared.meshSought = true;
    shared.mesh = std::make_unique<dcMesh>(dcString::FromChars("Models\\Explosion.DCM"));
    shared.mesh->SetParent(world);
    shared.alphaVar = shared.mesh->AddVar(dcString::FromChars("AlphaFader"), 0, 0);
}

void ListSounds(Shared& shared)
{
    shared.soundsListed = true;
    shared.sounds.clear();
    for (const dcString& name : dcListFiles(dcString::FromChars("Audio\\Explosion*.WAV")))
        shared.sounds.push_back(name);
}

bool Untouchable(const dcPhysicsBody* body)
{
    // No body counts as touchable: bodiless geometries must get past Cull to receive their touch
    // damage.
    return body && (body->GetFlags() & kUntouchable) != 0;
}

} // namespace

dcExplosion::dcExplosion()
    : dcPhysicsSphere(1.0f), dcCollisionHandler(dcCollisionHandler::kCull | dcCollisionHandler::kForceListener)
{
    SetCategoryBits(kCategory);
    SetCollideBits(kCollide);
    dcPhysicsGeom::SetFlags(dcPhysicsGeom::kHearsAll);
    SetCollisionHandler(this);
    // The material is shared by pointer, which holds because Shared is never destroyed.
    SetMaterial(&TheShared().material);
}

dcExplosion::~dcExplosion()
{
    if (dcPhysicsWorld* world = dcPhysicsStepListener::GetWorld())
        world->RemoveStepListener(this);
    // The handler is this same object, and its handler base is destroyed before its sphere base,
    // so the sphere must let go of it first.
    SetCollisionHandler(nullptr);
}

dcExplosion* dcExplosion::Spawn(dcPhysicsGeom* owner, const dcVector3& position, float startRadius,
                                float endRadius, float growth, bool playSound, const dcString& soundName)
{
    dcWorld* world = dcGetWorld();
    if (!world)
        return nullptr;
    Shared& shared = TheShared();
    if (!shared.meshSought)
        FindMesh(shared, world);
    if (!shared.soundsListed)
        ListSounds(shared);

    dcExplosion* e = nullptr;
    if (!shared.free.empty()) {
        e = shared.free.front();
        shared.free.erase(shared.free.begin());
    } else {
        shared.all.push_back(std::make_unique<dcExplosion>());
        e = shared.all.back().get();
    }

    e->m_owner = dcWeaponTarget::Of(owner);
    e->SetPosition(position);
    e->SetRadius(startRadius);
    e->m_startRadius = startRadius;
    e->m_endRadius = endRadius;
    e->m_growth = growth;
    e->m_yaw = dcRandomFloat(0.0f, 1.0f) * 5.0f;
    // A reused object may still carry the factor of an earlier SpawnWithFactor.
    e->m_damageFactor = 1.0f;
    e->m_world = world;

    if (soundName.Length() > 0)
        e->m_soundName = soundName;
    else if (!shared.sounds.empty())
        e->m_soundName = shared.sounds[static_cast<size_t>(std::rand()) % shared.sounds.size()];
    else
        e->m_soundName = dcString::FromChars("Explosion.WAV");
    if (playSound) {
        dcEngine* engine = dcGetEngine();
        dcAudioDevice* audio = engine ? engine->GetAudio() : nullptr;
        const dcVolumeGroup* effects = dcGetSoundEffectsGroup();
        if (audio)
            audio->PlaySound3DAsync(e->m_soundName, position, kSoundNear, kSoundFar,
                                    effects ? effects->GetEffectiveVolume() : 1.0f, nullptr);
    }

    // Attaching counts the explosions already running, so it comes first.
    world->GetPhysicsWorld().AddStepListener(e);
    world->AddRenderable(e);
    shared.active.push_back(e);

    dcDebris::Spawn(position, kDebrisLife, kDebrisLeast, kDebrisGreatest, kDebrisSpeed, false, nullptr);
    return e;
}

dcExplosion* dcExplosion::SpawnWithFactor(dcPhysicsGeom* owner, const dcVector3& position, float startRadius,
                                          float endRadius, float growth, float damageFactor, bool playSound,
                                          const dcString& soundName)
{
    dcExplosion* e = Spawn(owner, position, startRadius, endRadius, growth, playSound, soundName);
    // Written after Spawn returns, since Spawn sets the factor back to 1.
    if (e)
        e->m_damageFactor = damageFactor;
    return e;
}

void dcExplosion::Release(dcExplosion* explosion)
{
    Shared& shared = TheShared();
    // Null and an explosion that is not running both end up here as "not found", so a second
    // Release cannot put the same object into the free list twice.
    auto it = explosion ? std::find(shared.active.begin(), shared.active.end(), explosion) : shared.active.end();
    if (it == shared.active.end())
        return;
    // A world already gone has cut its listeners and geometries loose; its
    // lists went with it.
    if (dcPhysicsWorld* physics = explosion->dcPhysicsStepListener::GetWorld()) {
        physics->RemoveStepListener(explosion);
        explosion->m_world->RemoveRenderable(explosion);
    }
    explosion->m_touching = false;
    explosion->m_world = nullptr;
    shared.free.push_back(explosion);
    shared.active.erase(std::find(shared.active.begin(), shared.active.end(), explosion));
}

void dcExplosion::ReleaseAll()
{
    Shared& shared = TheShared();
    // Ends because each Release takes the front entry out of the active list.
    while (!shared.active.empty())
        Release(shared.active.front());
}

void dcExplosion::Shutdown()
{
    Shared& shared = TheShared();
    ReleaseAll();
    shared.mesh.reset();
    shared.alphaVar = -1;
    shared.meshSought = false;
    shared.sounds.clear();
    shared.soundsListed = false;
}

void dcExplosion::OnAdd(dcPhysicsWorld* world)
{
    // This explosion is not in the active list yet: with 19 running it becomes the 20th and
    // touches, with 20 running it does not. Explosions that do not touch count too, and the choice
    // is made once, so a place that comes free later changes nothing for it.
    m_touching = static_cast<int32_t>(TheShared().active.size()) < kMaxTouching;
    if (m_touching)
        AddToWorld(world);
}

void dcExplosion::OnRemove(dcPhysicsWorld* world)
{
    // Taken out only if OnAdd put it in.
    if (m_touching)
        RemoveFromWorld(world);
    m_touching = false;
}

void dcExplosion::OnStep(dcPhysicsWorld*, float dt)
{
    const float radius = GetRadius();
    // The square of the radius grows evenly, so the radius itself grows fast at first and then
    // slower. From 10 to 50 at a growth of 1200 takes (2500 - 100) / 1200 = 2 seconds. Growth must
    // be above zero for an explosion that starts within its end radius to finish by itself.
    float r2 = radius * radius + dt * m_growth;
    const float end2 = m_endRadius * m_endRadius;
    if (r2 > end2) {
        // The object lives on in the pool, so setting its radius below is still valid; the next
        // Spawn overwrites it.
        Release(this);
        r2 = end2;
    }
    SetRadius(std::sqrt(r2));
}

bool dcExplosion::Cull(dcPhysicsGeom*, dcPhysicsGeom* other)
{
    return other && Untouchable(other->GetBody());
}

dcPhysicsJointForce* dcExplosion::GetForceListener(dcPhysicsGeom*, dcPhysicsGeom* other)
{
    if (!other)
        return nullptr;
    dcPhysicsBody* body = other->GetBody();
    // Done before the owner check, so a sleeping body is woken even when it has no entity to
    // damage.
    if (body && !Untouchable(body))
        body->Enable();
    dcEntity* owner = other->GetOwner();
    if (!owner)
        return nullptr;
    // Without a body there is no push to measure, so damage goes out here in each pass, scaled by
    // the last step time: a step of 0.02 seconds at factor 1 gives 2. Bodies get theirs from
    // OnForce instead.
    if (!body) {
        const dcPhysicsWorld* physics = dcPhysicsGeom::GetWorld();
        const float step = physics ? physics->GetLastStepTime() : 0.0f;
        SendDamage(owner, step * m_damageFactor * kTouchDamage, dcDamageMessage::kCauseExplosionTouch);
    }
    return this;
}

void dcExplosion::OnForce(dcPhysicsContactJoint* record, float dt, dcVector3& force1, dcVector3&, dcVector3&,
                          dcVector3&)
{
    const dcPhysicsBody* body = record ? record->GetBodyA() : nullptr;
    const dcPhysicsGeom* geometry = body ? body->GetGeom() : nullptr;
    dcEntity* owner = geometry ? geometry->GetOwner() : nullptr;
    // Only the force on body A is measured; a missing record, body, geometry or owner means no
    // damage.
    if (owner)
        SendDamage(owner, force1.LengthSq() * m_damageFactor * dt * kPushDamage, dcDamageMessage::kCauseExplosionPush);
}

void dcExplosion::SendDamage(dcEntity* receiver, float amount, int32_t cause) const
{
    // The source is looked up at each sending: once the causing entity has gone the damage still
    // goes out, naming nobody.
    const dcDamageMessage damage = {Source(), nullptr, amount, dcDamageMessage::kExplosion, cause};
    dcSendDamage(receiver, damage);
}

void dcExplosion::Render(dcCamera*)
{
    Shared& shared = TheShared();
    // Also keeps the division by the end radius below from meeting zero.
    if (!shared.mesh || m_endRadius <= 0.0f)
        return;
    const float r = GetRadius();
    // Falls slowly at first and steeply near the end: at three quarters of the end radius it is
    // still 0.5. The clamp keeps the root valid when the radius exceeds the end radius.
    const float fade = std::sqrt(std::clamp(1.0f - r / m_endRadius, 0.0f, 1.0f));
    const dcQuaternion turn = {0.0f, std::sin(m_yaw * 0.5f), 0.0f, std::cos(m_yaw * 0.5f)};
    const dcMatrix rotation = dcQuatToMatrix(turn);
    const dcVector3 at = GetPosition();
    // The outermost shell first; the innermost, smallest, is the most
    // opaque.
    for (int32_t i = 1; i <= kShells; ++i) {
        // Shell 1 is drawn at about 1.41 times the collision radius, shell 2 at exactly the radius
        // and shell 9 at about 0.47 of it.
        const float scale = std::sqrt(2.0f * r * r / static_cast<float>(i));
        dcMatrix world = dcMatrixIdentity;
        dcMatrixScale(world, {scale, scale, scale});
        world = world * rotation;
        // The position goes on last, so that it is neither scaled nor turned.
        dcMatrixTranslate(world, at);
        // The mesh is shared, so its fader is set anew before each draw: from 0.1 outermost to 0.9
        // innermost at full fade.
        shared.mesh->SetVector(shared.alphaVar, static_cast<float>(i) * fade * 0.1f);
        shared.mesh->Draw(world, kLateRenderPass);
    }
}

// The live list itself, not a copy: Spawn and Release change it, so do not call them while walking
// it.
const std::vector<dcExplosion*>& dcExplosion::Active()
{
    return TheShared().active;
}

int32_t dcExplosion::LiveCount()
{
    return static_cast<int32_t>(TheShared().active.size());
}

int32_t dcExplosion::PooledCount()
{
    return static_cast<int32_t>(TheShared().free.size());
}

// Empty before the first spawn and again after Shutdown.
const std::vector<dcString>& dcExplosion::SoundNames()
{
    return TheShared().sounds;
}
