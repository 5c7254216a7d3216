#include "game/population/dcScriptPed.h"

#include "engine/core/dcEngineMessages.h"
#include "engine/core/dcLogger.h"
#include "engine/core/dcMathUtil.h"
#include "engine/core/dcScene.h"
#include "engine/physics/dcPhysicsShapes.h"
#include "engine/render/dcSkeleton.h"
#include "game/population/dcPedType.h"
#include "game/vehicles/dcCar.h"
#include "game/world/dcFrontEndServices.h"
#include "game/world/dcGameLayer.h"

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
    dcAmbientPed::Setup(type);
    facesThreat = (std::rand() % 2) == 0 ? 1 : 0;
}

// The skeleton refers to the clips kept here: it goes first.
dcScriptPed::~dcScriptPed()
{
    m_skeleton.reset();
}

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
    startPoint.links.clear();
    // The path starts where the script put the pedestrian and ends where the
    // target is now: entering the scene places it between the two.
    startPoint.position = at;
    endPoint.position = at;
    if (target != 0) {
        startPoint.links.push_back(&endPoint);
        toNode = &endPoint;
        state = kWalk;
    } else {
        toNode = nullptr;
        state = kIdle;
    }
    dcGameLayer* layer = dcGameLayer::Get();
    dcScene* scene = layer ? layer->GetScene() : nullptr;
    if (!scene) {
        dcLogger::Print(dcGetLogger(), "dcScriptPed: no game scene to spawn in");
        return false;
    }
    if (dcEntity* e = target != 0 ? scene->Find(target) : nullptr) {
        dcOrientationReply reply;
        if (e->HandleMessage(dcMsgOrientation, &reply, 1, 0))
            endPoint.position = reply.position;
    }
    return scene->Add(this);
}

void dcScriptPed::OnSceneAdd(dcEntity** self)
{
    dcSmartPed::OnSceneAdd(self);
    Calm();
}

void dcScriptPed::Keep(const std::shared_ptr<dcAnimation>& clip)
{
    if (clip && std::find(m_clips.begin(), m_clips.end(), clip) == m_clips.end())
        m_clips.push_back(clip);
}

bool dcScriptPed::TargetPosition(dcVector3& out) const
{
    dcScene* scene = GetScene();
    dcEntity* e = scene && targetId != 0 ? scene->Find(targetId) : nullptr;
    dcOrientationReply reply;
    if (!e || !e->HandleMessage(dcMsgOrientation, &reply, 1, 0))
        return false;
    out = reply.position;
    return true;
}

void dcScriptPed::Update(float* dt)
{
    dcVector3 at;
    if (TargetPosition(at))
        endPoint.position = at;
    FaceThreat(dt ? *dt : 0.0f);
    dcSmartPed::Update(dt);
}

void dcScriptPed::OnPedScript(dcPedScriptMessage* m)
{
    scriptCode = m->state;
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
    if (m->animation && m_skeleton)
        m_skeleton->PlayAnimation(m->animation, 0.0f, -1, 1.0f, 1.0f);
}

void dcScriptPed::OnOrientation(dcOrientationReply* r)
{
    r->position = GetPosition();
    r->orientation = GetRotation();
}

void dcScriptPed::OnGetGeometry(dcPhysicsGeom** out)
{
    *out = m_box.get();
}

void dcScriptPed::OnTargetMessage(dcTargetInfo* r)
{
    r->geometry = m_box.get();
    r->position = GetPosition();
    r->orientation = GetRotation();
    r->a = health;
    r->b = maxHealth;
}

void dcScriptPed::OnAddListener(int32_t* id)
{
    listeners.push_back(*id);
}

void dcScriptPed::OnDelListener(int32_t* id)
{
    if (auto it = std::find(listeners.begin(), listeners.end(), *id); it != listeners.end())
        listeners.erase(it);
}
