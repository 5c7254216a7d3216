// The tram car's networked forms: the host's state record once a second and
// the client's blend toward it.
#include "engine/core/dcScene.h"
#include "engine/net/dcClientScene.h"
#include "engine/net/dcNetRecordShape.h"
#include "game/population/dcFleetCar.h"
#include "game/population/dcTramObject.h"
#include "game/world/dcNodeGraph.h"

DC_DEFINE_ENTITY_AS(dcTramObject_S, dcTramObject, "dcTramObject")
DC_DEFINE_ENTITY_AS(dcTramObject_C, dcTramObject, "dcTramObject")

const int32_t dcMsgTramObjectData = dcHashName("dcTramObjectData");

namespace {

// Every tram's constructor calls this, but the static lets the shape be registered only the first
// time.
void AcceptTramObjectRecord()
{
    static const bool done = dcClientScene::AcceptRecord(dcTramObjectDataShape());
    (void)done;
}

} // namespace

// Trams have two states, driving and not placed, so the shape lists no others; the health limit is
// the tram's own.
dcNetRecordShape dcTramObjectDataShape()
{
    return dcFleetCar::DataShape("dcTramObjectData", dcTramObject::kMaxHealth,
                                 {dcTramObject::kDriving, dcTramObject::kNotPlaced});
}

// ---- the simulating car ----

dcTramObject_S::dcTramObject_S(int32_t modelIndex, dcPhysicsWorld* physics) : dcTramObject(modelIndex, physics)
{
    AcceptTramObjectRecord();
    DC_MESSAGE(dcMsgTramObjectData, OnData);
}

// The order puts the move before the send, so a record made in this step holds the new place.
void dcTramObject_S::Update(float dt)
{
    BaseUpdate(dt);
    dcFleetCar::SendOnTime(*this, dt, dcMsgTramObjectData);
}

// Nodes are written as indices into the rail graph, the graph the client must read them with.
dcTramObjectDataRecord dcTramObject_S::MakeRecord() const
{
    return dcFleetCar::MakeRecord<dcTramObjectDataRecord>(*this, dcGetRailGraph());
}

// Only relays the record to the clients; the host's tram already has this state.
void dcTramObject_S::OnData(dcTramObjectDataRecord* record, int32_t size, int32_t)
{
    if (size == static_cast<int32_t>(sizeof(dcTramObjectDataRecord)))
        dcFleetCar::SendToClients(*this, dcMsgTramObjectData, record, size);
}

// ---- the client's mirror ----

dcTramObject_C::dcTramObject_C(int32_t modelIndex, dcPhysicsWorld* physics) : dcTramObject(modelIndex, physics)
{
    AcceptTramObjectRecord();
    DC_MESSAGE(dcMsgTramObjectData, OnData);
}

// The local drive comes first, then the blend draws the result toward the last record applied.
void dcTramObject_C::Update(float dt)
{
    BaseUpdate(dt);
    dcFleetCar::BlendStep(*this, dt);
}

// Drops a record of the wrong size, then one whose nodes the client's rail graph does not know, so
// ApplyRecord sees only indices that passed.
void dcTramObject_C::OnData(dcTramObjectDataRecord* record, int32_t size, int32_t)
{
    if (!record || size != static_cast<int32_t>(sizeof(*record)))
        return;
    dcNodeGraph& rail = dcGetRailGraph();
    if (dcFleetCar::NodesKnown(*this, dcMsgTramObjectData, *record, rail, "rail"))
        dcFleetCar::ApplyRecord(*this, *record, rail);
}
