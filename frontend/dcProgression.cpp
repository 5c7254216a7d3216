#include "frontend/dcProgression.h"

#include "engine/core/dcLogger.h"
#include "engine/core/dcString.h"
#include "engine/runtime/dcEngine.h"
#include "frontend/dcMainMenu.h"

namespace {

void BackToMainMenu(const char* what)
{
    dcLogger::Print(dcGetLogger(), "%s is not available; back to the main menu", what);
    if (dcEngine* engine = dcGetEngine())
        engine->SwitchMLP(dcGetMainMenu(), true);
}

} // namespace

void dcShowUnlockScreen(const dcString& carName)
{
    (void)carName;
    BackToMainMenu("The unlock screen");
}

void dcStartNextLevel(int32_t level)
{
    (void)level;
    BackToMainMenu("The next level");
}

void dcShowCredits()
{
    BackToMainMenu("The credits");
}
