// The high-score entry of a won single-player level, as the games hand it
// to the front end's table (dcFrontEndHooks::showHighScores).
#pragma once

#include "game/services/dcFrontEndServices.h"

#include <cstdint>

struct dcCarType;

// An empty player name (the table asks for it), the car type's file name
// (none without a type), the 1-based level number, the cash and the cash
// per second of the time limit (0 without a time limit).
dcHighScoreEntry dcMakeHighScoreEntry(const dcCarType* car, int32_t levelNumber, int32_t cash, float timeLimit);
