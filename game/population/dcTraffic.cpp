/*
 * Runs a fleet of road cars as two ordered lists, parked and active, in which a car's list
 * position is its name in the network records. The simulating manager builds the fleet, in slices
 * if asked, and once `populated` is set each update lays rings around the players, then either
 * parks one distant unseen car or tries to place a parked one where a sphere probe finds no
 * overlap. Each change is announced as a record, which the client's manager checks against its own
 * lists and replays through the same Park and Unpark.
 */
#include "game/population/dcTraffic.h"

#include "engine/core/dcEngineMessages.h"
#include "engine/core/dcScene.h"
#include "engine/net/dcClientScene.h"
#include "engine/net/dcNetRecordShape.h"
#include "engine/physics/dcPhysicsMessages.h"
#include "engine/physics/dcPhysicsShapes.h"
#include "game/population/dcTrafficCar.h"
#include "game/vehicles/dcCarType.h"
#include "game/layer/dcGameLayer.h"
#include "game/world/dcNodeGraph.h"
#include "game/world/dcWorldMessages.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <limits>

DC_DEFINE_ENTITY(dcTraffic, dcFleetManager)
DC_DEFINE_ENTITY_AS(dcTraffic_S, dcTraffic, "dcTraffic")
DC_DEFINE_ENTITY_AS(dcTraffic_C, dcTraffic, "dcTraffic")

const int32_t dcMsgCreateCar = dcHashName("dcCreateCarMessage");
const int32_t dcMsgAddCar = dcHashName("dcAddCarMessage");
const int32_t dcMsgDelCar = dcHashName("dcDelCarMessage");

namespace {

// Sane bounds for the shapes; the handlers hold the indices to their lists.
constexpr int32_t kMostCars = 4096;
constexpr uint32_t kProbeCollide = 0x840;
constexpr float kProbeScale = 4.0f;

// The static local runs its initialiser once, so the first manager constructed registers the
// shapes and later ones add nothing.
void AcceptTrafficRecords()
{
    static const bool done = [] {
        dcClientScene::AcceptRecord(dcCreateCarShape());
        dcClientScene::AcceptRecord(dcAddCarShape());
        dcClientScene::AcceptRecord(dcDelCarShape());
        return true;
    }();
    (void)done;
}

// The clone takes the upper-casing, so the type's own fileName keeps its case. PopulateFor matches
// prefixes on the result, so "cab1" and "CAB1" count alike.
dcString UpperName(const dcCarType& type)
{
    dcString name = type.fileName.Clone();
    name.ToUpper();
    return name;
}

} // namespace

dcNetRecordShape dcCreateCarShape()
{
    // Clients ignore the instance id and take a random type for an id
    // they do not know.
    return dcNetRecordShape("dcCreateCarMessage", sizeof(dcCreateCarRecord))
        .Int("instance", offsetof(dcCreateCarRecord, instanceId))
        .Int("type", offsetof(dcCreateCarRecord, typeId));
}

dcNetRecordShape dcAddCarShape()
{
    return dcFleetAddShape("dcAddCarMessage", kMostCars);
}

dcNetRecordShape dcDelCarShape()
{
    return dcNetRecordShape("dcDelCarMessage", sizeof(dcDelCarRecord))
        .IntRange("active index", offsetof(dcDelCarRecord, activeIndex), 0, kMostCars);
}

// ---- the base ----

dcTraffic::dcTraffic()
{
    AcceptTrafficRecords();
}

dcTraffic::~dcTraffic() = default;

// Erasing, not swapping in the last car, keeps the order of the rest: parking index 1 of active A,
// B, C leaves A, C and appends B to the parked list. Host and client must change their lists
// alike, or later indices name different cars. The caller checks the index.
void dcTraffic::Park(size_t activeIndex)
{
    dcTrafficCar* car = activeCars[activeIndex];
    car->Leave();
    activeCars.erase(activeCars.begin() + static_cast<std::ptrdiff_t>(activeIndex));
    parkedCars.push_back(car);
}

