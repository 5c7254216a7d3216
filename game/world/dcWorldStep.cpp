/*
 * Hands each stage of a fixed step on to the engine, the physics world, the world collision or the
 * update group; BeginStep comes before Collide, and without a group Update sends nothing.
 */
#include "game/world/dcWorldStep.h"

#include "engine/core/dcEngineMessages.h"
#include "engine/core/dcEntityGroup.h"
#include "engine/runtime/dcEngine.h"
#include "game/world/dcWorld.h"

void dcWorldStep::Input(float stepTime)
{
    dcGetEngine()->ProcessInput(stepTime);
}

void dcWorldStep::Collide()
{
    m_world.GetPhysicsWorld().BeginStep();
    m_world.GetPhysicsWorld().Collide();
}

void dcWorldStep::Step(float physicsTime)
{
    m_world.GetPhysicsWorld().Step(physicsTime);
}

void dcWorldStep::Damage()
{
    m_world.GetCollision().SendDamage();
}

void dcWorldStep::Update(float stepTime)
{
    if (m_updateGroup)
        m_updateGroup->Broadcast(dcMsgUpdate, &stepTime, sizeof(stepTime), 0);
}
