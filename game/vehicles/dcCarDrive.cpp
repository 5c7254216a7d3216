// The car's fixed step: controls into motor, brake, drag and downforce on
// the five bodies, the arcade slide and the wheels' sideways creep, gears,
// sounds, damage stages, burning, tipping and the crash sounds; and how
// damage, contacts and contact forces reach the car.
#include "game/vehicles/dcCar.h"

#include "engine/core/dcLogger.h"
#include "engine/core/dcMathUtil.h"
#include "engine/core/dcMatrix.h"
#include "engine/net/dcClientScene.h"
#include "engine/physics/dcPhysicsBody.h"
#include "engine/physics/dcPhysicsJoint.h"
#include "engine/physics/dcPhysicsMessages.h"
#include "engine/physics/dcPhysicsShapes.h"
#include "engine/sound/dcSoundVoice.h"
#include "game/vehicles/dcCarDraw.h"
#include "game/vehicles/dcCarEffects.h"
#include "game/vehicles/dcCarHorn.h"
#include "game/vehicles/dcDriver.h"
#include "game/vehicles/dcSmokeTrail.h"
#include "game/layer/dcEntityCamera.h"
#include "game/services/dcDamageMessage.h"
#include "game/services/dcFrontEndServices.h"
#include "game/layer/dcGameLayer.h"
#include "game/services/dcGameMode.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>


namespace {

constexpr float kPi = 3.14159265358979f;

// A NaN passes through both comparisons unchanged, which is why doubtful values go through Finite
// as well.
float Clamp(float v, float lo, float hi)
{
    return std::min(std::max(v, lo), hi);
}

// Unlike the one in the drawing code, this gives 0 for 0. DriveStep relies on it to tell no drift
// from drift to a side.
float Sign(float v)
{
    return v > 0.0f ? 1.0f : (v < 0.0f ? -1.0f : 0.0f);
}

// A quotient of type values that may be 0 (a missing .TXC): 0 instead of a
// value that is not finite.
float Ratio(float a, float b)
{
    if (b == 0.0f)
        return 0.0f;
    const float r = a / b;
    return std::isfinite(r) ? r : 0.0f;
}

// Much of the car's state is eased from its last value, so a single NaN let in would stay there
// for good.
float Finite(float v)
{
    return std::isfinite(v) ? v : 0.0f;
}

// With the car's rotation, row 0 is its sideways axis, row 1 up and row 2 backward.
dcVector3 Row(const dcMatrix& m, int32_t r)
{
    return {m(r, 0), m(r, 1), m(r, 2)};
}

void SetRow(dcMatrix& m, int32_t r, const dcVector3& v)
{
    m(r, 0) = v.x;
    m(r, 1) = v.y;
    m(r, 2) = v.z;
}

float Length(const dcVector3& v)
{
    return std::sqrt(dcVec3Dot(v, v));
}

// A client's car never kills itself: the host's snapshot does.
bool PureClient(const dcEntity& car)
{
    if (dynamic_cast<dcClientScene*>(car.GetScene()))
        return true;
    dcGameLayer* layer = dcGameLayer::Get();
    // A host that also plays has both a client and a server, and so keeps the right to kill.
    return layer && layer->GetClient() && !layer->GetServer();
}

} // namespace

float dcCarSpeed(const dcCar& car)
{
    return Length(car.GetLinearVelocity());
}

void dcCar::ResetDrive()
{
    // First gear, since Drive gives the motors no speed in gear 0. steerAngle is kept, and
    // OrientWheels sets the front wheels to it.
    gear = 1;
    rpm = handbrakePeak = drift = slideTime = 0.0f;
    skidSmoke[0] = skidSmoke[1] = 0.0f;
    skidFlag[0] = skidFlag[1] = 0;
    OrientWheels();
}

void dcCar::Update(float* dtIn, int32_t size, int32_t)
{
    if (!dtIn || size < 4 || !m_chassis || !m_type)
        return;
    // A step time that is not finite becomes 0, a step in which the timers stand still.
    const float dt = Finite(*dtIn);
    DriveStep(dt);
}

float dcCar::KeptPow::operator()(float b, float e)
{
    return kept([](float x, float y) { return std::pow(x, y); }, b, e);
}

dcDriver* dcCar::OwnDriver() const
{
    return m_ownDriver(driver);
}

