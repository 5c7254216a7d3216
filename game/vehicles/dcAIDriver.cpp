/*
 * Once per update message the driver picks a target from its candidates, chooses an aim on the
 * road or on that target, and turns the aim into steer, pedals, boost and weapon calls on its car.
 * Target runs first and its answer decides between the chase and FollowRoad; TurnAssist, Stuck and
 * Weapons then finish the step. A car must be assigned before the first step, because a driver
 * without one destroys itself. The node pointers, the ring of visited nodes and the timers are
 * members that carry over from step to step.
 */
#include "game/vehicles/dcAIDriver.h"

#include "engine/core/dcEngineMessages.h"
#include "engine/core/dcMathUtil.h"
#include "engine/core/dcMatrix.h"
#include "engine/core/dcScene.h"
#include "engine/physics/dcPhysicsBody.h"
#include "engine/runtime/dcEngine.h"
#include "game/script/dcEntityQuery.h"
#include "game/vehicles/dcCar.h"
#include "game/services/dcGameMode.h"
#include "game/world/dcHitRay.h"
#include "game/world/dcNodeGraph.h"
#include "game/layer/dcPlayer.h"
#include "game/world/dcWorldMessages.h"

#include <algorithm>
#include <cmath>

DC_DEFINE_ENTITY(dcAIDriver, dcDriver)

namespace {

constexpr float kAISightRange = 50000.0f;
constexpr float kAIFastHit = 400.0f;

// The rows of the car's rotation matrix are its axes in the world: row 0 the side, row 1 up, row 2
// the back, since the car drives toward its local -z.
dcVector3 AIRow(const dcMatrix& m, int32_t row)
{
    return {m(row, 0), m(row, 1), m(row, 2)};
}

void AISetRow(dcMatrix& m, int32_t row, const dcVector3& v)
{
    m(row, 0) = v.x;
    m(row, 1) = v.y;
    m(row, 2) = v.z;
}

float AISign(float v)
{
    return v < 0.0f ? -1.0f : v > 0.0f ? 1.0f : 0.0f;
}

float AIChassisSpeed(const dcCar& car)
{
    const dcPhysicsBody* chassis = car.GetChassis();
    return chassis ? chassis->GetLinearVel().Length() : 0.0f;
}

// The steer for an aim seen along the car's forward (a) and side (b) axes,
// a > 0 lying behind: full lock by the side there, half the side ahead.
float AISteerFor(float a, float b)
{
    if (a >= 0.0f && a <= 1.0f && b >= 0.0f && b <= 1.0f)
        return 1.0f;
    if (a >= -1.0f && a <= 0.0f && b >= -1.0f && b <= 1.0f)
        return 0.5f * b;
    if (a >= 0.0f && a <= 1.0f && b >= -1.0f && b <= 0.0f)
        return -1.0f;
    return 0.0f;
}

} // namespace

dcAIWeaponServices& dcGetAIWeaponServices()
{
    // One table shared by the drivers, built on the first call. Its entries are null until
    // installed, so callers test an entry before they call it.
    static dcAIWeaponServices services;
    return services;
}

dcAIDriver::dcAIDriver()
{
    DC_MESSAGE(dcMsgSceneDel, OnSceneDel);
    DC_MESSAGE(dcMsgUpdate, OnUpdate);
}

dcAIDriver::~dcAIDriver()
{
    DestroyPlayer();
}

// The player is made once: m_madePlayer keeps a second call from making another. Without a scene,
// or when the scene refuses the player, the id stays 0 and a later call tries again.
void dcAIDriver::AssignCar(dcCar* car)
{
    dcScene* scene = LookupScene();
    if (car && m_madePlayer == 0 && scene) {
        auto* player = new dcPlayer;
        if (scene->Add(player)) {
            m_madePlayer = player->GetInstanceId();
            m_player = player;
            m_playerId = m_madePlayer;
        } else {
            delete player;
        }
    }
    // m_player and m_playerId are already set when the base class takes the car.
    dcDriver::AssignCar(car);
    // dcCar::Setup clears this flag, so a car has to be set up before it is assigned.
    if (car)
        car->flags |= dcCar::kComputerDriven;
}

