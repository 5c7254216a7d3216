/*
 * Opens the screen of the selected entry: Activate maps positions 0 to 2 to the option pages and
 * BackItem to the main menu. Input runs the base menu first, then handles Escape.
 */
#include "frontend/dcOptionsMenu.h"

#include "engine/gui/dcGUIShared.h"
#include "engine/input/dcInputCode.h"
#include "engine/runtime/dcEngine.h"
#include "frontend/dcMainMenu.h"
#include "frontend/dcScreens.h"

namespace {

// A screen that was not made is nothing to switch to.
void SwitchTo(MLP* screen)
{
    if (screen)
        dcGetEngine()->SwitchMLP(screen, true);
}

} // namespace

dcOptionsMenu::dcOptionsMenu() : dcMaskMenu("Menu.DCT", 1, Items) {}

void dcOptionsMenu::Input()
{
    dcMaskMenu::Input();
    if (dcGUIPressed(dcKeyEscape)) {
        // Selecting the back entry first sends Escape through the same case in Activate as
        // choosing it.
        Select(BackItem, true);
        Activate();
    }
}

void dcOptionsMenu::Activate()
{
    switch (m_selected) {
    case 0: SwitchTo(dcGetVideoOptions()); break;
    case 1: SwitchTo(dcGetAudioOptions()); break;
    case 2: SwitchTo(dcGetControlsOptions()); break;
    case BackItem: SwitchTo(dcGetMainMenu()); break;
    default: break;
    }
}
