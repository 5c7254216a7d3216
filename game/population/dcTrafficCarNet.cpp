// The traffic car's networked forms: the host's state record once a second
// and the client's blend toward it.
#include "engine/core/dcScene.h"
#include "engine/net/dcClientScene.h"
#include "engine/net/dcNetRecordShape.h"
#include "game/population/dcFleetCar.h"
#include "game/population/dcTrafficCar.h"
#include "game/world/dcNodeGraph.h"

DC_DEFINE_ENTITY_AS(dcTrafficCar_S, dcTrafficCar, "dcTrafficCar")
DC_DEFINE_ENTITY_AS(dcTrafficCar_C, dcTrafficCar, "dcTrafficCar")

const int32_t dcMsgTrafficCarData = dcHashName("dcTrafficCarData");

namespace {

// The function's static makes the registration run once, with the first car made, however many
// follow.
void AcceptTrafficCarRecord()
{
    static const bool done = dcClientScene::AcceptRecord(dcTrafficCarDataShape());
    (void)done;
}

} // namespace

// The states are listed by hand, so one added to dcTrafficCar must be added here too for the shape
// to know it.
dcNetRecordShape dcTrafficCarDataShape()
{
    return dcFleetCar::DataShape("dcTrafficCarData", dcTrafficCar::kMaxHealth,
                                 {dcTrafficCar::kDriving, dcTrafficCar::kHitBadly, dcTrafficCar::kHit,
                                  dcTrafficCar::kDestroyed, dcTrafficCar::kNotPlaced});
}

// ---- the simulating car ----

dcTrafficCar_S::dcTrafficCar_S(dcCarType* carType, dcPhysicsWorld* physics) : dcTrafficCar(carType, physics)
{
    // The host's own loopback client takes the record too.
    AcceptTrafficCarRecord();
    DC_MESSAGE(dcMsgTrafficCarData, OnData);
}

// Steps first, so that a record sent now tells of the car after its move.
void dcTrafficCar_S::OnStep(dcPhysicsWorld*, float dt)
{
    BaseStep(dt);
    dcFleetCar::SendOnTime(*this, dt, dcMsgTrafficCarData);
}

dcTrafficCarDataRecord dcTrafficCar_S::MakeRecord() const
{
    return dcFleetCar::MakeRecord<dcTrafficCarDataRecord>(*this, dcGetRoadGraph());
}

// The host does not apply the record, since its own car is the source; it only passes on one of
// the exact size.
void dcTrafficCar_S::OnData(dcTrafficCarDataRecord* record, int32_t size, int32_t)
{
    if (size == static_cast<int32_t>(sizeof(dcTrafficCarDataRecord)))
        dcFleetCar::SendToClients(*this, dcMsgTrafficCarData, record, size);
}

// ---- the client's mirror ----

dcTrafficCar_C::dcTrafficCar_C(dcCarType* carType, dcPhysicsWorld* physics) : dcTrafficCar(carType, physics)
{
    AcceptTrafficCarRecord();
    DC_MESSAGE(dcMsgTrafficCarData, OnData);
}

// The car drives by itself between records; the blend then works on the place this step has
// reached.
void dcTrafficCar_C::OnStep(dcPhysicsWorld*, float dt)
{
    BaseStep(dt);
    dcFleetCar::BlendStep(*this, dt);
}

// The record's node indices are checked against this client's road graph before they are applied
// with the same graph. A record with unknown nodes changes nothing here.
void dcTrafficCar_C::OnData(dcTrafficCarDataRecord* record, int32_t size, int32_t)
{
    if (!record || size != static_cast<int32_t>(sizeof(*record)))
        return;
    dcNodeGraph& graph = dcGetRoadGraph();
    if (dcFleetCar::NodesKnown(*this, dcMsgTrafficCarData, *record, graph, "road"))
        dcFleetCar::ApplyRecord(*this, *record, graph);
}
