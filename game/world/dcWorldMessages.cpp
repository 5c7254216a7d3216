/*
 * Hashes the message names to the ids receivers are registered under, and sends damage records to
 * an entity as messages, with false for a null receiver.
 */
#include "game/world/dcWorldMessages.h"

#include "engine/core/dcClassInfo.h"
#include "engine/core/dcEntity.h"
#include "game/services/dcDamageMessage.h"

const int32_t dcMsgGameReset = dcHashName("dcGameReset");
const int32_t dcMsgDamage = dcHashName("dcDamageMessage");
const int32_t dcMsgExtDamage = dcHashName("dcExtDamageMessage");

bool dcSendDamage(dcEntity* receiver, const dcDamageMessage& damage)
{
    if (!receiver)
        return false;
    dcDamageMessage copy = damage;
    return receiver->HandleMessage(dcMsgDamage, &copy, sizeof(copy), 0);
}

bool dcSendExtDamage(dcEntity* receiver, const dcExtDamageMessage& damage)
{
    if (!receiver)
        return false;
    // HandleMessage gets a mutable pointer, so the receiver works on this copy and the caller's
    // record stays unchanged.
    dcExtDamageMessage copy = damage;
    if (receiver->HandleMessage(dcMsgExtDamage, &copy, sizeof(copy), 0))
        return true;
    return receiver->HandleMessage(dcMsgDamage, &copy.damage, sizeof(copy.damage), 0);
}
