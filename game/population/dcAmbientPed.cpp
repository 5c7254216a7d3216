/*
 * Pedestrians that react to cabs and to blows. A touch by a cab's look-ahead sphere reaches
 * FearCab, which builds up fear over the steps and, once it is above zero, makes the pedestrian
 * flee to a far node, turn back or cower. Damage leads to the same choices without waiting for
 * fear. The second class begins in its show state and cowers whenever no far node is found.
 */
#include "game/population/dcAmbientPed.h"

#include "engine/core/dcMathUtil.h"
#include "engine/core/dcMatrix.h"
#include "engine/physics/dcPhysicsGeom.h"
#include "engine/physics/dcPhysicsShapes.h"
#include "engine/physics/dcPhysicsWorld.h"
#include "engine/render/dcSkeleton.h"
#include "game/population/dcPedType.h"
#include "game/world/dcPedGraph.h"

#include <algorithm>
#include <cstdlib>

DC_DEFINE_ENTITY(dcAmbientPed, dcSmartPed)
DC_DEFINE_ENTITY(dcHookerPed, dcAmbientPed)

namespace {

constexpr float kRingInner = 100.0f;
constexpr float kRingOuter = 1000.0f;

bool Frightened(int32_t state)
{
    // The states in which a cab or a blow can still change what it does.
    return state == dcSmartPed::kIdle || state == dcSmartPed::kWalk || state == dcSmartPed::kRun ||
           state == dcSmartPed::kCower || state == dcSmartPed::kShow;
}

} // namespace

dcAmbientPed::dcAmbientPed(dcPedType* type)
{
    dcAmbientPed::Setup(type);
}

void dcAmbientPed::Setup(dcPedType* type)
{
    dcSmartPed::Setup(type);
    SetFlags(GetFlags() | kGeometryCollision);
    if (type && m_skeleton)
        if (dcAnimation* pray = type->GetClip(dcPedType::kPray))
            m_skeleton->AddAnimation(pray);
    arrivalFactor = 5.0f;
    cowers = 0;
    // Even odds. When set, the threat of a cowering pedestrian follows the cab even before fear is
    // above zero.
    facesThreat = (std::rand() % 2) == 0 ? 1 : 0;
}

void dcAmbientPed::SetState(int32_t s)
{
    if (s != kCower) {
        dcSmartPed::SetState(s);
        return;
    }
    state = s;
    Cry(dcPedType::kPraySound, 0.1f, 0.5f);
    if (m_type && m_skeleton)
        if (dcAnimation* pray = m_type->GetClip(dcPedType::kPray))
            m_skeleton->PlayAnimation(pray, 0.0f, -1, 0.25f, 1.0f);
}

void dcAmbientPed::Calm()
{
    // Fear grows by the step time, so a start of -0.5 takes about half a second of contact to
    // overcome. A draw of exactly 0 becomes -1, which keeps the start below zero.
    fear = dcRandomFloat(-1.0f, 0.0f);
    if (fear >= 0.0f)
        fear = -1.0f;
    fleeCount = 0;
}

void dcAmbientPed::OnSceneAdd(dcEntity** self)
{
    dcSmartPed::OnSceneAdd(self);
    Calm();
    // Once more at a fresh point of the segment, as the base placed it.
    PlaceOnSegment();
}

void dcAmbientPed::FaceThreat(float dt)
{
    if (state != kCower)
        return;
    const dcQuaternion target = Facing(threat - GetPosition(), true);
    // Covers a share of the remaining turn: 0.3 of it at dt 0.1. The clamp stops a step longer
    // than a third of a second from overshooting.
    SetRotation(dcQuaternionSlerp(GetRotation(), target, std::clamp(3.0f * dt, 0.0f, 1.0f)));
}

void dcAmbientPed::Update(float* dt)
{
    dcSmartPed::Update(dt);
    FaceThreat(dt ? *dt : 0.0f);
}

dcPedNode* dcAmbientPed::FarNode() const
{
    dcPedGraph& graph = dcGetPedGraph();
    // The ring takes squared distances.
    const dcSpawnRing ring = {GetPosition(), kRingOuter * kRingOuter, kRingInner * kRingInner};
    dcPedNode* node = graph.Node(graph.FindNodeInRing(ring, false));
    // There is no second search: a pick equal to fromNode counts as none, so callers need a
    // fallback.
    return node && node != fromNode ? node : nullptr;
}

