/*
 * Creates, hands out and deletes the long-lived screens through one global struct that starts with
 * null pointers. dcCreateScreens fills it, the getters just read it and dcDeleteScreens resets it,
 * so a getter gives null before and after. Creation also fills the resolution list, loads the
 * configuration and then lets the old-card rule override it.
 */
#include "frontend/dcScreens.h"

#include "engine/core/dcLogger.h"
#include "engine/render/Video.h"
#include "frontend/dcConfigFile.h"
#include "frontend/dcCredits.h"
#include "frontend/dcDisplayModes.h"
#include "frontend/dcHighScores.h"
#include "frontend/dcMainMenu.h"
#include "frontend/dcMissionSelect.h"
#include "frontend/dcOptionPages.h"
#include "frontend/dcOptionScreen.h"
#include "frontend/dcOptionsMenu.h"
#include "frontend/dcVurnMPScreen.h"
#include "frontend/dcVurnMPLobby.h"
#include "game/services/dcFrontEndServices.h"
#include "game/layer/dcGameLayer.h"

namespace {

// The long-lived screens, in the order they are made.
struct Screens {
    // These are plain pointers that dcDeleteScreens has to delete one by one, so a new entry needs
    // a line there too.
    dcGameLayer* gameLayer = nullptr;
    MLP* missionSelect = nullptr;
    MLP* mpScreen = nullptr;
    MLP* mpLobby = nullptr;
    MLP* optionsMenu = nullptr;
    MLP* videoOptions = nullptr;
    MLP* audioOptions = nullptr;
    MLP* controlsOptions = nullptr;
    MLP* credits = nullptr;
};

Screens g_screens;

} // namespace

MLP* dcGetMissionSelect()
{
    return g_screens.missionSelect;
}

MLP* dcGetMPScreen()
{
    return g_screens.mpScreen;
}

MLP* dcGetMPLobby()
{
    return g_screens.mpLobby;
}

MLP* dcGetOptionsMenu()
{
    return g_screens.optionsMenu;
}

MLP* dcGetVideoOptions()
{
    return g_screens.videoOptions;
}

MLP* dcGetAudioOptions()
{
    return g_screens.audioOptions;
}

MLP* dcGetControlsOptions()
{
    return g_screens.controlsOptions;
}

MLP* dcGetCreditsScreen()
{
    return g_screens.credits;
}

dcGameLayer* dcGetGameLayer()
{
    return g_screens.gameLayer;
}

void dcCreateScreens(Video* video)
{
    g_screens.gameLayer = new dcGameLayer(video);
    dcCreateMainMenu();
    g_screens.missionSelect = new dcMissionSelectScreen;
    g_screens.mpScreen = new dcVurnMPScreen;
    g_screens.mpLobby = new dcVurnMPLobby;
    g_screens.optionsMenu = new dcOptionsMenu;
    g_screens.credits = new dcCreditsScreen;
    // The configuration stores the resolution as its text and finds it in
    // this list again.
    dcConfig& config = dcGetConfig();
    // The list is rebuilt from scratch; without a video device it stays empty.
    config.resolutionTexts.clear();
    if (video)
        for (const dcString& text : dcResolutionList(video->displayModes))
            config.resolutionTexts.push_back(text);
    // The option pages; the Video page lists the resolutions just found.
    g_screens.videoOptions = dcMakeVideoOptions(video);
    g_screens.audioOptions = dcMakeAudioOptions();
    g_screens.controlsOptions = dcMakeControlsOptions();
    dcLoadConfig();
    // Runs after the load, so that a stored setting cannot turn the pedestrians back on.
    dcApplyOldCardRule(video);
}

// Entries that were never made are null, and deleting a null pointer does nothing.
void dcDeleteScreens()
{
    dcDeleteHighScoreScreens();
    delete g_screens.controlsOptions;
    delete g_screens.audioOptions;
    delete g_screens.videoOptions;
    delete g_screens.credits;
    delete g_screens.optionsMenu;
    delete g_screens.missionSelect;
    delete g_screens.mpScreen;
    delete g_screens.mpLobby;
    // With the screens made per use, which hold the last game: before the
    // layer it sits in.
    dcDeleteMainMenu();
    delete g_screens.gameLayer;
    // Sets the pointers back to null, so that the getters do not hand out deleted screens.
    g_screens = Screens{};
}

bool dcIsOldCard(uint32_t vendorId, uint32_t deviceId)
{
    // The first vendor matches a single device, the second a whole range: 0x10DE with 0x110 or
    // 0x113 counts as old, with 0x114 it does not.
    return (vendorId == 0x1002 && deviceId == 0x5157) || (vendorId == 0x10DE && deviceId <= 0x113);
}

bool dcApplyOldCardRule(const Video* video)
{
    // Without a device there is no adapter to judge, and the option keeps its loaded value.
    if (!video)
        return false;
    const bool old = dcIsOldCard(video->vendorId, video->deviceId);
    dcLogger::Info(dcGetLogger(), "dcCreateScreens: adapter %04X:%04X%s", video->vendorId, video->deviceId,
                   old ? ", no pedestrians" : "");
    if (!old)
        return false;
    // Through the option, so that its change callback runs.
    dcGetConfig().noPedestrians.Apply(1);
    return true;
}
