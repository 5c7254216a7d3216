// The tram car's networked forms: the host's state record once a second and
// the client's blend toward it.
#include "engine/core/dcLogger.h"
#include "engine/core/dcMathUtil.h"
#include "engine/core/dcScene.h"
#include "engine/net/dcClientScene.h"
#include "engine/net/dcNetRecordShape.h"
#include "engine/net/dcServerScene.h"
#include "engine/physics/dcPhysicsBody.h"
#include "game/population/dcTramObject.h"
#include "game/world/dcGameLayer.h"
#include "game/world/dcNodeGraph.h"

#include <algorithm>
#include <cstddef>

DC_DEFINE_ENTITY_AS(dcTramObject_S, dcTramObject, "dcTramObject")
DC_DEFINE_ENTITY_AS(dcTramObject_C, dcTramObject, "dcTramObject")

const int32_t dcMsgTramObjectData = dcHashName("dcTramObjectData");

namespace {

constexpr float kTramSendInterval = 1.0f;
constexpr int32_t kMostRailNodes = 1 << 20;
constexpr float kMostTramSpeed = 10000.0f;

void AcceptTramObjectRecord()
{
    static const bool done = dcClientScene::AcceptRecord(dcTramObjectDataShape());
    (void)done;
}

bool TramHosting()
{
    dcGameLayer* layer = dcGameLayer::Get();
    return layer && layer->GetServer() != nullptr;
}

dcQuaternion TramConjugate(const dcQuaternion& q)
{
    return {-q.x, -q.y, -q.z, q.w};
}

} // namespace

dcNetRecordShape dcTramObjectDataShape()
{
    using R = dcTramObjectDataRecord;
    return dcNetRecordShape("dcTramObjectData", sizeof(R))
        .Position("position", offsetof(R, position))
        .Rotation("rotation", offsetof(R, rotation))
        .Velocity("velocity", offsetof(R, linearVelocity))
        .Spin("spin", offsetof(R, angularVelocity))
        .FloatClamp("health", offsetof(R, health), 0.0f, dcTramObject::kMaxHealth)
        .FloatClamp("speed", offsetof(R, speed), 0.0f, kMostTramSpeed)
        .IntRange("current node", offsetof(R, currentNode), -1, kMostRailNodes)
        .IntRange("next node", offsetof(R, nextNode), -1, kMostRailNodes)
        .OneOf("state", offsetof(R, state), {dcTramObject::kDriving, dcTramObject::kNotPlaced});
}

// ---- the simulating car ----

dcTramObject_S::dcTramObject_S(int32_t modelIndex, dcPhysicsWorld* physics) : dcTramObject(modelIndex, physics)
{
    AcceptTramObjectRecord();
    DC_MESSAGE(dcMsgTramObjectData, OnData);
}

void dcTramObject_S::Update(float dt)
{
    BaseUpdate(dt);
    if (!TramHosting())
        return;
    sendTimer -= dt;
    if (sendTimer < 0.0f) {
        dcTramObjectDataRecord record = MakeRecord();
        HandleMessage(dcMsgTramObjectData, &record, sizeof(record), 0);
        sendTimer = kTramSendInterval;
    }
}

dcTramObjectDataRecord dcTramObject_S::MakeRecord() const
{
    dcTramObjectDataRecord r{};
    r.position = GetPosition();
    r.rotation = GetRotation();
    if (body) {
        r.linearVelocity = body->GetLinearVel();
        r.angularVelocity = body->GetAngularVel();
    }
    r.health = health;
    r.speed = speed;
    const dcNodeGraph& rail = dcGetRailGraph();
    r.currentNode = rail.IndexOf(currentNode);
    r.nextNode = rail.IndexOf(nextNode);
    r.state = state;
    return r;
}

void dcTramObject_S::OnData(dcTramObjectDataRecord* record, int32_t size, int32_t)
{
    auto* scene = dynamic_cast<dcServerScene*>(GetScene());
    if (record && size == static_cast<int32_t>(sizeof(*record)) && scene)
        scene->Send(GetInstanceId(), dcMsgTramObjectData, record, size, 0);
}

// ---- the client's mirror ----

dcTramObject_C::dcTramObject_C(int32_t modelIndex, dcPhysicsWorld* physics) : dcTramObject(modelIndex, physics)
{
    AcceptTramObjectRecord();
    DC_MESSAGE(dcMsgTramObjectData, OnData);
}

void dcTramObject_C::Update(float dt)
{
    BaseUpdate(dt);
    const float k = 10.0f * dt;
    const dcVector3 a = dcVec3Lerp(dcVector3Zero, positionError, k);
    positionError = positionError - a;
    const dcQuaternion r = dcQuaternionSlerp(dcQuaternionIdentity, rotationError, k);
    rotationError = dcQuatMultiply(TramConjugate(r), rotationError);
    SetPosition(GetPosition() + a);
    SetRotation(dcQuatMultiply(GetRotation(), r));
}

void dcTramObject_C::OnData(dcTramObjectDataRecord* record, int32_t size, int32_t)
{
    if (!record || size != static_cast<int32_t>(sizeof(*record)))
        return;
    dcNodeGraph& rail = dcGetRailGraph();
    const bool known = record->currentNode >= -1 && record->currentNode < rail.Count() && record->nextNode >= -1 &&
        record->nextNode < rail.Count();
    if (!known) {
        const dcString why = dcFormat("node %d or %d outside the rail graph's %d", record->currentNode,
                                      record->nextNode, rail.Count());
        if (auto* scene = dynamic_cast<dcClientScene*>(GetScene()))
            scene->RefuseRecord(dcMsgTramObjectData, why.c_str());
        else
            dcLogger::Warning(dcGetLogger(), "dcTramObject_C: Ignored a record with %s", why.c_str());
        return;
    }
    dcQuaternion target = record->rotation;
    dcQuatNormalize(target);
    positionError = record->position - GetPosition();
    rotationError = dcQuatMultiply(TramConjugate(GetRotation()), target);
    if (body) {
        body->SetLinearVel(record->linearVelocity);
        body->SetAngularVel(record->angularVelocity);
    }
    health = std::clamp(record->health, 0.0f, maxHealth);
    speed = record->speed;
    state = record->state;
    if (record->currentNode >= 0)
        currentNode = rail.Node(record->currentNode);
    nextNode = rail.Node(record->nextNode);
}
