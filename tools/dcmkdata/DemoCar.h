// The demo car: "Vehicles\DEMO.TXC" with its folder (chassis and a dented
// stage with the mount nodes, wheels, wreck, doors, ten camera slots and its
// engine sounds), the crash, fire and bullet-hit sounds every car plays, and
// its language values (keys 50000 to 50005).
#pragma once

#include "tools/fixtures/TxcWriter.h"
#include "tools/fixtures/ZipWriter.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// The demo car's definition (name "Demo"); the cars built on it take it
// under names of their own.
fixtures::TxcCar dcDemoCarHandling();

// Appends the car's package members and its English texts.
void dcAppendDemoCar(std::vector<fixtures::ZipMember>& members, std::vector<std::pair<int32_t, std::string>>& texts);
