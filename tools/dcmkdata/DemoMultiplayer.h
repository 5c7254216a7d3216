// The demo's multiplayer parts: the score table's page and the table's
// headers of every layout.
#pragma once

#include "tools/fixtures/ZipWriter.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

void dcAppendDemoMultiplayer(std::vector<fixtures::ZipMember>& members,
                             std::vector<std::pair<int32_t, std::string>>& texts);
