// The demo data's decal, debris and flare files: the blood splat that
// darkens the ground, three debris pieces an explosion throws, and the five
// sprites of the sun's lens flare.
#pragma once

#include "tools/fixtures/ZipWriter.h"

#include <vector>

void dcAppendDemoDecals(std::vector<fixtures::ZipMember>& members);
