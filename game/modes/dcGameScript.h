// The console command that loads a level script into the running game:
// "LOADSCRIPT <name>" loads "Scripts\<name>.dcScript".
#pragma once

class MLP;

// Registers the one LOADSCRIPT command with the layer (the in-game layer).
void dcAddLoadScriptCommand(MLP& layer);
