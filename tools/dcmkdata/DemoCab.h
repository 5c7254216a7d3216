// The cab's demo files: the currency symbol over a waiting fare and the
// drop-point ring, the fare passenger's clips and voice lines in every
// walker's folder, the driver's answer and the canal splash.
#pragma once

#include "tools/fixtures/ZipWriter.h"

#include <vector>

// The drop-point ring's outer radius (units): about 60 across.
constexpr float kDemoDropPointRadius = 30.0f;

void dcAppendDemoCab(std::vector<fixtures::ZipMember>& members);