void dcTraffic::ParkAll()
{
    while (!activeCars.empty())
        Park(0);
}

// The car goes to the end of the active list, so its new index is the old active count. Node, seed
// and id all come from the add record, so both sides hand Place the same values. The caller checks
// index and node.
void dcTraffic::Unpark(size_t parkedIndex, dcGraphNode* node, int32_t seed, int32_t instanceId)
{
    dcTrafficCar* car = parkedCars[parkedIndex];
    car->Place(node, seed, instanceId, CarScene());
    parkedCars.erase(parkedCars.begin() + static_cast<std::ptrdiff_t>(parkedIndex));
    activeCars.push_back(car);
}

void dcTraffic::DeleteParked()
{
    for (dcTrafficCar* car : parkedCars)
        delete car;
    parkedCars.clear();
}

// ---- the simulating manager ----

dcTraffic_S::dcTraffic_S()
{
    DC_MESSAGE(dcMsgCreateCar, OnCreateCar);
    DC_MESSAGE(dcMsgAddCar, OnAddCar);
    DC_MESSAGE(dcMsgDelCar, OnDelCar);
    DC_MESSAGE(dcMsgGameReset, OnGameReset);
    DC_MESSAGE(dcMsgUpdate, OnUpdate);
    DC_MESSAGE(dcMsgCollisionCull, OnCollisionCull);
    m_probe = std::make_unique<dcPhysicsSphere>(1.0f);
    m_probe->SetCategoryBits(0);
    m_probe->SetCollideBits(kProbeCollide);
    m_probe->SetOwner(this);
}

dcTraffic_S::~dcTraffic_S()
{
    // The lists hold raw pointers that the base destructor does not delete. ParkAll comes first
    // because DeleteParked reaches only the parked list.
    ParkAll();
    DeleteParked();
    m_probe.reset();
}

void dcTraffic_S::Make(dcCarType* type)
{
    auto* car = new dcTrafficCar_S(type, physics);
    parkedCars.push_back(car);
    Announce(dcMsgCreateCar, dcCreateCarRecord{car->GetInstanceId(), type->id});
}

void dcTraffic_S::Populate()
{
    // The largest float divided by kCarSeconds overflows to infinity, which counts as a full
    // fleet, so one call finishes the work, even with slices already under way.
    while (!PopulateFor(std::numeric_limits<float>::max())) {
    }
}

bool dcTraffic_S::PopulateFor(float seconds)
{
    // The nearest whole count, at least one; a huge budget (Populate) is
    // the rest.
    const float share = seconds > 0.0f ? seconds / kCarSeconds : 0.0f;
    // The comparison comes before the cast because an infinite share has no int32_t value. A
    // budget of 0.01 seconds gives 20 cars a call, so 128 cars take seven calls, the last making
    // 8.
    const int32_t cars = share >= static_cast<float>(kFleet) ? kFleet : std::max(static_cast<int32_t>(share + 0.5f), 1);
    // A negative count means no populate is under way, so this setup runs once per fleet. Its
    // early return reports done but leaves `populated` as it was.
    if (m_fleetMade < 0) {
        dcLoadCarTypes();
        if (dcPlayerCarTypes().empty() || !parkedCars.empty())
            return true;
        m_fleetPool.clear();
        for (auto& owned : dcTrafficCarTypes()) {
            dcCarType* type = owned.get();
            const dcString name = UpperName(*type);
            // Repeated entries make the weight: one CAB type among four ordinary ones fills 8 of
            // 12 places, a chance of two in three per draw. Trucks are made here directly and do
            // not count toward kFleet.
            if (dcString::StartsWith(name, dcString::FromChars("CAB")))
                m_fleetPool.insert(m_fleetPool.end(), kCabWeight, type);
            else if (dcString::StartsWith(name, dcString::FromChars("TRUCK")))
                Make(type);
            else
                m_fleetPool.push_back(type);
        }
        // Only TRUCK types: the fleet is the trucks alone.
        m_fleetMade = m_fleetPool.empty() ? kFleet : 0;
    }
    for (int32_t made = 0; m_fleetMade < kFleet && made < cars; ++made) {
        Make(m_fleetPool[static_cast<size_t>(std::rand()) % m_fleetPool.size()]);
        ++m_fleetMade;
    }
    if (m_fleetMade < kFleet)
        return false;
    m_fleetPool.clear();
    m_fleetMade = -1;
    populated = 1;
    return true;
}

