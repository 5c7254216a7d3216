// Writes the seed corpus of the fuzz targets: dcfuzzcorpus <folder> [target...]
// makes <folder>/<target>/<seed> for every target (or the ones named);
// dcfuzzcorpus --list prints the targets' names.
#include "tools/fixtures/FuzzCorpus.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    if (argc == 2 && std::strcmp(argv[1], "--list") == 0) {
        for (const std::string& target : fixtures::FuzzTargets())
            std::printf("%s\n", target.c_str());
        return 0;
    }
    if (argc < 2) {
        std::fprintf(stderr, "usage: dcfuzzcorpus <folder> [target...] | dcfuzzcorpus --list\n");
        return 2;
    }
    std::vector<std::string> targets(argv + 2, argv + argc);
    std::string error;
    if (!fixtures::WriteFuzzCorpus(argv[1], targets, error)) {
        std::fprintf(stderr, "dcfuzzcorpus: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
