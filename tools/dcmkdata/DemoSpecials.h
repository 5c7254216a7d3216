// The demo's specials, horn and pick-up parts: the specials' and the
// boost's and repair's sounds, the rock special's shovel, the police car
// "Vehicles\POLICE.TXC" with its folder (a white car of the cab's size with
// a blue band and a light bar, whose lamps are its police lights) and the
// siren's halos, and the HUD labels of the specials (keys 7700 to 7705).
#pragma once

#include "tools/fixtures/ZipWriter.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// After the demo car's members, whose shared pictures the police car uses.
void dcAppendDemoSpecials(std::vector<fixtures::ZipMember>& members,
                          std::vector<std::pair<int32_t, std::string>>& texts);
