// The computer driver's hold on the car weapons: its table of weapon
// operations filled with the weapon classes' own fire, throw and input.
#pragma once

// Fills the computer driver's weapon table; the car weapons install it with
// the rest of their car services.
void dcInstallAIWeapons();
// Empties it again (the layer is going).
void dcRemoveAIWeapons();
