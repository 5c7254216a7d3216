// The demo's trams and test start: the three tram models and the trams'
// engine sound, the test level's texts (sky, densities, music) and its
// music, and "Scripts\AI.dcScript", in which two demo cars under computer
// drivers chase each other.
#pragma once

#include "tools/fixtures/ZipWriter.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// Half extents of the tram models; the rail nodes stand at the half height
// so that the cars stand on the ground.
constexpr float kDemoTramHalf[3] = {10.0f, 12.0f, 30.0f};

void dcAppendDemoTrams(std::vector<fixtures::ZipMember>& members, std::vector<std::pair<int32_t, std::string>>& texts);
