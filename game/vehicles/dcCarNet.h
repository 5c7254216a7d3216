// The car's network records and its two networked forms' extras: the
// simulating car (dcCar_S, in dcCar.h) applies "dcCarInput" and sends
// "dcCarData" snapshots every 0.05 s while its scene hosts; the client's
// mirror (dcCar_C) forwards its driver's input to the host and blends
// toward the snapshots. A car hosts when its scene is a server scene with a
// transport, and is a pure client when its scene is a client scene.
#pragma once

#include "engine/net/dcNetRecordShape.h"
#include "game/vehicles/dcCar.h"

#include <cstdint>

extern const int32_t dcMsgCarInput;      // "dcCarInput"
extern const int32_t dcMsgCarData;       // "dcCarData"
extern const int32_t dcMsgCarSetWeapon;  // "dcCarSetWeapon"
extern const int32_t dcMsgCarSetSpecial; // "dcCarSetSpecial"

// What a driver hands its car each step it changes (28 bytes).
struct dcCarInputRecord {
    float throttleKey = 0.0f;
    float reverseKey = 0.0f;
    float steer = 0.0f;
    float handbrake = 0.0f;
    uint8_t hornHeld = 0;
    uint8_t hornPressed = 0;
    uint8_t boostHeld = 0;
    uint8_t fireHeld = 0;
    uint8_t firePressed = 0;
    uint8_t fireReleased = 0;
    uint8_t secondFireHeld = 0;
    uint8_t actionPressed = 0;
    uint8_t lightsPressed = 0;
    uint8_t padding[3] = {0, 0, 0};
};
static_assert(sizeof(dcCarInputRecord) == 28, "the car input record is 28 bytes");

// One body's state in a snapshot (52 bytes).
struct dcCarBodyState {
    dcVector3 position;
    dcQuaternion rotation;
    dcVector3 linear;
    dcVector3 angular;
};
static_assert(sizeof(dcCarBodyState) == 52, "a body's state is 52 bytes");

// The host's snapshot of a car (312 bytes).
struct dcCarDataRecord {
    dcCarBodyState bodies[5]; // the chassis, then wheels 0 to 3
    uint8_t boostEngaged = 0;
    uint8_t padding0[3] = {0, 0, 0};
    float boostAmount = 0.0f;
    float health = 0.0f;
    uint8_t killedEvent = 0;
    uint8_t padding1[3] = {0, 0, 0};
    float rpm = 0.0f;
    int32_t gear = 1;
    float steerAngle = 0.0f;
    float throttle = 0.0f;
    float brake = 0.0f;
    float steer = 0.0f;
    float handbrake = 0.0f;
    uint8_t resetEvent = 0;
    uint8_t padding2[3] = {0, 0, 0};
    int32_t lights = 0; // bit 0
};
static_assert(sizeof(dcCarDataRecord) == 312, "the car snapshot is 312 bytes");

// "dcCarSetWeapon" and "dcCarSetSpecial" (8 bytes each).
struct dcCarSetRecord {
    int32_t code = 0; // weapon type -1..5, or the special's class id
    int32_t entityId = 0;
};

// The records' shapes, which the network scenes hold every received one to
// (the cars accept them when the first is made).
dcNetRecordShape dcCarInputShape();
dcNetRecordShape dcCarDataShape();
dcNetRecordShape dcCarSetWeaponShape();
dcNetRecordShape dcCarSetSpecialShape();

// The weapon and special makers a client's car calls (the weapons folder
// installs them); a missing one leaves the car without.
struct dcCarGiveServices {
    dcCarWeapon* (*giveWeapon)(dcCar& car, int32_t type) = nullptr;
    void (*giveSpecial)(dcCar& car, int32_t classId, int32_t entityId) = nullptr;
    // The receiver of a weapon or special, to register under its id.
    dcEntity* (*weaponEntity)(dcCarWeapon* weapon) = nullptr;
    int32_t (*weaponType)(dcCarWeapon* weapon) = nullptr;
    int32_t (*specialClassId)(dcCarSpecial* special) = nullptr;
    dcEntity* (*specialEntity)(dcCarSpecial* special) = nullptr;
    bool (*specialLocked)(dcCarSpecial* special) = nullptr;
};
dcCarGiveServices& dcGetCarGiveServices();

// The network client's mirror of a host's car.
class dcCar_C : public dcCar {
    DC_DECLARE_ENTITY(dcCar_C);

public:
    explicit dcCar_C(dcCarType* type);
    ~dcCar_C() override;

    // The base's model, then the horn.
    void AddToScene(dcPhysicsWorld* world) override;
    // The old weapon leaves the client scene before it goes back to its
    // free list, so a later give can register it under a new id.
    void SetWeapon(dcCarWeapon* weapon) override;

    // Left for the blend: chassis, then wheels 0 to 3.
    dcVector3 positionError[5] = {};
    dcQuaternion rotationError[5] = {dcQuaternionIdentity, dcQuaternionIdentity, dcQuaternionIdentity,
                                     dcQuaternionIdentity, dcQuaternionIdentity};

protected:
    void Update(float* dt, int32_t size, int32_t extra) override;
    virtual void OnCarInput(dcCarInputRecord* record, int32_t size, int32_t extra);
    virtual void OnCarData(dcCarDataRecord* record, int32_t size, int32_t extra);
    virtual void OnCarSetWeapon(dcCarSetRecord* record, int32_t size, int32_t extra);
    virtual void OnCarSetSpecial(dcCarSetRecord* record, int32_t size, int32_t extra);
};