void dcAIDriver::OnSceneDel(void*)
{
    DestroyPlayer();
}

void dcAIDriver::DestroyPlayer()
{
    // The id is cleared before the player is destroyed, so a repeated call, such as the
    // destructor's after OnSceneDel, returns at once.
    const int32_t id = m_madePlayer;
    m_madePlayer = 0;
    if (id == 0)
        return;
    dcScene* scene = LookupScene();
    if (dcEntity* player = scene ? scene->Find(id) : nullptr) {
        // The player takes the car it still holds with it, so that a script
        // reload removes the cars its makers filled; a driver released from
        // its car first (AssignCar with none) leaves the car in the world.
        player->Destroy();
    }
    if (m_playerId == id) {
        m_playerId = 0;
        m_player = nullptr;
    }
}

// ------------------------------------------------------------ the road

void dcAIDriver::RepickNodes(bool allowSkip)
{
    graph = &dcGetRoadGraph();
    // Refilled rather than emptied: FollowRoad writes by index and needs the vector to keep its
    // kHistory entries.
    std::fill(history.begin(), history.end(), nullptr);
    historyIndex = 0;
    currentNode = nextNode = nullptr;
    dcCar* car = GetCar();
    if (!car)
        return;
    // Either node may end up null, with no car or nothing found. Update then skips the road and
    // chases a target directly, or leaves the controls cleared.
    currentNode = graph->Node(graph->FindNearestNode(car->GetPosition(), allowSkip, false));
    nextNode = currentNode ? currentNode->RandomNeighbour(nullptr, true, true) : nullptr;
}

void dcAIDriver::StartAtNearestNode()
{
    RepickNodes(true);
}

void dcAIDriver::PlaceAt(const dcVector3& position, const dcQuaternion& orientation)
{
    StartAtNearestNode();
    if (GetCar())
        PlaceCar(position + dcVector3{0.0f, 10.0f, 0.0f}, orientation);
}

void dcAIDriver::OnCarHit(dcCar& car)
{
    // A chase of a nearly standing target can shorten this pause, since Update writes 0.5 to the
    // same timer.
    if (AIChassisSpeed(car) > kAIFastHit)
        assistTimer = 1.0f;
}

// ------------------------------------------------------------ the step

void dcAIDriver::OnUpdate(float* dt, int32_t size, int32_t)
{
    // A step that is not finite would stay in the timers it is added to, so it is dropped here.
    if (dt && size >= static_cast<int32_t>(sizeof(float)) && std::isfinite(*dt))
        Update(*dt);
}

bool dcAIDriver::Target(const dcVector3& p, dcTargetInfo& info)
{
    dcScene* scene = LookupScene();
    // A dcCar reports its health in a, so 0 means a wreck. Distance is not tested for a target
    // already held, only for a new choice.
    if (targetId != 0 && (!dcSendTargetQuery(scene, targetId, &info) || info.a == 0.0f))
        targetId = 0;
    if (targetId == 0) {
        // The last candidate that answers alive and near enough.
        for (int32_t id : candidates) {
            dcTargetInfo candidate;
            if (dcSendTargetQuery(scene, id, &candidate) && candidate.a != 0.0f &&
                (candidate.position - p).LengthSq() < kFarthestTargetSq)
                targetId = id;
        }
        // The search filled a separate record, so info still holds the dropped target's answer or
        // nothing; it is cleared and asked again for the one chosen.
        info = dcTargetInfo();
        if (targetId != 0 && !dcSendTargetQuery(scene, targetId, &info))
            targetId = 0;
    }
    return targetId != 0;
}

