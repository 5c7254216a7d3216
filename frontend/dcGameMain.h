// The program's start-up, main loop and shutdown; `dcgame` calls it, and the
// tests run it in-process.
#pragma once

#include <cstdint>
#include <functional>

struct dcCommandLine {
    bool fullScreen = true;
    bool movie = true;
    bool testStart = false;
    int32_t warningLevel = 1;
};

// Reads the arguments (upper-cased): "-F" and "-M" toggle full screen and the
// movie, "-W0".."-W3" set the warning level, "-TEST" toggles the test start.
dcCommandLine dcParseCommandLine(int argc, const char* const* argv);

// Called before each frame with its number; returning false ends the loop
// (tests drive the program through it).
using dcFrameHook = std::function<bool(int32_t frame)>;

// Runs the game in the working directory until EXIT or the window closes.
int dcRunGame(const dcCommandLine& commandLine, const dcFrameHook& onFrame = {});
