/*
 * Keeps the one shared hook table, built on first use.
 */
#include "game/world/dcGameHooks.h"

dcGameHooks& dcGetGameHooks()
{
    static dcGameHooks hooks;
    return hooks;
}