// The order matters: slide and steering read the speed first, Drive then sets the rpm that
// UpdateVoices plays, and damage comes before DamageStage picks the mesh. Contact timers grow at
// the end and contacts set them to 0, so a value below 0.1 means a touch within the last 0.1 s.
void dcCar::DriveStep(float dt)
{
    const dcCarType& type = *m_type;
    const dcCarServices& services = dcGetCarServices();
    // The car's own gear first: boost, horn and special.
    m_boost.Update(dt);
    if (horn)
        horn->Update(dt);
    if (special)
        static_cast<dcCarSpecialImpl*>(special)->Update(dt);
    if (services.updateGear)
        services.updateGear(*this, dt);
    if (weapon && services.updateWeapon)
        services.updateWeapon(weapon, dt);
    // An emptied weapon is dropped.
    if (weapon && services.weaponAmmo && services.weaponAmmo(weapon) == 0.0f)
        SetWeapon(nullptr);

    // Door.
    if (doorOpening) {
        // Half a second to open. Once fully open the flag drops, and the door closes by itself
        // over the next half second.
        door += 2.0f * dt;
        if (door >= 1.0f) {
            door = 1.0f;
            doorOpening = false;
        }
    } else if (door > 0.0f) {
        door = std::max(0.0f, door - 2.0f * dt);
    }

    handbrakePeak *= 1.0f - Clamp(5.0f * dt, 0.0f, 1.0f);

    dcMatrix R;
    m_chassis->GetRotation(R);
    const dcVector3 v = m_chassis->GetLinearVel();
    const float speed = Length(v);
    // Speed 300, where the slides begin, is 108 km/h.
    const float kmh = speed * 0.36f;

    // Power slide memory.
    const float target = steer * throttle * Clamp((speed - 300.0f) * 0.01f, 0.0f, 1.0f);
    // Drift builds toward its side at rate 1 but lets go or changes side at rate 2. The target
    // needs speed: at 350, full steer with half throttle gives 1 * 0.5 * 0.5 = 0.25.
    if (std::fabs(target) > std::fabs(drift) && Sign(target) == Sign(drift))
        drift += (target - drift) * Clamp(dt, 0.0f, 1.0f);
    else
        drift += (target - drift) * Clamp(2.0f * dt, 0.0f, 1.0f);

    float h = speed > 300.0f ? handbrakePeak * 1.5f : 0.0f;
    // A long handbrake slide wears off: half its strength is left at 7.5 s and none from 12 s.
    if (slideTime > 3.0f)
        h *= std::max(0.0f, (12.0f - slideTime) / 9.0f);

    // A standing car has no direction; a fixed one avoids dividing by 0.
    const dcVector3 d = speed > 0.0f ? v * (1.0f / speed) : dcVector3{0.0f, 0.0f, 1.0f};
    const float lateral = dcVec3Dot(d, Row(R, 0));
    float f = 0.0f;
    // Drift counts only while its sign is opposite to the sideways motion. Within 0.01 of straight
    // ahead it counts whole, and the slide's clock starts over unless the handbrake was pulled
    // lately.
    if (lateral > 0.01f) {
        f = drift <= 0.0f ? -drift : 0.0f;
        slideTime += dt;
    } else if (lateral < -0.01f) {
        f = drift > 0.0f ? drift : 0.0f;
        slideTime += dt;
    } else {
        f = std::fabs(drift);
        if (handbrakePeak > 0.1f)
            slideTime += dt;
        else
            slideTime = 0.0f;
    }
    // The fourth power holds small drifts back: 0.5 gives 0.0625, which passes the 0.05 threshold
    // below, while 0.4 gives 0.026, which alone does not.
    const float s = f * f * f * f + h;
    lastSlide = s;

    if (s >= 0.05f && s <= 1.0f && !(gear == type.gearCount && rpm >= 0.9f))
        ArcadeSlide(R);

    for (int32_t i = 0; i < 4; ++i) {
        // The back wheels creep more than the front, so the tail swings out. At speed 1000, s 0.5
        // and a slipScale of 1 the front gets 0.0175 and the back 0.025.
        const float grip = i < 2 ? 7.0f : 10.0f;
        float creep = Finite(grip * slipScale * s * speed * 0.000005f);
        if (creep < 0.0001f)
            creep = 0.0f;
        m_wheelMaterial[i].slip2 = creep;
    }

    // The driver's view widens with speed in the chase modes.
    if (dcDriver* own = OwnDriver()) {
        if (dcEntityCamera* camera = own->GetCamera()) {
            if (camera->mode <= dcEntityCamera::kOrbitMode) {
                const float r = kmh / 300.0f;
                // From 55 degrees at rest to 85 at 300 km/h, by the square of speed: 150 km/h
                // gives 62.5.
                const float wanted = std::min(55.0f + 30.0f * Clamp(r * r, 0.0f, 1.0f), 100.0f) * kPi / 180.0f;
                const float fov = camera->GetFieldOfView();
                camera->SetFieldOfView(Finite(fov + (wanted - fov) * Clamp(2.0f * dt, 0.0f, 1.0f)));
            } else {
                camera->SetFieldOfView(75.0f * kPi / 180.0f);
            }
        }
    }

    // Steering: less grip as the speed grows, a narrower range when fast.
    const float q = Finite(Ratio(m_steerPow[0](Ratio(speed, type.steerSpeedRef), type.steerSpeedExp),
                                 type.steerSpeedScale * 50000.0f));
    float u = steer;
    if (kmh > 100.0f) {
        // At 180 km/h a fifth of the steer is taken off, and from 210 on two fifths, the most.
        // Pulling the handbrake gives it back.
        const float fast = std::min((kmh - 150.0f) / 150.0f, 0.4f);
        const float u1 = (1.0f - fast) * steer;
        u = u1 + (steer - u1) * Clamp(handbrake, 0.0f, 1.0f);
    }
    // The type's minimum keeps some steering at speeds where q would take it all.
    const float g = std::max(type.minSteerGrip, 1.0f - q);
    float a = Clamp(Finite(2.0f * type.steerRange * g * u * kPi / 4.0f), -kPi / 2.0f, kPi / 2.0f);
    if (kmh >= 80.0f)
        a = Clamp(a, -kPi / 4.0f, kPi / 4.0f);
    // steerAngle follows half of a; OrientWheels turns it into the angle the wheels show.
    steerAngle += (a / 2.0f - steerAngle) * Clamp(6.0f * dt, 0.0f, 1.0f);

    // k is the tyre noise wanted from braking and hard steering: a full foot brake at speed 250
    // gives 1.
    float k = 0.0f;
    if (brake > 0.0f)
        k += speed * brake * 0.004f;
    if (handbrake > 0.0f)
        k += speed * handbrake * 0.01f;
    k += m_steerPow[1](std::fabs(a), 2.0f / 3.0f) * std::min(q, 6.0f) * 0.25f;

    Drive(dt);

    // Tyres squeal only with a wheel on the ground. In the air the noise dies away, a little
    // faster than it builds.
    if (anyWheelContact < 0.1f)
        skidVolume += (k - skidVolume) * Clamp(2.0f * dt, 0.0f, 1.0f);
    else
        skidVolume -= skidVolume * Clamp(3.0f * dt, 0.0f, 1.0f);

    UpdateVoices(dt);

    // Streaks of light behind a fast car.
    if (speed > 400.0f) {
        if (services.speedTrail) {
            // Streaks start at speed 400 and are at full strength from 900.
            const float w = std::min((speed - 400.0f) * 0.002f, 1.0f);
            const dcVector3 at = m_chassis->GetPosition();
            for (size_t i = 0; i < type.trailPoints.size(); ++i)
                services.speedTrail(*this, static_cast<int32_t>(i), at + dcVec3TransformNormal(type.trailPoints[i], R),
                                    Row(R, 2), 2.0f, w);
        }
    } else if (services.resetSpeedTrails) {
        services.resetSpeedTrails(*this);
    }

    for (int32_t w = 0; w < 2; ++w) {
        if (skidFlag[w])
            skidSmoke[w] += (1.0f - skidSmoke[w]) * Clamp(6.0f * dt, 0.0f, 1.0f);
        else
            skidSmoke[w] = std::max(0.0f, skidSmoke[w] - dt);
        // The flag lasts one step: whoever sees the skid must set it again each step, or the smoke
        // thins out within a second.
        skidFlag[w] = 0;
    }
    // Tyre smoke follows the back wheel on the side of each skid value.
    if (dcCarEffectSet* effects = dcGetCarEffects(*this))
        for (int32_t w = 0; w < 2; ++w)
            if (skidSmoke[w] > 0.0f && effects->smoke[w] && m_wheelBody[w + 2])
                effects->smoke[w]->AddPoint(m_wheelBody[w + 2]->GetPosition(), 3.0f, skidSmoke[w]);

    if (dcGameLayer* layer = dcGameLayer::Get())
        if (const dcCamera* camera = layer->GetWorld().GetCamera())
            dcUpdateCarHalos(*this, *camera, dt);

    // Tipped: back on the wheels after a while, sooner while resting on
    // something.
    if (R(1, 1) < 0.1f) {
        // The up axis has tipped to about 84 degrees or more. Recovery comes after 5 s, or after
        // 1.25 s for a car lying almost still on something, whose clock runs four times as fast.
        recoverTime += dt;
        if (anyPartContact < 0.1f && speed < 100.0f)
            recoverTime += 3.0f * dt;
    } else {
        recoverTime = 0.0f;
    }
    if (recoverTime > 5.0f && health > 0.0f)
        Recover();

    // Smoke and fire rise from the engine.
    const dcVector3 engine = m_chassis->GetPosition() + dcVec3TransformNormal(type.frontAxleCentre, R);
    // About 64 puffs a second, rounded up: a step of 1/75 s still makes one, a step of 0 none.
    const int32_t puffs = static_cast<int32_t>(std::ceil(Finite(64.0f * dt)));
    if (services.engineSmoke && dcGetConfig().effectsDetail == 3 && maxHealth > 0.0f && puffs > 0) {
        // The share of health left picks the smoke: 300 of 1000 gives 0.3, the last case. From 0.4
        // up there is none.
        const float left = health / maxHealth;
        if (left < 0.05f)
            services.engineSmoke(*this, engine, puffs, true, 0);
        else if (left < 0.25f)
            services.engineSmoke(*this, engine, puffs, false, 0);
        else if (left < 0.4f)
            services.engineSmoke(*this, engine, puffs, false, 1);
    }

    if (fireTime > 0.0f && health > 0.0f) {
        fireTime -= dt;
        if (services.engineFire && puffs > 0)
            services.engineFire(*this, engine, puffs);
        // Burning costs 50 a second before scaling. It is sent as an impact, not as flame, because
        // flame would add to fireTime and the fire would feed itself.
        dcDamageMessage burn{fireSource, nullptr, 50.0f * dt, dcDamageMessage::kImpact, 1};
        OnDamage(&burn, sizeof(burn), 0);
    }

    DamageStage();

    if (driver) {
        dcGameMode* game = dcGetGameMode();
        if (game && game->freeze)
            SetFrozen(true);
    }

    OrientWheels();
    Downforce(dt, R, speed);

    anyWheelContact += dt;
    anyPartContact += dt;
    for (float& t : wheelContact)
        t += dt;

    // Set every step from health, so the wheel joints let go on a wreck and hold again once the
    // car has health.
    for (auto& joint : m_wheelJoint) {
        if (!joint)
            continue;
        if (health == 0.0f)
            joint->Disable();
        else
            joint->Enable();
    }

    CrashSound(dt);
}

