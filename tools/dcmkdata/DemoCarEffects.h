// The car's ground and light effects in the demo data: the shadow, skid,
// smoke and trail textures with their shaders, and the two halo textures.
#pragma once

#include "tools/fixtures/ZipWriter.h"

#include <vector>

void dcAppendDemoCarEffects(std::vector<fixtures::ZipMember>& members);
