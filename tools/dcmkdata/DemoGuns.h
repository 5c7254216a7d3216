// The demo data's guns: the chain gun's model (a housing, the barrel
// cluster on node "vulcan_rotate" and the muzzle flash on "vulcan_flame",
// faded by "AlphaFader"), the grenade, the tracer and the spent shell, the
// bullet hole, the three HUD icons and the guns' sounds.
#pragma once

#include "tools/fixtures/ZipWriter.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

void dcAppendDemoGuns(std::vector<fixtures::ZipMember>& members, std::vector<std::pair<int32_t, std::string>>& texts);
