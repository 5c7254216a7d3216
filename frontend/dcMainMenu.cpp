#include "frontend/dcMainMenu.h"

#include "engine/gui/dcGUIBound.h"
#include "engine/gui/dcGUIButton.h"
#include "engine/gui/dcGUIKeyBinding.h"
#include "engine/gui/dcGUIList.h"
#include "engine/gui/dcGUIScreen.h"
#include "engine/gui/dcGUISlider.h"
#include "engine/input/dcInputDevice.h"
#include "engine/input/dcKeyBinding.h"
#include "engine/runtime/dcEngine.h"
#include "game/world/dcGameLayer.h"

namespace {

constexpr int32_t kLeft = 160;
constexpr int32_t kTop = 180;
constexpr int32_t kRowHeight = 50;

// The slider turns the engine's own sound group up and down.
class EngineVolume : public dcGUISliderValue {
public:
    EngineVolume() : dcGUISliderValue(dcGetEngine()->GetVolumeGroup().GetVolume()) {}
    void Set(float* v) override { dcGetEngine()->GetVolumeGroup().SetVolume(*v); }
};

// Back to the running game, under which the menu was pushed.
class ResumeCommand : public dcGUICommand {
public:
    void Execute() override
    {
        if (dcGameLayer* layer = dcGameLayer::Get())
            dcGetEngine()->SetMLP(layer, true);
    }
};

class ExitCommand : public dcGUICommand {
public:
    void Execute() override { dcGetEngine()->Stop(); }
};

// What the menu's controls are bound to; a base of the menu, so it is made
// before the controls and outlives them.
struct MainMenuBindings {
    EngineVolume volume;
    dcGUIListValue detail{1};
    ResumeCommand resume;
    dcKeyBinding horn;
    ExitCommand exit;
};

class MainMenu : private MainMenuBindings, public dcGUIScreen {
public:
    MainMenu() : dcGUIScreen("MainMenu", dcString::FromChars("MenuBack.DCT"))
    {
        dcStringArray details;
        details.Add(dcString::FromChars("Low"));
        details.Add(dcString::FromChars("Medium"));
        details.Add(dcString::FromChars("High"));
        horn.code1 = 35; // H
        if (dcInputDevice* input = dcGetEngine()->GetInput()) {
            horn.name1 = input->GetName(horn.code1);
            horn.name2 = input->GetName(horn.code2);
        }
        Add(new dcGUISlider(dcString::FromChars("Volume"), &volume));
        Add(new dcGUIList(dcString::FromChars("Detail"), details, &detail));
        Add(new dcGUIButton(dcString::FromChars("Resume"), &resume));
        Add(new dcGUIKeyBinding(dcString::FromChars("Horn"), &horn));
        Add(new dcGUIButton(dcString::FromChars("Exit"), &exit));
        // No game runs yet.
        GetControl(dcMainMenuResumeItem)->SetEnabled(false);
    }

private:
    void Add(dcGUIControl* control)
    {
        control->SetPosition({kLeft, kTop + kRowHeight * ControlCount()}, false);
        AddControl(control);
    }
};

MainMenu* g_mainMenu = nullptr;

} // namespace

dcGUIScreen* dcCreateMainMenu()
{
    if (!g_mainMenu)
        g_mainMenu = new MainMenu;
    return g_mainMenu;
}

void dcDeleteMainMenu()
{
    delete g_mainMenu;
    g_mainMenu = nullptr;
}

MLP* dcGetMainMenu()
{
    return g_mainMenu;
}

void dcSetResumeItem(uint8_t flag)
{
    if (!g_mainMenu)
        return;
    if (dcGUIControl* item = g_mainMenu->GetControl(dcMainMenuResumeItem))
        item->SetEnabled(flag != 0);
}
