#include "frontend/dcDisplayModes.h"

#include "engine/sound/dcVolumeGroup.h"
#include "frontend/dcMainMenu.h"
#include "game/effects/dcGameEffectsSet.h"
#include "game/world/dcFrontEndServices.h"
#include "game/world/dcGameServices.h"

void dcEnterGameMode()
{
    dcGetMenuSoundGroup()->SetVolume(0.0f);
}

void dcEnterMenuMode()
{
    dcGetSoundEffectsGroup()->SetVolume(0.0f);
    dcGetMenuSoundGroup()->SetVolume(dcGetConfig().effectsVolume);
}

void dcInstallGameHooks()
{
    dcFrontEndHooks& hooks = dcGetFrontEndHooks();
    hooks.enterGameMode = dcEnterGameMode;
    hooks.enterMenuMode = dcEnterMenuMode;
    hooks.getMainMenu = dcGetMainMenu;
    hooks.setResumeItem = dcSetResumeItem;
    dcSetGameEffectsMaker(dcMakeGameEffects);
}
