/*
 * Drives a mesh from node to node of the path graph and draws it there. Reset picks the start and
 * the first target, and Update then turns, moves, chooses the next target and eases the speed, in
 * that order. The target pointer links the two: while it is null, Update does nothing. The
 * visibility test and the drawing share WorldMatrix, so the tested box matches the drawn mesh.
 */
#include "game/world/dcDecoObject.h"

#include "engine/core/dcEngineMessages.h"
#include "engine/core/dcLogger.h"
#include "engine/core/dcMathUtil.h"
#include "engine/core/dcScene.h"
#include "engine/render/dcMesh.h"
#include "game/world/dcPathGraph.h"
#include "game/world/dcWorldObject.h"

#include <algorithm>
#include <cstdlib>

DC_DEFINE_ENTITY(dcDecoObject, dcEntity)

namespace {

// Shares of the remaining difference closed per second, clamped to one step: at dt 0.02 a step
// closes 10% of the turn and 5% of the speed gap.
constexpr float kTurnRate = 5.0f;
constexpr float kSpeedRate = 2.5f;
constexpr float kPi = 3.1415927f;
// Seen no farther than this share of the far distance.
constexpr float kDrawShare = 0.25f;

} // namespace

dcDecoObject::dcDecoObject()
{
    DC_MESSAGE(dcMsgGameReset, Reset);
    DC_MESSAGE(dcMsgSceneAdd, OnSceneAdd);
    DC_MESSAGE(dcMsgSceneDel, OnSceneDel);
    DC_MESSAGE(dcMsgUpdate, Update);
    DC_MESSAGE(dcMsgVisTest, OnVisTest);
    DC_MESSAGE(dcMsgRender, OnRender);
}

dcDecoObject::~dcDecoObject() = default;

void dcDecoObject::SetMesh(std::unique_ptr<dcMesh> mesh)
{
    m_mesh = std::move(mesh);
}

// Needs a target, which callers ensure. With no direction to face, the present rotation is kept.
dcQuaternion dcDecoObject::LookAtTarget() const
{
    const dcVector3 direction = dcVec3Normalize(m_target->position - position);
    if (direction.LengthSq() == 0.0f)
        return rotation;
    dcMatrix m = dcMatrixIdentity;
    dcMatrixLookDirection(m, direction);
    return dcQuatFromMatrix(m);
}

void dcDecoObject::Reset()
{
    speed = 0.0f;
    dcPathGraph& graph = dcGetPathGraph();
    dcPathNode* start = path.size() >= 2 ? graph.Node(path[0]) : nullptr;
    dcPathNode* first = path.size() >= 2 ? graph.Node(path[1]) : nullptr;
    if (!start || !first) {
        // Such a decoration is not meant to move; it is not to read outside
        // the graph either.
        if (!m_reportedPath) {
            dcLogger::Print(dcGetLogger(), "dcDecoObject: its path is not in the path graph (%d nodes)",
                            graph.Count());
            m_reportedPath = true;
        }
        m_target = nullptr;
        return;
    }
    // Position and target must both be set before LookAtTarget, which reads them.
    position = start->position;
    m_target = first;
    rotation = LookAtTarget();
}

void dcDecoObject::OnSceneAdd()
{
    Reset();
}

void dcDecoObject::OnSceneDel()
{
}

void dcDecoObject::Update(float* dtp)
{
    if (!m_target)
        return;
    const float dt = dtp ? *dtp : 0.0f;
    rotation = dcQuaternionSlerp(rotation, LookAtTarget(), std::clamp(kTurnRate * dt, 0.0f, 1.0f));
    const dcMatrix turn = dcQuatToMatrix(rotation);
    // Motion follows the facing, not the straight line to the target, so the path curves while the
    // turn catches up.
    const dcVector3 forward = {turn(2, 0), turn(2, 1), turn(2, 2)};
    position += forward * (speed * dt);

    const float distanceSq = (m_target->position - position).LengthSq();
    // Measured against a squared distance: at speed 50, with a smaller mesh term, a node counts as
    // reached within 10 units.
    const float reach = std::max(m_mesh ? m_mesh->GetHalfExtents().LengthSq() : 0.0f, 2.0f * speed);
    if (distanceSq < reach) {
        const int32_t links = static_cast<int32_t>(m_target->links.size());
        if (links > 0) {
            m_target = m_target->links[static_cast<size_t>(std::rand() % links)];
        } else {
            // Reset may clear the target, which the speed step below would then read.
            Reset();
            if (!m_target)
                return;
        }
    }
    // Eases toward the new target's speed if one was just chosen: from 0 toward 20 at dt 0.04
    // gives 2.
    speed += std::clamp(kSpeedRate * dt, 0.0f, 1.0f) * (m_target->speed - speed);
}

dcMatrix dcDecoObject::WorldMatrix() const
{
    return dcMatrixFromAxisAngle({0.0f, 1.0f, 0.0f}, kPi, dcVector3Zero) * dcPlacingMatrix(position, rotation);
}

void dcDecoObject::OnVisTest(dcVisTestParams* params)
{
    if (!params || !params->camera)
        return;
    const dcCamera* camera = params->camera;
    // A far plane of 4000 gives a reach of 1000.
    const float reach = kDrawShare * camera->GetFarPlane();
    if ((position - camera->GetPosition()).LengthSq() > reach * reach)
        return;
    const dcBox local = m_mesh ? dcBox{m_mesh->GetCentre(), m_mesh->GetHalfExtents()} : dcBox{dcVector3Zero, dcVector3Zero};
    params->visible = camera->IsBoxVisible(dcTransformBox(local, WorldMatrix())) ? 1 : 0;
}

void dcDecoObject::OnRender(dcRenderParams* params)
{
    if (params && m_mesh)
        m_mesh->Draw(WorldMatrix(), params->pass);
}
