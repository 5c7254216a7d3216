/*
 * Lets the console put a special on the local player's car. Each static command object holds a
 * give function and a flag for starting the special at once, and Execute finds the car through the
 * game mode. The layer is handed plain pointers to these objects, so it must never delete them.
 */
#include "game/modes/dcSpecialCommands.h"

#include "engine/core/dcConsoleCommand.h"
#include "engine/core/dcScene.h"
#include "game/modes/dcVurnDriver.h"
#include "game/vehicles/dcCar.h"
#include "game/vehicles/dcCarSpecial.h"
#include "game/specials/dcGiveSpecial.h"
#include "game/specials/dcVurnSpecials.h"
#include "game/layer/dcGameLayer.h"
#include "game/services/dcGameMode.h"
#include "game/layer/dcPlayer.h"

namespace {

using GiveFunction = dcVurnSpecial* (*)(dcCar* car, int32_t id);

// The give functions return different pointer types, and function pointers do not convert between
// those. This wrapper converts the result instead, so all fit one GiveFunction type.
template <typename T, T* (*Give)(dcCar*, int32_t)>
dcVurnSpecial* GiveAs(dcCar* car, int32_t id)
{
    return Give(car, id);
}

class SpecialCommand : public dcConsoleCommand {
public:
    SpecialCommand(const char* name, GiveFunction give, bool start)
        : dcConsoleCommand(name), m_give(give), m_start(start)
    {
    }

    void Execute(const dcString&) override
    {
        dcGameMode* game = dcGetGameMode();
        dcPlayer* player = game ? game->localPlayer : nullptr;
        dcWorldCar* worldCar = player ? player->GetCar() : nullptr;
        auto* car = worldCar ? dynamic_cast<dcCar*>(worldCar->GetEntity()) : nullptr;
        // Without a car (on foot, before the first spawn) there is nothing to give.
        if (!car || !car->GetScene())
            return;
        // The new special's id is drawn from the car's own scene, which is why a car outside a
        // scene is turned away above.
        dcVurnSpecial* special = m_give(car, static_cast<int32_t>(car->GetScene()->NextId()));
        if (special && m_start)
            special->Start();
    }

private:
    GiveFunction m_give;
    bool m_start;
};

SpecialCommand g_commands[] = {
    SpecialCommand("BRAKE", GiveAs<dcVurnBrake, dcGiveSpecialBrake>, false),
    SpecialCommand("FAT", GiveAs<dcVurnFat, dcGiveSpecialFat>, true),
    SpecialCommand("GRAVITY", GiveAs<dcVurnGravity, dcGiveSpecialGravity>, true),
    SpecialCommand("JUMP", GiveAs<dcVurnJump, dcGiveSpecialJump>, false),
    SpecialCommand("ROCK", GiveAs<dcVurnRock, dcGiveSpecialRock>, true),
    SpecialCommand("ROCKET", GiveAs<dcVurnRocket, dcGiveSpecialRocket>, false),
};

} // namespace

void dcAddSpecialCommands(dcGameLayer& layer)
{
    // The dashboard asks the car's special for its line.
    if (!dcVurnDriver::specialEntity)
        dcVurnDriver::specialEntity = [](dcCarSpecial* special) -> dcEntity* { return special; };
    for (SpecialCommand& command : g_commands)
        layer.AddCommand(&command);
}

// Takes the commands out by name; the specialEntity hook stays set.
void dcRemoveSpecialCommands(dcGameLayer& layer)
{
    for (SpecialCommand& command : g_commands)
        layer.RemoveCommand(command.GetName());
}
