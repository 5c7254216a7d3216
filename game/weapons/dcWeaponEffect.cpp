/*
 * Puts an effect on the world's list of renderables and takes it off again, with m_running keeping
 * repeated Start or End calls from adding or removing it twice.
 */
#include "game/weapons/dcWeaponEffect.h"

#include "game/world/dcGameLayer.h"
#include "game/world/dcWorld.h"

dcWeaponEffect::~dcWeaponEffect()
{
    End();
}

void dcWeaponEffect::Render(dcCamera*)
{
    ++renders;
}

void dcWeaponEffect::Start()
{
    if (m_running)
        return;
    m_running = true;
    if (dcWorld* world = dcGetWorld())
        world->AddRenderable(this);
}

void dcWeaponEffect::End()
{
    if (!m_running)
        return;
    m_running = false;
    if (dcWorld* world = dcGetWorld())
        world->RemoveRenderable(this);
}
