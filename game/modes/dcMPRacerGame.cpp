/*
 * Turns the world's drop points into race checkpoints, judged on the host and mirrored on the
 * clients by point index and scorer id. Host and client each build their own list from the world's
 * markers, so an index names the same point only while both have the same markers in the same
 * order. On the host each update compares the cars with the entries of targets, moves those
 * entries on and tells the clients, whose handlers show the point or raise a score. The host's
 * RestartPopulation has to run first, as it sizes targets to the players and picks the first
 * point.
 */
#include "game/modes/dcMPRacerGame.h"

#include "engine/core/dcCamera.h"
#include "engine/core/dcLogger.h"
#include "engine/core/dcScene.h"
#include "engine/net/dcClientScene.h"
#include "engine/net/dcServerScene.h"
#include "game/modes/dcVurnCarChoice.h"
#include "game/vehicles/dcCar.h"
#include "game/layer/dcGameLayer.h"
#include "game/world/dcWorldMessages.h"

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstdlib>
#include <cstring>

DC_DEFINE_ENTITY_AS(dcMPRacerGame_S, dcMPGame_S, "dcMPRacerGame")
DC_DEFINE_ENTITY_AS(dcMPRacerGame_C, dcMPGame_C, "dcMPRacerGame")

const int32_t dcMsgNewPointMessage = dcHashName("dcNewPointMessage");
const int32_t dcMsgScoreMessage = dcHashName("dcScoreMessage");

namespace {

void AcceptRaceRecords()
{
    // The static initialiser runs once for the program, so later games, host or client, do not
    // register the two shapes again.
    static const bool done = [] {
        dcClientScene::AcceptRecord(dcNewPointShape());
        dcClientScene::AcceptRecord(dcScoreShape());
        return true;
    }();
    (void)done;
}

bool ReadInt(const void* payload, int32_t size, int32_t& value)
{
    // On failure value is left untouched, so callers must return before using it.
    if (!payload || size < 4)
        return false;
    std::memcpy(&value, payload, 4);
    return true;
}

} // namespace

dcNetRecordShape dcNewPointShape()
{
    // The list's length is the world's; the handler holds the index to it.
    return dcNetRecordShape("dcNewPointMessage", 4).IntRange("point", 0, 0, INT32_MAX);
}

dcNetRecordShape dcScoreShape()
{
    return dcNetRecordShape("dcScoreMessage", 4).InstanceId("client", 0, false);
}

int32_t dcNextRacePoint(int32_t t, int32_t count)
{
    if (count <= 0)
        return -1;
    // The unsigned product wraps without undefined behaviour, and the absolute value is taken in
    // 64 bits because that of INT32_MIN does not fit in 32. With 10 points, 0 gives 1013904223 and
    // so point 3, and 3 gives 1018897798 and so point 8.
    const auto next = static_cast<int32_t>(static_cast<uint32_t>(t) * 1664525u + 1013904223u);
    return static_cast<int32_t>(std::llabs(static_cast<long long>(next)) % count);
}

// ---- the points ----

dcRacePoints::~dcRacePoints()
{
    // This body runs before m_points frees its entities, so the shown point leaves its scene while
    // it still exists.
    if (m_shown)
        m_shown->RemoveSelf();
}

void dcRacePoints::Collect()
{
    if (m_collected)
        return;
    // Set before the world is looked up, so a call without a world also uses up the one
    // collection.
    m_collected = true;
    dcWorld* world = dcGetWorld();
    if (!world)
        return;
    for (const dcWorldLocator& marker : world->Locators()) {
        if (dcVurnUpper(marker.name).rfind("DROPPOINT", 0) != 0)
            continue;
        auto point = std::make_unique<dcVurnDropPoint>();
        point->SetPosition(marker.a);
        // A position at or past the length means no blank, and the name stays empty. "DROPPOINT
        // Old Mill" gives "Old Mill", Trim taking off the blank that Mid keeps.
        const int32_t blank = marker.name.FindChar(' ');
        point->SetName(blank < marker.name.Length() ? marker.name.Mid(blank).Trim() : dcString::MakeEmpty());
        m_points.push_back(std::move(point));
    }
    if (m_points.empty())
        dcLogger::Print(dcGetLogger(), "No droppoints available");
}

dcVurnDropPoint* dcRacePoints::At(int32_t index) const
{
    return index >= 0 && index < Count() ? m_points[static_cast<size_t>(index)].get() : nullptr;
}

void dcRacePoints::Show(int32_t index, dcScene* scene)
{
    dcVurnDropPoint* point = At(index);
    // An index outside the list changes nothing: the point shown before stays shown.
    if (!point)
        return;
    if (m_shown && m_shown != point)
        m_shown->RemoveSelf();
    m_shown = point;
    m_shownIndex = index;
    if (scene && !point->GetScene())
        scene->Add(point);
}

