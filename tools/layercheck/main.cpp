// dclayercheck ROOT TABLE: prints every include that breaks the layer table
// and exits 1 when there is one.
#include "tools/layercheck/LayerCheck.h"

#include <cstdio>
#include <fstream>
#include <sstream>

int main(int argc, char** argv)
{
    // Exit code 2 means the check could not run, apart from 1 for faults found.
    if (argc != 3) {
        std::fprintf(stderr, "usage: dclayercheck ROOT TABLE\n");
        return 2;
    }
    std::ifstream in(argv[2]);
    if (!in) {
        std::fprintf(stderr, "dclayercheck: cannot read %s\n", argv[2]);
        return 2;
    }
    std::stringstream text;
    text << in.rdbuf();
    std::vector<std::string> errors;
    auto table = layercheck::ParseTable(text.str(), errors);
    // Prints every malformed line before giving up, so they can be mended in one go.
    for (const auto& e : errors)
        std::fprintf(stderr, "%s\n", e.c_str());
    // An empty table has no folders to scan and would otherwise pass with zero faults.
    if (!errors.empty() || table.empty())
        return 2;
    auto faults = layercheck::CheckTree(argv[1], table);
    for (const auto& f : faults)
        std::printf("%s\n", f.c_str());
    std::printf("dclayercheck: %zu fault(s)\n", faults.size());
    return faults.empty() ? 0 : 1;
}
