/*
 * Runs a car's ring of fire as a pool of visible particles and unseen damage spheres. Follow
 * stores the car's latest motion, Light starts the emission, and each physics step then turns the
 * ring, makes what has fallen due, and moves and retires what is in flight. Attach has to come
 * first, since it registers the flame with the world for stepping and drawing. Detach only ends
 * the emission; the flame takes itself off the world in a later step, when both active lists are
 * empty.
 */
#include "game/weapons/dcFlameThrower.h"

#include "engine/core/dcMathUtil.h"
#include "engine/core/dcMatrix.h"
#include "game/weapons/dcFreeList.h"
#include "game/weapons/dcGunEffects.h"
#include "game/services/dcDamageMessage.h"
#include "game/layer/dcGameLayer.h"
#include "game/services/dcGameServices.h"
#include "game/world/dcWorld.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numbers>

namespace {

constexpr float kFlameTurn = 2.0f * std::numbers::pi_v<float>;

// The list of living flames, which ShutdownAll walks. It is allocated once and never deleted, so a
// flame destroyed during program exit can still take itself out of it.
std::vector<dcFlameThrower*>& AllFlames()
{
    static auto* all = new std::vector<dcFlameThrower*>;
    return *all;
}

} // namespace

dcFlameParticle::dcFlameParticle()
{
    Reset();
    quads.assign(1, dcParticleQuad{0.0f, 0.0f, 1.0f, 1.0f, -5.0f, -5.0f, 10.0f, 10.0f});
    // From -10 to 9, used as radians per second. It is drawn once per object, so a reused particle
    // keeps its spin.
    spin = static_cast<int8_t>(std::rand() % 20 - 10);
    angle = dcRandomFloat(0.0f, 1.0f) * kFlameTurn;
    UpdateRadius();
}

dcFlameSphere::dcFlameSphere() : dcPhysicsSphere(kRadius), dcCollisionHandler(kCull | kContact)
{
    SetCategoryBits(kCategory);
    SetCollideBits(kCollide);
    dcPhysicsGeom::SetFlags(0x11);
    SetCollisionHandler(this);
}

// True means the pair is ignored: nothing on the other side, the owner's own geometry, another
// part of the same car, or a pedestrian while dcNoBlood() holds.
bool dcFlameSphere::Cull(dcPhysicsGeom*, dcPhysicsGeom* other)
{
    if (!other)
        return true;
    if (other == owner.Get())
        return true;
    // The car's other parts (its wheels) are the car too.
    if (dcEntity* car = owner.Entity(); car && other->GetOwner() == car)
        return true;
    return (other->GetCategoryBits() & kPedestrianBit) && dcNoBlood();
}

// A contact neither removes the sphere nor shortens its life, so damage goes out at each reported
// contact until its half second is over.
bool dcFlameSphere::OnContact(dcPhysicsGeom*, dcPhysicsGeom* other, dcVector3&, dcVector3&, float&)
{
    if (dcEntity* receiver = other ? other->GetOwner() : nullptr) {
        const dcDamageMessage damage = {owner.Entity(), nullptr, kDamage,
                                        dcDamageMessage::kFlame, dcDamageMessage::kCauseFlame};
        dcSendDamage(receiver, damage);
    }
    return false;
}

dcFlameThrower::dcFlameThrower()
    : m_startVoice("FlamerStart.WAV", 100.0f, 250.0f), m_loopVoice("FlamerLoop.WAV", 100.0f, 250.0f)
{
    AllFlames().push_back(this);
}

dcFlameThrower::~dcFlameThrower()
{
    Unregister();
    auto& all = AllFlames();
    all.erase(std::find(all.begin(), all.end(), this));
}

// Attaching again in the same world returns early, because the flame may still be registered there
// while its old fire dies out. For a new world the old one is left first, and m_gameWorld is set
// after that because Unregister clears it.
void dcFlameThrower::Attach(dcPhysicsGeom* ownerGeometry)
{
    m_attached = true;
    m_burning = false;
    m_owner = dcWeaponTarget::Of(ownerGeometry);
    dcWorld* world = dcGetWorld();
    if (!world || m_gameWorld == world)
        return;
    Unregister();
    m_gameWorld = world;
    world->GetPhysicsWorld().AddStepListener(this);
    world->AddRenderable(this);
}

void dcFlameThrower::Detach()
{
    m_attached = false;
    m_burning = false;
    m_loopVoice.StopAndRewind();
}

// Does nothing while burning, so repeated calls don't restart the sounds or the ring. Credits of
// zero make the first step emit at once.
void dcFlameThrower::Light()
{
    if (m_burning)
        return;
    m_spin = 0.0f;
    m_burning = true;
    m_startVoice.PlayOnceAt(m_position);
    m_loopVoice.PlayLoopAt(m_position, m_velocity);
    m_particleCredit = 0.0f;
    m_sphereCredit = 0.0f;
}

void dcFlameThrower::Follow(const dcVector3& position, const dcQuaternion& orientation, const dcVector3& velocity)
{
    m_position = position;
    m_orientation = orientation;
    m_velocity = velocity;
}

