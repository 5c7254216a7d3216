// The game program.
#include "frontend/dcGameMain.h"

int main(int argc, char** argv)
{
    return dcRunGame(dcParseCommandLine(argc, argv));
}
