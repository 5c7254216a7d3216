/*
 * Hashes each message name once during static initialisation; static initialisers in other source
 * files may run earlier and still read 0.
 */
#include "engine/core/dcEngineMessages.h"

#include "engine/core/dcClassInfo.h"

const int32_t dcMsgVisTest = dcHashName("dcVisTest");
const int32_t dcMsgOcclusionData = dcHashName("dcOcclusionData");
const int32_t dcMsgOcclusionRender = dcHashName("dcOcclusionRender");
const int32_t dcMsgUserInput = dcHashName("dcUserInput");
const int32_t dcMsgUpdate = dcHashName("dcUpdate");
const int32_t dcMsgRender = dcHashName("dcRender");
