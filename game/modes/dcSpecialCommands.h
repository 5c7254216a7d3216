// The six console commands that give the local player's car a special at
// once: "BRAKE", "FAT", "GRAVITY", "JUMP", "ROCK" and "ROCKET". They live
// for the whole run; the single-player base game and the multiplayer host
// game add them to the game layer's commands while they exist.
#pragma once

class dcConsoleCommand;
class dcGameLayer;

// Adds the six to the layer's command map, or takes them out again.
void dcAddSpecialCommands(dcGameLayer& layer);
void dcRemoveSpecialCommands(dcGameLayer& layer);
