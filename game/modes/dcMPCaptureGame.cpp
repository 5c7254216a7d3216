/*
 * Runs a multiplayer mode in which one passenger rides in a player's car and that player's score
 * grows with the distance driven. The host picks the first holder and the pedestrian type, moves
 * the passenger when players' cars hit each other, adds up the distance and tells the clients. The
 * client form copies those decisions into its own dcCapture and seats its own passenger from them
 * on every update. The holder is kept as the instance id of a car, with -1 for nobody, so the car
 * is looked up afresh each time.
 */
#include "game/modes/dcMPCaptureGame.h"

#include "engine/core/dcCamera.h"
#include "engine/core/dcLogger.h"
#include "engine/core/dcScene.h"
#include "engine/net/dcClientScene.h"
#include "engine/physics/dcPhysicsShapes.h"
#include "game/modes/dcVurnDropPoint.h"
#include "game/modes/dcVurnPed.h"
#include "game/population/dcPedType.h"
#include "game/vehicles/dcCar.h"
#include "game/vehicles/dcDriver.h"
#include "game/layer/dcGameLayer.h"
#include "game/world/dcWorldMessages.h"

#include <climits>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <cstring>

DC_DEFINE_ENTITY_AS(dcMPCaptureGame_S, dcMPGame_S, "dcMPCaptureGame")
DC_DEFINE_ENTITY_AS(dcMPCaptureGame_C, dcMPGame_C, "dcMPCaptureGame")

const int32_t dcMsgCaptureCreate = dcHashName("dcCaptureCreate");
const int32_t dcMsgCaptureEnterCar = dcHashName("dcCaptureEnterCar");
const int32_t dcMsgCaptureLeaveCar = dcHashName("dcCaptureLeaveCar");
const int32_t dcMsgCapturePlace = dcHashName("dcCapturePlace");
const int32_t dcMsgCaptureRespawn = dcHashName("dcCaptureRespawn");
const int32_t dcMsgCaptureUpdate = dcHashName("dcCaptureUpdate");
const int32_t dcMsgCaptureDriveCar = dcHashName("dcCaptureDriveCar");
const int32_t dcMsgCaptureScore = dcHashName("dcCaptureScore");
const int32_t dcMsgCaptureSwitch = dcHashName("dcCaptureSwitch");
const int32_t dcMsgCaptureState = dcHashName("dcCaptureState");
const int32_t dcMsgCaptureSet = dcHashName("dcCaptureSet");

namespace {

// The passenger collides with the world and the pedestrians only.
constexpr uint32_t kPassengerCollideBits = 0x1002;
// The distance in units a second's drive at a speed of one unit a second
// adds (its km/h, as metres an hour, per second).
constexpr float kDistancePerUnit = 0.36f * 1000.0f / 3600.0f;
// The most the distance can be (a day at top speed, with room to spare).
constexpr float kMostDistance = 1e9f;

// Both games call this from their constructors; the static makes the registration happen once,
// however many games are built.
void AcceptCaptureRecords()
{
    static const bool done = [] {
        dcClientScene::AcceptRecord(dcCaptureCreateShape());
        dcClientScene::AcceptRecord(dcCaptureCarShape("dcCaptureSwitch"));
        dcClientScene::AcceptRecord(dcCaptureCarShape("dcCaptureDriveCar"));
        dcClientScene::AcceptRecord(dcCaptureScoreShape());
        dcClientScene::AcceptRecord(dcCaptureStateShape());
        dcClientScene::AcceptRecord(dcCaptureUpdateShape());
        return true;
    }();
    (void)done;
}

// A longer payload is accepted and its tail ignored; on false the record is left as it was.
// Copying the bytes means the payload needs no particular alignment.
template <typename T> bool Read(const void* payload, int32_t size, T& record)
{
    if (!payload || size < static_cast<int32_t>(sizeof(T)))
        return false;
    std::memcpy(&record, payload, sizeof(T));
    return true;
}

// The score column gets the raw distance; only ScoreText turns it into kilometres.
std::vector<dcMPScoreRow> DistanceRows(const std::vector<dcMPPlayerData*>& players)
{
    std::vector<dcMPScoreRow> rows;
    for (const dcMPPlayerData* player : players) {
        dcMPScoreRow row;
        row.name = player->name;
        row.score = player->modeScore;
        row.count = player->deaths;
        row.secondText = player->carTypeName;
        rows.push_back(row);
    }
    return rows;
}

dcString Kilometres(const dcMPPlayerData& player)
{
    // A distance of 1234 is shown as "1.23 km".
    return dcFormat("%.2f km", static_cast<double>(player.modeScore) * 0.001);
}

} // namespace

