/*
 * Holds the one installed host pointer, through which the world and game mode are reached.
 */
#include "game/world/dcWorldHost.h"

#include "game/services/dcGameMode.h"

namespace {

dcWorldHost* g_host = nullptr;

} // namespace

dcWorldHost* dcGetWorldHost()
{
    return g_host;
}

void dcSetWorldHost(dcWorldHost* host)
{
    g_host = host;
}

dcWorld* dcGetWorld()
{
    return g_host ? &g_host->GetWorld() : nullptr;
}

// Null means either no host or a host between games.
dcGameMode* dcGetGameMode()
{
    return g_host ? g_host->GetGame() : nullptr;
}
