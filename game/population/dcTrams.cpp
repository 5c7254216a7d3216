/*
 * Keeps a fixed fleet of tram cars and sends them out as trains of three. Each car is in one of
 * two lists, parked or active, and moves between them when its train is placed or removed. The
 * simulating manager chooses when and where, and announces each step as a record; the client's
 * manager carries out the same steps with the same AddTrain and RemoveTrain. The record for a new
 * train holds no train index: both sides work out the lowest free one, so they agree only if they
 * add and remove in the same order.
 */
#include "game/population/dcTrams.h"

#include "engine/core/dcEngineMessages.h"
#include "engine/core/dcLogger.h"
#include "engine/core/dcScene.h"
#include "engine/net/dcClientScene.h"
#include "engine/net/dcNetRecordShape.h"
#include "game/population/dcFleetCar.h"
#include "game/population/dcTramObject.h"
#include "game/world/dcNodeGraph.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <limits>

DC_DEFINE_ENTITY(dcTrams, dcFleetManager)
DC_DEFINE_ENTITY_AS(dcTrams_S, dcTrams, "dcTrams")
DC_DEFINE_ENTITY_AS(dcTrams_C, dcTrams, "dcTrams")

const int32_t dcMsgCreateTram = dcHashName("dcCreateTramMessage");
const int32_t dcMsgAddTram = dcHashName("dcAddTramMessage");
const int32_t dcMsgDelTram = dcHashName("dcDelTramMessage");

namespace {

// A train index an honest host sends: one of three trains, with room for
// indices left by removed ones.
constexpr int32_t kMostTrains = dcTrams::kFleet;

// All three shapes are registered together, once, when the first manager is made.
void AcceptTramRecords()
{
    static const bool done = [] {
        dcClientScene::AcceptRecord(dcCreateTramShape());
        dcClientScene::AcceptRecord(dcAddTramShape());
        dcClientScene::AcceptRecord(dcDelTramShape());
        return true;
    }();
    (void)done;
}

} // namespace

dcNetRecordShape dcCreateTramShape()
{
    using R = dcCreateTramRecord;
    return dcNetRecordShape("dcCreateTramMessage", sizeof(R))
        .InstanceId("instance", offsetof(R, instanceId), true)
        .IntRange("model", offsetof(R, modelIndex), 0, dcTrams::kTrainCars - 1);
}

dcNetRecordShape dcAddTramShape()
{
    return dcFleetAddShape("dcAddTramMessage", dcTrams::kFleet);
}

dcNetRecordShape dcDelTramShape()
{
    return dcNetRecordShape("dcDelTramMessage", sizeof(dcDelTramRecord))
        .IntRange("train index", offsetof(dcDelTramRecord, trainIndex), 0, kMostTrains);
}

// ---- the base ----

dcTrams::dcTrams()
{
    AcceptTramRecords();
}

// The cars are not freed here: the destructors of dcTrams_S and dcTrams_C do that through
// DeleteAll.
dcTrams::~dcTrams() = default;

// Lists each index once, in the order first met: active cars with 0, 0, 0, 2, 2, 2 give 0 and 2.
std::vector<int32_t> dcTrams::Trains() const
{
    std::vector<int32_t> trains;
    for (const dcTramObject* car : activeCars)
        if (std::find(trains.begin(), trains.end(), car->trainIndex) == trains.end())
            trains.push_back(car->trainIndex);
    return trains;
}

