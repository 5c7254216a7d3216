/*
 * Maps the selected item of a dcMaskMenu to a screen switch and keeps the one menu in g_mainMenu.
 * The base class turns keys and clicks into a selection and calls Activate, which reads
 * m_selected. dcCreateMainMenu has to run first: until then dcGetMainMenu gives null and
 * dcSetResumeItem does nothing.
 */
#include "frontend/dcMainMenu.h"

#include "engine/gui/dcGUIShared.h"
#include "engine/input/dcInputCode.h"
#include "engine/runtime/dcEngine.h"
#include "frontend/dcScreens.h"
#include "frontend/dcScreenKeeper.h"
#include "game/layer/dcGameLayer.h"

namespace {

dcMainMenu* g_mainMenu = nullptr;

// A screen that does not exist is not switched to.
void SwitchTo(MLP* screen)
{
    if (screen)
        dcGetEngine()->SwitchMLP(screen, true);
}

} // namespace

dcMainMenu::dcMainMenu() : dcMaskMenu("Menu.DCT", 0, Items)
{
    // No game runs yet.
    m_items[dcMainMenuResumeItem].enabled = 0;
}

void dcMainMenu::Input()
{
    dcMaskMenu::Input();
    if (m_items[dcMainMenuResumeItem].enabled && dcGUIPressed(dcKeyEscape)) {
        // Activate acts on m_selected, so the item is selected first, without its sound.
        Select(dcMainMenuResumeItem, true);
        Activate();
    }
}

void dcMainMenu::Activate()
{
    switch (m_selected) {
    case 0: SwitchTo(dcGetMissionSelect()); break;
    case 1: SwitchTo(dcGetMPScreen()); break;
    case 2: SwitchTo(dcGameLayer::Get()); break;
    case 3: SwitchTo(dcGetOptionsMenu()); break;
    case 4: SwitchTo(dcGetCreditsScreen()); break;
    case 5: dcGetEngine()->Stop(); break;
    default: break;
    }
}

MLP* dcCreateMainMenu()
{
    if (!g_mainMenu)
        g_mainMenu = new dcMainMenu;
    return g_mainMenu;
}

void dcDeleteMainMenu()
{
    // The screens made per use first: they may name the long-lived ones.
    dcReleaseAllScreens();
    delete g_mainMenu;
    // Nulled so that a later dcSetResumeItem is ignored and the menu can be made again.
    g_mainMenu = nullptr;
    dcReleaseMenuShared();
}

MLP* dcGetMainMenu()
{
    return g_mainMenu;
}

void dcSetResumeItem(uint8_t flag)
{
    if (g_mainMenu)
        if (dcMenuItem* item = g_mainMenu->GetItem(dcMainMenuResumeItem))
            item->enabled = flag != 0 ? 1 : 0;
}
