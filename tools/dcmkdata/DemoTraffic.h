// The demo's traffic: the car types under "Vehicles\Traffic" (a yellow cab,
// a blue saloon and a delivery truck, each with three damage stages, a far
// mesh, a wreck, its wheel and its head and tail lights), the traffic's
// engine and horn sounds and the red halo of the rear lights.
#pragma once

#include "tools/fixtures/ZipWriter.h"

#include <vector>

void dcAppendDemoTraffic(std::vector<fixtures::ZipMember>& members);
