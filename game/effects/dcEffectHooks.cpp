/*
 * Points the world's refreshDecal hook at the decal ring's Refresh.
 */
#include "game/effects/dcEffectHooks.h"

#include "game/effects/dcDecal.h"
#include "game/world/dcGameHooks.h"

void dcInstallEffectHooks()
{
    dcGetGameHooks().refreshDecal = &dcDecalRing::Refresh;
}