void dcCar::ArcadeSlide(const dcMatrix& R)
{
    const float gearSign = Sign(static_cast<float>(gear));
    auto slide = [&](dcPhysicsBody* body) {
        if (!body)
            return;
        const dcVector3 w = body->GetLinearVel();
        float x = dcVec3Dot(w, Row(R, 0));
        float y = dcVec3Dot(w, Row(R, 1));
        float z = dcVec3Dot(w, Row(R, 2));
        // Forward is -z, so in a forward gear a positive z means rolling backward; it is turned
        // round to go with the gear.
        if (Sign(z) == gearSign)
            z = -z;
        // The lengthwise speed is raised to the sum of the other two: x 300 with z -100 becomes z
        // -300. A slide therefore carries the car on instead of stopping it broadside.
        if (std::fabs(z) < std::fabs(x) + std::fabs(y))
            z = Sign(z) * (std::fabs(x) + std::fabs(y));
        body->SetLinearVel(Row(R, 0) * x + Row(R, 1) * y + Row(R, 2) * z);
    };
    // Chassis and wheels are all changed alike, so the joints are not torn by bodies moving apart.
    slide(m_chassis.get());
    for (auto& wheel : m_wheelBody)
        slide(wheel.get());
}

// Sets the motors and gear, then brakes and drag as forces on the wheels. A wreck gets none of it
// and rolls on by itself.
void dcCar::Drive(float dt)
{
    if (health == 0.0f || !m_type || !m_chassis)
        return;
    const dcCarType& type = *m_type;
    const float g = static_cast<float>(gear);
    float W = 0.0f;
    float P = 0.0f;
    if (gear >= 1) {
        // Higher gears trade force for speed: second gear turns about 2.46 times as fast as first
        // with force divided by about 1.87.
        W = 32.0f * type.driveSpeed * m_gearPow[0](g, 1.3f);
        P = 125000.0f * type.drivePower / m_gearPow[1](g, 0.9f);
    } else if (gear == -1) {
        W = -32.0f * type.reverseSpeed;
        P = 50000.0f * type.drivePower;
    }
    W = Finite(W);
    P = Finite(std::max(P, 0.0f));
    if (throttle == 0.0f) {
        // Off the throttle the motor aims at standstill with a modest force, which acts as engine
        // braking.
        motorSpin = 0.0f;
        motorForce = 30000.0f;
    } else {
        motorSpin = W;
        motorForce = Finite(std::max(P * throttle, 0.0f));
    }
    // Only the first two joints are driven: the front wheels pull the car.
    for (int32_t i = 0; i < 2; ++i)
        if (m_wheelJoint[i])
            m_wheelJoint[i]->SetMotor(motorSpin, motorForce);

    const dcVector3 v = m_chassis->GetLinearVel();
    const float speed = Length(v);
    // The car's speed as a share of what this gear can reach; a gear without speed gives 0 through
    // Ratio.
    const float u = Ratio(speed, std::fabs(W) * type.wheelRadius[0]);
    rpm = Finite(rpm + (u - rpm) * Clamp(2.0f * dt, 0.0f, 1.0f));
    // Shifting looks at u itself, not the smoothed rpm, and moves one gear a step at most. The
    // motors were already set above, so a new gear pulls from the next step on. Reverse is left
    // alone.
    if (gear != -1) {
        if (u > 0.85f && gear < type.gearCount)
            ++gear;
        else if (u < 0.4f && gear != 1)
            --gear;
    }

    // The foot brake is up to 3.5 times stronger at low speed.
    const float m = speed < 300.0f ? 1.0f + 2.5f * (1.0f - Clamp((speed - 200.0f) * 0.01f, 0.0f, 1.0f)) : 1.0f;
    // Proportional to the velocity and against it, so the brake fades out at rest instead of
    // pushing the car back. m is 3.5 up to speed 200, 2.25 at 250 and 1 from 300.
    const dcVector3 F = v * (-7.5f * type.brakePower * (1.5f * brake * m + handbrake));
    // Air drag grows with the square: at 500 it is 250, and rolling adds 55 while a wheel touches.
    float D = -0.001f * speed * speed;
    if (anyWheelContact < 0.1f)
        D -= 0.11f * speed; // rolling resistance: a drag like the air's
    const dcVector3 dir = speed > 0.0f ? v * (1.0f / speed) : dcVector3Zero;
    const dcVector3 total = F + dir * D;
    // One bad part drops the whole force for this step, as a NaN handed to the physics would
    // spread through the bodies.
    if (std::isfinite(total.x) && std::isfinite(total.y) && std::isfinite(total.z))
        for (auto& wheel : m_wheelBody)
            if (wheel)
                wheel->AddForce(total);
}