void dcAmbientPed::FleeTo(dcPedNode* node)
{
    // fromNode stays, so a later TurnBack leads to the node it came from before the flight. Only
    // flights made here raise fleeCount.
    toNode = node;
    StartFalling();
    SetState(kRun);
    ++fleeCount;
}

void dcAmbientPed::TurnBack()
{
    std::swap(fromNode, toNode);
    StartFalling();
    SetState(kRun);
}

bool dcAmbientPed::OnGeometryCollision(dcPhysicsGeom*, dcPhysicsGeom* other)
{
    // The question only lets the pedestrian notice a cab; the pair goes on,
    // so the ground still holds it up while it runs.
    if (other && (other->GetCategoryBits() & kLookAheadBit))
        FearCab(other->GetPosition());
    return false;
}

void dcAmbientPed::FearCab(const dcVector3& car)
{
    // Without a path there is nowhere to run or turn back to.
    if (!toNode || !Frightened(state))
        return;
    dcPhysicsWorld* world = GamePhysics();
    fear += world ? world->GetLastStepTime() : 0.0f;
    if (state == kCower && facesThreat)
        threat = car;
    if (!(fear > 0.0f))
        return;
    // The test is strict: it gives up after kMaxFlights + 1 flights, even with cowers at 0.
    if (fleeCount > kMaxFlights) {
        threat = car;
        SetState(kCower);
        return;
    }
    const dcVector3 foot = GetPosition();
    const dcVector3 a = dcVec3Normalize(car - foot);
    const dcVector3 b = dcVec3Normalize(toNode->position - foot);
    // Both vectors have length one, so the dot product is the cosine of the angle between cab and
    // goal. At 0.2 or less the goal lies at least about 78 degrees away from the cab, and a runner
    // keeps its course; a cab straight ahead gives 1 and forces a new choice.
    if (dcVec3Dot(a, b) <= 0.2f && state == kRun) {
        StartFalling();
        return;
    }
    // With cowers set it always searches; the others skip the search one time in five and turn
    // back.
    const bool searches = cowers || (std::rand() % 5) != 0;
    if (searches)
        if (dcPedNode* node = FarNode()) {
            FleeTo(node);
            return;
        }
    if (cowers) {
        threat = car;
        SetState(kCower);
    } else {
        TurnBack();
    }
}

void dcAmbientPed::OnDamage(dcDamageMessage* damage)
{
    dcSmartPed::OnDamage(damage);
    // Tested after the base has handled the damage, since that may have changed the state.
    if (!Frightened(state))
        return;
    Cry(dcPedType::kHit, 0.1f, 0.2f);
    if ((std::rand() % 5) != 0)
        if (dcPedNode* node = FarNode()) {
            FleeTo(node);
            return;
        }
    if (cowers)
        SetState(kCower);
    else if (toNode)
        TurnBack();
}

void dcAmbientPed::OnGroundContact(const dcVector3& normal, float)
{
    // A normal this close to level belongs to a nearly upright surface, such as a wall, so it
    // heads for another node without changing state.
    if (normal.y > -0.1f && normal.y < 0.1f)
        if (dcPedNode* node = FarNode())
            toNode = node;
}

dcHookerPed::dcHookerPed(dcPedType* type)
{
    dcHookerPed::Setup(type);
}

void dcHookerPed::Setup(dcPedType* type)
{
    dcAmbientPed::Setup(type);
    if (type && m_skeleton)
        for (dcPedType::Clip c : {dcPedType::kShow1, dcPedType::kShow2})
            if (dcAnimation* clip = type->GetClip(c))
                m_skeleton->AddAnimation(clip);
    // Has to follow the base's Setup, which sets it to 0.
    cowers = 1;
}

void dcHookerPed::OnSceneAdd(dcEntity** self)
{
    dcAmbientPed::OnSceneAdd(self);
    // Set after the base has placed and calmed it, and directly, so SetState does not run.
    state = kShow;
    if (m_type && m_skeleton)
        if (dcAnimation* show = m_type->GetClip(dcPedType::kShow1))
            m_skeleton->PlayAnimation(show, 0.0f, -1, 0.25f, 1.0f);
}
