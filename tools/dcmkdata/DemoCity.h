// The demo city: the world files "Maps\World.DCW" and "Maps\Test.DCW" (one
// city), its visibility cells "Misc\World.DCV", the speed camera's
// "Flash.WAV", and the music tapes' Ogg tracks, which the game opens
// straight from disk.
#pragma once

#include "tools/fixtures/ZipWriter.h"

#include <cstdint>
#include <string>
#include <vector>

// Half the side of the city's square of ground, centred on the origin; the
// world box and the mini-map picture cover the same square.
constexpr float kDemoCityHalf = 2000.0f;

// The colour of the city seen from straight above at (x, z), 0xAARRGGBB:
// roofs, streets, water or pavement; clear outside the city.
uint32_t dcDemoCityTopColour(float x, float z);
// Its roofs' and the canal's colours, where no car drives.
constexpr uint32_t kDemoRoofColour = 0xFF8C7864u;
constexpr uint32_t kDemoWaterColour = 0xFF285A96u;

// Appends the city's package members and writes its tracks under `folder`;
// false when a track cannot be written.
bool dcWriteDemoCity(const std::string& folder, std::vector<fixtures::ZipMember>& members);
