// The game program. For now it sets up logging from the command line, writes
// its log and exits cleanly; the engine's start-up grows here.
#include "engine/core/dcLogger.h"
#include "engine/core/dcRTFConsole.h"

#include <cctype>
#include <string>

namespace {

struct CommandLine {
    bool fullScreen = true;
    bool movie = true;
    bool testStart = false;
    int warningLevel = 1;
};

CommandLine ParseCommandLine(int argc, char** argv)
{
    CommandLine cl;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        for (char& c : a)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        if (a == "-F")
            cl.fullScreen = !cl.fullScreen;
        else if (a == "-M")
            cl.movie = !cl.movie;
        else if (a == "-TEST")
            cl.testStart = !cl.testStart;
        else if (a.size() == 3 && a[0] == '-' && a[1] == 'W' && a[2] >= '0' && a[2] <= '3')
            cl.warningLevel = a[2] - '0';
    }
    return cl;
}

} // namespace

int main(int argc, char** argv)
{
    CommandLine cl = ParseCommandLine(argc, argv);

    dcLogger* log = dcGetLogger();
    // The log file lives until the process ends; every line is flushed.
    log->AddConsole(new dcRTFConsole(dcString::FromChars("Console.RTF")));
    log->SetWarningLevel(cl.warningLevel);

    dcLogger::Print(log, "dcEngine: full screen %s, movie %s, warning level %d%s",
                    cl.fullScreen ? "on" : "off", cl.movie ? "on" : "off", cl.warningLevel,
                    cl.testStart ? ", test start" : "");
    dcLogger::Print(log, "Shutting down...");
    return 0;
}