dcNetRecordShape dcCaptureCreateShape()
{
    using R = dcCaptureCreateRecord;
    // The table's length is the loaded types'; the handler holds the index
    // to it.
    return dcNetRecordShape("dcCaptureCreate", sizeof(R))
        .InstanceId("holder", offsetof(R, holder), false)
        .IntRange("pedestrian type", offsetof(R, pedType), 0, INT32_MAX);
}

dcNetRecordShape dcCaptureCarShape(const char* name)
{
    // The record is nothing but a car id at offset 0. Switch and DriveCar share this layout, hence
    // the name as a parameter.
    return dcNetRecordShape(name, 4).InstanceId("car", 0, false);
}

dcNetRecordShape dcCaptureScoreShape()
{
    using R = dcCaptureScoreRecord;
    return dcNetRecordShape("dcCaptureScore", sizeof(R))
        .InstanceId("holder", offsetof(R, holder), false)
        .FloatRange("distance", offsetof(R, distance), 0.0f, kMostDistance);
}

dcNetRecordShape dcCaptureStateShape()
{
    return dcNetRecordShape("dcCaptureState", 4).Int("state", 0);
}

dcNetRecordShape dcCaptureUpdateShape()
{
    using R = dcCaptureUpdateRecord;
    return dcNetRecordShape("dcCaptureUpdate", sizeof(R))
        .Bytes("unread", offsetof(R, unread), 8)
        .Bytes("apply now", offsetof(R, applyNow), 4)
        .Position("position", offsetof(R, position))
        .Rotation("rotation", offsetof(R, rotation));
}

// ---- the passenger ----

bool dcCapture::MakePassenger(dcScene* scene, int32_t pedType, dcCar* car)
{
    // The type is an index into this machine's own table. The negative test comes before the cast,
    // which would turn -1 into a huge number.
    std::vector<std::unique_ptr<dcPedType>>& types = dcPedTypes();
    if (!scene || pedType < 0 || static_cast<size_t>(pedType) >= types.size())
        return false;
    auto* passenger = new dcVurnPed(types[static_cast<size_t>(pedType)].get());
    passenger->Capture();
    if (dcPhysicsBox* box = passenger->GetBox())
        box->SetCollideBits(kPassengerCollideBits);
    // If the scene refuses the passenger, it is still owned here and must be deleted.
    if (!scene->Add(passenger)) {
        delete passenger;
        return false;
    }
    // From here on the passenger is known by id, not by pointer, so one that has left the scene is
    // simply not found.
    m_passengerId = passenger->GetInstanceId();
    state = kPlaying;
    // Having no car is no failure: the passenger exists, and a later update places it once the
    // holder's car is found.
    if (car) {
        passenger->SeatCaptured();
        Seat(scene, *car);
    }
    return true;
}

dcVurnPed* dcCapture::Passenger(const dcScene* scene) const
{
    return scene && m_passengerId != 0 ? dynamic_cast<dcVurnPed*>(scene->Find(m_passengerId)) : nullptr;
}

