// The fire records of the air strike, the homing missile and the rocket
// launcher, with the shapes the client scene holds each received one to.
// They carry every random value of their shot, so every machine makes the
// same projectiles.
#pragma once

#include "engine/core/dcQuaternion.h"
#include "engine/core/dcVector.h"
#include "engine/net/dcNetRecordShape.h"

#include <cstdint>

extern const int32_t dcMsgAirStrikeFire; // "dcAirStrikeFire"
extern const int32_t dcMsgMissileFire;   // "dcMissileFire"
extern const int32_t dcMsgRocketFire;    // "dcRocketFire"

// 72 bytes: the point struck and the fifteen rockets' jitters.
struct dcAirStrikeFireRecord {
    static constexpr int32_t kRockets = 15;
    static constexpr float kJitter = 0.2f;
    dcVector3 target;
    float jitter[kRockets];
};
static_assert(sizeof(dcAirStrikeFireRecord) == 72, "the air strike's record is 72 bytes");

// 44 bytes: the mount in world space, the heading, the car's speed and the
// locked target's entity id (0 for none).
struct dcMissileFireRecord {
    dcVector3 position;
    dcVector3 direction;
    dcVector3 heading;
    float speed;
    int32_t target;
};
static_assert(sizeof(dcMissileFireRecord) == 44, "the missile's record is 44 bytes");

// 64 bytes: the car's frame, its speed and the eight rockets' wobble phases.
struct dcRocketFireRecord {
    static constexpr int32_t kSalvo = 8;
    static constexpr float kMaxPhase = 100.0f;
    dcVector3 position;
    dcQuaternion rotation;
    float speed;
    float phase[kSalvo];
};
static_assert(sizeof(dcRocketFireRecord) == 64, "the rocket salvo's record is 64 bytes");

dcNetRecordShape dcAirStrikeFireShape();
dcNetRecordShape dcMissileFireShape();
dcNetRecordShape dcRocketFireShape();
// The client scene lets the three in, once for the program.
void dcAcceptWeaponRecords();
