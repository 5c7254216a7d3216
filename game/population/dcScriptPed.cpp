#include "game/population/dcScriptPed.h"

#include "engine/core/dcEngineMessages.h"
#include "engine/core/dcLogger.h"
#include "engine/core/dcScene.h"
#include "engine/render/dcMesh.h"
#include "engine/render/dcSkeleton.h"
#include "game/population/dcPedType.h"
#include "game/world/dcGameLayer.h"
#include "game/world/dcWorldMessages.h"

#include <algorithm>

DC_DEFINE_ENTITY(dcScriptPed, dcEntity)

dcScriptPed::dcScriptPed(dcPedType* type) : m_type(type)
{
    DC_MESSAGE(dcMsgPedScript, OnPedScript);
    DC_MESSAGE(dcMsgOrientation, OnOrientation);
    DC_MESSAGE(dcMsgTargetMessage, OnTargetMessage);
    DC_MESSAGE(dcMsgUpdate, OnUpdate);
    DC_MESSAGE(dcMsgRender, OnRender);
    DC_MESSAGE(dcMsgAddEntityListener, OnAddListener);
    DC_MESSAGE(dcMsgDelEntityListener, OnDelListener);
    const dcString name = type ? type->name : dcString::FromChars("Walker");
    m_body = std::make_unique<dcMesh>(dcFormat("Pedestrians\\%s\\Body.DCM", name.c_str()));
    m_skeleton = std::make_unique<dcSkeleton>(dcFormat("Pedestrians\\%s\\Body.DCSK", name.c_str()), m_body.get());
}

// The skeleton refers to the body and the clips: it goes first.
dcScriptPed::~dcScriptPed()
{
    m_skeleton.reset();
    m_body.reset();
}

bool dcScriptPed::Spawn(const dcVector3& at, const dcQuaternion& facing, int32_t to)
{
    position = at;
    orientation = facing;
    destination = to;
    state = to != 0 ? 1 : 0;
    dcGameLayer* layer = dcGameLayer::Get();
    dcScene* scene = layer ? layer->GetScene() : nullptr;
    if (!scene) {
        dcLogger::Print(dcGetLogger(), "dcScriptPed: no game scene to spawn in");
        return false;
    }
    return scene->Add(this);
}

void dcScriptPed::Keep(const std::shared_ptr<dcAnimation>& clip)
{
    if (clip && std::find(m_clips.begin(), m_clips.end(), clip) == m_clips.end())
        m_clips.push_back(clip);
}

void dcScriptPed::OnPedScript(dcPedScriptMessage* m)
{
    scriptCode = m->state;
    switch (m->state) {
    case 0:
    case 1:
    case 2:
        state = m->state;
        break;
    case 3:
        state = 6;
        break;
    case 6:
        state = 9;
        break;
    default:
        break;
    }
    if (m->animation)
        m_skeleton->PlayAnimation(m->animation, 0.0f, -1, 1.0f, 1.0f);
}

void dcScriptPed::OnOrientation(dcOrientationReply* r)
{
    r->position = position;
    r->orientation = orientation;
}

void dcScriptPed::OnTargetMessage(dcTargetInfo* r)
{
    r->position = position;
    r->orientation = orientation;
}

void dcScriptPed::OnUpdate(float* dt)
{
    m_skeleton->Update(*dt);
}

void dcScriptPed::OnRender(void* params)
{
    if (!params)
        return;
    if (dcWorld* w = dcGetWorld())
        m_body->SetParent(w);
    dcMatrix m = dcQuatToMatrix(orientation);
    m(3, 0) = position.x;
    m(3, 1) = position.y;
    m(3, 2) = position.z;
    m_skeleton->Draw(m, static_cast<dcRenderParams*>(params)->pass);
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