// Places the passenger once, relative to where the car is now; it follows a moving car only
// because OnUpdate calls this every time. A car without a type uses a zero door position.
void dcCapture::Seat(const dcScene* scene, const dcCar& car) const
{
    dcVurnPed* passenger = Passenger(scene);
    const dcCarType* type = car.GetCarType();
    if (passenger)
        passenger->PlaceInCar(car.GetPosition(), car.GetRotation(), type ? type->doorPos[0] : dcVector3Zero);
}

// The id is forgotten even when the passenger was already gone. State and holder stay as they are;
// with the id at 0, Seat does nothing.
void dcCapture::Destroy(dcScene* scene)
{
    if (dcVurnPed* passenger = Passenger(scene))
        passenger->Destroy();
    m_passengerId = 0;
}

void dcDrawCapturePassenger(dcMPGame& game, const dcCapture& capture, const dcRenderParams& params)
{
    // The scoreboard comes before the passenger check, so it is drawn in the HUD pass even when
    // there is no passenger.
    const bool hud = params.pass == dcMPGame::kHudPass;
    if (hud) {
        std::vector<dcHudItem> items;
        game.BuildScoreboard(items);
        dcMPGame::DrawItems(items);
    }
    const dcVurnPed* passenger = capture.Passenger(game.GetScene());
    if (!passenger || !game.localPlayer)
        return;
    const dcVector3 at = passenger->GetPosition();
    // Toward the passenger unless this machine's player holds it.
    if (capture.holder == -1 || capture.holder != game.localPlayer->GetCarId()) {
        game.SetGuideTarget(at);
        if (params.camera) {
            // The arrow gets the vector from the camera to the passenger, not from the player's
            // car.
            const dcVector3 d = at - params.camera->GetPosition();
            dcPlaceGuideArrow(game.GetArrow(), d.x, d.y, d.z, params.camera, params.pass);
        }
    }
    // Unlike the arrow, the map dot is drawn for the holder too.
    if (hud)
        dcDrawMapDot(at, game.green);
}

// ---- the host ----

template <const int32_t* Id>
bool dcMPCaptureGame_S::RelayRecord(void* owner, void* payload, int32_t size, int32_t extra)
{
    // The handler is not told which message arrived, so each template instance carries the address
    // of its id. The id is read through it at the call, since the hashes are computed at run time.
    static_cast<dcMPCaptureGame_S*>(owner)->Relay(*Id, payload, size, extra);
    return true;
}

dcMPCaptureGame_S::dcMPCaptureGame_S()
{
    // The host applies none of these records to its own capture; each handler only passes its
    // record to Relay.
    DC_MESSAGE_FUNCTION(dcMsgCaptureCreate, &RelayRecord<&dcMsgCaptureCreate>);
    DC_MESSAGE_FUNCTION(dcMsgCaptureEnterCar, &RelayRecord<&dcMsgCaptureEnterCar>);
    DC_MESSAGE_FUNCTION(dcMsgCaptureLeaveCar, &RelayRecord<&dcMsgCaptureLeaveCar>);
    DC_MESSAGE_FUNCTION(dcMsgCapturePlace, &RelayRecord<&dcMsgCapturePlace>);
    DC_MESSAGE_FUNCTION(dcMsgCaptureRespawn, &RelayRecord<&dcMsgCaptureRespawn>);
    DC_MESSAGE_FUNCTION(dcMsgCaptureUpdate, &RelayRecord<&dcMsgCaptureUpdate>);
    DC_MESSAGE_FUNCTION(dcMsgCaptureDriveCar, &RelayRecord<&dcMsgCaptureDriveCar>);
    DC_MESSAGE_FUNCTION(dcMsgCaptureScore, &RelayRecord<&dcMsgCaptureScore>);
    DC_MESSAGE_FUNCTION(dcMsgCaptureSwitch, &RelayRecord<&dcMsgCaptureSwitch>);
    DC_MESSAGE_FUNCTION(dcMsgCaptureState, &RelayRecord<&dcMsgCaptureState>);
    DC_MESSAGE_FUNCTION(dcMsgCaptureSet, &RelayRecord<&dcMsgCaptureSet>);
    DC_MESSAGE(dcMsgGameReset, OnGameReset);
    AcceptCaptureRecords();
    // OnPlayersCreated picks from this table, so it has to be loaded before then.
    dcLoadPedTypes();
}

