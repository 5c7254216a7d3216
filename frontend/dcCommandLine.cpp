/*
 * Turns the arguments into start options by flipping or overwriting the defaults of dcCommandLine,
 * and derives the first window from the full-screen flag alone.
 */
#include "frontend/dcCommandLine.h"

#include <cctype>
#include <string>

namespace {

constexpr int32_t kMenuWidth = 800;
constexpr int32_t kMenuHeight = 600;

} // namespace

dcCommandLine dcParseCommandLine(int argc, const char* const* argv)
{
    dcCommandLine cl;
    if (!argv)
        return cl;
    for (int i = 1; i < argc; ++i) {
        if (!argv[i])
            continue;
        std::string a = argv[i];
        // The unsigned char cast matters for bytes above 127: toupper is undefined for negative
        // values other than EOF.
        for (char& c : a)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        // One "-F" gives a window, a second one restores full screen.
        if (a == "-F")
            cl.fullScreen = !cl.fullScreen;
        else if (a == "-M")
            cl.movie = !cl.movie;
        else if (a == "-W0" || a == "-W1" || a == "-W2" || a == "-W3")
            cl.warningLevel = a[2] - '0';
        else if (a == "-TEST")
            cl.testStart = !cl.testStart;
    }
    return cl;
}

dcWindowRect dcStartWindowRect(const dcCommandLine& commandLine)
{
    return dcStartupWindowRect(kMenuWidth, kMenuHeight, commandLine.fullScreen);
}
