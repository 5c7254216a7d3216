#include "frontend/dcConfigFile.h"

void dcLoadConfig()
{
}

bool dcReadConfigFile()
{
    return false;
}

void dcSetConfigDefaults()
{
}

void dcSaveConfig()
{
}

void dcBindOptionCallbacks()
{
}

void dcMakeDefaultHighScores()
{
}