// Every check comes before the first change to a car or list, so a false return leaves both lists
// as they were. Past the id check nothing can fail any more, and that order must be kept.
bool dcTrams::AddTrain(const dcAddTramRecord& record)
{
    dcNodeGraph& rail = dcGetRailGraph();
    // Cars park and leave by whole trains, so a count that does not divide by the train length
    // means the fleet is not complete, as on a client still being told of its cars.
    if (parkedCars.empty() || parkedCars.size() % kTrainCars != 0 || rail.Count() < 3)
        return false;
    dcGraphNode* start = rail.Node(record.nodeIndex);
    if (!start)
        return false;
    // The lowest index no running train has: a train removed later takes
    // no other with it.
    const std::vector<int32_t> inUse = Trains();
    // With trains 0 and 2 running this stops at 1.
    int32_t train = 0;
    while (std::find(inUse.begin(), inUse.end(), train) != inUse.end())
        ++train;

    // The cars first, then their places along the rail, so that a train
    // is placed whole or not at all.
    dcTramObject* cars[kTrainCars] = {};
    // A train needs one parked car of each model number from 1 up, with its model loaded. If one
    // model is missing, no train can go out.
    for (int32_t k = 0; k < kTrainCars; ++k) {
        for (dcTramObject* car : parkedCars)
            if (car->modelNumber == k + 1 && car->HasModel()) {
                cars[k] = car;
                break;
            }
        if (!cars[k]) {
            dcLogger::Error(dcGetLogger(), "FATAL ERROR!!");
            return false;
        }
    }
    // One walk for the whole train, over no more nodes than the rail has: a
    // walk that needs more came round a loop shorter than the train.
    dcRailPoint places[kTrainCars];
    // The point carries on from car to car. Even the first car is walked on from the start node,
    // and the last one ends up farthest along the way they drive, at the head of the train.
    dcRailPoint at;
    at.from = start;
    at.to = dcTramObject::FirstLink(start);
    at.position = start->position;
    int32_t steps = rail.Count();
    for (int32_t k = 0; k < kTrainCars; ++k) {
        // The gap follows from the car's own size: the length of its half extents, scaled by
        // kCarGap.
        const dcRailWalk walk = dcNodeGraph::WalkFirstLinks(at, kCarGap * cars[k]->halfExtents.Length(), steps);
        if (walk != dcRailWalk::kDone) {
            BrokenRail(record.nodeIndex, walk, rail.IndexOf(at.from));
            return false;
        }
        places[k] = at;
    }
    dcScene* scene = CarScene();
    if (!IdsFree(record.instanceId, cars, scene))
        return false;
    for (int32_t k = 0; k < kTrainCars; ++k) {
        dcTramObject* car = cars[k];
        car->trainIndex = train;
        // Place stands the car on its node, so the exact point on the rail and the turn must be
        // set after it.
        car->Place(places[k].from, record.seed, record.instanceId + k, scene);
        // The car faces the next node from where it stands, and its heading is the same unit
        // vector.
        dcVector3 d = places[k].to->position - places[k].position;
        d.Normalize();
        car->SetPosition(places[k].position);
        car->SetRotation(dcFleetCar::LookRotation(d));
        car->heading = d;
        parkedCars.erase(std::find(parkedCars.begin(), parkedCars.end(), car));
        activeCars.push_back(car);
    }
    dcLogger::Info(dcGetLogger(), "dcTrams: train %d out on rail node %d", train, record.nodeIndex);
    return true;
}

// The train's last id is instanceId + 2, so the highest first id allowed is 2147483645; above that
// the sum would overflow.
bool dcTrams::IdsFit(int32_t instanceId)
{
    return instanceId >= 0 && instanceId <= std::numeric_limits<int32_t>::max() - (kTrainCars - 1);
}

bool dcTrams::IdsFree(int32_t instanceId, dcTramObject* const* cars, const dcScene* scene)
{
    if (!IdsFit(instanceId))
        return false;
    // A car not yet in a scene enters it under its id: one taken would leave
    // the car out of the scene but in the physics, unseen and in the way.
    for (int32_t k = 0; k < kTrainCars; ++k)
        if (scene && !cars[k]->GetScene() && scene->Find(instanceId + k))
            return false;
    return true;
}

void dcTrams::BrokenRail(int32_t startNode, dcRailWalk walk, int32_t where)
{
    // The spawn tries node after node every update: one line tells of the
    // rail, the rest would only repeat it.
    if (m_brokenRailLogged)
        return;
    m_brokenRailLogged = true;
    if (walk == dcRailWalk::kLoop)
        dcLogger::Error(dcGetLogger(),
                        "dcTrams: the rail from node %d comes round to node %d again within a train's length; "
                        "no train there",
                        startNode, where);
    else
        dcLogger::Error(dcGetLogger(),
                        "dcTrams: the rail from node %d ends at node %d, which has no links; no train there",
                        startNode, where);
}

