// The cooldowns of the grenade and rocket explosion sounds, program-wide
// seconds; the game layer lowers both by the frame time every frame.
#pragma once

extern float dcGrenadeSoundCooldown;
extern float dcRocketSoundCooldown;
