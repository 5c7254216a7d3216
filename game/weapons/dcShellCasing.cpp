/*
 * Steps spent shells and the spheres that find surfaces for them. A sphere's OnStep clears its
 * surface list, collides with the static world so that OnContact refills it, then bounces off
 * those planes; a shell's OnStep reads the list of the sphere it holds and bounces its own
 * position off the same planes. Spheres are counted by users: Spawn gives one, and each shell adds
 * its own and drops it when it comes to rest, is thrown again or is shut down. Both kinds return
 * to free lists instead of being deleted.
 */
#include "game/weapons/dcShellCasing.h"

#include "engine/core/dcCamera.h"
#include "engine/core/dcMatrix.h"
#include "engine/files/dcFileSystem.h"
#include "engine/render/dcMesh.h"
#include "game/weapons/dcCarWeapon.h"
#include "game/weapons/dcFreeList.h"
#include "game/weapons/dcGunRecords.h"
#include "game/layer/dcGameLayer.h"
#include "game/world/dcWorld.h"
#include "game/world/dcWorldCollision.h"

#include <algorithm>
#include <memory>

namespace {

// The static world's mesh is category 1.
constexpr uint32_t kSphereCollide = 1;
constexpr float kSurfaceLift = 0.5f;
constexpr float kBounceKeep = 0.5f;
constexpr float kPushOut = 1.1f;
constexpr float kRestSpeedSq = 0.5f;

// The first list owns the spheres; the other two only point into it, so a sphere's address stays
// good while it moves between them.
struct SphereShared {
    std::vector<std::unique_ptr<dcBouncingSphere>> all;
    std::vector<dcBouncingSphere*> free;
    std::vector<dcBouncingSphere*> live;
};

SphereShared& Spheres()
{
    static auto* shared = new SphereShared;
    return *shared;
}

// Ownership is split as for the spheres. The world is remembered so that Shutdown can take the
// shells off its render list.
struct ShellShared {
    std::vector<std::unique_ptr<dcShellCasing>> all;
    std::vector<dcShellCasing*> free;
    std::vector<dcShellCasing*> active;
    std::unique_ptr<dcMesh> mesh;
    std::vector<std::unique_ptr<dcWeaponVoice>> voices;
    int32_t ring = 0;
    int32_t clinks = 0;
    int32_t draws = 0;
    dcWorld* world = nullptr;
};

ShellShared& Shells()
{
    static auto* shared = new ShellShared;
    return *shared;
}

// Mirrors the velocity at the plane, then halves all of it, the part along the surface too: (4,
// -10, 0) on an upward normal becomes (2, 5, 0). The normal must have unit length.
dcVector3 Reflect(const dcVector3& v, const dcVector3& n)
{
    return (v - n * (2.0f * dcVec3Dot(v, n))) * kBounceKeep;
}

template <typename T>
void Erase(std::vector<T*>& list, T* item)
{
    auto it = std::find(list.begin(), list.end(), item);
    if (it != list.end())
        list.erase(it);
}

} // namespace

// dcBouncingSphere

dcBouncingSphere::dcBouncingSphere() : dcPhysicsSphere(kRadius), dcCollisionHandler(kContact)
{
    SetCollideBits(kSphereCollide);
    SetCollisionHandler(this);
}

dcBouncingSphere::~dcBouncingSphere()
{
    // The world must forget the listener before its memory goes, or it would step a dead object.
    if (dcPhysicsWorld* world = dcPhysicsStepListener::GetWorld())
        world->RemoveStepListener(this);
    SetCollisionHandler(nullptr);
}

dcBouncingSphere* dcBouncingSphere::Spawn(const dcVector3& position, const dcVector3& velocity)
{
    dcWorld* world = dcGetWorld();
    if (!world)
        return nullptr;
    SphereShared& shared = Spheres();
    dcBouncingSphere* sphere = dcTakeFirstFree(shared.free, shared.all);
    sphere->SetPosition(position);
    sphere->m_velocity = velocity;
    // This first user belongs to the caller, who has to Release it even if no shell ever joins.
    sphere->m_users = 1;
    // A reused sphere still holds the planes of its last flight.
    sphere->m_surfaces.clear();
    world->GetPhysicsWorld().AddStepListener(sphere);
    shared.live.push_back(sphere);
    return sphere;
}

void dcBouncingSphere::AddUser(dcBouncingSphere* sphere)
{
    if (sphere)
        ++sphere->m_users;
}

void dcBouncingSphere::Release(dcBouncingSphere* sphere)
{
    // The count check keeps a sphere that is already free from entering the free list twice.
    if (!sphere || sphere->m_users <= 0)
        return;
    if (--sphere->m_users > 0)
        return;
    if (dcPhysicsWorld* world = sphere->dcPhysicsStepListener::GetWorld())
        world->RemoveStepListener(sphere);
    SphereShared& shared = Spheres();
    Erase(shared.live, sphere);
    shared.free.push_back(sphere);
}

