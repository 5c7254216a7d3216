// The records the multiplayer games exchange between the host's game object
// and the clients' (both registered as instance id 1 of their network
// scenes): the players made at the start, the kill tally, the pings both
// ways, the canal, a player's departure and the end. Each has its shape, and
// the network scenes hold every received one to it before a handler sees it.
#pragma once

#include "engine/core/dcQuaternion.h"
#include "engine/core/dcString.h"
#include "engine/core/dcVector.h"
#include "engine/net/dcNetRecordShape.h"

#include <cstdint>

extern const int32_t dcMsgCreatePlayerMessage; // "dcCreatePlayerMessage"
extern const int32_t dcMsgPedKilledMessage;    // "dcPedKilledMessage"
extern const int32_t dcMsgCarKilledMessage;    // "dcCarKilledMessage"
extern const int32_t dcMsgPlayerKilledMessage; // "dcPlayerKilledMessage"
extern const int32_t dcMsgClientPing;          // "dcClientPing"
extern const int32_t dcMsgServerPing;          // "dcServerPing"
extern const int32_t dcMsgPlayerDisconnected;  // "dcPlayerDisconnected"
extern const int32_t dcMsgCarDrownedMessage;   // "dcCarDrownedMessage"
extern const int32_t dcMsgCarDriedMessage;     // "dcCarDriedMessage"
extern const int32_t dcMsgEndGameMessage;      // "dcEndGameMessage"

// The instance id of the game object on every machine of a networked game.
constexpr int32_t dcMPGameId = 1;
// A game holds at most this many players (what a host announces).
constexpr int32_t dcMPMaxPlayers = 8;

// "dcCreatePlayerMessage", host to clients: one player and its car.
struct dcCreatePlayerRecord {
    static constexpr int32_t kNameBytes = 64;

    int32_t playerCount = 0;
    // Not read; the host leaves its clock there.
    float unread = 0.0f;
    int32_t clientId = 0;
    // Terminated within the field.
    char name[kNameBytes] = {};
    float colour[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    // The car type's id (dcCarType::id).
    int32_t carType = 0;
    int32_t playerId = 0;
    int32_t carId = 0;
    dcVector3 position = {0.0f, 0.0f, 0.0f};
    dcQuaternion rotation = {0.0f, 0.0f, 0.0f, 1.0f};

    // The name cut to 63 bytes and terminated, the rest of the field zero.
    void SetName(const char* text);
    // The name as far as its terminator, never past the field (at most 63
    // bytes, as SetName writes it).
    dcString GetName() const;
};
static_assert(sizeof(dcCreatePlayerRecord) == 132, "dcCreatePlayerMessage is 132 bytes");

// "dcPlayerKilledMessage", relayed to clients.
struct dcPlayerKilledRecord {
    int32_t killed = 0;
    int32_t killer = 0;
};
static_assert(sizeof(dcPlayerKilledRecord) == 8, "dcPlayerKilledMessage is 8 bytes");

// "dcClientPing", "dcPlayerDisconnected", "dcCarDrownedMessage" and
// "dcCarDriedMessage": the car concerned. "dcServerPing" has the same size
// and is not read.
struct dcMPCarRecord {
    int32_t carId = 0;
};
static_assert(sizeof(dcMPCarRecord) == 4, "the car records are 4 bytes");

dcNetRecordShape dcCreatePlayerShape();
dcNetRecordShape dcPlayerKilledShape();
dcNetRecordShape dcClientPingShape();
dcNetRecordShape dcServerPingShape();
dcNetRecordShape dcPlayerDisconnectedShape();
dcNetRecordShape dcCarDrownedShape();
dcNetRecordShape dcCarDriedShape();
dcNetRecordShape dcEndGameShape();

// Puts the records each side may receive on the network scenes' lists,
// once for the program: the clients take the host's, the host takes only
// the pings and the dried message (what the clients send).
void dcAcceptMPRecords();
