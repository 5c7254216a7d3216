/*
 * Both sides of the deathmatch share the scoring, rocket and arrow code in dcDeathmatch and differ
 * in what feeds it. On the host a death arrives as an entity-killed message, is scored and then
 * relayed; the client runs the same scoring on the record it receives, so the tables agree only
 * while both list the same players under the same car ids. Arming comes first: OnPlayersCreated
 * fits the rockets, then raises the init message, which the host relays and the client answers by
 * locking.
 */
#include "game/modes/dcMPDMGame.h"

#include "engine/core/dcCamera.h"
#include "engine/core/dcScene.h"
#include "engine/net/dcClientScene.h"
#include "game/script/dcScriptMessages.h"
#include "game/vehicles/dcCar.h"
#include "game/specials/dcGiveSpecial.h"
#include "game/specials/dcVurnSpecials.h"
#include "game/world/dcWorldMessages.h"

#include <cstddef>

const int32_t dcMsgDMInit = dcHashName("dcDMInitMessage");

DC_DEFINE_ENTITY_AS(dcMPDMGame_S, dcMPGame_S, "dcMPDMGame")
DC_DEFINE_ENTITY_AS(dcMPDMGame_C, dcMPGame_C, "dcMPDMGame")

dcNetRecordShape dcDMInitShape()
{
    return dcNetRecordShape("dcDMInitMessage", 1).Bytes("unread", 0, 1);
}

dcNetRecordShape dcEntityKilledShape()
{
    return dcNetRecordShape("dcEntityKilled", sizeof(dcEntityKilledMessage))
        .InstanceId("killer", offsetof(dcEntityKilledMessage, killer), true)
        .InstanceId("victim", offsetof(dcEntityKilledMessage, victim), false);
}

namespace {

void AcceptDMRecords()
{
    // Both constructors call this, but a function-local static runs its initialiser once, so a
    // second game in the same process does not register the shapes again.
    static const bool done = [] {
        dcClientScene::AcceptRecord(dcDMInitShape());
        dcClientScene::AcceptRecord(dcEntityKilledShape());
        return true;
    }();
    (void)done;
}

const dcEntityKilledMessage* KillOf(void* payload, int32_t size)
{
    // A longer payload passes and its tail is ignored. The result points into the payload, so it
    // must not be kept after the handler returns.
    if (!payload || size < static_cast<int32_t>(sizeof(dcEntityKilledMessage)))
        return nullptr;
    return static_cast<const dcEntityKilledMessage*>(payload);
}

} // namespace

void dcDeathmatch::Score(const std::vector<dcMPPlayerData*>& players, int32_t killer, int32_t victim)
{
    // Without a killer the owner of the wreck pays.
    if (killer == 0)
        killer = victim;
    // Killer 0 has become the victim by now, so one test covers both cases. With victim 12 and
    // killer 0, the owner of car 12 gets a death and loses a point; with killer 7, the owner of
    // car 7 gets the kill and the point.
    const bool noKiller = killer == victim;
    for (dcMPPlayerData* player : players) {
        if (player->GetCarId() == victim)
            ++player->deaths;
        if (player->GetCarId() == killer) {
            if (noKiller) {
                --player->score;
            } else {
                ++player->kills;
                ++player->score;
            }
        }
    }
}

void dcDeathmatch::LockRockets(const dcMPGame& game)
{
    for (const dcMPPlayerData* player : game.players) {
        dcCar* car = game.FindPlayerCar(player->GetCarId(), nullptr);
        if (!car || !car->special)
            continue;
        // The static cast is unchecked and relies on a car's special being a dcCarSpecialImpl; the
        // dynamic cast below then tells rockets from other kinds, which are locked without a
        // refill.
        auto* special = static_cast<dcCarSpecialImpl*>(car->special);
        if (auto* rocket = dynamic_cast<dcVurnRocket*>(special))
            rocket->charges = kRockets;
        special->locked = true;
    }
}

void dcDeathmatch::Guide(dcMPGame& game, const dcRenderParams& params)
{
    // Without a local car the search returns null and no arrow is placed. The opponent is chosen
    // by distance from the car, but the direction is measured from the camera.
    const dcCar* opponent = game.FindNearestOpponent(game.LocalCar());
    if (!opponent || !params.camera)
        return;
    const dcVector3 d = opponent->GetPosition() - params.camera->GetPosition();
    dcPlaceGuideArrow(game.GetArrow(), d.x, d.y, d.z, params.camera, params.pass);
}

// ---- the host ----

dcMPDMGame_S::dcMPDMGame_S()
{
    carHealth = dcDeathmatch::kCarHealth;
    DC_MESSAGE(dcMsgDMInit, OnDMInit);
    DC_MESSAGE(dcMsgEntityKilled, OnEntityKilled);
    AcceptDMRecords();
}

void dcMPDMGame_S::OnPlayersCreated()
{
    int32_t self = GetInstanceId();
    for (const dcMPPlayerData* player : players) {
        dcCar* car = FindPlayerCar(player->GetCarId(), nullptr);
        // The rocket's id comes from the car's own scene, so a car outside a scene is skipped.
        dcScene* carScene = car ? car->GetScene() : nullptr;
        if (!carScene)
            continue;
        if (dcVurnRocket* rocket = dcGiveSpecialRocket(car, static_cast<int32_t>(carScene->NextId()))) {
            rocket->charges = dcDeathmatch::kRockets;
            rocket->locked = true;
        }
        car->HandleMessage(dcMsgAddEntityListener, &self, sizeof(self), 0);
    }
    // Raised after the loop, so the host's rockets are in place before the clients hear of it. It
    // goes through OnDMInit, which does the relaying.
    uint8_t init = 0;
    HandleMessage(dcMsgDMInit, &init, sizeof(init), 0);
}

void dcMPDMGame_S::OnRender(dcRenderParams* params)
{
    dcMPGame_S::OnRender(params);
    if (params)
        dcDeathmatch::Guide(*this, *params);
}

void dcMPDMGame_S::OnDMInit(void* payload, int32_t size, int32_t)
{
    if (payload && size >= 1)
        Relay(dcMsgDMInit, payload, 1, 0);
}

void dcMPDMGame_S::OnEntityKilled(void* payload, int32_t size, int32_t)
{
    const dcEntityKilledMessage* kill = KillOf(payload, size);
    if (!kill)
        return;
    // KillOf has checked the size, and the relay sends exactly one record, whatever followed it in
    // the payload.
    dcDeathmatch::Score(players, kill->killer, kill->victim);
    Relay(dcMsgEntityKilled, kill, sizeof(*kill), 0);
}

// ---- the client ----

dcMPDMGame_C::dcMPDMGame_C()
{
    carHealth = dcDeathmatch::kCarHealth;
    DC_MESSAGE(dcMsgDMInit, OnDMInit);
    DC_MESSAGE(dcMsgEntityKilled, OnEntityKilled);
    AcceptDMRecords();
}

void dcMPDMGame_C::OnRender(dcRenderParams* params)
{
    dcMPGame_C::OnRender(params);
    if (params)
        dcDeathmatch::Guide(*this, *params);
}

void dcMPDMGame_C::OnDMInit(void*, int32_t, int32_t)
{
    dcDeathmatch::LockRockets(*this);
}

void dcMPDMGame_C::OnEntityKilled(void* payload, int32_t size, int32_t)
{
    if (const dcEntityKilledMessage* kill = KillOf(payload, size))
        dcDeathmatch::Score(players, kill->killer, kill->victim);
}
