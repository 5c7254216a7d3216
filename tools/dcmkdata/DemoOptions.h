// The demo's option pages: the Video, Audio and Controls backdrops, the
// keep-changes dialog with its two answers, and the pages' texts.
#pragma once

#include "tools/fixtures/ZipWriter.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

void dcAppendDemoOptions(std::vector<fixtures::ZipMember>& members,
                         std::vector<std::pair<int32_t, std::string>>& texts);
