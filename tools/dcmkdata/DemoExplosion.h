// The demo data's explosion: the shell mesh every explosion draws nine times
// (its shader fades by "AlphaFader"), the fiery texture on it, and two
// synthesised blasts for "Audio\Explosion*.WAV".
#pragma once

#include "tools/fixtures/ZipWriter.h"

#include <vector>

void dcAppendDemoExplosion(std::vector<fixtures::ZipMember>& members);
