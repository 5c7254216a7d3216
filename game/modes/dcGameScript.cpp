/*
 * Loads a level script into the game scene and connects the script system to the game. LoadScript
 * prepares the trigger classes and hooks, tells the old triggers to go, reads the dump and then
 * sends a message to each root entity it names. The LOADSCRIPT console command reaches the same
 * method through the running game.
 */
#include "game/modes/dcGameScript.h"

#include "engine/core/MLP.h"
#include "engine/core/dcLogger.h"
#include "engine/core/dcScene.h"
#include "engine/files/dcFileSystem.h"
#include "game/modes/dcGame.h"
#include "game/population/dcPopulationScriptHooks.h"
#include "game/script/dcScriptHooks.h"
#include "game/script/dcScriptMessages.h"
#include "game/script/dcSerialize.h"
#include "game/script/dcTriggerFactory.h"
#include "game/vehicles/dcVehicleScriptHooks.h"
#include "game/weapons/dcWeaponScriptHooks.h"
#include "game/layer/dcGameLayer.h"

#include <vector>

namespace {

void ShowGameMessage(int32_t tag, int32_t key)
{
    if (auto* game = dynamic_cast<dcGame*>(dcGetGameMode()))
        game->ShowMessage(tag, key);
    else
        dcLogger::Error(dcGetLogger(), "No game to show message %d", key);
}

} // namespace

void dcInstallScriptHooks()
{
    dcInstallVehicleScriptHooks();
    dcInstallPopulationScriptHooks();
    dcInstallWeaponScriptHooks();
    dcGetScriptHooks().showMessage = &ShowGameMessage;
}

void dcGame::LoadScript(const dcString& name)
{
    dcTriggerFactory::Build();
    dcInstallScriptHooks();
    dcGameLayer* layer = dcGameLayer::Get();
    dcScene* scene = layer ? layer->GetScene() : nullptr;
    if (!scene) {
        dcLogger::Error(dcGetLogger(), "dcGame: no game scene to load %s into", name.c_str());
        return;
    }
    uint8_t byte = 0;
    // Sent before the file is looked for, so a name without a file still clears the old triggers.
    scene->Broadcast(dcMsgTriggerDestroy, &byte, 1, 0);
    if (!dcFileExists(name))
        return;
    dcSerializeReader reader;
    reader.SetScene(scene);
    dcTriggerFactory::RegisterAll(reader);
    std::vector<int32_t> roots;
    reader.ReadDump(name, roots);
    for (int32_t id : roots) {
        // Roots are messaged only after the whole dump is read. An id of 0, or one the scene
        // cannot find, is skipped.
        if (dcEntity* root = id != 0 ? scene->Find(id) : nullptr) {
            int32_t sender = 0;
            root->HandleMessage(dcMsgTriggerMessage, &sender, sizeof(sender), 0);
        }
    }
}

namespace {

class dcLoadScriptCommand : public dcConsoleCommand {
public:
    dcLoadScriptCommand() : dcConsoleCommand("LOADSCRIPT") {}

    void Execute(const dcString& argument) override
    {
        dcGameLayer* layer = dcGameLayer::Get();
        dcGame* game = layer ? dynamic_cast<dcGame*>(layer->GetGame()) : nullptr;
        if (!game) {
            dcLogger::Error(dcGetLogger(), "LOADSCRIPT: no game is running");
            return;
        }
        game->LoadScript(dcFormat("Scripts\\%s.dcScript", argument.c_str()));
    }
};

} // namespace

void dcAddLoadScriptCommand(MLP& layer)
{
    // Static because the layer is given its address, which must stay valid after this function
    // returns.
    static dcLoadScriptCommand command;
    layer.AddCommand(&command);
}
