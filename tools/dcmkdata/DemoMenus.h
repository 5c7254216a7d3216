// The menus' part of the demo data: the main and options menus' pictures,
// sounds and texts, the credits and mission-select pictures, two levels'
// pictures and descriptions, and the unlock screen's showroom.
#pragma once

#include "tools/fixtures/ZipWriter.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// The number of levels the demo's mission select offers.
constexpr int32_t kDemoLevels = 2;

void dcAppendDemoMenus(std::vector<fixtures::ZipMember>& members, std::vector<std::pair<int32_t, std::string>>& texts);