void dcMPCaptureGame_S::OnLoaded()
{
    dcMPGame_S::OnLoaded();
    // Cleared after the base call, so that nothing the base sets here can stand.
    scoreboardEnabled = 0;
}

void dcMPCaptureGame_S::OnGameReset()
{
    // The old passenger must go before another is made: MakePassenger overwrites the stored id,
    // and the old one could no longer be found.
    capture.Destroy(GetScene());
    dcMPGame_S::OnGameReset();
}

void dcMPCaptureGame_S::OnPlayersCreated()
{
    dcGameLayer* layer = dcGameLayer::Get();
    const auto types = static_cast<int32_t>(dcPedTypes().size());
    // Without a pedestrian type, or a player, there is no passenger to
    // capture.
    if (types == 0 || !layer || layer->Players().empty()) {
        dcLogger::Print(dcGetLogger(), "dcMPCaptureGame_S: no pedestrian type or no player; no passenger");
        return;
    }
    const int32_t pedType = std::rand() % types;
    // OnCarDamaged compares this timer with kSwitchWait. The first hold begins with 10 seconds
    // already counted, while each later one starts from 0 in SwitchTo.
    switchTimer = 10.0f;
    const std::vector<dcPlayer*>& all = layer->Players();
    // The check above guarantees at least one player, so the remainder is never taken by zero.
    capture.holder = all[static_cast<size_t>(std::rand()) % all.size()]->GetCarId();
    scoreTimer = 0.0f;
    // The clients are told only once the host's own passenger exists.
    if (!capture.MakePassenger(GetScene(), pedType, FindPlayerCar(capture.holder, nullptr)))
        return;
    const dcCaptureCreateRecord record{capture.holder, pedType};
    Tell(dcMsgCaptureCreate, &record, sizeof(record));
}

// Changes the holder and restarts the wait before the next hit can count. The passenger itself
// moves with the next Seat in OnUpdate.
void dcMPCaptureGame_S::SwitchTo(int32_t car)
{
    capture.holder = car;
    switchTimer = 0.0f;
    Tell(dcMsgCaptureSwitch, &car, sizeof(car));
}

// Passes the passenger between the two cars of a hit. If holder A rams B, it goes to B; if B rams
// holder A, it goes to B as well. A hit between two others changes nothing.
void dcMPCaptureGame_S::OnCarDamaged(dcEntity* car, dcEntity* source)
{
    if (!car || !source || car == source || capture.holder == -1 || switchTimer < kSwitchWait)
        return;
    const dcMPPlayerData* holder = PlayerOfCar(capture.holder);
    const dcMPPlayerData* damaged = PlayerOfCar(car->GetInstanceId());
    const dcMPPlayerData* hitter = PlayerOfCar(source->GetInstanceId());
    // All three must be players, so a hit from a car that belongs to no player cannot take the
    // passenger.
    if (!holder || !damaged || !hitter)
        return;
    if (holder == hitter)
        SwitchTo(car->GetInstanceId());
    else if (holder == damaged)
        SwitchTo(source->GetInstanceId());
}

