// The particles and the night of the demo data: the makers' textures (fire,
// smoke, sparks, weed, blood and its splat) and the night sky, whose
// "CarLights.MCS" switches the cars' lights on.
#pragma once

#include "tools/fixtures/ZipWriter.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

void dcAppendDemoParticles(std::vector<fixtures::ZipMember>& members, std::vector<std::pair<int32_t, std::string>>& texts);
// The bytes of a sky folder's "CarLights.MCS": only the file's presence
// counts, so it carries no more than the sky files' header.
std::string dcDemoCarLightsFile();
