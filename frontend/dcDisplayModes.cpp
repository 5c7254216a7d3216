/*
 * Moves the program between the menus' fixed display and the resolution chosen for the game,
 * muting the sound group of the side being left. Both directions go through SwitchDisplay, which
 * skips a reset that would change nothing. The game's resolution travels as text: dcGameResolution
 * picks it by the configured index and dcParseResolution turns it into numbers. dcPrepareGameMode
 * is to be called again until it returns true, after which dcEnterGameMode finds the display
 * already switched. dcInstallGameHooks hands these functions to the game layer.
 */
#include "frontend/dcDisplayModes.h"

#include "engine/render/Video.h"
#include "engine/runtime/dcEngine.h"
#include "engine/sound/dcVolumeGroup.h"
#include "frontend/dcConfigFile.h"
#include "frontend/dcHighScores.h"
#include "frontend/dcMainMenu.h"
#include "frontend/dcMPScoreScreen.h"
#include "game/effects/dcGameEffectsSet.h"
#include "game/modes/dcGameFactory.h"
#include "game/specials/dcBonus.h"
#include "game/services/dcFrontEndServices.h"
#include "game/services/dcGameServices.h"
#include "game/world/dcWorldLoadState.h"

#include <cstdio>

namespace {

constexpr int32_t kMenuWidth = 800;
constexpr int32_t kMenuHeight = 600;
constexpr int32_t kMenuBits = 32;

} // namespace

namespace {

// Resets the display to the mode unless it has it already: a reset makes
// every resource of the device's own pool anew, which takes frames.
void SwitchDisplay(dcWindow* window, int32_t width, int32_t height, int32_t bits)
{
    dcEngine* engine = dcGetEngine();
    Video* video = engine ? engine->GetVideo() : nullptr;
    if (!video)
        return;
    // A null window asks for no change of window, so the size alone decides.
    const bool sameWindow = !window || window == engine->GetWindow();
    if (sameWindow && video->screenWidth == width && video->screenHeight == height)
        return;
    video->Reset(window, width, height, bits);
}

void SwitchToGameDisplay()
{
    int32_t width = kMenuWidth;
    int32_t height = kMenuHeight;
    int32_t bits = kMenuBits;
    // A text that cannot be read leaves the three menu values in place, so the result needs no
    // test.
    dcParseResolution(dcGameResolution(), width, height, bits);
    SwitchDisplay(nullptr, width, height, bits);
}

// The game display's back buffers, one a call; true once they are made (or
// the display has the mode already).
bool PrepareGameDisplay()
{
    dcEngine* engine = dcGetEngine();
    Video* video = engine ? engine->GetVideo() : nullptr;
    // True, so that a caller repeating the call until it succeeds does not wait for a display that
    // is not there.
    if (!video)
        return true;
    int32_t width = kMenuWidth;
    int32_t height = kMenuHeight;
    int32_t bits = kMenuBits;
    dcParseResolution(dcGameResolution(), width, height, bits);
    if (video->screenWidth == width && video->screenHeight == height)
        return true;
    return video->PrepareReset(width, height);
}

} // namespace

bool dcPrepareGameMode()
{
    // The new display's back buffers are made a frame each before the
    // switch: together they made the frame before the game's first take
    // some 100 ms.
    if (!PrepareGameDisplay())
        return false;
    dcSaveConfigInBackground();
    SwitchToGameDisplay();
    return true;
}

void dcEnterGameMode()
{
    // The save and the muting come before the engine test, so they happen without an engine too.
    dcSaveConfigInBackground();
    dcGetMenuSoundGroup()->SetVolume(0.0f);
    dcEngine* engine = dcGetEngine();
    if (!engine)
        return;
    SwitchToGameDisplay();
    // After the reset, so that the time it took does not count as part of a frame.
    engine->ResetFrameTimer();
}

void dcEnterMenuMode()
{
    dcGetSoundEffectsGroup()->SetVolume(0.0f);
    dcGetMenuSoundGroup()->SetVolume(dcGetConfig().effectsVolume);
    dcEngine* engine = dcGetEngine();
    if (!engine)
        return;
    SwitchDisplay(engine->GetWindow(), kMenuWidth, kMenuHeight, kMenuBits);
    engine->ResetFrameTimer();
}

dcString dcGameResolution()
{
    const dcConfig& config = dcGetConfig();
    const int32_t i = config.resolution;
    // A negative index, or one past the end of the list, falls through to the menus' mode.
    if (i >= 0 && static_cast<size_t>(i) < config.resolutionTexts.size())
        return config.resolutionTexts[static_cast<size_t>(i)];
    // No list (a device without modes): the menus' own.
    return dcFormat("%d*%d@%d", kMenuWidth, kMenuHeight, kMenuBits);
}

void dcInstallGameHooks()
{
    dcFrontEndHooks& hooks = dcGetFrontEndHooks();
    hooks.enterGameMode = dcEnterGameMode;
    hooks.prepareGameMode = dcPrepareGameMode;
    hooks.enterMenuMode = dcEnterMenuMode;
    hooks.getMainMenu = dcGetMainMenu;
    hooks.setResumeItem = dcSetResumeItem;
    // Fills the saving and high score members of the same hooks.
    dcInstallConfigHooks();
    dcSetMPScoreShow(dcShowMPScores);
    dcSetGameEffectsMaker(dcMakeGameEffects);
    dcInstallPopulationMakers();
    dcGetWorldNameHooks().makePickup = [](char letter, dcDynamicObject* stand) -> dcEntity* {
        return dcCreateBonus(letter, stand);
    };
}

dcStringArray dcResolutionList(const dcArray<DisplayMode>& modes)
{
    dcStringArray list;
    for (const DisplayMode& mode : modes) {
        // 640 by 480 is the smallest mode kept; 640 by 400 is dropped for its height.
        if (mode.width <= 639 || mode.height <= 479)
            continue;
        const dcString text = dcFormat("%d*%d@%d", mode.width, mode.height, mode.bitsPerPixel);
        bool listed = false;
        for (const dcString& s : list)
            listed = listed || s == text;
        if (!listed)
            list.Add(text);
    }
    return list;
}

bool dcParseResolution(const dcString& text, int32_t& width, int32_t& height, int32_t& bitDepth)
{
    int w = 0;
    int h = 0;
    int bits = 0;
    // The star after %d is matched as a plain character. "1024*768@32" gives all three numbers;
    // "1024*768" gives two and is refused. Reading into locals keeps the caller's values untouched
    // on failure.
    if (std::sscanf(text.c_str(), "%d*%d@%d", &w, &h, &bits) != 3 || w <= 0 || h <= 0)
        return false;
    width = w;
    height = h;
    bitDepth = bits;
    return true;
}
