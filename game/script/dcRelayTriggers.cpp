/*
 * Nodes here react to a firing in one of two ways. Relays hand the sender they were given to Relay
 * unchanged, while switches ignore the sender and use SendToTargets to give their targets a
 * message of their own. Both kinds keep no state of a firing, so what happens depends on the
 * enabled flag, where it is tested, and the target list.
 */
#include "game/script/dcRelayTriggers.h"

#include "game/script/dcSerialize.h"

DC_DEFINE_ENTITY(dcStartTrigger, dcTrigger)

dcStartTrigger::dcStartTrigger()
{
    DC_MESSAGE(dcMsgTriggerMessage, OnFire);
}

void dcStartTrigger::OnFire(int32_t* sender)
{
    Relay(*sender);
}

DC_DEFINE_ENTITY(dcDummyTrigger, dcTrigger)

dcDummyTrigger::dcDummyTrigger()
{
    DC_MESSAGE(dcMsgTriggerReset, OnReset);
    DC_MESSAGE(dcMsgTriggerMessage, OnFire);
}

void dcDummyTrigger::OnReset(void*)
{
    // A target that is itself a dummy forwards the reset again, so one reset can run down a chain
    // of them.
    SendToTargets(GetScene(), dcMsgTriggerReset, targets);
}

void dcDummyTrigger::OnFire(int32_t* sender)
{
    if (enabled)
        Relay(*sender);
}

DC_DEFINE_ENTITY(dcDelayTrigger, dcTrigger)

dcDelayTrigger::dcDelayTrigger()
{
    DC_MESSAGE(dcMsgTriggerMessage, OnFire);
    DC_MESSAGE(dcMsgTriggerDelay, OnDelay);
}

void dcDelayTrigger::OnFire(int32_t* sender)
{
    if (enabled)
        Relay(*sender);
}

// Handling the probe is the whole answer.
void dcDelayTrigger::OnDelay(void*) {}

DC_DEFINE_ENTITY(dcEndGame, dcTrigger)

dcEndGame::dcEndGame()
{
    DC_MESSAGE(dcMsgTriggerMessage, OnFire);
}

void dcEndGame::OnFire(int32_t* sender)
{
    Relay(*sender);
}

void dcEndGame::Save(dcSerializeWriter* writer)
{
    // The flags come before the base fields, and Load has to keep that order because values are
    // read by position.
    writer->WriteBool(flag1);
    writer->WriteBool(flag2);
    dcTrigger::Save(writer);
}

void dcEndGame::Load(dcSerializeReader* reader)
{
    flag1 = reader->ReadBool();
    flag2 = reader->ReadBool();
    dcTrigger::Load(reader);
}

DC_DEFINE_ENTITY(dcEnableTrigger, dcTrigger)

dcEnableTrigger::dcEnableTrigger()
{
    DC_MESSAGE(dcMsgTriggerMessage, OnFire);
}

// A disabled switch sends nothing, so it cannot turn itself back on by being its own target.
void dcEnableTrigger::OnFire(int32_t*)
{
    if (enabled)
        SendToTargets(GetScene(), dcMsgTriggerEnable, targets);
}

DC_DEFINE_ENTITY(dcDisableTrigger, dcTrigger)

dcDisableTrigger::dcDisableTrigger()
{
    DC_MESSAGE(dcMsgTriggerMessage, OnFire);
}

void dcDisableTrigger::OnFire(int32_t*)
{
    if (enabled)
        SendToTargets(GetScene(), dcMsgTriggerDisable, targets);
}

DC_DEFINE_ENTITY(dcResetTrigger, dcTrigger)

dcResetTrigger::dcResetTrigger()
{
    DC_MESSAGE(dcMsgTriggerMessage, OnFire);
}

void dcResetTrigger::OnFire(int32_t*)
{
    if (enabled)
        SendToTargets(GetScene(), dcMsgTriggerReset, targets);
}
