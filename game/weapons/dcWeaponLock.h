// The aiming of the homing weapons (air strike, homing missile): a lock-on
// ray along the car's nose picks up vehicles and pedestrians, the second
// fire button locks on to the one in the sights, and a lock lapses after
// more than 10 s (net) out of the ray, or after 1 s out of it while the
// second button is held with nothing in sight. The sight is drawn at the
// locked target (clamped to the screen when it is off it) or 1000 units
// ahead of the car. A target is held so that one whose entity has gone is
// let go, never read.
#pragma once

#include "engine/core/dcVector.h"
#include "game/weapons/dcLockOnRay.h"

#include <cstdint>
#include <memory>

class Texture;
class dcCamera;
class dcCar;

class dcWeaponLock {
public:
    // A lock lasts this long out of the ray, net.
    static constexpr float kForget = 10.0f;
    // Holding the second button with nothing in sight drops a lock after
    // this long out of the ray.
    static constexpr float kDrop = 1.0f;
    // The sight without a lock stands this far ahead of the car.
    static constexpr float kSightDistance = 1000.0f;
    // The HUD's pass, where the sight is drawn.
    static constexpr int32_t kSightPass = 30;

    enum Sight { kNoSight, kCrosshair, kCrossLock, kLock, kOffLock };

    dcWeaponLock();
    ~dcWeaponLock();

    // No lock; the ray in the car's physics world, ignoring the car's own
    // space. None takes the ray out again.
    void Attach(dcCar* car);
    // The second fire button's part of the weapon's input.
    void Input(bool secondFireDown);
    // Ages the ray's touch, places it along the car's nose and runs the lock
    // timer.
    void Update(dcCar& car, float dt);
    // The sight for a car whose driver has a camera; nothing otherwise.
    void RenderSight(dcCar& car, dcCamera* camera);

    // The locked target while its entity lives.
    dcPhysicsGeom* Locked() const { return m_locked.Get(); }
    const dcWeaponTarget& LockedTarget() const { return m_locked; }
    void SetLocked(dcPhysicsGeom* target);
    float Timer() const { return m_timer; }
    dcLockOnRay& Ray() { return m_ray; }
    // What the last RenderSight drew and where it centred it.
    Sight LastSight() const { return m_lastSight; }
    const dcVector2& LastSightAt() const { return m_lastSightAt; }
    // The layer is going: the textures go with its device.
    void ReleaseDeviceResources();

private:
    void LoadTextures();
    void Draw(Sight sight, const dcVector2& at);

    dcWeaponTarget m_locked;
    float m_timer = 0.0f;
    dcLockOnRay m_ray;
    std::unique_ptr<Texture> m_textures[5];
    bool m_loaded = false;
    Sight m_lastSight = kNoSight;
    dcVector2 m_lastSightAt = {0.0f, 0.0f};
};