void dcAIDriver::Update(float dt)
{
    if (!GetScene())
        return;
    dcCar* car = GetCar();
    if (!car) {
        Destroy();
        return;
    }
    if (dcPlayer* player = GetPlayer(); player && player->IsDead())
        return;
    // The code below sets either the throttle or the brake, so last step's value of the other must
    // go first.
    car->ClearControls();
    if (const dcGameMode* game = dcGetGameMode(); game && game->stop) {
        car->SetBrake(1.0f);
        return;
    }
    const dcVector3 p = car->GetPosition();
    dcTargetInfo target;
    bool hasTarget = Target(p, target);
    const dcMatrix r = dcQuatToMatrix(car->GetRotation());
    const float speed = AIChassisSpeed(*car);
    // Besides the aim distance this serves as the speed in the tests below, capped at 500: a car
    // at 800 counts as 500, and the boost then needs a target faster than 625.
    const float lookAhead = std::min(speed, kLookAhead);
    const dcAIWeaponServices& weapons = dcGetAIWeaponServices();
    // With grenades the car keeps to the road instead of chasing. targetId stays set, so Weapons
    // still runs and can throw at a pursuer.
    if (mode == 1 && car->weapon && weapons.typeCode && weapons.typeCode(car->weapon) == kGrenades)
        hasTarget = false;

    // The aim.
    dcVector3 aim;
    // Two equal nodes would give a segment of length zero and a division by zero in t.
    if (currentNode && nextNode && currentNode != nextNode) {
        const dcVector3 s = nextNode->position - currentNode->position;
        // The car's place along the segment, held to its ends: with nodes at x = 0 and 100, a car
        // at 30 gives 0.3, one at 130 gives 1.
        const float t = std::clamp(dcVec3Dot(p - currentNode->position, s) / dcVec3Dot(s, s), 0.0f, 1.0f);
        const dcVector3 closest = currentNode->position + s * t;
        if ((p - closest).LengthSq() > kOffRoadSq)
            aim = closest + dcVec3Normalize(s) * lookAhead;
        else
            aim = nextNode->position;
        if (hasTarget) {
            const float distance = (target.position - p).Length();
            // Close targets are chased without a sight test: at speed 200 that covers distances
            // below 200.
            if (speed * 0.5f + 100.0f > distance) {
                chasing = 1;
            } else if (!target.geometry) {
                chasing = 1;
            } else {
                // The ray is cast again after 0.1 to 0.2 s; in between, chasing keeps the last
                // answer.
                sightTimer -= dt;
                if (sightTimer < 0.0f) {
                    dcHitRay& ray = dcGetHitRay();
                    ray.ignored = car->GetChassisGeometry();
                    ray.target = target.geometry;
                    ray.Set(p, dcVec3Normalize(target.position - p));
                    chasing = ray.CanSeeTarget(false, kAISightRange) ? 1 : 0;
                    // The ray object is shared, so the geometries set for this test must not stay
                    // for its next user.
                    ray.ignored = ray.target = nullptr;
                    sightTimer = dcRandomFloat(0.1f, 0.2f);
                }
            }
            if (chasing)
                aim = target.position;
        } else {
            chasing = 0;
        }
    } else if (hasTarget) {
        chasing = 1;
        aim = target.position;
    } else {
        // Nothing to aim at: the controls stay cleared, and the stuck and weapon timers do not
        // run.
        return;
    }

    // The steer: the car drives toward its local -z.
    const dcVector3 d = dcVec3Normalize(p - aim);
    const dcVector3 forward = AIRow(r, 2) * -1.0f;
    const dcVector3 side = AIRow(r, 0);
    float steer = AISteerFor(dcVec3Dot(forward, d), dcVec3Dot(side, d));
    if (car->gear == -1)
        steer = 0.0f;
    // The root strengthens small corrections, 0.04 becoming 0.2, and the sign is put back because
    // the root is taken of the size alone.
    steer = AISign(steer) * std::sqrt(std::fabs(steer));

    // The road ahead, or the chase's boost through the boost's own start
    // and stop: an empty store or a run still cooling down refuses, as it
    // does the player's button.
    if (!chasing) {
        car->GetBoost()->Stop();
        FollowRoad(lookAhead, p);
    } else {
        const float targetSpeed = target.velocity.Length();
        if (lookAhead > 300.0f && targetSpeed < 50.0f)
            assistTimer = 0.5f;
        if (targetSpeed > 1.25f * lookAhead) {
            car->GetBoost()->Start();
            // The timer restarts while the target outruns the car, so the boost is stopped only
            // after more than a second without that.
            boostTimer = 0.0f;
        } else if (boostTimer > 1.0f) {
            car->GetBoost()->Stop();
        }
    }
    boostTimer += dt;

    assistTimer -= dt;
    if (assistTimer < 0.0f)
        TurnAssist(*car, d, dt);

    // The pedals.
    bool braking = false;
    if (lookAhead < 150.0f || chasing) {
        car->SetThrottle(1.0f);
    } else if (std::fabs(steer) >= 0.6f && lookAhead >= 250.0f) {
        // The brake builds up gradually: from 0 with steps of 0.02 s it goes to 0.02, then about
        // 0.04.
        brakeRamp = dcLerp(brakeRamp, 1.0f, dt);
        car->SetBrake(brakeRamp);
        braking = true;
    } else {
        car->SetThrottle(1.0f - std::fabs(steer));
    }
    car->SetSteerInput(steer);
    if (!braking)
        brakeRamp = dcLerp(brakeRamp, 0.0f, 4.0f * dt);

    Stuck(*car, lookAhead, dt);
    // Tests targetId, not hasTarget, which the grenade rule above may have cleared.
    if (targetId != 0)
        Weapons(*car, target);
}

