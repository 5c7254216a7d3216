#include "frontend/dcMainMenu.h"

#include "engine/gui/dcGUIShared.h"
#include "engine/input/dcInputCode.h"
#include "engine/runtime/dcEngine.h"
#include "frontend/dcCredits.h"
#include "frontend/dcMissionSelect.h"
#include "frontend/dcOptionsMenu.h"
#include "frontend/dcScreenKeeper.h"
#include "game/world/dcGameLayer.h"

namespace {

// The long-lived screens of the menus.
struct Screens {
    dcMainMenu* main = nullptr;
    dcOptionsMenu* options = nullptr;
    dcMissionSelectScreen* missionSelect = nullptr;
    dcCreditsScreen* credits = nullptr;
};

Screens g_screens;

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
    if (!g_screens.main) {
        g_screens.main = new dcMainMenu;
        g_screens.missionSelect = new dcMissionSelectScreen;
        g_screens.options = new dcOptionsMenu;
        g_screens.credits = new dcCreditsScreen;
    }
    return g_screens.main;
}

void dcDeleteMainMenu()
{
    // The screens made per use first: they may name the long-lived ones.
    dcReleaseAllScreens();
    delete g_screens.credits;
    delete g_screens.options;
    delete g_screens.missionSelect;
    delete g_screens.main;
    g_screens = {};
    dcReleaseMenuShared();
}

MLP* dcGetMainMenu()
{
    return g_screens.main;
}

MLP* dcGetOptionsMenu()
{
    return g_screens.options;
}

MLP* dcGetMissionSelect()
{
    return g_screens.missionSelect;
}

MLP* dcGetCreditsScreen()
{
    return g_screens.credits;
}

MLP* dcGetMPScreen()
{
    return nullptr;
}

MLP* dcGetVideoOptions()
{
    return nullptr;
}

MLP* dcGetAudioOptions()
{
    return nullptr;
}

MLP* dcGetControlsOptions()
{
    return nullptr;
}

void dcSetResumeItem(uint8_t flag)
{
    if (g_screens.main)
        if (dcMenuItem* item = g_screens.main->GetItem(dcMainMenuResumeItem))
            item->enabled = flag != 0 ? 1 : 0;
}