void dcBouncingSphere::OnStep(dcPhysicsWorld* physics, float dt)
{
    m_surfaces.clear();
    dcWorld* world = dcGetWorld();
    // In another physics world no surfaces are gathered and the sphere simply falls.
    if (world && &world->GetPhysicsWorld() == physics)
        dcPhysicsCollideGeoms(physics, this, &world->GetCollision());
    m_velocity = m_velocity + physics->GetGravity() * dt;
    dcVector3 p = GetPosition() + m_velocity * dt;
    for (const Surface& s : m_surfaces) {
        // The planes were gathered at the old position but are tested against the new one, and p
        // is corrected as the loop goes, so a later plane sees the earlier push.
        const float depth = s.d - dcVec3Dot(s.normal, p);
        if (depth > 0.0f) {
            m_velocity = Reflect(m_velocity, s.normal);
            // Pushing out by a little more than the depth leaves the point in front of the plane:
            // a depth of 2 moves it 2.2.
            p = p + s.normal * (depth * kPushOut);
        }
    }
    SetPosition(p);
}

bool dcBouncingSphere::OnContact(dcPhysicsGeom*, dcPhysicsGeom*, dcVector3& position, dcVector3& normal, float&)
{
    // The plane is raised along its normal, so for a floor at height 0 with an upward normal d is
    // 0.5, and a shell at height 0.3 counts as 0.2 deep.
    const dcVector3 point = position + normal * kSurfaceLift;
    m_surfaces.push_back({normal, dcVec3Dot(point, normal)});
    return false;
}

int32_t dcBouncingSphere::LiveCount()
{
    return static_cast<int32_t>(Spheres().live.size());
}

int32_t dcBouncingSphere::FreeCount()
{
    return static_cast<int32_t>(Spheres().free.size());
}

// dcShellCasing

dcShellCasing::~dcShellCasing()
{
    if (dcPhysicsWorld* world = dcPhysicsStepListener::GetWorld())
        world->RemoveStepListener(this);
}

void dcShellCasing::LoadResources()
{
    dcRegisterGunShutdown();
    ShellShared& shared = Shells();
    // The mesh doubles as the loaded flag. Shutdown drops it but keeps the shells, so a later load
    // finds the pool full and only remakes the mesh and voices.
    if (shared.mesh)
        return;
    shared.mesh = std::make_unique<dcMesh>(dcString::FromChars("Models\\Shell.DCM"));
    if (dcWorld* world = dcGetWorld())
        shared.mesh->SetParent(world);
    while (static_cast<int32_t>(shared.all.size()) < kPool) {
        shared.all.push_back(std::make_unique<dcShellCasing>());
        shared.free.push_back(shared.all.back().get());
    }
    const dcStringArray names = dcListFiles(dcString::FromChars("Audio\\Shell*.WAV"));
    std::vector<dcString> list;
    for (int32_t i = 0; i < names.Count(); ++i)
        list.push_back(names[i]);
    // At least one name is needed, as the voices below take the index modulo the list's size.
    if (list.empty())
        list.push_back(dcString::FromChars("Audio\\Shell.WAV"));
    shared.voices.clear();
    for (int32_t i = 0; i < kVoices; ++i) {
        // Names are dealt out in turn: with three files, the fourth voice gets the first name
        // again.
        const dcString& name = list[static_cast<size_t>(i) % list.size()];
        shared.voices.push_back(std::make_unique<dcWeaponVoice>(name.c_str(), 25.0f, 250.0f));
    }
    shared.ring = 0;
}

void dcShellCasing::Shutdown()
{
    ShellShared& shared = Shells();
    for (dcShellCasing* shell : shared.active) {
        // A world already gone has cut its listeners loose, and its lists
        // went with it.
        if (dcPhysicsWorld* world = shell->dcPhysicsStepListener::GetWorld()) {
            world->RemoveStepListener(shell);
            if (shared.world)
                shared.world->RemoveRenderable(shell);
        }
        dcBouncingSphere::Release(shell->m_sphere);
        shell->m_sphere = nullptr;
        shared.free.push_back(shell);
    }
    shared.active.clear();
    shared.mesh.reset();
    shared.voices.clear();
    shared.world = nullptr;
    // Spheres no shell holds any more go back too.
    SphereShared& spheres = Spheres();
    for (dcBouncingSphere* sphere : spheres.live) {
        if (dcPhysicsWorld* world = sphere->dcPhysicsStepListener::GetWorld())
            world->RemoveStepListener(sphere);
        // With the count at zero, a late Release from someone still holding this free sphere does
        // nothing.
        sphere->m_users = 0;
        spheres.free.push_back(sphere);
    }
    spheres.live.clear();
}

