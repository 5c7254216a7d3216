// The demo city: the world files "Maps\World.DCW" and "Maps\Test.DCW" (one
// city), its visibility cells "Misc\World.DCV", its surfaces, the speed
// camera's "Flash.WAV", and the music tapes' Ogg tracks, which the game
// opens straight from disk. Its plan (DemoCityPlan.h) gives where things
// are.
#pragma once

#include "tools/dcmkdata/DemoCityPlan.h"
#include "tools/fixtures/ZipWriter.h"

#include <string>
#include <vector>

// Appends the city's package members and writes its tracks under `folder`;
// false when a track cannot be written.
bool dcWriteDemoCity(const std::string& folder, std::vector<fixtures::ZipMember>& members);
