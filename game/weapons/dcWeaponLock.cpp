/*
 * Keeps one car's lock on a target and draws the matching sight. Attach puts the ray into the
 * car's physics world, Update moves it along the nose and ages the lock, and Input turns the ray's
 * current target into the lock or drops a stale one. RenderSight then chooses its picture from the
 * lock and the ray. Input and Update share m_timer, the net seconds the ray has been off the
 * locked target.
 */
#include "game/weapons/dcWeaponLock.h"

#include "engine/core/dcCamera.h"
#include "engine/core/dcMatrix.h"
#include "engine/core/dcQuaternion.h"
#include "engine/physics/dcPhysicsSpace.h"
#include "engine/render/Texture.h"
#include "engine/render/Video.h"
#include "engine/render/dcSpriteBatch.h"
#include "engine/runtime/dcEngine.h"
#include "game/vehicles/dcCar.h"
#include "game/vehicles/dcDriver.h"

#include <algorithm>

namespace {

// The car's nose: its local -Z.
dcVector3 Nose(const dcCar& car)
{
    return dcVec3TransformNormal({0.0f, 0.0f, -1.0f}, dcQuatToMatrix(car.GetRotation()));
}

// Indexed by the Sight values, so the two orders must match. Loading starts at kCrosshair and does
// not use entry 0.
constexpr const char* kSightFiles[] = {"", "Crosshair.DCT", "CrossLock.DCT", "Lock.DCT", "OffLock.DCT"};

} // namespace

dcWeaponLock::dcWeaponLock() = default;

dcWeaponLock::~dcWeaponLock()
{
    // The ray is a member of this object, so it must leave the physics world before it is
    // destroyed.
    if (dcPhysicsWorld* world = m_ray.GetWorld())
        m_ray.RemoveFromWorld(world);
}

void dcWeaponLock::Attach(dcCar* car)
{
    // The previous car's state goes first, even when car is null, so a detached lock has no target
    // and its ray ignores no space.
    m_locked.Clear();
    m_ray.current.Clear();
    m_ray.target = nullptr;
    if (dcPhysicsWorld* world = m_ray.GetWorld())
        m_ray.RemoveFromWorld(world);
    m_ray.ignored = nullptr;
    if (!car)
        return;
    m_timer = 0.0f;
    dcPhysicsSpace* space = car->GetSpace();
    m_ray.ignored = space;
    if (dcPhysicsWorld* world = space ? space->GetWorld() : nullptr) {
        m_ray.Set(car->GetPosition(), Nose(*car));
        m_ray.AddToWorld(world);
    }
    LoadTextures();
}

void dcWeaponLock::SetLocked(dcPhysicsGeom* target)
{
    m_locked = dcWeaponTarget::Of(target);
    m_timer = 0.0f;
}

void dcWeaponLock::Input(bool secondFireDown)
{
    if (!secondFireDown)
        return;
    // Acts while the button is down, not only on the press, so sweeping the ray on to another
    // target moves the lock there. With nothing under the ray, a lock with the timer at 0.5 stays
    // and one at 1.2 is dropped.
    if (m_ray.CurrentTarget()) {
        m_locked = m_ray.current;
        m_timer = 0.0f;
    } else if (m_timer > kDrop) {
        m_locked.Clear();
    }
}

void dcWeaponLock::Update(dcCar& car, float dt)
{
    m_ray.Update(dt);
    m_ray.Set(car.GetPosition(), Nose(car));
    if (!m_locked.geometry)
        return;
    if (!m_locked.Get()) {
        // Its entity has gone: so has the lock.
        m_locked.Clear();
        return;
    }
    // Time on the target pays back time off it, down to zero. With 6 s off, 2 s on and 5 s off the
    // timer stands at 9 and the lock holds; more than 1 s further off passes kForget.
    if (m_ray.CurrentTarget() == m_locked.geometry)
        m_timer = std::max(m_timer - dt, 0.0f);
    else
        m_timer += dt;
    if (m_timer > kForget)
        m_locked.Clear();
}

void dcWeaponLock::LoadTextures()
{
    if (m_loaded)
        return;
    dcEngine* engine = dcGetEngine();
    Video* video = engine ? engine->GetVideo() : nullptr;
    if (!video)
        return;
    // Set before the textures are fetched, so one that could not be had is not asked for again at
    // each draw. Without a video it stays false and the next call tries again.
    m_loaded = true;
    for (int32_t i = kCrosshair; i <= kOffLock; ++i)
        m_textures[i].reset(video->GetTexture(dcString::FromChars(kSightFiles[i])));
}

void dcWeaponLock::ReleaseDeviceResources()
{
    for (auto& texture : m_textures)
        texture.reset();
    m_loaded = false;
}

void dcWeaponLock::RenderSight(dcCar& car, dcCamera* camera)
{
    m_lastSight = kNoSight;
    const auto* driver = dynamic_cast<const dcDriver*>(car.driver);
    if (!camera || !driver || !driver->GetCamera())
        return;
    if (dcPhysicsGeom* locked = m_locked.Get()) {
        const dcVector3 at = locked->GetPosition();
        const dcVector3 d = dcVec3Normalize(at - camera->GetPosition());
        const dcMatrix view = dcQuatToMatrix(camera->GetOrientation());
        // A positive dot product with the camera's backward axis means the target is behind the
        // camera, where its projected point would mislead. Nothing is drawn and m_lastSight stays
        // kNoSight.
        if (d.x * view.m[8] + d.y * view.m[9] + d.z * view.m[10] > 0.0f)
            return;
        const dcVector2 p = camera->ProjectPoint(at);
        dcEngine* engine = dcGetEngine();
        const float w = static_cast<float>(engine->ViewportWidth());
        const float h = static_cast<float>(engine->ViewportHeight());
        const dcVector2 held = {std::clamp(p.x, 0.0f, w), std::clamp(p.y, 0.0f, h)};
        // A point the clamp had to move is off the screen: in a viewport 800 wide, x = 950 is held
        // at 800 and gets kOffLock. A point inside comes back unchanged, so an exact comparison is
        // enough.
        Draw(held.x != p.x || held.y != p.y ? kOffLock : kLock, held);
        return;
    }
    const dcVector3 ahead = car.GetPosition() + Nose(car) * kSightDistance;
    Draw(m_ray.CurrentTarget() ? kCrossLock : kCrosshair, camera->ProjectPoint(ahead));
}

void dcWeaponLock::Draw(Sight sight, const dcVector2& at)
{
    // Recorded before the texture and sprite checks, so LastSight reports the choice even when no
    // picture can be drawn.
    m_lastSight = sight;
    m_lastSightAt = at;
    LoadTextures();
    Texture* texture = m_textures[sight].get();
    dcEngine* engine = dcGetEngine();
    dcSpriteBatch* sprites = engine ? engine->GetSpriteBatch() : nullptr;
    if (!texture || !sprites)
        return;
    const float w = texture->ImageWidth();
    const float h = texture->ImageHeight();
    dcHudItem item;
    item.texture = texture;
    item.source = {0.0f, 0.0f, w, h};
    item.at = {at.x - w * 0.5f, at.y - h * 0.5f};
    dcDrawHudItem(*sprites, item);
}
