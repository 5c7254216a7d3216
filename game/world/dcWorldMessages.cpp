#include "game/world/dcWorldMessages.h"

#include "engine/core/dcClassInfo.h"
#include "game/world/dcDamageMessage.h"

const int32_t dcMsgGameReset = dcHashName("dcGameReset");
const int32_t dcMsgDamage = dcHashName("dcDamageMessage");
