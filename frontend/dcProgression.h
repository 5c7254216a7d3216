// Where the single-player progression goes after the high-score table: the
// unlock screen of a car, the load screen of the next level, the credits
// after the end screen. Each switches the engine to its screen; until the
// screen exists, it logs and returns to the main menu.
#pragma once

#include <cstdint>

class dcString;

void dcShowUnlockScreen(const dcString& carName);
void dcStartNextLevel(int32_t level);
// The level's load screen; past the last level (the count of key 9980000)
// the end screen stands in for a level that does not exist.
void dcStartLevelOrEnd(int32_t level);
void dcShowCredits();