void dcCar::UpdateVoices(float dt)
{
    const dcCarType& type = *m_type;
    if (health > 0.0f) {
        if (skidVoice)
            skidVoice->SetVolume(Clamp(skidVolume, 0.0f, 1.0f));
        // r fades between the two loops: the idle voice has 1 - r, the engine voice up to r,
        // reaching half of that with no throttle.
        const float r = std::min(Ratio(rpm, type.engineRpmScale), 1.0f);
        engineVolume += (r / 2.0f * (1.0f + Clamp(throttle, 0.0f, 1.0f)) - engineVolume) * Clamp(4.0f * dt, 0.0f, 1.0f);
        if (idleVoice) {
            idleVoice->SetVolume(Clamp(1.0f - r, 0.0f, 1.0f));
            idleVoice->SetPitch(Finite(type.idlePitchLow + (type.idlePitchHigh - type.idlePitchLow) * rpm));
        }
        if (engineVoice) {
            engineVoice->SetVolume(Clamp(engineVolume, 0.0f, 1.0f));
            engineVoice->SetPitch(Finite(type.enginePitchLow + (type.enginePitchHigh - type.enginePitchLow) * rpm));
        }
        if (fireVoice && fireVoice->IsPlaying())
            fireVoice->Stop();
        return;
    }
    // A wreck's loops are turned down, not stopped, so they can be heard again as soon as the car
    // has health.
    for (dcSoundVoice* voice : {idleVoice, engineVoice, skidVoice})
        if (voice)
            voice->SetVolume(0.0f);
    if (fireVoice) {
        fireVoice->Set3DPosition(GetPosition());
        // Started only when silent; playing it each step would keep it at its beginning.
        if (!fireVoice->IsPlaying())
            fireVoice->Play(true);
    }
}

