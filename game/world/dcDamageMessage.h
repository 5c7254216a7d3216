// "dcDamageMessage": damage delivered straight to the receiver that takes
// it (cars, pedestrians, props). The world collision sends impacts with it;
// it never travels over the network.
#pragma once

#include "game/world/dcDamageScale.h"

#include <cstdint>

class dcEntity;
class dcPhysicsGeom;

extern const int32_t dcMsgDamage;

struct dcDamageMessage {
    enum Class : int32_t { kFlame = 0, kExplosion = 1, kBullet = 2, kImpact = 3 };
    // The causes the world deals; the others belong to their senders.
    enum Cause : int32_t { kCauseWorld = 13 };

    // The receiver of the entity that caused the damage, or none.
    dcEntity* source;
    // The part hit, or none for any part.
    dcPhysicsGeom* geometry;
    float amount;
    int32_t damageClass;
    int32_t cause;
};

// Target classes of dcScaleDamage; cars and traffic cars are class 2.
constexpr int32_t kDamageTargetCar = 2;
