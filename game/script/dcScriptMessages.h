// The message vocabulary of the script nodes and of the entity queries the
// detector asks and answers: one id per message name, and the payloads that
// carry more than a byte.
#pragma once

#include "engine/core/dcQuaternion.h"
#include "engine/core/dcString.h"
#include "engine/core/dcVector.h"

#include <cstdint>

class dcAnimation;
class dcPhysicsGeom;

// Firing a node (payload: the int32 sender id) and the node switches, whose
// 1-byte payload nobody reads.
extern const int32_t dcMsgTriggerMessage;
extern const int32_t dcMsgTriggerReset;
extern const int32_t dcMsgTriggerEnable;
extern const int32_t dcMsgTriggerDisable;
// Payload: a bool the receiver sets to its enabled flag.
extern const int32_t dcMsgTriggerEnabled;
// A probe: whoever handles it is fired after its siblings.
extern const int32_t dcMsgTriggerDelay;
// Payload: a std::vector<int32_t> of entity ids the receiver fills.
extern const int32_t dcMsgGetTriggerTarget;
extern const int32_t dcMsgTriggerDestroy;
extern const int32_t dcMsgTriggerRender;
// Payload: dcTriggerTextRequest.
extern const int32_t dcMsgTriggerText;
// Payload: the dcSerializeReader / dcSerializeWriter.
extern const int32_t dcMsgSerializeLoad;
extern const int32_t dcMsgSerializeSave;
extern const int32_t dcMsgGetTriggerSound;
// Payload: dcVolumeMessage.
extern const int32_t dcMsgVolumeEnter;
extern const int32_t dcMsgVolumeLeave;
// Payload: dcEntityKilledMessage.
extern const int32_t dcMsgEntityKilled;
// Payload: the int32 listener id.
extern const int32_t dcMsgAddEntityListener;
extern const int32_t dcMsgDelEntityListener;

// To a scripted pedestrian (payload: dcPedScriptMessage).
extern const int32_t dcMsgPedScript;

// The entity queries: payloads dcOrientationReply, dcTargetInfo and a
// dcPhysicsGeom pointer, each filled by the receiver.
extern const int32_t dcMsgOrientation;
extern const int32_t dcMsgTargetMessage;
extern const int32_t dcMsgGetGeometry;

// "dcTriggerText": which text (0, 1 or 2) goes into text.
struct dcTriggerTextRequest {
    dcString text;
    int32_t which;
};

// "dcVolumeEnter" / "dcVolumeLeave": the entity the detector follows (0 for
// none) and the watched entity that entered or left.
struct dcVolumeMessage {
    int32_t carrier;
    int32_t entity;
};

struct dcEntityKilledMessage {
    int32_t killer;
    int32_t victim;
};

// "dcOrientation": the sender presets the origin and the identity; the
// receiver writes what it knows.
struct dcOrientationReply {
    dcVector3 position = {0.0f, 0.0f, 0.0f};
    dcQuaternion orientation = dcQuaternionIdentity;
};

// "dcTargetMessage": cleared by the sender except the quaternion's w. The two
// trailing floats mean what the kind of target makes them mean.
struct dcTargetInfo {
    dcPhysicsGeom* geometry = nullptr;
    dcVector3 position = {0.0f, 0.0f, 0.0f};
    dcQuaternion orientation = dcQuaternionIdentity;
    dcVector3 velocity = {0.0f, 0.0f, 0.0f};
    float a = 0.0f;
    float b = 0.0f;
};

// "dcPedScript": the state code, a clip to start (or none) and two floats
// the pedestrian keeps without reading.
struct dcPedScriptMessage {
    int32_t state;
    dcAnimation* animation;
    float a;
    float b;
};
