/*
 * Shows the credits picture and switches the engine to the main menu, if there is one, on a
 * confirm key or Escape.
 */
#include "frontend/dcCredits.h"

#include "engine/gui/dcGUIShared.h"
#include "engine/input/dcInputCode.h"
#include "engine/runtime/dcEngine.h"
#include "frontend/dcMainMenu.h"
#include "game/layer/dcGameLayer.h"

dcCreditsScreen::dcCreditsScreen() : dcGUIScreen("Credits", dcString::FromChars("Credits.DCT")) {}

void dcCreditsScreen::Input()
{
    if (!dcIsConfirmKeyDown() && !dcGUIPressed(dcKeyEscape))
        return;
    if (MLP* menu = dcGetMainMenu())
        dcGetEngine()->SwitchMLP(menu, true);
}