dcShellCasing* dcShellCasing::Spawn(const dcVector3& position, const dcQuaternion& orientation,
                                    const dcVector3& velocity, const dcVector3& spin, dcBouncingSphere* sphere)
{
    dcWorld* world = dcGetWorld();
    if (!world)
        return nullptr;
    LoadResources();
    ShellShared& shared = Shells();
    dcShellCasing* shell = nullptr;
    if (shared.free.empty()) {
        // LoadResources has filled the pool, so an empty free list means the active one has a
        // front. That shell is already a listener and a renderable, so it is not added again;
        // moving it to the back keeps the list oldest first.
        shell = shared.active.front();
        shared.active.erase(shared.active.begin());
        dcBouncingSphere::Release(shell->m_sphere);
        shell->m_sphere = nullptr;
        shared.active.push_back(shell);
    } else {
        shell = shared.free.front();
        shared.free.erase(shared.free.begin());
        shared.active.push_back(shell);
        world->GetPhysicsWorld().AddStepListener(shell);
        world->AddRenderable(shell);
        shared.world = world;
    }
    shell->m_position = position;
    shell->m_orientation = orientation;
    shell->m_velocity = velocity;
    shell->m_spin = spin;
    shell->m_sphere = sphere;
    shell->m_flags = kClink | kMoving;
    // Each shell counts as a user of its own, so the sphere outlives the caller's release while a
    // shell still needs it.
    dcBouncingSphere::AddUser(sphere);
    return shell;
}

void dcShellCasing::OnStep(dcPhysicsWorld* physics, float dt)
{
    // A shell at rest stays in the active list and is still drawn until it is thrown again or shut
    // down.
    if (!(m_flags & kMoving))
        return;
    m_velocity = m_velocity + physics->GetGravity() * dt;
    m_position = m_position + m_velocity * dt;
    // Spin in world axes: dq = 1/2 (s, 0) q.
    const dcVector3 q = {m_orientation.x, m_orientation.y, m_orientation.z};
    const dcVector3 dq = (m_spin * m_orientation.w + dcVec3Cross(m_spin, q)) * 0.5f;
    m_orientation.x += dt * dq.x;
    m_orientation.y += dt * dq.y;
    m_orientation.z += dt * dq.z;
    m_orientation.w += dt;
    dcQuatNormalize(m_orientation);
    // Without a sphere there is nothing to bounce off, and the shell keeps falling.
    if (!m_sphere)
        return;
    ShellShared& shared = Shells();
    for (const dcBouncingSphere::Surface& s : m_sphere->Surfaces()) {
        const float depth = s.d - dcVec3Dot(s.normal, m_position);
        if (depth <= 0.0f)
            continue;
        if (m_flags & kClink) {
            if (!shared.voices.empty()) {
                dcWeaponVoice& voice = *shared.voices[static_cast<size_t>(shared.ring)];
                // Voices are used in rotation, so a ninth clink cuts off the first if that is
                // still sounding.
                voice.StopAndRewind();
                voice.PlayOnceAt(m_position);
                shared.ring = (shared.ring + 1) % kVoices;
            }
            ++shared.clinks;
            m_flags &= static_cast<uint8_t>(~kClink);
        }
        m_velocity = Reflect(m_velocity, s.normal);
        m_position = m_position + s.normal * (depth * kPushOut);
        // The speed is measured after the bounce has halved it: the shell rests below about 0.71
        // units a second, that is, when it struck at less than about 1.41.
        if (m_velocity.LengthSq() < kRestSpeedSq) {
            dcBouncingSphere::Release(m_sphere);
            m_flags &= static_cast<uint8_t>(~kMoving);
            m_sphere = nullptr;
            // The list being walked belongs to the sphere just given up, so the loop must end
            // here.
            break;
        }
    }
}

void dcShellCasing::Render(dcCamera* camera)
{
    ShellShared& shared = Shells();
    if (!shared.mesh || !camera)
        return;
    if (!camera->IsBoxVisible({m_position, {0.0f, 0.0f, 0.0f}}))
        return;
    dcMatrix world = dcQuatToMatrix(m_orientation);
    dcMatrixTranslate(world, m_position);
    shared.mesh->Draw(world, 0);
    ++shared.draws;
}

const std::vector<dcShellCasing*>& dcShellCasing::Active()
{
    return Shells().active;
}

// Zero before the first LoadResources as well as when every shell is in use.
int32_t dcShellCasing::FreeCount()
{
    return static_cast<int32_t>(Shells().free.size());
}

int32_t dcShellCasing::Clinks()
{
    return Shells().clinks;
}

int32_t dcShellCasing::Draws()
{
    return Shells().draws;
}
