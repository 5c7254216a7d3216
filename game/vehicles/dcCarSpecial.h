// The objects a car carries in its horn slot and its special slot. Each is
// an entity of the car's scene, so that the one-byte "dcSpecialMessage"
// addressed to its instance id switches it on and off on every machine: the
// simulating machine sends the record to every client when it hosts and
// delivers it to itself in the same call.
#pragma once

#include "engine/core/dcEntity.h"
#include "engine/core/dcString.h"
#include "engine/core/dcVector.h"
#include "engine/net/dcNetRecordShape.h"

#include <cstdint>

class dcCar;
class dcSoundVoice;

extern const int32_t dcMsgSpecialMessage; // "dcSpecialMessage": 1 byte, 1 on, anything else off

// The record's shape; the client scenes accept it once a special exists.
dcNetRecordShape dcSpecialMessageShape();

class dcCarSpecial : public dcEntity {
    DC_DECLARE_ENTITY(dcCarSpecial);

public:
    dcCarSpecial() = default;
    ~dcCarSpecial() override;
};

class dcCarSpecialImpl : public dcCarSpecial {
    DC_DECLARE_ENTITY(dcCarSpecialImpl);

public:
    dcCarSpecialImpl();
    ~dcCarSpecialImpl() override;

    // The car the special belongs to, or none when the car lets go.
    virtual void Attach(dcCar* car);
    // The simulating car's fire (or horn) button at each input it applies.
    virtual void OnTrigger(bool down, bool pressed);
    // Each step of the car, on every machine.
    virtual void Update(float dt) = 0;
    virtual void Start() {}
    virtual void Stop() {}
    // 1 starts, anything else stops.
    virtual void OnSpecialMessage(uint8_t* payload, int32_t size, int32_t extra);

    // The on and off record: to every client when the scene hosts, and to
    // this object itself before the call returns.
    void SendOn() { Send(1); }
    void SendOff() { Send(0); }

    dcCar* car = nullptr;
    bool active = false;
    // Set by a game mode to keep the special on its car.
    bool locked = false;
    dcSoundVoice* sound = nullptr;
    // On and off records this object has handled (counted, not limited).
    int32_t records = 0;

protected:
    // A positional voice in the effects group (range 500 to 1000); none
    // without an audio device.
    void MakeVoice(const char* name);
    // The voice made again when the engine's device is not the one it was
    // made on (that device took its voices with it): a pooled special
    // outlives devices.
    void RenewVoice();
    // The voice, while it is of the engine's device and still there; null
    // otherwise.
    dcSoundVoice* LiveVoice() const;
    // The voice at the car, moving with its chassis.
    void FollowCar();
    // Once from the start, at the car or at the given place.
    void PlayOnce(const dcVector3* at = nullptr);
    void StopVoice();

private:
    void Send(uint8_t on);
    dcSoundVoice* m_ownVoice = nullptr;
    dcString m_voiceName;
    // The serial of the device the voice was made on (0: none), which no
    // later device shares even at a freed one's address.
    uint64_t m_voiceDevice = 0;
};
