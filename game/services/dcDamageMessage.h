// "dcDamageMessage": damage delivered straight to the receiver that takes
// it (cars, pedestrians, props). The world collision sends impacts with it;
// it never travels over the network.
#pragma once

#include "engine/core/dcVector.h"
#include "game/services/dcDamageScale.h"

#include <cstdint>

class dcEntity;
class dcPhysicsGeom;

extern const int32_t dcMsgDamage;

struct dcDamageMessage {
    enum Class : int32_t { kFlame = 0, kExplosion = 1, kBullet = 2, kImpact = 3 };
    // Where the damage came from; no receiver acts on it. 10 and 11 are
    // never sent.
    enum Cause : int32_t {
        kCauseBullet = 0,
        kCauseBurning = 1,
        kCauseCarCollision = 2,
        kCauseExplosionTouch = 3,
        kCauseExplosionPush = 4,
        kCauseFlame = 5,
        kCauseMissile = 6,
        kCauseRocket = 7,
        kCauseTrafficWear = 8,
        kCauseTrafficCollision = 9,
        kCauseTram = 12,
        kCauseWorld = 13,
    };

    // The receiver of the entity that caused the damage, or none.
    dcEntity* source;
    // The part hit, or none for any part.
    dcPhysicsGeom* geometry;
    float amount;
    int32_t damageClass;
    int32_t cause;
};

// "dcExtDamageMessage" (44 bytes): a blow on a static geometry's owner, with
// the contact; an owner that does not take it gets the plain damage record.
struct dcExtDamageMessage {
    dcDamageMessage damage;
    dcVector3 position;
    dcVector3 normal;
};
extern const int32_t dcMsgExtDamage;

// Straight to the receiver's message map (never queued, never sent over the
// network); false when there is no receiver or it does not take the record.
bool dcSendDamage(dcEntity* receiver, const dcDamageMessage& damage);
// The extended record first, the plain one when the receiver refuses it.
bool dcSendExtDamage(dcEntity* receiver, const dcExtDamageMessage& damage);

// Target classes of dcScaleDamage; cars and traffic cars are class 2.
constexpr int32_t kDamageTargetCar = 2;
