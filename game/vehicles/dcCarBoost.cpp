/*
 * Runs the boost as a small state machine over amount, engaged and runTimer. Start opens or
 * resumes a run; Update drains the store, pushes the car's bodies and lays the trail; Stop, an
 * empty store, a spent timer or a wreck ends it. runTimer keeps falling between runs, and that
 * fall is what makes the next run wait. Init comes first, as it binds the car and makes the voice,
 * whose life is checked before each use.
 */
#include "game/vehicles/dcCarBoost.h"

#include "engine/core/dcMathUtil.h"
#include "engine/core/dcMatrix.h"
#include "engine/physics/dcPhysicsBody.h"
#include "engine/runtime/dcEngine.h"
#include "engine/sound/dcAudioDevice.h"
#include "engine/sound/dcSoundVoice.h"
#include "game/vehicles/dcCar.h"
#include "game/services/dcFrontEndServices.h"

#include <algorithm>
#include <cmath>

namespace {

dcCarBoost::FireLayer g_fireLayer = nullptr;

dcAudioDevice* Audio()
{
    return dcGetEngine() ? dcGetEngine()->GetAudio() : nullptr;
}

} // namespace

void dcCarBoost::SetFireLayer(FireLayer layer)
{
    g_fireLayer = layer;
}

dcCarBoost::~dcCarBoost()
{
    Release();
}

bool dcCarBoost::VoiceAlive() const
{
    return sound && dcSoundEffectAlive(Audio(), sound);
}

void dcCarBoost::Init(dcCar* car)
{
    Release();
    lastPositions.clear();
    sound = dcMakeCarVoice(Audio(), dcString::FromChars("Boost.WAV"), 500.0f, 1000.0f);
    runTimer = -1.0f;
    m_car = car;
    engaged = false;
    amount = 0.0f;
}

void dcCarBoost::Release()
{
    if (VoiceAlive()) {
        sound->StopAndRewind();
        Audio()->DestroyVoice(sound);
    }
    // Cleared so that a second Release, as from the destructor, finds no voice to destroy.
    sound = nullptr;
    engaged = false;
}

void dcCarBoost::AddAmount(float x)
{
    // Capped at a full store: 0.8 plus 0.5 leaves 1.0.
    amount = std::min(1.0f, amount + x);
}

void dcCarBoost::SetEngaged(bool down)
{
    if (amount <= 0.0f)
        return;
    if (down) {
        Start();
    } else if (engaged) {
        if (VoiceAlive())
            sound->StopAndRewind();
        engaged = false;
    }
}

void dcCarBoost::Start()
{
    // A new run needs the timer down at -1, a second after the last one ran out. A timer still
    // above 0 means the button was let go inside a run, which may then go on.
    if (!((!engaged && amount > 0.0f && runTimer <= -1.0f) || runTimer > 0.0f))
        return;
    // The held key engages again at every input the car applies: a running
    // boost keeps its trail's last places and its sound.
    if (engaged)
        return;
    const size_t nodes = m_car && m_car->GetCarType() ? m_car->GetCarType()->boostPoints.size() : 0;
    // Zeros stand for no last place yet: 100 units or more from the world's origin, the first step
    // sees a jump and just records where the nodes are.
    lastPositions.assign(nodes, dcVector3{0.0f, 0.0f, 0.0f});
    if (runTimer <= -1.0f) {
        // No sound (no device) gives a run of no length: nothing to hear ends.
        runTimer = VoiceAlive() ? sound->Length() : 0.0f;
    }
    if (VoiceAlive()) {
        sound->StopAndRewind();
        sound->Play(false);
    }
    engaged = true;
}

void dcCarBoost::Stop()
{
    if (!engaged)
        return;
    if (VoiceAlive())
        sound->StopAndRewind();
    engaged = false;
}

void dcCarBoost::Update(float dt)
{
    // Falls while disengaged too, or the wait for the next run would never end.
    runTimer -= dt;
    if (!engaged)
        return;
    // A full store lasts 10 seconds.
    amount -= 0.1f * dt;
    if (amount <= 0.0f || runTimer < 0.0f || (m_car && m_car->health == 0.0f)) {
        if (VoiceAlive())
            sound->StopAndRewind();
        engaged = false;
        amount = std::max(0.0f, amount);
    }
    if (!m_car)
        return;
    const dcMatrix r = dcQuatToMatrix(m_car->GetRotation());
    const dcVector3 position = m_car->GetPosition();
    // The push needs a touch of the ground or another thing within the last 0.1 s, so a flying car
    // gets none. Chassis and wheels each take the full 8500.
    if (m_car->anyPartContact < 0.1f) {
        // Forward in the car's frame is -z.
        const dcVector3 push = {r(2, 0) * -8500.0f, r(2, 1) * -8500.0f, r(2, 2) * -8500.0f};
        if (dcPhysicsBody* chassis = m_car->GetChassis())
            chassis->AddForce(push);
        for (int32_t i = 0; i < 4; ++i)
            if (dcPhysicsBody* wheel = m_car->GetWheelBody(i))
                wheel->AddForce(push);
    }
    const std::vector<dcVector3>& nodes = m_car->GetCarType()->boostPoints;
    if (lastPositions.size() != nodes.size())
        lastPositions.assign(nodes.size(), dcVector3{0.0f, 0.0f, 0.0f});
    for (size_t i = 0; i < nodes.size(); ++i) {
        const dcVector3& n = nodes[i];
        const dcVector3 p = position + dcVector3{n.x * r(0, 0) + n.y * r(1, 0) + n.z * r(2, 0),
                                                 n.x * r(0, 1) + n.y * r(1, 1) + n.z * r(2, 1),
                                                 n.x * r(0, 2) + n.y * r(1, 2) + n.z * r(2, 2)};
        const dcVector3 from = lastPositions[i];
        const dcVector3 step = p - from;
        const float d = std::sqrt(dcVec3Dot(step, step));
        if (d >= 100.0f) {
            // A jump (recovery, respawn) leaves no streak between the places.
            lastPositions[i] = p;
            continue;
        }
        if (d <= 0.0f)
            continue;
        // One particle per unit travelled: a step of 2.5 lays them at 0, 0.4 and 0.8 of the way.
        for (float k = 0.0f; k < d; k += 1.0f) {
            const dcVector3 velocity = {dcRandomFloat(-5.0f, 5.0f), dcRandomFloat(-5.0f, 5.0f),
                                        dcRandomFloat(-5.0f, 5.0f)};
            if (!g_fireLayer || !g_fireLayer(from + step * (k / d), velocity))
                break;
            ++trailParticles;
        }
        // Moves on even when the layer refused a particle, so the gap is not filled later.
        lastPositions[i] = p;
    }
    if (VoiceAlive()) {
        sound->Set3DPosition(position);
        if (dcPhysicsBody* chassis = m_car->GetChassis())
            sound->Set3DVelocity(chassis->GetLinearVel());
    }
}
