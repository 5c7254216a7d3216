// The console command that loads a level script into the running game:
// "LOADSCRIPT <name>" loads "Scripts\<name>.dcScript".
#pragma once

class MLP;

// Registers the one LOADSCRIPT command with the layer (the in-game layer).
void dcAddLoadScriptCommand(MLP& layer);

// Puts the cars, drivers, pedestrians and the game mode's message ticker
// into the script's hooks; LoadScript does it before it reads a dump.
void dcInstallScriptHooks();
