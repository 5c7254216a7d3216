/*
 * Defines the two cooldowns, which start at zero with no wait pending.
 */
#include "game/weapons/dcWeaponSounds.h"

float dcGrenadeSoundCooldown = 0.0f;
float dcRocketSoundCooldown = 0.0f;
