// The demo's lobby: its page with the two menu boxes and the settings'
// panel, the car and player panels laid over it, the host's Start button
// (plain and glowing), the sky names, game-type names, setting labels and
// the lobby's notices.
#pragma once

#include "tools/fixtures/ZipWriter.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

void dcAppendDemoMPLobby(std::vector<fixtures::ZipMember>& members,
                         std::vector<std::pair<int32_t, std::string>>& texts);
