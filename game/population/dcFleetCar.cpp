/*
 * Builds a car's two collision boxes, decides whether it can be seen, turns joint forces into
 * damage and carries its networked state. Both boxes name the car as owner, which is how a damage
 * push finds whom to hurt. On a host a record goes out through the server scene. On a client it is
 * held to the shape, then to the graph's size, and the errors it leaves are worked off by the
 * blend a share per step.
 */
#include "game/population/dcFleetCar.h"

#include "engine/core/dcCamera.h"
#include "engine/core/dcEntity.h"
#include "engine/core/dcLogger.h"
#include "engine/core/dcScene.h"
#include "engine/net/dcClientScene.h"
#include "engine/net/dcNetRecordShape.h"
#include "engine/net/dcServerScene.h"
#include "engine/physics/dcCollisionHandler.h"
#include "engine/physics/dcPhysicsJoint.h"
#include "game/population/dcTrafficCar.h"
#include "game/services/dcDamageMessage.h"
#include "game/layer/dcGameLayer.h"

#include <cmath>
#include <cstddef>

namespace dcFleetCar {

namespace {

// A node index an honest host sends lies in its graph; the graph's own
// size is checked by the handler.
constexpr int32_t kMostNodes = 1 << 20;
constexpr float kMostSpeed = 10000.0f;

} // namespace

std::unique_ptr<dcPhysicsBox> MakeChassis(const dcVector3& halfExtents, dcPhysicsMaterial* material,
                                          dcCollisionHandler* handler, dcEntity* owner)
{
    auto chassis = std::make_unique<dcPhysicsBox>(halfExtents);
    chassis->SetMaterial(material);
    chassis->SetFlags(dcPhysicsGeom::kHearsAll);
    chassis->SetCollisionHandler(handler);
    // The category 0x804 contains the fleet bit 0x800, by which the force listener and the wedge
    // rule know another car's chassis.
    chassis->SetCategoryBits(kChassisCategory);
    chassis->SetCollideBits(kChassisCollide);
    chassis->SetOwner(owner);
    return chassis;
}

std::unique_ptr<dcPhysicsBox> MakeSensor(const dcVector3& halfExtents, dcCollisionHandler* handler, dcEntity* owner)
{
    auto sensor = std::make_unique<dcPhysicsBox>(halfExtents);
    sensor->SetFlags(dcPhysicsGeom::kHearsAll | dcPhysicsGeom::kQuiet);
    sensor->SetCollisionHandler(handler);
    // The category 0x10 lacks the fleet bit, so a chassis meeting another car's sensor does not
    // count it as a touch.
    sensor->SetCategoryBits(kSensorCategory);
    sensor->SetCollideBits(kSensorCollide);
    sensor->SetOwner(owner);
    return sensor;
}

bool InSight(const dcPhysicsBox& chassis, const dcCamera* camera, float farShare)
{
    if (!camera)
        return false;
    dcBox bounds;
    chassis.GetBounds(bounds.centre, bounds.halfExtents);
    // Half extents of length 50, a share of 0.5 and a far plane of 1000 give a reach of 550. The
    // squared distance is tested first, so the frustum test runs only for a near box.
    const float reach = bounds.halfExtents.Length() + farShare * camera->GetFarPlane();
    return (bounds.centre - camera->GetPosition()).LengthSq() <= reach * reach && camera->IsBoxVisible(bounds);
}

void PushDamage(dcEntity* car, const dcPhysicsBody* body, dcPhysicsContactJoint* joint, float dt,
                const dcVector3& force1, const dcVector3& force2, int32_t cause)
{
    if (!joint || !body || body->GetLinearVel().Length() < kHurtSpeed)
        return;
    dcPhysicsBody* a = joint->GetBodyA();
    dcPhysicsBody* b = joint->GetBodyB();
    // A frozen body is left out of its joints: the other body is the first
    // one then.
    const bool ownFirst = a == body;
    dcPhysicsBody* other = ownFirst ? b : a;
    // The first force belongs to the joint's first body, so the one wanted here is that of the
    // body which is not the car's.
    const dcVector3& force = ownFirst ? force2 : force1;
    dcPhysicsGeom* geometry = other ? other->GetGeom() : nullptr;
    dcEntity* owner = geometry ? geometry->GetOwner() : nullptr;
    if (!owner || owner == car)
        return;
    // The force counts squared: 1e6 over a step of 0.02 gives 1e12 x 0.02 x 2e-10 = 4, and twice
    // the force gives 16.
    const float amount = dcVec3Dot(force, force) * dt * kHurtScale;
    // Squaring a huge force can overflow a float; an infinite or NaN amount is dropped before it
    // reaches anyone's health.
    if (!std::isfinite(amount))
        return;
    dcSendDamage(owner, {car, nullptr, amount, dcDamageMessage::kImpact, cause});
}

dcNetRecordShape DataShape(const char* name, float maxHealth, std::initializer_list<int32_t> states)
{
    using R = dcTrafficCarDataRecord;
    // The offsets are those of the traffic car's record, so a car using this shape under another
    // name must send the same layout. A node index of -1 passes, as it stands for no node.
    return dcNetRecordShape(name, sizeof(R))
        .Position("position", offsetof(R, position))
        .Rotation("rotation", offsetof(R, rotation))
        .Velocity("velocity", offsetof(R, linearVelocity))
        .Spin("spin", offsetof(R, angularVelocity))
        .FloatClamp("health", offsetof(R, health), 0.0f, maxHealth)
        .FloatClamp("speed", offsetof(R, speed), 0.0f, kMostSpeed)
        .IntRange("current node", offsetof(R, currentNode), -1, kMostNodes)
        .IntRange("next node", offsetof(R, nextNode), -1, kMostNodes)
        .OneOf("state", offsetof(R, state), states);
}

// With 50 nodes, -1 to 49 pass and 50 is refused; an empty graph lets only -1 through. Call it
// before applying a record, since that step looks the nodes up without a range check of its own.
bool NodesKnown(dcEntity& car, int32_t messageId, const dcTrafficCarDataRecord& record, const dcNodeGraph& graph,
                const char* graphName)
{
    // The shape holds indices to a sane range; the graph they index is this
    // machine's.
    const bool known = record.currentNode >= -1 && record.currentNode < graph.Count() && record.nextNode >= -1 &&
        record.nextNode < graph.Count();
    if (known)
        return true;
    const dcString why = dcFormat("node %d or %d outside the %s graph's %d", record.currentNode, record.nextNode,
                                  graphName, graph.Count());
    if (auto* scene = dynamic_cast<dcClientScene*>(car.GetScene()))
        scene->RefuseRecord(messageId, why.c_str());
    else
        dcLogger::Warning(dcGetLogger(), "%s: Ignored a record with %s", car.GetClassName().c_str(), why.c_str());
    return false;
}

bool Hosting()
{
    dcGameLayer* layer = dcGameLayer::Get();
    return layer && layer->GetServer() != nullptr;
}

void SendToClients(dcEntity& car, int32_t messageId, void* record, int32_t size)
{
    // In a scene that is not a server's, or in none, the cast gives null and nothing is sent.
    if (auto* scene = dynamic_cast<dcServerScene*>(car.GetScene()); scene && record)
        scene->Send(car.GetInstanceId(), messageId, record, size, 0);
}

void Blend(dcVector3& positionError, dcQuaternion& rotationError, float dt, dcVector3& position, dcQuaternion& rotation)
{
    // At a step of 0.02 the share is 0.2, so four fifths of the position error remain after it and
    // about a tenth after ten steps.
    const float k = 10.0f * dt;
    const dcVector3 a = dcVec3Lerp(dcVector3Zero, positionError, k);
    positionError = positionError - a;
    // The correction is worked off after the car's own turn, the rest kept
    // for the steps to come.
    const dcQuaternion r = dcQuaternionSlerp(dcQuaternionIdentity, rotationError, k);
    // The conjugate undoes the share just taken, so that share followed by the rest still makes up
    // the whole error.
    rotationError = dcQuatMultiply({-r.x, -r.y, -r.z, r.w}, rotationError);
    position = position + a;
    // The error was formed as the inverse of the car's rotation times the target, so it must be
    // the second operand here; swapped, the car would not arrive at the target.
    rotation = dcQuatMultiply(rotation, r);
}

} // namespace dcFleetCar
