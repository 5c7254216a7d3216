/*
 * Defines the message ids by hashing each message's name once. The string decides the id, not the
 * constant's name, so a changed spelling gives a different message. The include matters too: a
 * const at namespace scope is local to its file unless an extern declaration comes first.
 */
#include "game/script/dcScriptMessages.h"

#include "engine/core/dcClassInfo.h"

const int32_t dcMsgTriggerMessage = dcHashName("dcTriggerMessage");
const int32_t dcMsgTriggerReset = dcHashName("dcTriggerReset");
const int32_t dcMsgTriggerEnable = dcHashName("dcTriggerEnable");
const int32_t dcMsgTriggerDisable = dcHashName("dcTriggerDisable");
// One letter away from dcTriggerEnable but a separate id: that one switches a node, this one asks
// for its state.
const int32_t dcMsgTriggerEnabled = dcHashName("dcTriggerEnabled");
const int32_t dcMsgTriggerDelay = dcHashName("dcTriggerDelay");
const int32_t dcMsgGetTriggerTarget = dcHashName("dcGetTriggerTarget");
const int32_t dcMsgTriggerDestroy = dcHashName("dcTriggerDestroy");
const int32_t dcMsgTriggerRender = dcHashName("dcTriggerRender");
const int32_t dcMsgTriggerText = dcHashName("dcTriggerText");
const int32_t dcMsgSerializeLoad = dcHashName("dcSerializeLoad");
const int32_t dcMsgSerializeSave = dcHashName("dcSerializeSave");
const int32_t dcMsgGetTriggerSound = dcHashName("dcGetTriggerSound");
const int32_t dcMsgVolumeEnter = dcHashName("dcVolumeEnter");
const int32_t dcMsgVolumeLeave = dcHashName("dcVolumeLeave");
const int32_t dcMsgEntityKilled = dcHashName("dcEntityKilled");
const int32_t dcMsgAddEntityListener = dcHashName("dcAddEntityListener");
const int32_t dcMsgDelEntityListener = dcHashName("dcDelEntityListener");
const int32_t dcMsgOrientation = dcHashName("dcOrientation");
const int32_t dcMsgTargetMessage = dcHashName("dcTargetMessage");
const int32_t dcMsgGetGeometry = dcHashName("dcGetGeometry");
const int32_t dcMsgPedScript = dcHashName("dcPedScript");