void dcFlameThrower::OnStep(dcPhysicsWorld* physics, float dt)
{
    m_loopVoice.MoveTo(m_position, m_velocity);
    if (m_burning) {
        m_spin += kSpinRate * dt;
        m_particleCredit += dt;
        m_sphereCredit += dt;
        const dcMatrix rotation = dcQuatToMatrix(m_orientation);
        // Stream k points k sevenths of a turn around the car's own up axis, plus the shared spin,
        // and is then turned with the car. With no spin, stream 1 stands at about 0.9 radians.
        auto stream = [&](int32_t k) {
            dcMatrix turn = dcMatrixFromAxisAngle({0.0f, 1.0f, 0.0f}, k * kFlameTurn / kStreams + m_spin,
                                                  {0.0f, 0.0f, 0.0f});
            return turn * rotation;
        };
        const dcGunEffects& effects = dcGetGunEffects();
        Texture* fire = effects.flameTexture ? effects.flameTexture() : nullptr;
        // Credit is time not yet turned into fire, and what is left over carries to the next step,
        // which keeps the rate independent of the step length. A step of 0.016 from zero credit
        // runs four rounds (0.016, 0.011, 0.006, 0.001), makes 28 particles and leaves -0.004.
        while (m_particleCredit >= 0.0f) {
            for (int32_t k = 0; k < kStreams; ++k) {
                dcFlameParticle* p = dcTakeFirstFree(m_freeParticles, m_particles);
                p->texture = fire;
                p->shaderIndex = 0;
                const dcVector3 o = dcVec3Normalize({dcRandomFloat(-0.075f, 0.075f), dcRandomFloat(0.0f, 0.05f),
                                                     dcRandomFloat(-0.075f, 0.075f) - 1.0f});
                p->velocity = dcVec3TransformNormal(o * kSpeed, stream(k)) + m_velocity;
                p->position = m_position;
                p->colour[0] = p->colour[1] = p->colour[2] = 1.0f;
                // Fading by 0.75 a second from here gives a particle about two thirds of a second.
                p->colour[3] = 0.5f;
                m_activeParticles.push_back(p);
                ++particlesMade;
            }
            m_particleCredit -= kParticleEvery;
        }
        while (m_sphereCredit >= 0.0f) {
            for (int32_t k = 0; k < kStreams; ++k) {
                dcFlameSphere* s = dcTakeFirstFree(m_freeSpheres, m_spheres);
                s->AddToWorld(physics);
                s->owner = m_owner;
                s->SetPosition(m_position);
                const dcMatrix m = stream(k);
                // The stream's own axis, without the random scatter the particles get around it.
                s->velocity = dcVector3{m(2, 0), m(2, 1), m(2, 2)} * -kSpeed + m_velocity;
                s->life = kSphereLife;
                m_activeSpheres.push_back(s);
                ++spheresMade;
            }
            m_sphereCredit -= kSphereEvery;
        }
    }
    for (size_t i = 0; i < m_activeParticles.size();) {
        dcFlameParticle* p = m_activeParticles[i];
        p->position = p->position + p->velocity * dt;
        p->colour[3] = std::max(p->colour[3] - kFade * dt, 0.0f);
        p->angle += p->spin * dt;
        if (p->colour[3] <= 0.0f) {
            m_freeParticles.push_back(p);
            // The next particle slides into index i, so i stays where it is. The spheres below are
            // handled the same way.
            m_activeParticles.erase(m_activeParticles.begin() + static_cast<std::ptrdiff_t>(i));
        } else {
            ++i;
        }
    }
    for (size_t i = 0; i < m_activeSpheres.size();) {
        dcFlameSphere* s = m_activeSpheres[i];
        s->SetPosition(s->GetPosition() + s->velocity * dt);
        s->life -= dt;
        if (s->life < 0.0f) {
            s->RemoveFromWorld(physics);
            m_freeSpheres.push_back(s);
            m_activeSpheres.erase(m_activeSpheres.begin() + static_cast<std::ptrdiff_t>(i));
        } else {
            ++i;
        }
    }
    // Put out and all it made has died (the spheres too, which would
    // otherwise stay in the world burning what they touch).
    if (!m_attached && m_activeParticles.empty() && m_activeSpheres.empty())
        Unregister();
}

// Takes the live spheres out of the physics world and back to the free list before the listener
// goes. Particles are in no world and stay in their list.
void dcFlameThrower::Unregister()
{
    if (dcPhysicsWorld* physics = dcPhysicsStepListener::GetWorld()) {
        for (dcFlameSphere* s : m_activeSpheres) {
            s->RemoveFromWorld(physics);
            m_freeSpheres.push_back(s);
        }
        m_activeSpheres.clear();
        physics->RemoveStepListener(this);
        // A world already gone has cut its listeners loose, and its lists
        // went with it.
        if (m_gameWorld)
            m_gameWorld->RemoveRenderable(this);
    }
    m_gameWorld = nullptr;
}

void dcFlameThrower::Render(dcCamera* camera)
{
    const dcGunEffects& effects = dcGetGunEffects();
    if (!effects.drawFlames || m_activeParticles.empty())
        return;
    // The renderer takes base class pointers, and a vector of derived pointers doesn't convert, so
    // they are copied. Being static, the list keeps its capacity between frames.
    static std::vector<dcParticle*> list;
    list.assign(m_activeParticles.begin(), m_activeParticles.end());
    effects.drawFlames(camera, list);
}

// Particles are freed here because Unregister handles only spheres. The flames themselves live on
// and can be attached again.
void dcFlameThrower::ShutdownAll()
{
    for (dcFlameThrower* flame : AllFlames()) {
        flame->m_attached = false;
        flame->m_burning = false;
        for (dcFlameParticle* p : flame->m_activeParticles)
            flame->m_freeParticles.push_back(p);
        flame->m_activeParticles.clear();
        flame->Unregister();
        flame->m_startVoice.Release();
        flame->m_loopVoice.Release();
    }
}