void dcMPCaptureGame_S::OnUpdate(float* dtIn)
{
    dcMPGame_S::OnUpdate(dtIn);
    // A null, negative or non-finite step counts as 0, so the timers never run backwards and the
    // score cannot become NaN.
    const float dt = dtIn && std::isfinite(*dtIn) ? std::max(*dtIn, 0.0f) : 0.0f;
    switchTimer += dt;
    scoreTimer += dt;
    // The timers above advance in every state; seating, scoring and sending happen only while
    // playing.
    if (capture.state != dcCapture::kPlaying)
        return;
    if (dcCar* car = FindPlayerCar(capture.holder, nullptr)) {
        capture.Seat(GetScene(), *car);
        // At a speed of 50 and a step of 0.02 seconds this adds 50 x 0.1 x 0.02 = 0.1. A car at or
        // below kLowest is still seated but earns nothing.
        dcMPPlayerData* holder = PlayerOfCar(capture.holder);
        if (holder && car->GetPosition().y > kLowest)
            holder->modeScore =
                std::min(holder->modeScore + car->GetLinearVelocity().Length() * kDistancePerUnit * dt, kMostDistance);
    } else {
        // The holder left: a random player still in the game takes over.
        std::vector<int32_t> cars;
        // Only active players whose car is a dcCar can take over. If there are none, the holder
        // stays unchanged and the search runs again on the next update.
        for (const dcMPPlayerData* player : players)
            if (player->active && dynamic_cast<dcCar*>(player->GetCar()))
                cars.push_back(player->GetCarId());
        if (capture.holder != -1 && !cars.empty())
            SwitchTo(cars[static_cast<size_t>(std::rand()) % cars.size()]);
    }
    // The clients hear the holder's distance once a second, whoever holds
    // the passenger by then.
    if (scoreTimer > 1.0f) {
        scoreTimer = 0.0f;
        if (const dcMPPlayerData* holder = PlayerOfCar(capture.holder)) {
            // The record carries the whole total and not the gain since the last one, so each
            // record replaces what the client had.
            const dcCaptureScoreRecord record{capture.holder, holder->modeScore};
            Tell(dcMsgCaptureScore, &record, sizeof(record));
        }
    }
}

void dcMPCaptureGame_S::OnRender(dcRenderParams* params)
{
    dcMPGame_S::OnRender(params);
    if (params)
        dcDrawCapturePassenger(*this, capture, *params);
}

dcString dcMPCaptureGame_S::ScoreText(const dcMPPlayerData& player) const
{
    return Kilometres(player);
}

std::vector<dcMPScoreRow> dcMPCaptureGame_S::ScoreRows() const
{
    return DistanceRows(players);
}

// ---- the client ----

dcMPCaptureGame_C::dcMPCaptureGame_C()
{
    DC_MESSAGE(dcMsgCaptureCreate, OnCreate);
    // The client registers these messages but takes nothing from them; OnIgnored is empty.
    DC_MESSAGE(dcMsgCaptureEnterCar, OnIgnored);
    DC_MESSAGE(dcMsgCaptureLeaveCar, OnIgnored);
    DC_MESSAGE(dcMsgCapturePlace, OnIgnored);
    DC_MESSAGE(dcMsgCaptureRespawn, OnIgnored);
    DC_MESSAGE(dcMsgCaptureUpdate, OnCaptureUpdate);
    // DriveCar and Switch both carry just the new holder's car id, so one handler serves both.
    DC_MESSAGE(dcMsgCaptureDriveCar, OnSwitch);
    DC_MESSAGE(dcMsgCaptureScore, OnScore);
    DC_MESSAGE(dcMsgCaptureSwitch, OnSwitch);
    DC_MESSAGE(dcMsgCaptureState, OnState);
    DC_MESSAGE(dcMsgCaptureSet, OnIgnored);
    DC_MESSAGE(dcMsgGameReset, OnGameReset);
    AcceptCaptureRecords();
    dcLoadPedTypes();
}

void dcMPCaptureGame_C::OnLoaded()
{
    dcMPGame_C::OnLoaded();
    scoreboardEnabled = 0;
}

void dcMPCaptureGame_C::OnGameReset()
{
    // As on the host, the old passenger goes before its id can be replaced.
    capture.Destroy(GetScene());
    dcMPGame_C::OnGameReset();
}

