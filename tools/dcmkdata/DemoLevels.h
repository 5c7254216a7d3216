// The demo's two single-player levels: a cab level in the demo city and a
// special passenger, Anna, to be driven to Central Station; the texts of the
// car choice and of the level's end, the passenger's pedestrian type and the
// clock's ten-second warning.
#pragma once

#include "tools/fixtures/ZipWriter.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// The skies ("Skies\<name>") the levels are driven under: the cab level by
// day, Anna's run to her train in the evening, free cruising at night.
inline constexpr char kDemoCabLevelSky[] = "Day";
inline constexpr char kDemoAnnaLevelSky[] = "Evening";
inline constexpr char kDemoCruisingSky[] = "Night";

// The cab level's clock (seconds) and cash target: about three fares for a
// newcomer finding their way, not a race against the delivery times.
inline constexpr int32_t kDemoCabLevelSeconds = 240;
inline constexpr int32_t kDemoCabLevelTarget = 150;

// The levels' texts, each replacing an entry of the same key.
void dcAppendDemoLevelTexts(std::vector<std::pair<int32_t, std::string>>& texts);
// The files; the walker's must be among the members already.
void dcAppendDemoLevels(std::vector<fixtures::ZipMember>& members);
