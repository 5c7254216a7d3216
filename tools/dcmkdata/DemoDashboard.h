// The cab's dashboard pictures: the tip meter, the two side panels, the
// speedometer and tachometer with their needles, and the boost's name on
// the dashboard (key 7706).
#pragma once

#include "tools/fixtures/ZipWriter.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// Appends the pictures and the English text.
void dcAppendDemoDashboard(std::vector<fixtures::ZipMember>& members,
                           std::vector<std::pair<int32_t, std::string>>& texts);
