// dcsavesoak [kills] [seed]: kills a process that saves the configuration
// over and over, at random moments (a thousand times unless told), and
// checks after each kill that the file is exactly the last save or the one
// under way. Prints what it saw; exits 1 when a check failed.
#include "tools/dcsavesoak/SaveSoak.h"
#include "tools/fixtures/TempDir.h"

#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv)
{
    savesoak::Options options;
    if (argc > 1)
        options.kills = std::atoi(argv[1]);
    if (argc > 2)
        options.seed = static_cast<uint32_t>(std::strtoul(argv[2], nullptr, 10));
    fixtures::TempDir dir;
    options.folder = dir.Path();
    const savesoak::Report report = savesoak::Run(options);
    std::printf("%s", savesoak::Describe(report).c_str());
    const bool passed = report.problems.empty() && report.kills == options.kills;
    std::printf("soak %s\n", passed ? "passed" : "failed");
    return passed ? 0 : 1;
}