void dcDrawRacePoint(dcMPGame& game, const dcVurnDropPoint* point, const dcRenderParams& params)
{
    if (!point)
        return;
    const dcVector3 at = point->GetPosition();
    // The mini-map points the same way as the arrow, renewed every frame.
    game.SetGuideTarget(at);
    if (params.camera) {
        const dcVector3 d = at - params.camera->GetPosition();
        dcPlaceGuideArrow(game.GetArrow(), d.x, d.y, d.z, params.camera, params.pass);
    }
    if (params.pass == dcMPGame::kHudPass)
        dcDrawMapDot(at, game.green);
}

// ---- the host ----

dcMPRacerGame_S::dcMPRacerGame_S(int32_t raceVariant) : variant(raceVariant)
{
    DC_MESSAGE(dcMsgNewPointMessage, OnNewPoint);
    DC_MESSAGE(dcMsgScoreMessage, OnScore);
    AcceptRaceRecords();
}

void dcMPRacerGame_S::RestartPopulation()
{
    dcMPGame_S::RestartPopulation();
    points.Collect();
    // At(-1) is null, so Checkpoints passes over a player whose entry is still -1.
    targets.assign(players.size(), -1);
    // A race without points has no checkpoint.
    if (points.Count() == 0)
        return;
    const int32_t first = std::rand() % points.Count();
    std::fill(targets.begin(), targets.end(), first);
    Tell(dcMsgNewPointMessage, &first, sizeof(first));
    points.Show(first, GetScene());
}

void dcMPRacerGame_S::OnUpdate(float* dt)
{
    dcMPGame_S::OnUpdate(dt);
    Checkpoints();
}

void dcMPRacerGame_S::Checkpoints()
{
    const int32_t count = points.Count();
    // Entries of targets and players are paired by position, so nothing is judged while their
    // counts differ.
    if (count == 0 || targets.size() != players.size())
        return;
    const dcCar* own = LocalCar();
    for (size_t i = 0; i < players.size(); ++i) {
        dcMPPlayerData* player = players[i];
        auto* car = player->active ? dynamic_cast<dcCar*>(player->GetCar()) : nullptr;
        const dcVurnDropPoint* point = points.At(targets[i]);
        if (!car || !point || (car->GetPosition() - point->GetPosition()).Length() >= kReach)
            continue;
        const int32_t next = dcNextRacePoint(targets[i], count);
        if (variant == 1) {
            // All entries move at once, so players later in this loop are already measured against
            // the new point.
            std::fill(targets.begin(), targets.end(), next);
            Tell(dcMsgNewPointMessage, &next, sizeof(next));
            points.Show(next, GetScene());
        } else {
            targets[i] = next;
            // Only the player's own machine shows its point.
            if (car == own)
                points.Show(next, GetScene());
            else
                HandleMessage(dcMsgNewPointMessage, const_cast<int32_t*>(&next), sizeof(next), player->clientId);
        }
        // The host counts here and not in OnScore, which only relays. Clients add one for each
        // message they get, so a point must be told once.
        ++player->score;
        const int32_t scorer = player->clientId;
        Tell(dcMsgScoreMessage, &scorer, sizeof(scorer));
    }
}

void dcMPRacerGame_S::OnRender(dcRenderParams* params)
{
    dcMPGame_S::OnRender(params);
    if (params)
        dcDrawRacePoint(*this, points.Shown(), *params);
}

void dcMPRacerGame_S::OnNewPoint(void* payload, int32_t size, int32_t extra)
{
    Relay(dcMsgNewPointMessage, payload, size, extra);
}

void dcMPRacerGame_S::OnScore(void* payload, int32_t size, int32_t extra)
{
    Relay(dcMsgScoreMessage, payload, size, extra);
}

// ---- the client ----

dcMPRacerGame_C::dcMPRacerGame_C()
{
    DC_MESSAGE(dcMsgNewPointMessage, OnNewPoint);
    DC_MESSAGE(dcMsgScoreMessage, OnScore);
    AcceptRaceRecords();
}

void dcMPRacerGame_C::RestartPopulation()
{
    dcMPGame_C::RestartPopulation();
    points.Collect();
}

void dcMPRacerGame_C::OnRender(dcRenderParams* params)
{
    dcMPGame_C::OnRender(params);
    if (params)
        dcDrawRacePoint(*this, points.Shown(), *params);
}

void dcMPRacerGame_C::OnNewPoint(void* payload, int32_t size, int32_t)
{
    int32_t index = 0;
    if (!ReadInt(payload, size, index))
        return;
    // The first point may come with the start, before the game began here.
    points.Collect();
    // The record's shape lets any index from 0 to INT32_MAX through, so the bound of this world's
    // list is checked here.
    if (!points.At(index)) {
        Refuse(dcMsgNewPointMessage, dcFormat("point %d of %d", index, points.Count()));
        return;
    }
    points.Show(index, GetScene());
}

void dcMPRacerGame_C::OnScore(void* payload, int32_t size, int32_t)
{
    int32_t client = 0;
    if (!ReadInt(payload, size, client))
        return;
    // An id that matches no player changes nothing.
    for (dcMPPlayerData* player : players)
        if (player->clientId == client) {
            ++player->score;
            return;
        }
}