void dcAIDriver::FollowRoad(float lookAhead, const dcVector3& p)
{
    // Ten nodes a step at most, and never more than the graph holds: on
    // links that go round on one spot the walk would only come back.
    const int32_t most = graph ? std::min(10, graph->Count()) : 10;
    // A node counts as reached from farther away at speed: at 400 units per second, within 300
    // units.
    for (int32_t i = 0; i < most && nextNode && (nextNode->position - p).Length() < 0.75f * lookAhead; ++i) {
        // The ring holds the last 20 nodes left behind, which the choice of the next one avoids.
        history[static_cast<size_t>(historyIndex)] = currentNode;
        historyIndex = (historyIndex + 1) % kHistory;
        if (dcGraphNode* n = nextNode->RandomNeighbourExcept(history, true, true)) {
            currentNode = nextNode;
            nextNode = n;
        } else {
            // With no neighbour left to take, the route starts again at the nearest node with an
            // empty history, so it may turn back.
            RepickNodes(false);
        }
    }
}

void dcAIDriver::TurnAssist(dcCar& car, const dcVector3& d, float dt)
{
    const dcMatrix r = dcQuatToMatrix(car.GetRotation());
    const dcVector3 up = AIRow(r, 1);
    const dcVector3 across = dcVec3Cross(up, d);
    // d without its part along up: the car's forward axis (its -z) points
    // at the aim.
    const dcVector3 level = dcVec3Cross(across, up);
    dcMatrix frame = dcMatrixIdentity;
    AISetRow(frame, 0, across);
    AISetRow(frame, 1, up);
    AISetRow(frame, 2, level);
    // Each step covers 2 * dt of the remaining turn, 2 percent at 0.01 s. Reorient leaves the
    // velocities alone, which are bent separately below.
    car.Reorient(dcQuaternionSlerp(car.GetRotation(), dcQuatFromMatrix(frame), 2.0f * dt));
    const dcVector3 toward = level * -1.0f;
    if (dcPhysicsBody* chassis = car.GetChassis()) {
        const dcVector3 v = chassis->GetLinearVel();
        chassis->SetLinearVel(dcVec3Lerp(v, toward * v.Length(), 2.0f * dt));
    }
    // The wheels are bodies of their own, so their velocities are bent along with the chassis's.
    for (int32_t i = 0; i < 4; ++i)
        if (dcPhysicsBody* wheel = car.GetWheelBody(i)) {
            const dcVector3 v = wheel->GetLinearVel();
            wheel->SetLinearVel(dcVec3Lerp(v, toward * v.Length(), 2.0f * dt));
        }
}

