// The messages the physics wrapper sends to the entities that own colliding
// geometries, and their payloads. Each is sent with its record's size.
#pragma once

#include "engine/core/dcVector.h"
#include "engine/physics/dcPhysicsTypes.h"

#include <cstdint>

extern const int32_t dcMsgCollisionCull;     // "dcCollisionCull"
extern const int32_t dcMsgGeometryCollision; // "dcGeometryCollision"
extern const int32_t dcMsgContactType;       // "dcContactType"
extern const int32_t dcMsgTriangleContact;   // "dcTriangleContact"
extern const int32_t dcMsgContact;           // "dcContact"
extern const int32_t dcMsgPhysicsForce;      // "dcPhysicsForce"

// The receiving geometry always comes first.

// Clearing collide drops the pair.
struct dcCollisionCullMessage {
    dcPhysicsGeom* geometry;
    dcPhysicsGeom* other;
    uint8_t collide;
};

// Only reports that the pair passed the tests; the byte is not read back.
struct dcGeometryCollisionMessage {
    dcPhysicsGeom* geometry;
    dcPhysicsGeom* other;
    uint8_t collided;
};

// The answer is the contact type: 1 keeps the receiver's own body out of the
// contact.
struct dcContactTypeMessage {
    dcPhysicsGeom* geometry;
    dcPhysicsGeom* other;
    int32_t answer;
};

// Clearing accept rejects the mesh triangle.
struct dcTriangleContactMessage {
    dcPhysicsGeom* geometry;
    dcPhysicsGeom* other;
    int32_t triangle;
    uint8_t accept;
};

// One contact, with the normal as seen from geometry. The receiver may change
// position, normal and depth, give a friction direction, clear accept to
// drop this contact, and clear go on as well to drop every later contact of
// the same collision call.
struct dcContactMessage {
    dcPhysicsGeom* geometry;
    dcPhysicsGeom* other;
    dcPhysicsBody* body;
    dcPhysicsBody* otherBody;
    dcEntity* owner;
    dcEntity* otherOwner;
    dcVector3 position;
    dcVector3 normal;
    float depth;
    dcVector3 frictionDirection;
    uint8_t accept;
    uint8_t goOn;
};

// The forces a contact joint applied during the step just taken.
struct dcPhysicsForceMessage {
    dcPhysicsContactJoint* record;
    float dt;
    dcVector3 force1;
    dcVector3 torque1;
    dcVector3 force2;
    dcVector3 torque2;
};
