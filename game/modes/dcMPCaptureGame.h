// The capture game (game type 32): one passenger rides in one player's car,
// the holder's, and the holder scores the distance it drives with it. A car
// that damages the holder's car, or is damaged by it, takes the passenger
// over, at most once every 2 s. The host decides who holds the passenger and
// counts the distances; the clients seat the passenger in the holder's car
// and show the distances they are sent.
#pragma once

#include "game/modes/dcMPGame_C.h"
#include "game/modes/dcMPGame_S.h"

#include <cstdint>

class dcCar;
class dcVurnPed;

extern const int32_t dcMsgCaptureCreate;    // "dcCaptureCreate": holder's car, pedestrian type index
extern const int32_t dcMsgCaptureEnterCar;  // "dcCaptureEnterCar"
extern const int32_t dcMsgCaptureLeaveCar;  // "dcCaptureLeaveCar"
extern const int32_t dcMsgCapturePlace;     // "dcCapturePlace"
extern const int32_t dcMsgCaptureRespawn;   // "dcCaptureRespawn"
extern const int32_t dcMsgCaptureUpdate;    // "dcCaptureUpdate": the passenger's place (40 bytes)
extern const int32_t dcMsgCaptureDriveCar;  // "dcCaptureDriveCar": the new holder's car
extern const int32_t dcMsgCaptureScore;     // "dcCaptureScore": a holder's car and its distance
extern const int32_t dcMsgCaptureSwitch;    // "dcCaptureSwitch": the new holder's car
extern const int32_t dcMsgCaptureState;     // "dcCaptureState": the game's state
extern const int32_t dcMsgCaptureSet;       // "dcCaptureSet"

struct dcCaptureCreateRecord {
    int32_t holder = 0;
    int32_t pedType = 0;
};
static_assert(sizeof(dcCaptureCreateRecord) == 8, "dcCaptureCreate is 8 bytes");

struct dcCaptureScoreRecord {
    int32_t holder = 0;
    float distance = 0.0f;
};
static_assert(sizeof(dcCaptureScoreRecord) == 8, "dcCaptureScore is 8 bytes");

struct dcCaptureUpdateRecord {
    uint8_t unread[8] = {};
    uint8_t applyNow = 0;
    uint8_t padding[3] = {};
    dcVector3 position = {0.0f, 0.0f, 0.0f};
    dcQuaternion rotation = {0.0f, 0.0f, 0.0f, 1.0f};
};
static_assert(sizeof(dcCaptureUpdateRecord) == 40, "dcCaptureUpdate is 40 bytes");

dcNetRecordShape dcCaptureCreateShape();
dcNetRecordShape dcCaptureCarShape(const char* name);
dcNetRecordShape dcCaptureScoreShape();
dcNetRecordShape dcCaptureStateShape();
dcNetRecordShape dcCaptureUpdateShape();

// What both forms share: the passenger and who holds it.
class dcCapture {
public:
    // The state while a passenger exists.
    static constexpr int32_t kPlaying = 3;

    // The passenger of the pedestrian type at the index in the game's scene,
    // seated in the car; false (no passenger) for an index outside the
    // table.
    bool MakePassenger(dcScene* scene, int32_t pedType, dcCar* car);
    // Null before it exists and once it has gone.
    dcVurnPed* Passenger(const dcScene* scene) const;
    // Beside the driver of the car, facing across it.
    void Seat(const dcScene* scene, const dcCar& car) const;
    // The passenger leaves with the game.
    void Destroy(dcScene* scene);

    int32_t holder = -1;
    int32_t state = 0;

private:
    int32_t m_passengerId = 0;
};

class dcMPCaptureGame_S : public dcMPGame_S {
    DC_DECLARE_ENTITY(dcMPCaptureGame_S);

public:
    // A hand-over waits this long after the last.
    static constexpr float kSwitchWait = 2.0f;
    // A holder below this height scores nothing.
    static constexpr float kLowest = -15.0f;

    dcMPCaptureGame_S();

    // The base's, without its scoreboard (the capture draws its own).
    void OnLoaded() override;
    // The capture's population is its passenger alone.
    void RestartPopulation() override {}
    // The passenger goes with the game.
    void OnGameReset() override;
    // A random player holds the new passenger.
    void OnPlayersCreated() override;
    // The hand-over between the holder and a car it damages or is damaged
    // by.
    void OnCarDamaged(dcEntity* car, dcEntity* source) override;

    std::vector<dcMPScoreRow> ScoreRows() const override;

    float switchTimer = 0.0f;
    float scoreTimer = 0.0f;
    dcCapture capture;

protected:
    void OnUpdate(float* dt) override;
    void OnRender(dcRenderParams* params) override;
    dcString ScoreText(const dcMPPlayerData& player) const override;
private:
    // The capture's records are relayed to the clients as they come.
    template <const int32_t* Id> static bool RelayRecord(void* owner, void* payload, int32_t size, int32_t extra);
    void SwitchTo(int32_t car);
};

class dcMPCaptureGame_C : public dcMPGame_C {
    DC_DECLARE_ENTITY(dcMPCaptureGame_C);

public:
    dcMPCaptureGame_C();

    void OnLoaded() override;
    void OnGameReset() override;
    std::vector<dcMPScoreRow> ScoreRows() const override;

    dcCapture capture;
    // The passenger's place as "dcCaptureUpdate" gave it.
    dcVector3 passengerPosition = {0.0f, 0.0f, 0.0f};
    dcQuaternion passengerRotation = {0.0f, 0.0f, 0.0f, 1.0f};

protected:
    void OnUpdate(float* dt) override;
    void OnRender(dcRenderParams* params) override;
    dcString ScoreText(const dcMPPlayerData& player) const override;
    virtual void OnCreate(void* payload, int32_t size, int32_t extra);
    virtual void OnSwitch(void* payload, int32_t size, int32_t extra);
    virtual void OnScore(void* payload, int32_t size, int32_t extra);
    virtual void OnCaptureUpdate(void* payload, int32_t size, int32_t extra);
    virtual void OnState(void* payload, int32_t size, int32_t extra);
    virtual void OnIgnored(void* payload, int32_t size, int32_t extra);
};

// The passenger's marks: the arrow toward it while the local player does
// not hold it, and its green dot on the mini-map.
void dcDrawCapturePassenger(dcMPGame& game, const dcCapture& capture, const dcRenderParams& params);