void dcAIDriver::Stuck(dcCar& car, float lookAhead, float dt)
{
    // Slow moments add up: the time is not reset while the car moves. The
    // gear is written directly, without the gear's sound.
    if (car.gear > 0) {
        if (lookAhead < kStuckSpeed)
            stuckTime += dt;
        if (stuckTime > kStuckTime) {
            car.gear = -1;
            stuckTime = 0.0f;
            RepickNodes(false);
        }
    } else {
        // Reversing is timed whatever the speed: after a little over 2 s the car goes forward
        // again on freshly picked nodes.
        stuckTime += dt;
        if (stuckTime > kStuckTime) {
            car.gear = 1;
            stuckTime = 0.0f;
            RepickNodes(false);
        }
    }
}

void dcAIDriver::Weapons(dcCar& car, const dcTargetInfo& target)
{
    const dcAIWeaponServices& s = dcGetAIWeaponServices();
    if (car.health == 0.0f || !car.weapon || !s.typeCode)
        return;
    // This clock runs on the engine's frame time, not the step's dt, and advances even while the
    // target is out of range.
    weaponTimer += dcGetEngine()->GetFrameTime();
    const dcVector3 p = car.GetPosition();
    const dcVector3 h = {target.position.x - p.x, 0.0f, target.position.z - p.z};
    const float range = h.Length();
    const dcMatrix r = dcQuatToMatrix(car.GetRotation());
    dcVector3 forward = AIRow(r, 2) * -1.0f;
    forward.y = 0.0f;
    // About the cosine between heading and target on the ground plane: near 1 ahead, near -1
    // behind. At range 0 there is no direction, and c = 0 passes neither kind of test.
    const float c = range > 0.0f ? dcVec3Dot(forward, h * (1.0f / range)) : 0.0f;
    const int32_t type = s.typeCode(car.weapon);
    if (range >= kWeaponRange) {
        // Fire is a held input, so it has to be released when the target leaves the range.
        if (type == kMinigun && s.minigunInput)
            s.minigunInput(car.weapon, false);
        return;
    }
    switch (type) {
    case kFlamer:
        if (range < 300.0f && s.fireFlamer)
            s.fireFlamer(car.weapon);
        break;
    case kGrenades: {
        const float ownSpeed = AIChassisSpeed(car);
        if (c < -0.8f && ownSpeed > 100.0f && range > 150.0f && weaponTimer > 10.0f && s.throwGrenade) {
            const float targetSpeed = target.velocity.Length();
            // The time the target needs to reach the car's present place: 600 units at 200 per
            // second gives 3 s. A standing target gives 10.
            const float seconds = targetSpeed > 0.0f ? range / targetSpeed : 10.0f;
            s.throwGrenade(car.weapon, std::clamp(seconds, 1.0f, 10.0f));
            weaponTimer = 0.0f;
        }
        break;
    }
    case kMinigun:
        // Bursts of up to 3 s at a target about 25 degrees ahead or less,
        // then 3 s of rest.
        if (weaponTimer > 0.0f && weaponTimer < kBurst) {
            if (s.minigunInput)
                s.minigunInput(car.weapon, c > 0.9f);
        } else {
            // From -3 the timer needs 3 s to climb above 0, which is the rest between bursts.
            if (weaponTimer > 0.0f)
                weaponTimer = -kBurst;
            if (s.minigunInput)
                s.minigunInput(car.weapon, false);
        }
        break;
    case kMissile:
        if (c > 0.9f && weaponTimer > 3.0f && s.fireMissile) {
            s.fireMissile(car.weapon, target.geometry);
            weaponTimer = 0.0f;
        }
        break;
    case kRockets:
        if (c > 0.9f && weaponTimer > 3.0f && s.fireRocket) {
            s.fireRocket(car.weapon);
            weaponTimer = 0.0f;
        }
        break;
    default:
        break;
    }
}
