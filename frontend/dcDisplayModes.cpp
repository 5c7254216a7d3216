#include "frontend/dcDisplayModes.h"

#include "engine/runtime/dcEngine.h"
#include "engine/sound/dcVolumeGroup.h"
#include "frontend/dcHighScores.h"
#include "frontend/dcMainMenu.h"
#include "game/effects/dcGameEffectsSet.h"
#include "game/weapons/dcBonus.h"
#include "game/world/dcFrontEndServices.h"
#include "game/world/dcGameServices.h"
#include "game/world/dcWorldLoadState.h"

void dcEnterGameMode()
{
    dcGetMenuSoundGroup()->SetVolume(0.0f);
    if (dcEngine* engine = dcGetEngine())
        engine->ResetFrameTimer();
}

void dcEnterMenuMode()
{
    dcGetSoundEffectsGroup()->SetVolume(0.0f);
    dcGetMenuSoundGroup()->SetVolume(dcGetConfig().effectsVolume);
    if (dcEngine* engine = dcGetEngine())
        engine->ResetFrameTimer();
}

void dcInstallGameHooks()
{
    dcFrontEndHooks& hooks = dcGetFrontEndHooks();
    hooks.enterGameMode = dcEnterGameMode;
    hooks.enterMenuMode = dcEnterMenuMode;
    hooks.getMainMenu = dcGetMainMenu;
    hooks.setResumeItem = dcSetResumeItem;
    dcInstallConfigHooks();
    dcSetGameEffectsMaker(dcMakeGameEffects);
    dcGetWorldNameHooks().makePickup = [](char letter, dcDynamicObject* stand) -> dcEntity* {
        return dcCreateBonus(letter, stand);
    };
}
