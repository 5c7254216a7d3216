// The demo data's weapons: the homing missile's and the rocket's models
// with their paint, the four sights of the homing weapons, the HUD icons of
// the missile, the rocket launcher and the air strike, and their
// synthesised sounds (active, launch, flight loop, explosion).
#pragma once

#include "tools/fixtures/ZipWriter.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

void dcAppendDemoWeapons(std::vector<fixtures::ZipMember>& members, std::vector<std::pair<int32_t, std::string>>& texts);
