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

// The cab level's clock (seconds) and cash target: the first level, so
// one long fare or two short ones, with time for a newcomer to find their
// way to the first fare and to lose one on the way.
inline constexpr int32_t kDemoCabLevelSeconds = 300;
inline constexpr int32_t kDemoCabLevelTarget = 100;

// The levels' texts, each replacing an entry of the same key.
void dcAppendDemoLevelTexts(std::vector<std::pair<int32_t, std::string>>& texts);
// The files; the walker's must be among the members already.
void dcAppendDemoLevels(std::vector<fixtures::ZipMember>& members);
