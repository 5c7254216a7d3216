// What a traffic car (dcTrafficCar) and a tram car (dcTramObject) do alike:
// the chassis and sensor boxes, the sight test, driving from node to node
// with braking for the sensor, the push out of a wedge, the damage a pushed
// body takes, and the networked forms' state record (the host's send once a
// second, the client's blend toward it). Each car keeps its own fields and
// rules where they differ (the next node, the reference point, damage); the
// templates take any car with the fields named here.
#pragma once

#include "engine/core/dcMathUtil.h"
#include "engine/core/dcMatrix.h"
#include "engine/core/dcQuaternion.h"
#include "engine/core/dcString.h"
#include "engine/core/dcVector.h"
#include "engine/physics/dcPhysicsBody.h"
#include "engine/physics/dcPhysicsShapes.h"
#include "game/population/dcFleetTurns.h"
#include "game/world/dcNodeGraph.h"

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <memory>

class dcCamera;
class dcCollisionHandler;
class dcEntity;
class dcNetRecordShape;
class dcPhysicsContactJoint;
class dcPhysicsJointForce;
struct dcPhysicsMaterial;
struct dcTrafficCarDataRecord;

// The fleet cars' shared bits and rules.
namespace dcFleetCar {

constexpr uint32_t kChassisCategory = 0x804;
constexpr uint32_t kChassisCollide = 0xA02;
constexpr uint32_t kSensorCategory = 0x10;
constexpr uint32_t kSensorCollide = 0xA00;
// Other fleet cars, for the wedge rule.
constexpr uint32_t kFleetBit = 0x800;
// Ahead when the direction to a touching geometry is within 45 degrees of
// the heading.
constexpr float kAheadCos = 0.707f;
// Within this (squared) a node counts as reached.
constexpr float kArriveSq = 2500.0f;
// Below this body speed a car hurts nothing it presses against.
constexpr float kHurtSpeed = 10.0f;
constexpr float kHurtScale = 2e-10f;
// The host sends a car's state this often (seconds).
constexpr float kSendInterval = 1.0f;

// The chassis box of the half extents on the material, handled and owned
// by the car.
std::unique_ptr<dcPhysicsBox> MakeChassis(const dcVector3& halfExtents, dcPhysicsMaterial* material,
                                          dcCollisionHandler* handler, dcEntity* owner);
// The quiet sensor box ahead of and around the chassis.
std::unique_ptr<dcPhysicsBox> MakeSensor(const dcVector3& halfExtents, dcCollisionHandler* handler, dcEntity* owner);

// Whether the chassis is in sight: near enough (its size plus the share of
// the camera's far distance) and inside the frustum.
bool InSight(const dcPhysicsBox& chassis, const dcCamera* camera, float farShare);

// The damage a car's joint force does to the body it presses against
// (|F|^2 x dt x 2e-10, with the cause), when the car's body moves at 10 or
// more; nothing to the car itself or to a body without an owner.
void PushDamage(dcEntity* car, const dcPhysicsBody* body, dcPhysicsContactJoint* joint, float dt,
                const dcVector3& force1, const dcVector3& force2, int32_t cause);

// The shape every state record from the host is held to: the traffic
// car's layout under the message name, with its states.
dcNetRecordShape DataShape(const char* name, float maxHealth, std::initializer_list<int32_t> states);
// A client's record naming nodes outside this machine's graph: refused
// through the car's client scene (or logged).
bool NodesKnown(dcEntity& car, int32_t messageId, const dcTrafficCarDataRecord& record, const dcNodeGraph& graph,
                const char* graphName);
// Whether the game layer hosts a networked game.
bool Hosting();
// The simulating form's handler: the record on to every client through
// the server scene the car is in.
void SendToClients(dcEntity& car, int32_t messageId, void* record, int32_t size);
// The client's blend: the share of the errors taken this step, applied
// after the car's own move, the rest kept.
void Blend(dcVector3& positionError, dcQuaternion& rotationError, float dt, dcVector3& position, dcQuaternion& rotation);

// Onto the current node, facing the next one (nothing without a node).
template <typename Car>
void StandOnNode(Car& car)
{
    const dcGraphNode* node = car.currentNode;
    if (!node)
        return;
    car.SetPosition(node->position);
    dcVector3 d = (car.nextNode ? car.nextNode->position : node->position) - node->position;
    d.Normalize();
    car.heading = d;
    car.SetRotation(LookRotation(d));
}

// Sensor and chassis questions of the collision handler: the sensor brakes
// for what is ahead and wants no joint forces; the chassis counts fleet
// cars it touches and listens to its joints.
template <typename Car>
dcPhysicsJointForce* ForceListener(Car& car, dcPhysicsGeom* geometry, dcPhysicsGeom* other)
{
    if (geometry == car.sensorGeom.get()) {
        dcVector3 d = other->GetPosition() - car.GetPosition();
        d.Normalize();
        if (dcVec3Dot(d, car.heading) > kAheadCos)
            car.brakeTimer = 1.0f;
        return nullptr;
    }
    if (geometry == car.chassisGeom.get()) {
        if (other->GetCategoryBits() & kFleetBit)
            ++car.touchCount;
        return &car;
    }
    return nullptr;
}

// A chassis wedged between two fleet cars is pushed up and out.
template <typename Car>
void Unwedge(const Car& car, const dcPhysicsGeom* other, dcVector3& normal, float& depth)
{
    if (car.touchCount < 2 || !(other->GetCategoryBits() & kFleetBit))
        return;
    normal.x += dcRandomFloat(-1.0f, 1.0f);
    normal.y += dcRandomFloat(0.0f, 1.0f);
    normal.z *= 0.1f;
    normal.Normalize();
    depth += 10.0f;
}

// One step of driving toward the next node at the cruise speed, braking
// while the brake timer runs; `next` gives the node after one reached (or
// after the current one when there is no next).
template <typename Car, typename Next>
void Drive(Car& car, float dt, float cruiseSpeed, Next next)
{
    const dcVector3 p = car.GetPosition();
    if (!car.nextNode && car.currentNode)
        car.nextNode = next(car.currentNode);
    if (car.nextNode) {
        dcVector3 toNext = car.nextNode->position - p;
        if (toNext.LengthSq() < kArriveSq) {
            car.currentNode = car.nextNode;
            car.nextNode = next(car.currentNode);
        }
        if (car.brakeTimer < 0.0f) {
            car.speed = dcLerp(car.speed, cruiseSpeed, dt);
        } else {
            car.speed = dcLerp(car.speed, 0.0f, 5.0f * dt);
            if (car.speed < 0.1f)
                car.brakeTimer = std::min(car.brakeTimer, 0.1f);
        }
        toNext.Normalize();
        car.heading = toNext;
    } else {
        car.speed = dcLerp(car.speed, 0.0f, 5.0f * dt);
    }
    const dcQuaternion rotation = car.GetRotation();
    DriveMemo& memo = car.driveMemo;
    const dcQuaternion look = memo.look(LookRotation, car.heading);
    car.SetPlacement(p + memo.ahead(Forward, rotation) * (car.speed * dt),
                     memo.turn(dcQuaternionSlerp, rotation, look, 2.0f * dt), rotation);
    if (car.body) {
        car.body->SetLinearVel(car.heading * car.speed);
        car.body->SetAngularVel(dcVector3Zero);
    }
}

// The car's state record, node indices in the graph.
template <typename Record, typename Car>
Record MakeRecord(const Car& car, const dcNodeGraph& graph)
{
    Record r{};
    r.position = car.GetPosition();
    r.rotation = car.GetRotation();
    if (car.body) {
        r.linearVelocity = car.body->GetLinearVel();
        r.angularVelocity = car.body->GetAngularVel();
    }
    r.health = car.health;
    r.speed = car.speed;
    r.currentNode = graph.IndexOf(car.currentNode);
    r.nextNode = graph.IndexOf(car.nextNode);
    r.state = car.state;
    return r;
}

// The host's side of a step: on a host only, the record through the car's
// own message map once a second.
template <typename Car>
void SendOnTime(Car& car, float dt, int32_t messageId)
{
    if (!Hosting())
        return;
    car.sendTimer -= dt;
    if (car.sendTimer < 0.0f) {
        auto record = car.MakeRecord();
        car.HandleMessage(messageId, &record, sizeof(record), 0);
        car.sendTimer = kSendInterval;
    }
}

// The client's step after the car's own: the blend toward the host.
template <typename Car>
void BlendStep(Car& car, float dt)
{
    dcVector3 position = car.GetPosition();
    dcQuaternion rotation = car.GetRotation();
    Blend(car.positionError, car.rotationError, dt, position, rotation);
    car.SetPosition(position);
    car.SetRotation(rotation);
}

// A record that passed the shape check, applied by the client: the errors
// to work off, the body's velocities, health, speed, state and nodes (a
// car the host has between nodes keeps the node it last reached here).
template <typename Car, typename Record>
void ApplyRecord(Car& car, const Record& record, dcNodeGraph& graph)
{
    dcQuaternion target = record.rotation;
    dcQuatNormalize(target);
    const dcQuaternion now = car.GetRotation();
    car.positionError = record.position - car.GetPosition();
    car.rotationError = dcQuatMultiply({-now.x, -now.y, -now.z, now.w}, target);
    if (car.body) {
        car.body->SetLinearVel(record.linearVelocity);
        car.body->SetAngularVel(record.angularVelocity);
    }
    car.health = std::clamp(record.health, 0.0f, car.maxHealth);
    car.speed = record.speed;
    car.state = record.state;
    if (record.currentNode >= 0)
        car.currentNode = graph.Node(record.currentNode);
    car.nextNode = graph.Node(record.nextNode);
}

} // namespace dcFleetCar
