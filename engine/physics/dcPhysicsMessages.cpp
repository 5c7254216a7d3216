/*
 * Hashes each message name into the number that senders and entities compare, so changing a string
 * here changes the message's identity.
 */
#include "engine/physics/dcPhysicsMessages.h"

#include "engine/core/dcClassInfo.h"

const int32_t dcMsgCollisionCull = dcHashName("dcCollisionCull");
const int32_t dcMsgGeometryCollision = dcHashName("dcGeometryCollision");
const int32_t dcMsgContactType = dcHashName("dcContactType");
const int32_t dcMsgTriangleContact = dcHashName("dcTriangleContact");
const int32_t dcMsgContact = dcHashName("dcContact");
const int32_t dcMsgPhysicsForce = dcHashName("dcPhysicsForce");
