// Puts the pedestrian types and the scripted pedestrians into the script's
// hooks, so the script's pedestrian node can make them.
#pragma once

void dcInstallPopulationScriptHooks();
