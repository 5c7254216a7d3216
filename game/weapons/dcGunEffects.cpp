/*
 * Holds the one shared effects table, created empty on first use.
 */
#include "game/weapons/dcGunEffects.h"

dcGunEffects& dcGetGunEffects()
{
    static dcGunEffects effects;
    return effects;
}
