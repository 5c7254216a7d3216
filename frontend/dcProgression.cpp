/*
 * Switches the engine to the next screen of the progression, either one made for the occasion or a
 * long-lived one from the registry.
 */
#include "frontend/dcProgression.h"

#include "engine/core/dcLogger.h"
#include "engine/core/dcString.h"
#include "engine/runtime/dcEngine.h"
#include "frontend/dcEndScreen.h"
#include "frontend/dcMainMenu.h"
#include "frontend/dcMissionSelect.h"
#include "frontend/dcScreenKeeper.h"
#include "frontend/dcScreens.h"
#include "frontend/dcUnlockScreen.h"

void dcShowUnlockScreen(const dcString& carName)
{
    // The keeper takes ownership of the new screen before the engine switches to it.
    dcGetEngine()->SwitchMLP(dcKeepScreen(new dcUnlockScreen(carName)), true);
}

void dcStartNextLevel(int32_t level)
{
    dcGetEngine()->SwitchMLP(dcMakeLevelLoadScreen(level), true);
}

void dcStartLevelOrEnd(int32_t level)
{
    // The text holds the level count as a number: with "10", level 9 still loads and level 10
    // shows the end screen.
    if (level >= dcGetEngine()->GetText(9980000)->ToInt()) {
        dcLogger::Print(dcGetLogger(), "Level %d is past the last level: the end screen follows", level);
        dcShowEndScreen();
        return;
    }
    dcStartNextLevel(level);
}

void dcShowCredits()
{
    MLP* credits = dcGetCreditsScreen();
    if (!credits) {
        dcLogger::Print(dcGetLogger(), "The credits are not available; back to the main menu");
        credits = dcGetMainMenu();
    }
    dcGetEngine()->SwitchMLP(credits, true);
}
