// The cab's demo files: the currency symbol over a waiting fare and the
// drop-point ring, the fare passenger's clips and voice lines in every
// walker's folder, the driver's answer and the canal splash.
#pragma once

#include "tools/fixtures/ZipWriter.h"

#include <vector>

// The drop-point ring's outer radius (units): about 100 across, most of a
// street's carriageway, so that a cab braking for it comes to rest inside
// (the fare pays within its box's corner, about 70 from the middle).
constexpr float kDemoDropPointRadius = 50.0f;
// Its height: high enough to be seen over the cars ahead.
constexpr float kDemoDropPointHeight = 16.0f;

void dcAppendDemoCab(std::vector<fixtures::ZipMember>& members);