void dcCar::DamageStage()
{
    const dcCarType& type = *m_type;
    dcMesh* wanted = chassisMesh;
    if (health == 0.0f) {
        if (type.wreckMesh)
            wanted = type.wreckMesh.get();
    } else if (!type.chassisMeshes.empty()) {
        // A type without chassis meshes keeps what it shows.
        const int32_t count = static_cast<int32_t>(type.chassisMeshes.size());
        const float lost = maxHealth > 0.0f ? 1.0f - health / maxHealth : 0.0f;
        // With 4 meshes and 30 percent lost, 1.2 picks mesh 1. The clamp is needed because health
        // may fall below 0 on a client that waits for the host, which would point past the last
        // mesh.
        int32_t i = static_cast<int32_t>(Finite(lost * static_cast<float>(count)));
        i = std::clamp(i, 0, count - 1);
        wanted = type.chassisMeshes[static_cast<size_t>(i)].get();
    }
    // The puff comes with a change of mesh in either direction, not with each step.
    if (wanted == chassisMesh)
        return;
    chassisMesh = wanted;
    if (dcGetCarServices().damagePuff)
        dcGetCarServices().damagePuff(*this);
}

// Lines the wheel axles up with the chassis again and puts the steering on the front pair. It
// works in chassis space, so the car's own lean does not count as a wheel out of line.
void dcCar::OrientWheels()
{
    if (!m_chassis || !m_type)
        return;
    // GetRotation leaves the fourth row as it was, and the product below
    // reads it: from the identity, not whatever the stack held (a NaN there
    // made every wheel keep its old turn, and the steps differed by address).
    dcMatrix C = dcMatrixIdentity;
    m_chassis->GetRotation(C);
    // The square with its sign kept makes small steering finer: 0.5 turns the wheels by 0.25, 1 by
    // 1, up to 67.5 degrees.
    const float c = Clamp(steerAngle * std::fabs(steerAngle), -3.0f * kPi / 8.0f, 3.0f * kPi / 8.0f);
    const float lost = maxHealth > 0.0f ? 1.0f - health / maxHealth : 0.0f;
    // The play a damaged back wheel is allowed: none until about 84 percent of health is lost,
    // then 0.156 at 90 percent.
    const float wobble = std::max(0.0f, m_wobblePow(std::max(lost, 0.0f), 4.0f) - 0.5f);
    for (int32_t i = 0; i < 4; ++i) {
        dcPhysicsBody* wheel = m_wheelBody[i].get();
        if (!wheel)
            continue;
        dcMatrix W = dcMatrixIdentity;
        wheel->GetRotation(W);
        // Relative to the chassis: W x C^T (rows are axes).
        dcMatrix rel = dcMatrixMultiply(W, dcMatrixTranspose(C));
        const bool reversed = rel(0, 0) < 0.0f;
        // A back wheel within its play is left as the physics has it. Front wheels always go on,
        // since they must take the steer.
        if (i >= 2 && !reversed && std::fabs(rel(1, 0)) <= wobble && std::fabs(rel(2, 0)) <= wobble)
            continue;
        dcVector3 y = Row(rel, 1);
        dcVector3 z = Row(rel, 2);
        // Dropping the x parts removes the lean of the axle and keeps the roll about it.
        y.x = 0.0f;
        z.x = 0.0f;
        // One axis pointed almost along the axle, so no roll can be read from it; the wheel starts
        // again unturned.
        if (Length(y) < 1e-6f || Length(z) < 1e-6f) {
            y = {0.0f, 1.0f, 0.0f};
            z = {0.0f, 0.0f, 1.0f};
        }
        // Without their x parts y and z need not stay square to each other:
        // make the three axes orthonormal again, or the physics refuses the
        // rotation and the wheel keeps a stale one.
        y = dcVec3Normalize(y);
        dcVector3 x = dcVec3Cross(y, z);
        if (Length(x) < 1e-6f)
            x = {1.0f, 0.0f, 0.0f};
        x = dcVec3Normalize(x);
        z = dcVec3Cross(x, y);
        if (reversed) {
            // Half a turn about y: the axle points along the chassis x again.
            x = -x;
            z = -z;
        }
        dcMatrix out = dcMatrixIdentity;
        SetRow(out, 0, x);
        SetRow(out, 1, y);
        SetRow(out, 2, z);
        if (i < 2) {
            // Both front wheels, and a car holding its steer step after
            // step, turn by the same angle: by its bits, kept.
            const auto [cs, sn] =
                m_turn([](float angle) { return std::pair{std::cos(angle), std::sin(angle)}; }, -c);
            // Rotation about y in the row convention.
            dcMatrix turn = dcMatrixIdentity;
            turn(0, 0) = cs;
            turn(0, 2) = -sn;
            turn(2, 0) = sn;
            turn(2, 2) = cs;
            out = dcMatrixMultiply(out, turn);
        }
        // The product with C undoes the one with its transpose and brings the wheel back to the
        // world.
        wheel->SetRotation(dcMatrixMultiply(out, C));
    }
}

