// The high-score table's and the end screen's pictures, the table's
// headers and default names, and what follows each demo level once won.
#pragma once

#include "tools/fixtures/ZipWriter.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

void dcAppendDemoFrontEnd(std::vector<fixtures::ZipMember>& members,
                          std::vector<std::pair<int32_t, std::string>>& texts);
