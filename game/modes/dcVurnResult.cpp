#include "game/modes/dcVurnResult.h"

#include "game/vehicles/dcCarType.h"

dcHighScoreEntry dcMakeHighScoreEntry(const dcCarType* car, int32_t levelNumber, int32_t cash, float timeLimit)
{
    dcHighScoreEntry entry;
    entry.playerName = dcString::MakeEmpty();
    // The file name, as every other place names a car type.
    entry.carName = car ? car->fileName : dcString::MakeEmpty();
    entry.level = levelNumber;
    entry.cash = cash;
    entry.ratio = timeLimit > 0.0f ? static_cast<float>(cash) / timeLimit : 0.0f;
    return entry;
}
