// The demo's join/host screen: its page, the Create and Refresh buttons
// with their glows, and the list's column headers.
#pragma once

#include "tools/fixtures/ZipWriter.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

void dcAppendDemoMPBrowser(std::vector<fixtures::ZipMember>& members,
                           std::vector<std::pair<int32_t, std::string>>& texts);