void dcMPCaptureGame_C::OnUpdate(float* dt)
{
    dcMPGame_C::OnUpdate(dt);
    if (capture.state != dcCapture::kPlaying)
        return;
    // If the holder's car is not found, the passenger stays where it was. The client never picks a
    // new holder itself; it waits for the host's record.
    if (const dcCar* car = FindPlayerCar(capture.holder, nullptr))
        capture.Seat(GetScene(), *car);
}

void dcMPCaptureGame_C::OnRender(dcRenderParams* params)
{
    dcMPGame_C::OnRender(params);
    if (params)
        dcDrawCapturePassenger(*this, capture, *params);
}

dcString dcMPCaptureGame_C::ScoreText(const dcMPPlayerData& player) const
{
    return Kilometres(player);
}

std::vector<dcMPScoreRow> dcMPCaptureGame_C::ScoreRows() const
{
    return DistanceRows(players);
}

void dcMPCaptureGame_C::OnCreate(void* payload, int32_t size, int32_t)
{
    dcCaptureCreateRecord record;
    if (!Read(payload, size, record))
        return;
    // There is one passenger at a time; a second would replace the stored id and leave the first
    // in the scene, out of reach.
    if (capture.Passenger(GetScene())) {
        Refuse(dcMsgCaptureCreate, dcString::FromChars("a second passenger"));
        return;
    }
    dcLoadPedTypes();
    const auto types = static_cast<int32_t>(dcPedTypes().size());
    // Checked against this machine's table: with 40 types loaded, 0 to 39 pass and 40 is refused.
    if (record.pedType < 0 || record.pedType >= types) {
        Refuse(dcMsgCaptureCreate, dcFormat("pedestrian type %d of %d", record.pedType, types));
        return;
    }
    // The holder is stored even if its car is not here yet; OnUpdate seats the passenger as soon
    // as the car can be found.
    capture.holder = record.holder;
    capture.MakePassenger(GetScene(), record.pedType, FindPlayerCar(record.holder, nullptr));
}

// The id is taken without looking for the car. An unknown one just leaves the passenger unseated
// until a later record or the car arrives.
void dcMPCaptureGame_C::OnSwitch(void* payload, int32_t size, int32_t)
{
    int32_t car = 0;
    if (Read(payload, size, car))
        capture.holder = car;
}

void dcMPCaptureGame_C::OnScore(void* payload, int32_t size, int32_t)
{
    dcCaptureScoreRecord record;
    // A score that arrives after the end is dropped, so the final result stands. The finite test
    // is needed because clamp would let a NaN through.
    if (IsOver() || !Read(payload, size, record) || !std::isfinite(record.distance))
        return;
    if (dcMPPlayerData* player = PlayerOfCar(record.holder))
        player->modeScore = std::clamp(record.distance, 0.0f, kMostDistance);
}

void dcMPCaptureGame_C::OnCaptureUpdate(void* payload, int32_t size, int32_t)
{
    dcCaptureUpdateRecord record;
    if (!Read(payload, size, record))
        return;
    // Kept even when the record does not ask to be applied now. While playing, the next update
    // with a known holder's car overrides an applied place by seating the passenger again.
    passengerPosition = record.position;
    passengerRotation = record.rotation;
    if (record.applyNow)
        if (dcVurnPed* passenger = capture.Passenger(GetScene())) {
            passenger->SetFootPoint(passengerPosition);
            passenger->SetRotation(passengerRotation);
        }
}

void dcMPCaptureGame_C::OnState(void* payload, int32_t size, int32_t)
{
    // Any value is accepted; one other than kPlaying stops the seating in OnUpdate.
    int32_t state = 0;
    if (Read(payload, size, state))
        capture.state = state;
}

void dcMPCaptureGame_C::OnIgnored(void*, int32_t, int32_t) {}
