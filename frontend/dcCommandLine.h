// The start options the program takes from its command line, and the window
// rectangle they lead to. Start-up reads them once.
#pragma once

#include "engine/core/dcWindow.h"

#include <cstdint>

struct dcCommandLine {
    bool fullScreen = true;
    bool movie = true;
    bool testStart = false;
    int32_t warningLevel = 1;
};

// Reads the arguments after the program's own path, each upper-cased and
// compared whole: "-F" and "-M" toggle full screen and the intro movie,
// "-W0".."-W3" set the warning level (the last one wins), "-TEST" toggles
// the test start; anything else is ignored.
dcCommandLine dcParseCommandLine(int argc, const char* const* argv);

// The menus' 800 x 600 client area: at the origin in full screen, otherwise
// centred on the desktop.
dcWindowRect dcStartWindowRect(const dcCommandLine& commandLine);
