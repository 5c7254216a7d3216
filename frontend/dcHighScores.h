// The high-score table after a won cab level: the new result is inserted,
// its player types a name, and leaving continues the progression (unlock
// screen, end screen or next level, by the finished level's unlock text).
#pragma once

#include "engine/core/dcString.h"
#include "engine/gui/dcGUIScreen.h"
#include "engine/input/dcInputDevice.h"
#include "game/services/dcFrontEndServices.h"

#include <cstdint>
#include <vector>

// Inserts a copy of the entry before the first it beats (more cash; or
// equal cash and a higher ratio; or both equal and a level at least as
// high), so the newer of complete ties goes first, and cuts the table to
// dcHighScoreLimit. Returns the entry's row, or -1 when it did not make
// the table.
int32_t dcInsertHighScore(std::vector<dcHighScoreEntry>& table, const dcHighScoreEntry& entry);

// What follows a won level, by its unlock text (key 40 of the level).
enum class dcProgressionStep { Unlock, End, NextLevel };
// Upper-cases the text: "UNLOCK" + one separator + a car name unlocks that
// car (*carName), "END" ends, anything else plays the next level.
dcProgressionStep dcChooseProgression(const dcString& unlockText, dcString* carName);
// Leaves the table for what follows the finished level (CurrentLevel - 1,
// the game has advanced it): its unlock screen, the end screen, or the
// next level's load screen; past the last level (key 9980000) the end
// screen stands in for a level that does not exist.
void dcContinueProgression();

class dcHighScoreScreen : public dcGUIScreen {
public:
    // The widest a typed name may grow, in pixels of the default font.
    static constexpr float NameWidthLimit = 180.0f;

    dcHighScoreScreen();
    ~dcHighScoreScreen() override;

    // Inserts into the configuration's table and remembers the row.
    void InsertEntry(const dcHighScoreEntry& entry);
    // As made: no entry, no highlight (the screen is used again).
    void Reset();

    // While typing: the width limit, and Return or numeric Enter ends the
    // name and saves. Otherwise a confirm key or Escape continues.
    void Input() override;
    // Highlights the new entry, turns the resume item off and starts the
    // typing when the entry made the table.
    void Enter() override;
    // Stops the typing.
    void Leave() override;
    // The headers and the rows, the new entry in red, the blinking cursor.
    void DrawBackground() override;

    int32_t EntryRow() const { return entryRow; }
    int32_t HighlightRow() const { return highlightRow; }
    const dcString& TypedName() const { return typedName; }

private:
    void StopTyping();
    // The entry being named, or null.
    dcHighScoreEntry* TypedEntry();

    dcString typedName;
    // The new entry's row while its name is typed, else -1.
    int32_t entryRow = -1;
    // The new entry's row, kept after typing; -1 = none.
    int32_t highlightRow = -1;
    // Where the device types: typedName.
    dcTextTarget m_target{};
    bool m_typing = false;
};

// The one screen the program uses, made on first use.
dcHighScoreScreen* dcGetHighScoreScreen();

// Inserts the entry into the table on a new high-score screen and switches
// to it (the game's hook).
void dcShowHighScores(const dcHighScoreEntry& entry);
// The table and end screens go (shutdown, while the video device lives).
void dcDeleteHighScoreScreens();
// Gives the game its hooks to the table and the configuration file.
void dcInstallConfigHooks();
