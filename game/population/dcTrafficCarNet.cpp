// The traffic car's networked forms: the host's state record once a second
// and the client's blend toward it.
#include "engine/core/dcLogger.h"
#include "engine/core/dcMathUtil.h"
#include "engine/core/dcScene.h"
#include "engine/net/dcClientScene.h"
#include "engine/net/dcNetRecordShape.h"
#include "engine/net/dcServerScene.h"
#include "engine/physics/dcPhysicsBody.h"
#include "game/population/dcTrafficCar.h"
#include "game/world/dcGameLayer.h"
#include "game/world/dcNodeGraph.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

DC_DEFINE_ENTITY_AS(dcTrafficCar_S, dcTrafficCar, "dcTrafficCar")
DC_DEFINE_ENTITY_AS(dcTrafficCar_C, dcTrafficCar, "dcTrafficCar")

const int32_t dcMsgTrafficCarData = dcHashName("dcTrafficCarData");

namespace {

constexpr float kSendInterval = 1.0f;
// A node index an honest host sends lies in its road graph; the graph's own
// size is checked by the handler.
constexpr int32_t kMostNodes = 1 << 20;
constexpr float kMostSpeed = 10000.0f;

void AcceptTrafficCarRecord()
{
    static const bool done = dcClientScene::AcceptRecord(dcTrafficCarDataShape());
    (void)done;
}

bool Hosting()
{
    dcGameLayer* layer = dcGameLayer::Get();
    return layer && layer->GetServer() != nullptr;
}

dcQuaternion Conjugate(const dcQuaternion& q)
{
    return {-q.x, -q.y, -q.z, q.w};
}

} // namespace

dcNetRecordShape dcTrafficCarDataShape()
{
    using R = dcTrafficCarDataRecord;
    return dcNetRecordShape("dcTrafficCarData", sizeof(R))
        .Position("position", offsetof(R, position))
        .Rotation("rotation", offsetof(R, rotation))
        .Velocity("velocity", offsetof(R, linearVelocity))
        .Spin("spin", offsetof(R, angularVelocity))
        .FloatClamp("health", offsetof(R, health), 0.0f, dcTrafficCar::kMaxHealth)
        .FloatClamp("speed", offsetof(R, speed), 0.0f, kMostSpeed)
        .IntRange("current node", offsetof(R, currentNode), -1, kMostNodes)
        .IntRange("next node", offsetof(R, nextNode), -1, kMostNodes)
        .OneOf("state", offsetof(R, state),
               {dcTrafficCar::kDriving, dcTrafficCar::kHitBadly, dcTrafficCar::kHit, dcTrafficCar::kDestroyed,
                dcTrafficCar::kNotPlaced});
}

// ---- the simulating car ----

dcTrafficCar_S::dcTrafficCar_S(dcCarType* carType, dcPhysicsWorld* physics) : dcTrafficCar(carType, physics)
{
    // The host's own loopback client takes the record too.
    AcceptTrafficCarRecord();
    DC_MESSAGE(dcMsgTrafficCarData, OnData);
}

void dcTrafficCar_S::OnStep(dcPhysicsWorld*, float dt)
{
    BaseStep(dt);
    if (!Hosting())
        return;
    sendTimer -= dt;
    if (sendTimer < 0.0f) {
        dcTrafficCarDataRecord record = MakeRecord();
        HandleMessage(dcMsgTrafficCarData, &record, sizeof(record), 0);
        sendTimer = kSendInterval;
    }
}

dcTrafficCarDataRecord dcTrafficCar_S::MakeRecord() const
{
    dcTrafficCarDataRecord r{};
    r.position = GetPosition();
    r.rotation = GetRotation();
    if (body) {
        r.linearVelocity = body->GetLinearVel();
        r.angularVelocity = body->GetAngularVel();
    }
    r.health = health;
    r.speed = speed;
    const dcNodeGraph& graph = dcGetRoadGraph();
    r.currentNode = graph.IndexOf(currentNode);
    r.nextNode = graph.IndexOf(nextNode);
    r.state = state;
    return r;
}

void dcTrafficCar_S::OnData(dcTrafficCarDataRecord* record, int32_t size, int32_t)
{
    auto* scene = dynamic_cast<dcServerScene*>(GetScene());
    if (record && size == static_cast<int32_t>(sizeof(*record)) && scene)
        scene->Send(GetInstanceId(), dcMsgTrafficCarData, record, size, 0);
}

// ---- the client's mirror ----

dcTrafficCar_C::dcTrafficCar_C(dcCarType* carType, dcPhysicsWorld* physics) : dcTrafficCar(carType, physics)
{
    AcceptTrafficCarRecord();
    DC_MESSAGE(dcMsgTrafficCarData, OnData);
}

void dcTrafficCar_C::OnStep(dcPhysicsWorld*, float dt)
{
    BaseStep(dt);
    const float k = 10.0f * dt;
    const dcVector3 a = dcVec3Lerp(dcVector3Zero, positionError, k);
    positionError = positionError - a;
    // The correction is worked off after the car's own turn, the rest kept
    // for the steps to come.
    const dcQuaternion r = dcQuaternionSlerp(dcQuaternionIdentity, rotationError, k);
    rotationError = dcQuatMultiply(Conjugate(r), rotationError);
    SetPosition(GetPosition() + a);
    SetRotation(dcQuatMultiply(GetRotation(), r));
}

void dcTrafficCar_C::OnData(dcTrafficCarDataRecord* record, int32_t size, int32_t)
{
    if (!record || size != static_cast<int32_t>(sizeof(*record)))
        return;
    dcNodeGraph& graph = dcGetRoadGraph();
    // The shape holds indices to a sane range; the graph they index is this
    // machine's.
    const bool known = record->currentNode >= -1 && record->currentNode < graph.Count() &&
        record->nextNode >= -1 && record->nextNode < graph.Count();
    if (!known) {
        const dcString why = dcFormat("node %d or %d outside the road graph's %d", record->currentNode,
                                      record->nextNode, graph.Count());
        if (auto* scene = dynamic_cast<dcClientScene*>(GetScene()))
            scene->RefuseRecord(dcMsgTrafficCarData, why.c_str());
        else
            dcLogger::Warning(dcGetLogger(), "dcTrafficCar_C: Ignored a record with %s", why.c_str());
        return;
    }
    dcQuaternion target = record->rotation;
    dcQuatNormalize(target);
    positionError = record->position - GetPosition();
    rotationError = dcQuatMultiply(Conjugate(GetRotation()), target);
    if (body) {
        body->SetLinearVel(record->linearVelocity);
        body->SetAngularVel(record->angularVelocity);
    }
    health = std::clamp(record->health, 0.0f, maxHealth);
    speed = record->speed;
    state = record->state;
    // A car the host has between nodes keeps the node it last reached here.
    if (record->currentNode >= 0)
        currentNode = graph.Node(record->currentNode);
    nextNode = graph.Node(record->nextNode);
}
