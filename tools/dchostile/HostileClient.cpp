// The records the hostile client sends: built here, sent by the match.
#include "tools/dchostile/HostileClient.h"

#include "game/modes/dcMPCaptureGame.h"
#include "game/modes/dcMPDMGame.h"
#include "game/modes/dcMPRacerGame.h"
#include "game/modes/dcVurnLoadScreen.h"
#include "game/population/dcTraffic.h"
#include "game/population/dcTrafficCar.h"
#include "game/script/dcEntityDetector.h"
#include "game/vehicles/dcCarHorn.h"
#include "game/vehicles/dcCarNet.h"
#include "game/weapons/dcWeaponRecords.h"
#include "game/weapons/dcGunRecords.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

namespace hostile {
namespace {

// NaN compares false with everything, so a check that asks whether a value is below its minimum or
// above its maximum lets it through; infinity does not slip past such a check.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// Every float of a record spoilt in turn, each way that must drop it.
template <typename T, size_t N>
void EachFloatSpoilt(Blob& blob, int32_t target, int32_t messageId, const T& sound, const size_t (&offsets)[N])
{
    // Five records go out for each offset. The two of 1e30 are finite, so a test for finiteness
    // alone passes them and a range check has to catch them. Each offset must leave room for a
    // whole float inside T.
    for (size_t offset : offsets)
        for (float bad : {kNaN, kInf, -kInf, 1e30f, -1e30f}) {
            // A fresh copy for each value keeps all other fields sound. If the spoilt values piled
            // up, a record could be dropped for an earlier field and the present one would go
            // untested.
            T record = sound;
            std::memcpy(reinterpret_cast<uint8_t*>(&record) + offset, &bad, sizeof(bad));
            blob.Record(target, messageId, record);
        }
}

// Load reports rising to 1 from the hostile player.
void Flood(Blob& blob, const Aims& aims)
{
    // A count below 1 is taken as 1, so the division is never by zero and the last report is
    // exactly 1. With n = 4 the reports are 0.25, 0.5, 0.75 and 1.
    const int32_t n = std::max(aims.floodReports, 1);
    for (int32_t i = 1; i <= n; ++i) {
        const dcVurnLoadingRecord r = {aims.hostileId, static_cast<float>(i) / static_cast<float>(n)};
        blob.Record(kScreenId, dcMsgVurnLoadingMessage, r);
    }
}

// What the host's own screens and cars would send, from a client.
void HostsRecords(Blob& blob, int32_t target, const Aims& aims)
{
    const dcVurnInitLoadRecord init = {501, 502, 503};
    blob.Record(target, dcMsgVurnInitLoad, init);
    const uint8_t start = 1;
    blob.Frame(target, dcMsgVurnStartMessage, &start, 1);
    dcCarDataRecord data;
    data.health = kNaN;
    blob.Record(target, dcMsgCarData, data);
    blob.Record(target, dcMsgCarSetWeapon, dcCarSetRecord{3, 5});
    blob.Record(target, dcMsgCarSetSpecial, dcCarSetRecord{dcHashName("dcVurnJump"), 6});
    // The weapons' fire records, which only the host sends.
    dcAirStrikeFireRecord strike{};
    blob.Record(target, dcMsgAirStrikeFire, strike);
    dcMissileFireRecord missile{};
    missile.heading = {0.0f, 0.0f, -1.0f};
    missile.target = 5;
    blob.Record(target, dcMsgMissileFire, missile);
    dcRocketFireRecord salvo{};
    // A rotation of all zeros would not be a unit quaternion; w = 1 keeps the record well formed.
    salvo.rotation.w = 1.0f;
    blob.Record(target, dcMsgRocketFire, salvo);
    // The size also picks the message: 0, 43 and 45 go out as missiles, 63 and 65 as rockets, 71
    // and 73 as air strikes. Apart from 0, they lie one byte either side of 44, 64 and 72, so a
    // size added here must fall in the right band.
    for (int32_t size : {0, 43, 45, 63, 65, 71, 73})
        blob.Junk(target, size < 50 ? dcMsgMissileFire : size < 70 ? dcMsgRocketFire : dcMsgAirStrikeFire, size);
    // The traffic's, to the host's manager and as if to one of its cars.
    const int32_t traffic = aims.traffic ? *aims.traffic : target;
    blob.Record(traffic, dcMsgCreateCar, dcCreateCarRecord{0, 12345});
    blob.Record(traffic, dcMsgAddCar, dcAddCarRecord{0, 0, 4000, 1});
    blob.Record(traffic, dcMsgAddCar, dcAddCarRecord{100000, -5, 1, 1});
    blob.Record(traffic, dcMsgDelCar, dcDelCarRecord{0});
    blob.Record(traffic, dcMsgDelCar, dcDelCarRecord{-7});
    for (int32_t size : {0, 3, 9, 15, 17, 71, 73})
        blob.Junk(traffic, size < 10 ? dcMsgCreateCar : size < 20 ? dcMsgAddCar : dcMsgTrafficCarData, size);
    dcTrafficCarDataRecord state{};
    state.rotation.w = 1.0f;
    state.health = 500.0f;
    blob.Record(target, dcMsgTrafficCarData, state);
    // An offset names a single float, so for position just its first component is spoilt. Three
    // offsets with five values make 15 records for each target.
    const size_t floats[] = {offsetof(dcTrafficCarDataRecord, position), offsetof(dcTrafficCarDataRecord, health),
                             offsetof(dcTrafficCarDataRecord, speed)};
    EachFloatSpoilt(blob, target, dcMsgTrafficCarData, state, floats);
    // The transport's own events.
    const int32_t id = aims.honestId;
    // The payload is the honest player's id, so an event believed from the wire would concern
    // someone other than its sender.
    for (int32_t event : {dcMsgConnectMessage, dcMsgDisconnectMessage, dcMsgServerMessage})
        blob.Record(target, event, id);
}

// The multiplayer game's records: what a client may send, for its own
// car, another's, no car and bent out of shape; and what only the host
// sends.
void GameRecords(Blob& blob, const Aims& aims)
{
    for (int32_t target : {dcMPGameId, 0, aims.hostCarId, -5}) {
        for (int32_t id : {dcMsgClientPing, dcMsgCarDriedMessage}) {
            for (int32_t car : {aims.hostileCarId, aims.honestCarId, aims.hostCarId, 0, 1, 2, -5, 999999, 0x7fffffff})
                blob.Record(target, id, dcMPCarRecord{car});
            for (int32_t size : {0, 3, 5, 64, dcNetHeader::kMaxPayload})
                blob.Junk(target, id, size);
        }
        dcCreatePlayerRecord create;
        create.playerCount = 3;
        create.clientId = aims.hostileId;
        create.SetName("Hostile");
        create.playerId = 900;
        create.carId = 901;
        blob.Record(target, dcMsgCreatePlayerMessage, create);
        // 12 bytes into rotation is its fourth float, while colour and position are spoilt in
        // their first.
        const size_t floats[] = {offsetof(dcCreatePlayerRecord, colour), offsetof(dcCreatePlayerRecord, position),
                                 offsetof(dcCreatePlayerRecord, rotation) + 12};
        EachFloatSpoilt(blob, target, dcMsgCreatePlayerMessage, create, floats);
        // EachFloatSpoilt changed copies, so create is still as filled in above and differs from a
        // sound record in its count alone.
        for (int32_t count : {0, -1, 9, 0x7fffffff}) {
            create.playerCount = count;
            blob.Record(target, dcMsgCreatePlayerMessage, create);
        }
        for (int32_t size : {0, 131, 133, dcNetHeader::kMaxPayload})
            blob.Junk(target, dcMsgCreatePlayerMessage, size);
        blob.Record(target, dcMsgPlayerKilledMessage, dcPlayerKilledRecord{aims.honestCarId, aims.hostileCarId});
        blob.Record(target, dcMsgPlayerKilledMessage, dcPlayerKilledRecord{-5, 0x7fffffff});
        for (int32_t id : {dcMsgServerPing, dcMsgPlayerDisconnected, dcMsgCarDrownedMessage})
            for (int32_t car : {aims.honestCarId, aims.hostCarId, -5})
                blob.Record(target, id, dcMPCarRecord{car});
        const uint8_t end = 1;
        blob.Frame(target, dcMsgEndGameMessage, &end, 1);
        blob.Junk(target, dcMsgEndGameMessage, 2);
        for (int32_t id : {dcMsgPedKilledMessage, dcMsgCarKilledMessage})
            for (int32_t size : {0, 4, 16})
                blob.Junk(target, id, size);
        // The race's points and scores, which only the host sends.
        for (int32_t value : {0, 1, -1, aims.hostileId, 0x7fffffff}) {
            blob.Record(target, dcMsgNewPointMessage, value);
            blob.Record(target, dcMsgScoreMessage, value);
        }
        blob.Junk(target, dcMsgNewPointMessage, 5);
        blob.Junk(target, dcMsgScoreMessage, 3);
        // The capture game's, which only its host sends.
        for (int32_t id : {dcMsgCaptureCreate, dcMsgCaptureEnterCar, dcMsgCaptureLeaveCar, dcMsgCapturePlace,
                           dcMsgCaptureRespawn, dcMsgCaptureUpdate, dcMsgCaptureDriveCar, dcMsgCaptureScore,
                           dcMsgCaptureSwitch, dcMsgCaptureState, dcMsgCaptureSet}) {
            // Both records go out under each of the 11 ids, whichever layout the id calls for, so
            // a handler also meets a payload shaped for another message.
            blob.Record(target, id, dcCaptureCreateRecord{aims.hostileCarId, 0});
            blob.Record(target, id, dcCaptureUpdateRecord{});
            blob.Junk(target, id, 3);
        }
        // The guns' fire records, which only the host sends.
        dcGrenadeFire grenades = {};
        grenades.grenades[0].fuse = kNaN;
        blob.Record(target, dcMsgGrenadeFire, grenades);
        for (int32_t id : {dcMsgFlamerFire, dcMsgMiniGunFire, dcMsgGrenadeFire})
            for (int32_t size : {0, 1, 2, 60, 61})
                blob.Junk(target, id, size);
    }
    // Its own car's ping, so that the host keeps it in the game.
    blob.Record(dcMPGameId, dcMsgClientPing, dcMPCarRecord{aims.hostileCarId});
}

} // namespace

// Gathers its targets first, then sends each one four one-byte records and five of a wrong size.
// There are 15 targets, and one more for each special, so 135 to 162 frames. The three targets of
// the second part get 3 starts, 49 kills and 7 wrong sizes each, 177 in all. The match keeps the
// total, 312 to 339, as specialRecords, so a change to a list here changes that number.
Blob SpecialAttack(const Aims& aims)
{
    Blob blob;
    std::vector<int32_t> targets = {dcMPGameId, 0, -5, 0x7fffffff, static_cast<int32_t>(dcScene::kDerivedIdBase)};
    // The order hostile, honest, host must be the one in which the match fills aims.specials, as
    // one index serves both.
    const int32_t cars[] = {aims.hostileCarId, aims.honestCarId, aims.hostCarId};
    for (size_t i = 0; i < 3; ++i) {
        targets.push_back(cars[i]);
        targets.push_back(dcCarHornId(cars[i]));
        if (aims.specials[i])
            targets.push_back(*aims.specials[i]);
    }
    for (int32_t absent : {1, 2, 999999, 0x3fffffff})
        targets.push_back(dcCarHornId(absent));
    for (int32_t target : targets) {
        for (int32_t value : {0, 1, 2, 255}) {
            const auto byte = static_cast<uint8_t>(value);
            blob.Frame(target, dcMsgSpecialMessage, &byte, 1);
        }
        for (int32_t size : {0, 2, 4, 64, dcNetHeader::kMaxPayload})
            blob.Junk(target, dcMsgSpecialMessage, size);
    }
    // The same seven ids serve as killer and as victim, which gives 49 pairs, among them each id
    // killing itself.
    const int32_t killers[] = {aims.hostileCarId, aims.honestCarId, aims.hostCarId, 0, -5, 999999, dcCarHornId(aims.honestCarId)};
    for (int32_t target : {dcMPGameId, 0, aims.honestCarId}) {
        for (int32_t value : {0, 1, 255}) {
            const auto byte = static_cast<uint8_t>(value);
            blob.Frame(target, dcMsgDMInit, &byte, 1);
        }
        for (int32_t killer : killers)
            for (int32_t victim : killers)
                blob.Record(target, dcMsgEntityKilled, dcEntityKilledMessage{killer, victim});
        // Sizes below 5 go out as the start record, which is right at 1 byte, and the rest as
        // kills, right at the 8 bytes of two ids.
        for (int32_t size : {0, 2, 4, 7, 9, 16, 64})
            blob.Junk(target, size < 5 ? dcMsgDMInit : dcMsgEntityKilled, size);
    }
    return blob;
}

Blob LoadAttack(const Aims& aims)
{
    Blob blob;
    const dcVurnLoadingRecord sound = {aims.hostileId, 0.1f};
    for (int32_t size : {0, 1, 7, 9, 64, dcNetHeader::kMaxPayload})
        blob.Junk(kScreenId, dcMsgVurnLoadingMessage, size);
    const size_t progress[] = {offsetof(dcVurnLoadingRecord, progress)};
    EachFloatSpoilt(blob, kScreenId, dcMsgVurnLoadingMessage, sound, progress);
    // Well-formed reports for players other than the sender, the honest one and the host's own
    // among them.
    for (int32_t id : {-5, 1, 2, aims.honestId, aims.ownId})
        blob.Record(kScreenId, dcMsgVurnLoadingMessage, dcVurnLoadingRecord{id, 0.2f});
    for (int32_t target : {0, 1, 2, -5, 999999, 0x7fffffff})
        blob.Record(target, dcMsgVurnLoadingMessage, sound);
    HostsRecords(blob, kScreenId, aims);
    HostsRecords(blob, 0, aims);
    for (int32_t target : {0, 1, 2, 3, kScreenId, -5, 0x7fffffff})
        blob.Record(target, dcMsgCarInput, dcCarInputRecord{});
    // The flood comes last so that the hostile player's final report is 1. The match then checks
    // that the host still waits for the honest player, who has not finished loading.
    Flood(blob, aims);
    return blob;
}

Blob GameAttack(const Aims& aims)
{
    Blob blob;
    dcCarInputRecord wild;
    // These values are large but within range, so each copy that EachFloatSpoilt makes below has
    // one bad field.
    wild.throttleKey = wild.steer = wild.handbrake = 1.0f;
    wild.hornPressed = wild.firePressed = wild.lightsPressed = 1;
    const size_t floats[] = {offsetof(dcCarInputRecord, throttleKey), offsetof(dcCarInputRecord, reverseKey),
                             offsetof(dcCarInputRecord, steer), offsetof(dcCarInputRecord, handbrake)};
    const int32_t targets[] = {aims.hostileCarId, aims.honestCarId, aims.hostCarId, 0, 1, 2, -5, 999999};
    for (int32_t target : targets) {
        blob.Record(target, dcMsgCarInput, wild);
        for (int32_t size : {0, 27, 29, dcNetHeader::kMaxPayload})
            blob.Junk(target, dcMsgCarInput, size);
        EachFloatSpoilt(blob, target, dcMsgCarInput, wild, floats);
        HostsRecords(blob, target, aims);
    }
    Flood(blob, aims);
    dcCarInputRecord last;
    // The match compares the held throttle with this value exactly, so no other input sent here
    // may use it; the wild one holds 1.
    last.throttleKey = kHostileThrottle;
    GameRecords(blob, aims);
    // This must stay the last record. The stream keeps its order, so once the host holds this
    // input it has read all the others, and the match starts counting dropped records for the next
    // phase from there.
    blob.Record(aims.hostileCarId, dcMsgCarInput, last);
    return blob;
}

} // namespace hostile
