// The kill soak of the configuration save: a child process loads
// "Misc\Config.MCS" as the game does at start, then saves it over and over
// with a counter that changes every save (in the high scores, a record, the
// player name, the levels), while this process kills it with SIGKILL at a
// random moment, again and again. After each kill the file must load as
// exactly the last save the child finished or the one it had begun, byte for
// byte, and no more than one temporary file may be lying beside it. Used by
// the dcsavesoak tool (a thousand kills) and by a test (fewer).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace savesoak {

struct Options {
    // A folder of its own; the soak makes "Misc" in it.
    std::string folder;
    int32_t kills = 1000;
    uint32_t seed = 1;
};

struct Report {
    int32_t kills = 0;
    // Kills that came while a save was under way (begun, not finished).
    int32_t killsInSave = 0;
    // Of those, the times the file already held the save under way.
    int32_t newerFile = 0;
    // Saves the children reported finished.
    int32_t savesDone = 0;
    // The most temporaries seen beside the file after a kill, and after one
    // more save at the end.
    int32_t mostTemporaries = 0;
    int32_t temporariesAtEnd = 0;
    // Microseconds one save takes here (measured before the kills).
    double saveMicroseconds = 0.0;
    // Every check that failed; empty when the soak passed.
    std::vector<std::string> problems;
};

// Runs the soak; the process's working directory and mounted file systems
// are the soak's while it runs and are put back after. The calling process
// must have no other threads (it forks).
Report Run(const Options& options);

// A few lines for people: counts, and the first problems.
std::string Describe(const Report& report);

} // namespace savesoak
