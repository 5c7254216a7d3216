/*
 * Joins a sphere to a physics world both as a geometry and through its member step listener, which
 * passes each step's time on to count the lifetime down. Spheres from CreateWithLifetime also
 * stand in one static list, and membership there is what permits self-deletion.
 */
#include "game/world/dcExpiringSphere.h"

#include "game/world/dcWorldHost.h"
#include "game/world/dcWorld.h"

#include <algorithm>

namespace {

std::vector<dcExpiringSphere*>& LivingList()
{
    static std::vector<dcExpiringSphere*> list;
    return list;
}

dcPhysicsWorld* GamePhysics()
{
    dcWorldHost* host = dcGetWorldHost();
    return host ? &host->GetWorld().GetPhysicsWorld() : nullptr;
}

} // namespace

dcExpiringSphere::dcExpiringSphere() : dcExpiringSphere(GamePhysics()) {}

dcExpiringSphere::dcExpiringSphere(dcPhysicsWorld* world) : dcPhysicsSphere(1.0f), m_listener(*this)
{
    SetFlags(GetFlags() | kHearsAll);
    Join(world);
}

void dcExpiringSphere::Join(dcPhysicsWorld* world)
{
    if (!world)
        return;
    world->AddStepListener(&m_listener);
    AddToWorld(world);
}

dcExpiringSphere::~dcExpiringSphere()
{
    if (dcPhysicsWorld* world = m_listener.GetWorld())
        world->RemoveStepListener(&m_listener);
    if (dcPhysicsWorld* world = GetWorld())
        RemoveFromWorld(world);
    // A sphere deleted before its time must leave the list too, or Living would keep a dangling
    // pointer; for an embedded sphere nothing matches.
    std::vector<dcExpiringSphere*>& list = LivingList();
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

dcExpiringSphere* dcExpiringSphere::CreateWithLifetime(float seconds, dcPhysicsWorld* world)
{
    auto* sphere = new dcExpiringSphere(world);
    sphere->lifetime = seconds;
    LivingList().push_back(sphere);
    return sphere;
}

const std::vector<dcExpiringSphere*>& dcExpiringSphere::Living()
{
    return LivingList();
}

void dcExpiringSphere::StepListener::OnStep(dcPhysicsWorld*, float dt)
{
    m_owner.OnStep(dt);
}

void dcExpiringSphere::OnStep(float dt)
{
    if (lifetime == kNoLifetime)
        return;
    lifetime -= dt;
    // Zero still counts as alive: 0.5 s in steps of 0.25 reaches 0 on the second step and expires
    // on the third.
    if (lifetime >= 0.0f)
        return;
    std::vector<dcExpiringSphere*>& list = LivingList();
    auto it = std::find(list.begin(), list.end(), this);
    // Only a sphere of the list was made on its own and may delete itself.
    if (it == list.end()) {
        lifetime = kNoLifetime;
        return;
    }
    list.erase(it);
    // This also destroys m_listener, whose OnStep is still on the call stack, so no member may be
    // touched afterwards.
    delete this;
}