void dcCar::Downforce(float dt, const dcMatrix& R, float speed)
{
    const dcCarType& type = *m_type;
    // The root part stops growing at speed 750, where 0.002 * speed reaches 1.5; the smaller
    // linear part goes on.
    const float amount = (5000.0f * std::sqrt(std::min(0.002f * speed, 1.5f)) + 0.125f * speed) * type.mass * 12.5f * dt;
    dcVector3 F = {0.0f, -Finite(amount), 0.0f};
    // With the gate at 0, k is 1 and neither a pitched car nor lost contact weakens the force;
    // with the gate at 1 both can take it away.
    const float k = Clamp(1.0f - downforceGate, 0.0f, 1.0f);
    // Nose up or down by about 6 degrees or more, as on a ramp.
    if (std::fabs(R(2, 1)) >= 0.1f)
        F = F * k;
    auto share = [&](KeptPow& pow, float t) {
        // Falls from 1 at a fresh touch to 0 after 0.1 s, slowly at first: 0.05 s still gives
        // 0.84. A short hop therefore hardly loosens the car.
        const float p = pow(std::max(0.0f, 1.0f - 10.0f * std::min(t, 0.1f)), 0.25f);
        return (p + (1.0f - p) * k) * downforceScale;
    };
    m_chassis->AddForce(F * share(m_sharePow[0], anyWheelContact));
    for (int32_t i = 0; i < 4; ++i)
        if (m_wheelBody[i] && wheelContact[i] < 0.1f)
            m_wheelBody[i]->AddForce(F * share(m_sharePow[i + 1], wheelContact[i]));
}