// The index moves on only when a car is kept, because erasing shifts the next car into the same
// slot. An index no train has changes nothing.
void dcTrams::RemoveTrain(int32_t trainIndex)
{
    for (size_t i = 0; i < activeCars.size();) {
        dcTramObject* car = activeCars[i];
        if (car->trainIndex != trainIndex) {
            ++i;
            continue;
        }
        car->Leave();
        car->trainIndex = -1;
        activeCars.erase(activeCars.begin() + static_cast<std::ptrdiff_t>(i));
        parkedCars.push_back(car);
    }
}

void dcTrams::ParkAll()
{
    for (dcTramObject* car : activeCars) {
        car->Leave();
        car->trainIndex = -1;
        parkedCars.push_back(car);
    }
    activeCars.clear();
}

// Parking first takes every car out of scene and physics and leaves them all in one list to
// delete.
void dcTrams::DeleteAll()
{
    ParkAll();
    for (dcTramObject* car : parkedCars)
        delete car;
    parkedCars.clear();
}

// ---- the simulating manager ----

dcTrams_S::dcTrams_S()
{
    DC_MESSAGE(dcMsgCreateTram, OnCreateTram);
    DC_MESSAGE(dcMsgAddTram, OnAddTram);
    DC_MESSAGE(dcMsgDelTram, OnDelTram);
    DC_MESSAGE(dcMsgGameReset, OnGameReset);
}

dcTrams_S::~dcTrams_S()
{
    DeleteAll();
}

// Cars are made only while both lists are empty, so a second call makes no more. The remainder
// gives the models 0, 1, 2, 0, 1, 2 and so on, which supplies each train with one of each.
void dcTrams_S::Populate()
{
    if (parkedCars.empty() && activeCars.empty())
        for (int32_t i = 0; i < kFleet; ++i) {
            auto* car = new dcTramObject_S(i % kTrainCars, physics);
            parkedCars.push_back(car);
            Announce(dcMsgCreateTram, dcCreateTramRecord{car->GetInstanceId(), i % kTrainCars});
        }
    populated = 1;
}

void dcTrams_S::Update(float)
{
    if (!populated || density == 0.0f)
        return;
    MakeRings(RingCentre::kCar, kRingInner, kRingOuter);
    // Without a player's car there is no ring: a search in no ring takes any
    // node, and a train placed there would go again at once.
    if (!spawnRings.empty())
        SpawnAndDespawn(1);
}

// Removes at most one train in a call, and then places none; only when no train has to go does it
// try to place new ones.
void dcTrams_S::SpawnAndDespawn(int32_t count)
{
    for (dcTramObject* car : activeCars) {
        // One unseen car beyond the kept distance is enough to put its whole train up for removal.
        if (car->visible || NearARing(car->GetPosition(), kKeepDistance))
            continue;
        // A train stays while any of its cars is on screen.
        const int32_t train = car->trainIndex;
        bool seen = false;
        for (const dcTramObject* other : activeCars)
            seen = seen || (other->trainIndex == train && other->visible);
        if (seen)
            continue;
        Announce(dcMsgDelTram, dcDelTramRecord{train});
        RemoveTrain(train);
        // The return is needed: RemoveTrain has erased from the list this loop is walking.
        return;
    }
    if (!MayPlace(parkedCars.size(), kFleet))
        return;
    dcScene* scene = CarScene();
    if (!scene)
        return;
    const float spacingSq = kSpacing * kSpacing;
    int32_t failures = 0;
    for (int32_t k = 0; k < count; ++k) {
        const int32_t node = dcGetRailGraph().FindSpawnNode(spawnRings, false, count != 1);
        // The test for parked cars also guards the remainder below, which would otherwise divide
        // by zero.
        if (node < 0 || parkedCars.empty())
            continue;
        const dcVector3 at = dcGetRailGraph().Node(node)->position;
        dcAddTramRecord record;
        record.parkedIndex = std::rand() % static_cast<int32_t>(parkedCars.size());
        bool crowded = false;
        for (const dcTramObject* car : activeCars)
            crowded = crowded || (car->GetPosition() - at).LengthSq() < spacingSq;
        if (crowded) {
            // A crowded node starts the count over, as the loop raises -1 to 0. Only this limit
            // ends the search when every node found is crowded.
            if (++failures >= kMostFailures)
                return;
            k = -1;
            continue;
        }
        record.nodeIndex = node;
        // Three ids, one per car; the scene hands them out in order.
        record.instanceId = static_cast<int32_t>(scene->NextId());
        scene->NextId();
        scene->NextId();
        record.seed = std::rand();
        // Announced only once the train stands, so clients never hear of one that failed here. The
        // ids drawn for a failed train are not used again.
        if (AddTrain(record))
            Announce(dcMsgAddTram, record);
    }
}