void dcTraffic_S::OnUpdate(float* dt, int32_t size, int32_t)
{
    if (dt && size >= static_cast<int32_t>(sizeof(float)))
        Update(*dt);
}

void dcTraffic_S::Update(float)
{
    if (!populated)
        return;
    MakeRings(RingCentre::kPlayer, kRingInner, kRingOuter);
    if (!spawnRings.empty())
        SpawnAndDespawn(1);
}

void dcTraffic_S::SpawnAndDespawn(int32_t count)
{
    // Parking shifts the later indices, so the pass ends after one car, and nothing is placed in
    // that call. The record carries the index as it stood before the shift.
    for (size_t i = 0; i < activeCars.size(); ++i) {
        dcTrafficCar* car = activeCars[i];
        if (car->visible || NearARing(car->GetPosition(), kKeepDistance))
            continue;
        Announce(dcMsgDelCar, dcDelCarRecord{static_cast<int32_t>(i)});
        Park(i);
        return;
    }
    if (!MayPlace(parkedCars.size(), kFleet))
        return;
    dcScene* scene = CarScene();
    for (int32_t k = 0; k < count; ++k) {
        const int32_t node = dcGetRoadGraph().FindSpawnNode(spawnRings, false, false);
        // Checked on every round, since each placement shortens the parked list and an empty one
        // would make the modulo below divide by zero.
        if (node < 0 || parkedCars.empty() || !scene)
            continue;
        dcAddCarRecord record;
        record.parkedIndex = std::rand() % static_cast<int32_t>(parkedCars.size());
        record.nodeIndex = node;
        record.instanceId = static_cast<int32_t>(scene->NextId());
        record.seed = std::rand();
        TryPlace(record);
    }
}

bool dcTraffic_S::TryPlace(const dcAddCarRecord& record)
{
    dcGraphNode* node = dcGetRoadGraph().Node(record.nodeIndex);
    if (!node || record.parkedIndex < 0 || static_cast<size_t>(record.parkedIndex) >= parkedCars.size() ||
        node->links.empty())
        return false;
    dcTrafficCar* car = parkedCars[static_cast<size_t>(record.parkedIndex)];
    // CollideWith reports overlaps through OnCollisionCull, which raises this count, so it must
    // start from zero for each try. The radius is four times the half diagonal of the car's box:
    // half extents 1, 2, 2 have length 3 and give 12.
    overlapCount = 0;
    const dcVector3 half = car->GetType() ? car->GetType()->collisionBox.halfExtents : dcVector3Zero;
    m_probe->SetRadius(kProbeScale * half.Length());
    m_probe->SetPosition(node->position);
    dcWorld* world = dcGetWorld();
    if (dcPhysicsWorld* where = physics ? physics : world ? &world->GetPhysicsWorld() : nullptr)
        where->CollideWith(m_probe.get());
    if (overlapCount != 0)
        return false;
    // The announcement follows a successful placement, so clients never hear of a rejected try.
    Unpark(static_cast<size_t>(record.parkedIndex), node, record.seed, record.instanceId);
    Announce(dcMsgAddCar, record);
    return true;
}

void dcTraffic_S::OnCollisionCull(dcCollisionCullMessage* message, int32_t size, int32_t)
{
    if (!message || size < static_cast<int32_t>(sizeof(*message)))
        return;
    // The probe only asks whether something is there, so the pair is counted and then dropped
    // before it can yield contacts.
    message->collide = 0;
    ++overlapCount;
}

