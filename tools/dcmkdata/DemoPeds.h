// The demo pedestrians: the walker's further clips and cries, a standing
// type "HOOKER_A" of the same figure with its two show clips, and the
// pedestrian shadow's texture and shader.
#pragma once

#include "tools/fixtures/ZipWriter.h"

#include <vector>

// Appends the members; the walker's body and skeleton must be among them.
void dcAppendDemoPeds(std::vector<fixtures::ZipMember>& members);
