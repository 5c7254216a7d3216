// The fire records of the flamer, the grenade launcher and the chain gun,
// and their shapes for the shared record check a client applies before a
// weapon sees them.
#pragma once

#include "engine/core/dcVector.h"
#include "engine/net/dcNetRecordShape.h"

#include <cstdint>

extern const int32_t dcMsgFlamerFire;
extern const int32_t dcMsgGrenadeFire;
extern const int32_t dcMsgMiniGunFire;

// "dcFlamerFire": one byte whose value nobody reads.
struct dcFlamerFire {
    uint8_t unused;
};

// "dcGrenadeFire": the mount in the world and the three grenades.
struct dcGrenadeFire {
    struct Grenade {
        dcVector3 velocity;
        float fuse;
    };
    dcVector3 origin;
    Grenade grenades[3];
};
static_assert(sizeof(dcGrenadeFire) == 60);

// "dcMiniGunFire": 1 pulls the trigger, 0 releases it.
struct dcMiniGunFire {
    uint8_t trigger;
};

dcNetRecordShape dcFlamerFireShape();
dcNetRecordShape dcGrenadeFireShape();
dcNetRecordShape dcMiniGunFireShape();
// Registers the three shapes with the client scenes' check, once.
void dcAcceptGunRecords();

// The guns' projectiles and effects let go of the game layer with the
// weapons (dcShutdownCarWeapons); registered once.
void dcRegisterGunShutdown();
