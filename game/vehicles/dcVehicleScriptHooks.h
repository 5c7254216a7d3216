// Puts the cars, car types and drivers into the script's hooks, so the
// script's car and driver nodes can make and remove them.
#pragma once

void dcInstallVehicleScriptHooks();
