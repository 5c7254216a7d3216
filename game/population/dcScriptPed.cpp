/*
 * Runs a pedestrian on script commands by giving it a private two-point path instead of the city's
 * graph. Spawn sets the pose and the path and enters the scene; each Update then moves the end
 * point to the target's current position before the base class takes its walking step. Messages
 * change the state, start clips, and report the pose, box and health.
 */
#include "game/population/dcScriptPed.h"

#include "engine/core/dcEngineMessages.h"
#include "engine/core/dcLogger.h"
#include "engine/core/dcMathUtil.h"
#include "engine/core/dcScene.h"
#include "engine/physics/dcPhysicsShapes.h"
#include "engine/render/dcSkeleton.h"
#include "game/population/dcPedType.h"
#include "game/script/dcEntityQuery.h"
#include "game/vehicles/dcCar.h"
#include "game/services/dcFrontEndServices.h"
#include "game/layer/dcGameLayer.h"

#include <algorithm>
#include <cstdlib>

DC_DEFINE_ENTITY(dcScriptPed, dcAmbientPed)

dcScriptPed::dcScriptPed(dcPedType* type)
{
    DC_MESSAGE(dcMsgPedScript, OnPedScript);
    DC_MESSAGE(dcMsgOrientation, OnOrientation);
    DC_MESSAGE(dcMsgGetGeometry, OnGetGeometry);
    DC_MESSAGE(dcMsgTargetMessage, OnTargetMessage);
    DC_MESSAGE(dcMsgAddEntityListener, OnAddListener);
    DC_MESSAGE(dcMsgDelEntityListener, OnDelListener);
    // A camera that follows it keeps its own mode.
    DC_MESSAGE(dcMsgCamModeOverride, OnCamNothing);
    DC_MESSAGE(dcMsgCamMode, OnCamNothing);
    // The base constructor is given no type, so the skeleton and the box size are set up here.
    dcAmbientPed::Setup(type);
    facesThreat = (std::rand() % 2) == 0 ? 1 : 0;
}

// The skeleton refers to the clips kept here: it goes first.
dcScriptPed::~dcScriptPed()
{
    // Without this the clips, members of this class, would be destroyed before the skeleton, which
    // is a member of a base class.
    m_skeleton.reset();
}

// Cry takes its volume from this group, so these cries follow the sound effects instead of the
// pedestrian group.
dcVolumeGroup* dcScriptPed::CryGroup() const
{
    return dcGetSoundEffectsGroup();
}

bool dcScriptPed::Spawn(const dcVector3& at, const dcQuaternion& facing, int32_t target)
{
    SetFootPoint(at);
    SetRotation(facing);
    targetId = target;
    fromNode = &startPoint;
    // Cleared so that spawning again does not list the end point twice.
    startPoint.links.clear();
    // The path starts where the script put the pedestrian and ends where the
    // target is now: entering the scene places it between the two.
    startPoint.position = at;
    endPoint.position = at;
    if (target != 0) {
        startPoint.links.push_back(&endPoint);
        toNode = &endPoint;
        // Assigned directly, as SetState would already start a clip before the pedestrian is in
        // the scene.
        state = kWalk;
    } else {
        // Without a target node PlaceOnSegment returns early, so the pose given by the script
        // stands.
        toNode = nullptr;
        state = kIdle;
    }
    dcGameLayer* layer = dcGameLayer::Get();
    dcScene* scene = layer ? layer->GetScene() : nullptr;
    if (!scene) {
        dcLogger::Print(dcGetLogger(), "dcScriptPed: no game scene to spawn in");
        return false;
    }
    // A target that does not answer leaves the end where the pedestrian
    // stands.
    TargetPosition(scene, endPoint.position);
    return scene->Add(this);
}

// Calls the version of dcSmartPed directly, past the parent class dcAmbientPed; Update does the
// same.
void dcScriptPed::OnSceneAdd(dcEntity** self)
{
    dcSmartPed::OnSceneAdd(self);
    Calm();
}

void dcScriptPed::Keep(const std::shared_ptr<dcAnimation>& clip)
{
    // The same clip handed over twice is held once, and null is ignored.
    if (clip && std::find(m_clips.begin(), m_clips.end(), clip) == m_clips.end())
        m_clips.push_back(clip);
}

bool dcScriptPed::TargetPosition(dcScene* scene, dcVector3& out) const
{
    dcOrientationReply reply;
    if (!dcSendOrientationQuery(scene, targetId, &reply))
        return false;
    out = reply.position;
    return true;
}

void dcScriptPed::Update(float* dt)
{
    // Unanswered, the last known place stands.
    TargetPosition(GetScene(), endPoint.position);
    FaceThreat(dt ? *dt : 0.0f);
    dcSmartPed::Update(dt);
}

dcHandled dcScriptPed::OnPedScript(dcPedScriptMessage* m, int32_t size, int32_t)
{
    if (!m || size < static_cast<int32_t>(sizeof(dcPedScriptMessage)))
        return dcHandled::No;
    scriptCode = m->state;
    // Commands are not state numbers: command 3 selects state 6 (kHold), while command 6 selects
    // state 9 (kCower). An unlisted command leaves the state alone but is still recorded, and its
    // clip still plays.
    switch (m->state) {
    case 0:
    case 2:
        SetState(m->state);
        break;
    case 1:
        SetState(kWalk);
        break;
    case 3:
        SetState(kHold);
        break;
    case 6:
        SetState(kCower);
        break;
    default:
        break;
    }
    // Played after SetState, so the script's clip replaces the one the new state started. Hold and
    // cower start none of their own, so without a clip here the running one goes on.
    if (m->animation && m_skeleton)
        m_skeleton->PlayAnimation(m->animation, 0.0f, -1, 1.0f, 1.0f);
    return dcHandled::Yes;
}

dcHandled dcScriptPed::OnOrientation(dcOrientationReply* r, int32_t size, int32_t)
{
    if (!r || size < static_cast<int32_t>(sizeof(dcOrientationReply)))
        return dcHandled::No;
    r->position = GetPosition();
    r->orientation = GetRotation();
    return dcHandled::Yes;
}

dcHandled dcScriptPed::OnGetGeometry(dcPhysicsGeom** out, int32_t size, int32_t)
{
    if (!out || size < static_cast<int32_t>(sizeof(*out)))
        return dcHandled::No;
    *out = m_box.get();
    return dcHandled::Yes;
}

dcHandled dcScriptPed::OnTargetMessage(dcTargetInfo* r, int32_t size, int32_t)
{
    if (!r || size < static_cast<int32_t>(sizeof(dcTargetInfo)))
        return dcHandled::No;
    r->geometry = m_box.get();
    r->position = GetPosition();
    r->orientation = GetRotation();
    // The two unnamed numbers of the record carry the current and the full health.
    r->a = health;
    r->b = maxHealth;
    return dcHandled::Yes;
}

dcHandled dcScriptPed::OnAddListener(int32_t* id, int32_t size, int32_t)
{
    if (!id || size < static_cast<int32_t>(sizeof(int32_t)))
        return dcHandled::No;
    // An id added twice is listed twice, and each removal takes out one entry.
    listeners.push_back(*id);
    return dcHandled::Yes;
}

dcHandled dcScriptPed::OnDelListener(int32_t* id, int32_t size, int32_t)
{
    if (!id || size < static_cast<int32_t>(sizeof(int32_t)))
        return dcHandled::No;
    // An id not in the list is no error; the message still counts as handled.
    if (auto it = std::find(listeners.begin(), listeners.end(), *id); it != listeners.end())
        listeners.erase(it);
    return dcHandled::Yes;
}
