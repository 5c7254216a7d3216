// Writes the demo data set into a folder: dcmkdata <folder>
#include "tools/dcmkdata/DemoData.h"

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: dcmkdata <folder>\n");
        return 2;
    }
    if (!dcWriteDemoData(argv[1])) {
        std::fprintf(stderr, "dcmkdata: cannot write the demo data into %s\n", argv[1]);
        return 1;
    }
    return 0;
}