void dcCar::CrashSound(float dt)
{
    // Blows are gathered until the timer runs out, then heard as one sound of fitting strength: 30
    // and 40 in one window make 70, which is step 3.
    crashTimer -= dt;
    if (crashTimer >= 0.0f)
        return;
    // Scrapes of a thousandth of full health or less stay silent.
    if (crashMeter != 0.0f && crashMeter > maxHealth * 0.001f) {
        int32_t step = 0;
        if (crashMeter > 250.0f)
            step = 5;
        else if (crashMeter > 100.0f)
            step = 4;
        else if (crashMeter > 60.0f)
            step = 3;
        else if (crashMeter > 25.0f)
            step = 2;
        else if (crashMeter > 10.0f)
            step = 1;
        std::vector<dcSoundVoice*>& list = crashVoices[step];
        if (!list.empty()) {
            dcSoundVoice* voice = list[static_cast<size_t>(std::rand()) % list.size()];
            if (voice) {
                voice->Set3DPosition(GetPosition());
                voice->Play(false);
            }
        }
        lastCrashStep = step;
    }
    crashMeter = 0.0f;
}

void dcCar::AddCrash(float amount)
{
    // Opens a new window of 0.1 s only after a quiet moment. A blow just after a window has closed
    // is added as it is and heard at the next step.
    if (crashTimer < -0.1f) {
        crashTimer = 0.1f;
        crashMeter = 0.0f;
    }
    crashMeter += amount;
}

void dcCar::OnDamage(dcDamageMessage* damage, int32_t size, int32_t)
{
    if (!damage || size < static_cast<int32_t>(sizeof(dcDamageMessage)))
        return;
    // Damage aimed at a shape other than the chassis is not the car's; without a shape it counts
    // for the whole car.
    if (damage->geometry && damage->geometry != GetChassisGeometry())
        return;
    // A hit breaks off the power slide: the drift goes, and the tripled clock wears out what the
    // handbrake starts next. A clock of 4 s jumps to 12, where nothing is left.
    slideTime *= 3.0f;
    drift = 0.0f;
    handbrakePeak = 0.0f;
    if (dcGameMode* game = dcGetGameMode())
        game->OnCarDamaged(this, damage->source ? damage->source : this);
    // Wrecks and frozen cars lose no health, though the game mode has already been told of the
    // hit.
    if (health == 0.0f || (flags & kFrozen) != 0)
        return;
    if (damage->damageClass == dcDamageMessage::kFlame) {
        // Flame of 100 adds a second of burning, at most 5 in all; DriveStep then takes the health
        // bit by bit in the name of this source.
        fireTime = std::min(fireTime + damage->amount * 0.01f, 5.0f);
        fireSource = damage->source;
    }
    if (damage->damageClass == dcDamageMessage::kExplosion || damage->damageClass == dcDamageMessage::kImpact)
        if (auto* carDriver = dynamic_cast<dcDriver*>(driver))
            carDriver->OnCarHit(*this);
    const dcCarServices& services = dcGetCarServices();
    // Only health takes the scaled amount; the crash sound and the smoke below go by the raw one.
    health -= Finite(dcScaleDamage(damage->amount, damage->damageClass, kDamageTargetCar));
    if (damage->damageClass == dcDamageMessage::kBullet) {
        if (dcSoundVoice* voice = dcNextBulletHitVoice()) {
            voice->Set3DPosition(GetPosition());
            voice->Play(false);
        }
    }
    AddCrash(damage->amount);
    if ((damage->damageClass == dcDamageMessage::kBullet || damage->damageClass == dcDamageMessage::kImpact) &&
        damage->amount > maxHealth * 0.001f && services.hitSmoke)
        services.hitSmoke(*this, damage->amount);
    // A pure network client waits for the host's word on deaths.
    if (health <= 0.0f && !PureClient(*this))
        Kill(damage);
}