void dcTraffic_S::OnCreateCar(dcCreateCarRecord* record, int32_t size, int32_t)
{
    // The host's lists are changed by Make, SpawnAndDespawn and TryPlace themselves, so its three
    // record handlers just forward.
    SendToClients(dcMsgCreateCar, record, size);
}

void dcTraffic_S::OnAddCar(dcAddCarRecord* record, int32_t size, int32_t)
{
    SendToClients(dcMsgAddCar, record, size);
}

void dcTraffic_S::OnDelCar(dcDelCarRecord* record, int32_t size, int32_t)
{
    SendToClients(dcMsgDelCar, record, size);
}

// ---- the client's mirror ----

dcTraffic_C::dcTraffic_C()
{
    DC_MESSAGE(dcMsgCreateCar, OnCreateCar);
    DC_MESSAGE(dcMsgAddCar, OnAddCar);
    DC_MESSAGE(dcMsgDelCar, OnDelCar);
    DC_MESSAGE(dcMsgGameReset, OnGameReset);
}

dcTraffic_C::~dcTraffic_C()
{
    ParkAll();
    DeleteParked();
}

void dcTraffic_C::OnCreateCar(dcCreateCarRecord* record, int32_t size, int32_t)
{
    if (!record || size != static_cast<int32_t>(sizeof(*record)))
        return;
    if (dcTrafficCarTypes().empty())
        dcLoadCarTypes();
    // The result is negative only when there is no type to choose from, since the flag lets an
    // unknown id fall back to another type.
    const int32_t index = dcFindTrafficCarTypeIndex(record->typeId, true);
    if (index < 0) {
        Refuse(dcMsgCreateCar, dcString::FromChars("no traffic car types"));
        return;
    }
    if (parkedCars.size() + activeCars.size() >= static_cast<size_t>(kMostCars)) {
        Refuse(dcMsgCreateCar, dcFormat("a fleet of %d cars already", kMostCars));
        return;
    }
    // The record's instance id is not used here; the car gets its id from the add record when it
    // is placed.
    parkedCars.push_back(new dcTrafficCar_C(dcTrafficCarTypes()[static_cast<size_t>(index)].get(), physics));
}

void dcTraffic_C::OnAddCar(dcAddCarRecord* record, int32_t size, int32_t)
{
    if (!record || size != static_cast<int32_t>(sizeof(*record)))
        return;
    dcGraphNode* node = dcGetRoadGraph().Node(record->nodeIndex);
    // The shape's fixed bounds cannot know how many cars are parked now, so the index is held to
    // the live list before Unpark uses it unchecked.
    if (record->parkedIndex < 0 || static_cast<size_t>(record->parkedIndex) >= parkedCars.size() || !node) {
        Refuse(dcMsgAddCar, dcFormat("parked car %d of %d on node %d of %d", record->parkedIndex,
                                     static_cast<int32_t>(parkedCars.size()), record->nodeIndex,
                                     dcGetRoadGraph().Count()));
        return;
    }
    // A car that cannot enter the scene under its id would still enter the
    // physics: unseen, and in everyone's way.
    if (const dcScene* scene = CarScene()) {
        if (const dcEntity* holder = scene->Find(record->instanceId)) {
            Refuse(dcMsgAddCar, dcFormat("instance id %d is taken by %s", record->instanceId,
                                         holder->GetClassName().c_str()));
            return;
        }
    }
    Unpark(static_cast<size_t>(record->parkedIndex), node, record->seed, record->instanceId);
}

void dcTraffic_C::OnDelCar(dcDelCarRecord* record, int32_t size, int32_t)
{
    if (!record || size != static_cast<int32_t>(sizeof(*record)))
        return;
    // With three active cars, indices 0 to 2 pass and 3 is refused, leaving both lists as they
    // were.
    if (record->activeIndex < 0 || static_cast<size_t>(record->activeIndex) >= activeCars.size()) {
        Refuse(dcMsgDelCar, dcFormat("active car %d of %d", record->activeIndex,
                                     static_cast<int32_t>(activeCars.size())));
        return;
    }
    Park(static_cast<size_t>(record->activeIndex));
}