// The host's handlers only pass records on; the cars themselves were made, placed or removed
// beside the announcement.
void dcTrams_S::OnCreateTram(dcCreateTramRecord* record, int32_t size, int32_t)
{
    SendToClients(dcMsgCreateTram, record, size);
}

void dcTrams_S::OnAddTram(dcAddTramRecord* record, int32_t size, int32_t)
{
    SendToClients(dcMsgAddTram, record, size);
}

void dcTrams_S::OnDelTram(dcDelTramRecord* record, int32_t size, int32_t)
{
    SendToClients(dcMsgDelTram, record, size);
}

// ---- the client's mirror ----

dcTrams_C::dcTrams_C()
{
    DC_MESSAGE(dcMsgCreateTram, OnCreateTram);
    DC_MESSAGE(dcMsgAddTram, OnAddTram);
    DC_MESSAGE(dcMsgDelTram, OnDelTram);
    DC_MESSAGE(dcMsgGameReset, OnGameReset);
}

dcTrams_C::~dcTrams_C()
{
    DeleteAll();
}

// Refuses a model outside the train or a car beyond the fleet's size, so records cannot make the
// client create cars without end.
void dcTrams_C::OnCreateTram(dcCreateTramRecord* record, int32_t size, int32_t)
{
    if (!record || size != static_cast<int32_t>(sizeof(*record)))
        return;
    if (record->modelIndex < 0 || record->modelIndex >= kTrainCars ||
        parkedCars.size() + activeCars.size() >= static_cast<size_t>(kFleet)) {
        Refuse(dcMsgCreateTram, dcFormat("model %d with %d cars made", record->modelIndex,
                                         static_cast<int32_t>(parkedCars.size() + activeCars.size())));
        return;
    }
    auto* car = new dcTramObject_C(record->modelIndex, physics);
    // The car enters the scene now, under the host's id, and waits there parked. Otherwise it
    // enters only when Place adds it.
    if (auto* scene = dynamic_cast<dcClientScene*>(GetScene()); scene && record->instanceId > 0)
        scene->AddWithId(car, record->instanceId);
    parkedCars.push_back(car);
}

void dcTrams_C::OnAddTram(dcAddTramRecord* record, int32_t size, int32_t)
{
    if (!record || size != static_cast<int32_t>(sizeof(*record)))
        return;
    // AddTrain would turn this id down as well; checking it first lets the refusal name the id as
    // the cause.
    if (!IdsFit(record->instanceId)) {
        Refuse(dcMsgAddTram, dcFormat("instance id %d leaves no room for a train's %d ids", record->instanceId,
                                      kTrainCars));
        return;
    }
    if (!AddTrain(*record))
        Refuse(dcMsgAddTram, dcFormat("no train on rail node %d of %d with %d cars parked", record->nodeIndex,
                                      dcGetRailGraph().Count(), static_cast<int32_t>(parkedCars.size())));
}

void dcTrams_C::OnDelTram(dcDelTramRecord* record, int32_t size, int32_t)
{
    if (!record || size != static_cast<int32_t>(sizeof(*record)))
        return;
    // RemoveTrain would pass over an unknown index in silence, so it is looked up first and
    // refused by name.
    const std::vector<int32_t> trains = Trains();
    if (std::find(trains.begin(), trains.end(), record->trainIndex) == trains.end()) {
        Refuse(dcMsgDelTram, dcFormat("no train %d", record->trainIndex));
        return;
    }
    RemoveTrain(record->trainIndex);
}