void dcCar::OnContact(void* payload, int32_t size, int32_t)
{
    auto* contact = static_cast<dcContactMessage*>(payload);
    if (!contact || size < static_cast<int32_t>(sizeof(dcContactMessage)) || !m_chassis)
        return;
    // The members read directly: the pass asks this of every contact of the
    // car, and the accessors are calls into another file.
    if (contact->geometry == m_box.get()) {
        anyPartContact = 0.0f;
        const float speed = Length(m_chassis->GetLinearVel());
        // No body but an owner means something fixed that belongs to an entity. A car faster than
        // 100 damages it at every contact.
        if (!contact->otherBody && contact->otherOwner && speed > 100.0f) {
            const float step = m_world && m_world->GetLastStepTime() > 0.0f ? m_world->GetLastStepTime() : 1.0f / 75.0f;
            dcExtDamageMessage ext{};
            // Scaled by the step time so the damage does not depend on the step rate: speed 300 at
            // 1/75 s gives 100. Before the first step 1/75 is assumed.
            ext.damage = {this, nullptr, speed * step * 25.0f, dcDamageMessage::kImpact,
                          dcDamageMessage::kCauseCarCollision};
            ext.position = contact->position;
            ext.normal = contact->normal;
            dcSendExtDamage(contact->otherOwner, ext);
        }
        if (dcGetCarServices().contactSparks)
            dcGetCarServices().contactSparks(*this, *contact);
        return;
    }
    for (int32_t i = 0; i < 4; ++i) {
        if (contact->geometry != m_wheelSphere[i].get())
            continue;
        dcMatrix R;
        m_chassis->GetRotation(R);
        const dcVector3 up = Row(R, 1);
        // A normal within about 26 degrees of the car's up is replaced by it, with the contact set
        // right under the wheel, so small edges in the ground do not kick the car.
        if (dcVec3Dot(contact->normal, up) > 0.9f) {
            contact->normal = up;
            contact->position = m_wheelBody[i]->GetPosition() - up * m_type->wheelRadius[i];
        }
        const dcVector3 along = Row(R, 2);
        // The car's length laid onto the surface becomes the first friction direction, which
        // leaves the second, where slip2 acts, sideways. If the length runs straight into the
        // surface there is nothing to lay, and the direction stays.
        const dcVector3 onSurface = along - contact->normal * dcVec3Dot(along, contact->normal);
        if (Length(onSurface) > 1e-6f)
            contact->frictionDirection = dcVec3Normalize(onSurface);
        // One wheel's touch counts for that wheel, for all wheels together and for the car as a
        // whole.
        anyWheelContact = anyPartContact = wheelContact[i] = 0.0f;
        if (dcGetCarServices().wheelContact)
            dcGetCarServices().wheelContact(*this, i, *contact);
        return;
    }
}

void dcCar::OnPhysicsForce(void* payload, int32_t size, int32_t)
{
    auto* record = static_cast<dcPhysicsForceMessage*>(payload);
    if (!record || size < static_cast<int32_t>(sizeof(dcPhysicsForceMessage)) || !record->record || !m_chassis)
        return;
    dcPhysicsGeom* a = dcPhysicsGeom::FromODE(record->record->GetODEGeomA());
    dcPhysicsGeom* b = dcPhysicsGeom::FromODE(record->record->GetODEGeomB());
    const bool carIsFirst = a && a->GetOwner() == this;
    dcPhysicsGeom* other = carIsFirst ? b : a;
    // The record holds the force on each side; this takes the one on the other body, the share it
    // has to suffer.
    const dcVector3 force = carIsFirst ? record->force2 : record->force1;
    dcEntity* receiver = other ? other->GetOwner() : nullptr;
    if (!receiver || receiver == this || Length(m_chassis->GetLinearVel()) < 50.0f)
        return;
    // Grows with the square of the force: 1000000 over 0.01 s gives 2.
    const float amount = Finite(dcVec3Dot(force, force) * record->dt * 0.0000000002f);
    dcSendDamage(receiver, {this, nullptr, amount, dcDamageMessage::kImpact, dcDamageMessage::kCauseCarCollision});
    // Heavy types also hear their own pushing, though it costs them no health here.
    if (m_type && m_type->heavy)
        AddCrash(amount);
}
