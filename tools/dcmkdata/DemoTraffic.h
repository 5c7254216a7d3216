// The demo's traffic: the car types under "Vehicles\Traffic" (a yellow cab,
// saloons, hatchbacks, a van, a bus and a delivery truck in several
// colours, each with three damage stages, a far mesh, a wreck, its wheel
// and its head and tail lights at its lamps), the traffic's engine and horn
// sounds and the red halo of the rear lights.
#pragma once

#include "tools/fixtures/ZipWriter.h"

#include <string>
#include <vector>

// The traffic types' file names in the order the traffic lists them.
std::vector<std::string> dcDemoTrafficTypeNames();

void dcAppendDemoTraffic(std::vector<fixtures::ZipMember>& members);
