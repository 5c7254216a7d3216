#include "game/world/dcWorldMessages.h"

#include "engine/core/dcClassInfo.h"

const int32_t dcMsgGameReset = dcHashName("dcGameReset");
