/*
 * Keeps one creator object per node class in two parallel lists: one owns the creators, the other
 * holds the plain pointers that List hands out and RegisterAll passes to a dump reader. Build has
 * to run before either of them, or they work on an empty list.
 */
#include "game/script/dcTriggerFactory.h"

#include "game/script/dcActionTriggers.h"
#include "game/script/dcPointTriggers.h"
#include "game/script/dcRelayTriggers.h"
#include "game/script/dcScreenTriggers.h"
#include "game/script/dcStateTriggers.h"

#include <memory>

namespace {

// Owns the entries; released when the program exits.
std::vector<std::unique_ptr<dcTriggerCreator>>& Owned()
{
    static std::vector<std::unique_ptr<dcTriggerCreator>> owned;
    return owned;
}

std::vector<const dcTriggerCreator*>& Entries()
{
    static std::vector<const dcTriggerCreator*> entries;
    return entries;
}

template <typename Node>
void Append()
{
    // The creator is owned through a pointer, so its address stays valid when the owning vector
    // grows and moves its elements.
    Owned().push_back(std::make_unique<dcTriggerCreatorOf<Node>>());
    Entries().push_back(Owned().back().get());
}

} // namespace

void dcTriggerFactory::Build()
{
    // A later call finds entries and leaves, so no class is listed twice.
    if (!Entries().empty())
        return;
    // The order of these calls is the order of List and of registration with the reader.
    Append<dcCreateAIDriver>();
    Append<dcCreateCamera>();
    Append<dcCreateCar>();
    Append<dcCreateHumanDriver>();
    Append<dcCreatePed>();
    Append<dcCreateSound>();
    Append<dcDestroyAIDriver>();
    Append<dcDestroyEntity>();
    Append<dcResetTrigger>();
    Append<dcEnableTrigger>();
    Append<dcDisableTrigger>();
    Append<dcCountTrigger>();
    Append<dcDummyTrigger>();
    Append<dcKeyTrigger>();
    Append<dcVolumeTrigger>();
    Append<dcRandomTrigger>();
    Append<dcDelayTrigger>();
    Append<dcTimeTrigger>();
    Append<dcCreateTextMessage>();
    Append<dcEndGame>();
    Append<dcDestroySound>();
    Append<dcStartTrigger>();
    Append<dcEnterEvent>();
    Append<dcLeaveEvent>();
    Append<dcEntityKilledEvent>();
    Append<dcCutSceneBars>();
    Append<dcScreenImage>();
    Append<dcTriggerTarget>();
}

const std::vector<const dcTriggerCreator*>& dcTriggerFactory::List()
{
    return Entries();
}

void dcTriggerFactory::RegisterAll(dcSerializeReader& reader)
{
    for (const dcTriggerCreator* creator : Entries())
        reader.RegisterCreator(creator);
}
