/*
 * Script nodes answer messages here: each constructor binds message ids to handlers, and nodes
 * reach other entities by id, with 0 standing for none. A point answers questions about its place,
 * asking its parent first. A volume trigger, when fired, asks its sources for ids, builds
 * detectors from the answers and passes the enter and leave reports it receives to its listeners.
 * The event nodes turn such a report, or a kill, into a firing. Each Load must read its fields in
 * the order its Save writes them.
 */
#include "game/script/dcPointTriggers.h"

#include "engine/core/dcScene.h"
#include "engine/render/Video.h"
#include "engine/render/dcMesh.h"
#include "engine/runtime/dcEngine.h"
#include "game/script/dcEntityDetector.h"
#include "game/script/dcEntityQuery.h"
#include "game/script/dcScriptDepth.h"
#include "game/script/dcSerialize.h"
#include "game/layer/dcGameLayer.h"
#include "game/world/dcWorldMessages.h"

#include <algorithm>

namespace {

dcEntity* Lookup(dcScene* scene, int32_t id)
{
    return id != 0 && scene ? scene->Find(id) : nullptr;
}

// Without a scene each id counts as gone, so the list comes out empty.
void DropGone(dcScene* scene, std::vector<int32_t>& ids)
{
    std::erase_if(ids, [scene](int32_t id) { return !Lookup(scene, id); });
}

} // namespace

DC_DEFINE_ENTITY(dcTriggerTarget, dcTrigger)

dcTriggerTarget::dcTriggerTarget()
{
    DC_MESSAGE(dcMsgTriggerMessage, OnFire);
    DC_MESSAGE(dcMsgGetTriggerTarget, OnGetTargets);
    DC_MESSAGE(dcMsgTriggerRender, OnRender);
    DC_MESSAGE(dcMsgOrientation, OnOrientation);
    DC_MESSAGE(dcMsgTargetMessage, OnTargetMessage);
    DC_MESSAGE(dcMsgSerializeLoad, Load);
    DC_MESSAGE(dcMsgSerializeSave, Save);
}

void dcTriggerTarget::Save(dcSerializeWriter* writer)
{
    writer->WriteVector3(position);
    writer->WriteRef(parent);
    dcTrigger::Save(writer);
}

void dcTriggerTarget::Load(dcSerializeReader* reader)
{
    position = reader->ReadVector3();
    reader->ReadRef(parent);
    dcTrigger::Load(reader);
}

void dcTriggerTarget::OnFire(int32_t* sender)
{
    if (enabled)
        Relay(*sender);
}

void dcTriggerTarget::OnGetTargets(std::vector<int32_t>* out)
{
    out->push_back(GetInstanceId());
}

void dcTriggerTarget::OnRender(void*)
{
    if (Video* video = dcGetEngine()->GetVideo())
        video->DrawLine(position, position + dcVector3{0.0f, 10.0f, 0.0f}, {1.0f, 1.0f, 1.0f, 1.0f});
}

// The query writes the parent's place into the reply, and the point is worked out from it there. A
// parent at (100, 0, 0) without rotation and a position of (0, 5, 0) give (100, 5, 0). Since the
// parent's orientation stays, a point riding on this one is turned the same way.
template <typename Reply>
void dcTriggerTarget::Place(Reply* reply, bool (*query)(dcScene*, int32_t, Reply*))
{
    bool parentAnswered = false;
    if (parent != 0) {
        // Points may ride on each other in a loop: the chain nests under the
        // script bound, and once it is cut every point of it is absolute.
        dcScriptDepth depth("a parent query");
        // The order matters: a refused HandOn keeps the query from running, and Entered is read
        // after it, so an answer that came back through a cut chain is dropped.
        parentAnswered = depth.HandOn() && query(GetScene(), parent, reply) && depth.Entered();
    }
    if (parentAnswered)
        reply->position = reply->position + dcVec3TransformNormal(position, dcQuatToMatrix(reply->orientation));
    else
        reply->position = position;
}

void dcTriggerTarget::OnOrientation(dcOrientationReply* reply)
{
    Place(reply, &dcSendOrientationQuery);
}

void dcTriggerTarget::OnTargetMessage(dcTargetInfo* reply)
{
    Place(reply, &dcSendTargetQuery);
    // Set after Place, because the parent's answer may have filled these fields; a point has no
    // geometry of its own.
    reply->geometry = nullptr;
    reply->a = 1.0f;
    reply->b = 1.0f;
}

DC_DEFINE_ENTITY(dcVolumeTrigger, dcEntity)

dcVolumeTrigger::dcVolumeTrigger()
{
    DC_MESSAGE(dcMsgTriggerMessage, OnFire);
    DC_MESSAGE(dcMsgGetTriggerTarget, OnGetTargets);
    DC_MESSAGE(dcMsgTriggerRender, OnRender);
    DC_MESSAGE(dcMsgVolumeEnter, OnEnter);
    DC_MESSAGE(dcMsgVolumeLeave, OnLeave);
    DC_MESSAGE(dcMsgSerializeSave, Save);
    DC_MESSAGE(dcMsgSerializeLoad, Load);
}

dcVolumeTrigger::~dcVolumeTrigger() = default;

void dcVolumeTrigger::Save(dcSerializeWriter* writer)
{
    // enabled and madeDetectors are not written, so loading leaves both as they were in the node.
    writer->Out().WriteInt(keptValue);
    writer->WriteVector3(position);
    writer->Out().WriteFloat(radius);
    writer->WriteBool(removeWithCarrier);
    writer->Out().Write(opaque, sizeof(opaque));
    dcSaveRefList(writer, enterListeners);
    dcSaveRefList(writer, leaveListeners);
    dcSaveRefList(writer, watchedSources);
    dcSaveRefList(writer, carrierSources);
}

void dcVolumeTrigger::Load(dcSerializeReader* reader)
{
    keptValue = reader->ReadInt();
    position = reader->ReadVector3();
    radius = reader->ReadFloat();
    removeWithCarrier = reader->ReadBool();
    reader->ReadBytes(opaque, sizeof(opaque));
    dcLoadRefList(reader, enterListeners);
    dcLoadRefList(reader, leaveListeners);
    dcLoadRefList(reader, watchedSources);
    dcLoadRefList(reader, carrierSources);
}

// Gathers one watched list and a list of carriers, then makes a detector per carrier, all with the
// same watched list. Two watched sources answering two ids and one, plus a sender answering one,
// give four; repeated ids are not merged. Three carrier sources of which one answers nothing give
// two detectors.
void dcVolumeTrigger::Fire(int32_t sender)
{
    dcScene* scene = GetScene();
    if (!enabled || !scene)
        return;
    std::vector<int32_t> watched;
    for (int32_t source : watchedSources) {
        std::vector<int32_t> answer;
        dcTrigger::QueryTargets(scene, source, answer);
        watched.insert(watched.end(), answer.begin(), answer.end());
    }
    // Without watched sources the sender is not asked: such detectors watch
    // nothing.
    if (!watchedSources.empty()) {
        std::vector<int32_t> answer;
        dcTrigger::QueryTargets(scene, sender, answer);
        watched.insert(watched.end(), answer.begin(), answer.end());
    }
    std::vector<int32_t> carriers;
    if (carrierSources.empty()) {
        carriers.push_back(0);
    } else {
        for (int32_t source : carrierSources) {
            std::vector<int32_t> answer;
            // A source adds at most one carrier, the last id of its answer. When no source
            // answers, carriers stays empty and no detector is placed.
            if (dcTrigger::QueryTargets(scene, source, answer) && !answer.empty())
                carriers.push_back(answer.back());
        }
    }
    for (int32_t carrier : carriers) {
        auto* detector = new dcEntityDetector(carrier, position, radius, removeWithCarrier, watched);
        detector->owner = GetInstanceId();
        if (!scene->Add(detector)) {
            // A refused detector still belongs to this node and has to be deleted here.
            delete detector;
            continue;
        }
        madeDetectors.push_back(detector->GetInstanceId());
    }
}

// Ended detectors are weeded out here, not when they end, so madeDetectors may hold stale ids
// between calls. The answer replaces what out held, where the other nodes here append.
void dcVolumeTrigger::OnGetTargets(std::vector<int32_t>* out)
{
    DropGone(GetScene(), madeDetectors);
    *out = madeDetectors;
}

void dcVolumeTrigger::OnRender(void* payload)
{
    dcGameLayer* layer = dcGameLayer::Get();
    dcMesh* sphere = layer ? layer->GetUnitSphere() : nullptr;
    if (!sphere || !payload)
        return;
    const auto* params = static_cast<const dcRenderParams*>(payload);
    sphere->SetParent(&layer->GetWorld());
    dcMatrix world = dcMatrixIdentity;
    // Scale goes on the diagonal and translation in the last row: with radius 10 at (5, 0, 0), the
    // unit point (1, 0, 0) lands on (15, 0, 0).
    world(0, 0) = world(1, 1) = world(2, 2) = radius;
    world(3, 0) = position.x;
    world(3, 1) = position.y;
    world(3, 2) = position.z;
    sphere->Draw(world, params->pass);
}

void dcVolumeTrigger::OnEnter(dcVolumeMessage* m)
{
    Forward(dcMsgVolumeEnter, enterListeners, m);
}

void dcVolumeTrigger::OnLeave(dcVolumeMessage* m)
{
    Forward(dcMsgVolumeLeave, leaveListeners, m);
}

void dcVolumeTrigger::Forward(int32_t message, const std::vector<int32_t>& listeners, dcVolumeMessage* m)
{
    // A volume may list itself or another volume that lists it back.
    dcScriptDepth depth("a volume report");
    // A copy: a listener's work may end this node.
    const std::vector<int32_t> list = listeners;
    // Read before the loop, since no member may be touched once a listener has ended this node.
    dcScene* scene = GetScene();
    for (int32_t id : list) {
        if (!depth.HandOn())
            return;
        // Ids are looked up one at a time, so a listener ended by an earlier one is skipped. Each
        // gets its own copy of the message, so its changes do not reach the next.
        if (dcEntity* e = Lookup(scene, id)) {
            dcVolumeMessage copy = *m;
            e->HandleMessage(message, &copy, sizeof(copy), 0);
        }
    }
}

void dcVolumeEvent::Save(dcSerializeWriter* writer)
{
    writer->Out().WriteInt(reportMode);
    dcTrigger::Save(writer);
}

void dcVolumeEvent::Load(dcSerializeReader* reader)
{
    reportMode = reader->ReadInt();
    dcTrigger::Load(reader);
}

// The id is stored before Fire, because the fired nodes may ask for it at once. For carrier 7 and
// entity 12, mode 0 stores 7 and mode 1 stores 12; another mode keeps the previous id.
void dcVolumeEvent::Report(const dcVolumeMessage* m)
{
    if (!enabled)
        return;
    if (reportMode == 0)
        reported = m->carrier;
    else if (reportMode == 1)
        reported = m->entity;
    Fire();
}

void dcVolumeEvent::OnGetTargets(std::vector<int32_t>* out)
{
    if (reported != 0)
        out->push_back(reported);
}

// dcVolumeEvent registers nothing itself, so the enter and leave constructors each bind the
// handlers they inherit; a new shared handler has to be added to both.
DC_DEFINE_ENTITY(dcEnterEvent, dcTrigger)

dcEnterEvent::dcEnterEvent()
{
    DC_MESSAGE(dcMsgVolumeEnter, OnEnter);
    DC_MESSAGE(dcMsgGetTriggerTarget, OnGetTargets);
    DC_MESSAGE(dcMsgSerializeLoad, Load);
    DC_MESSAGE(dcMsgSerializeSave, Save);
}

DC_DEFINE_ENTITY(dcLeaveEvent, dcTrigger)

dcLeaveEvent::dcLeaveEvent()
{
    DC_MESSAGE(dcMsgVolumeLeave, OnLeave);
    DC_MESSAGE(dcMsgGetTriggerTarget, OnGetTargets);
    DC_MESSAGE(dcMsgSerializeLoad, Load);
    DC_MESSAGE(dcMsgSerializeSave, Save);
}

DC_DEFINE_ENTITY(dcEntityKilledEvent, dcTrigger)

dcEntityKilledEvent::dcEntityKilledEvent()
{
    DC_MESSAGE(dcMsgTriggerMessage, OnFire);
    DC_MESSAGE(dcMsgGetTriggerTarget, OnGetTargets);
    DC_MESSAGE(dcMsgEntityKilled, OnKilled);
    DC_MESSAGE(dcMsgSerializeLoad, Load);
    DC_MESSAGE(dcMsgSerializeSave, Save);
}

void dcEntityKilledEvent::Save(dcSerializeWriter* writer)
{
    writer->Out().WriteInt(reportMode);
    writer->Out().WriteInt(fireMode);
    dcTrigger::Save(writer);
}

void dcEntityKilledEvent::Load(dcSerializeReader* reader)
{
    reportMode = reader->ReadInt();
    fireMode = reader->ReadInt();
    dcTrigger::Load(reader);
}

void dcEntityKilledEvent::OnFire(int32_t* sender)
{
    if (!enabled)
        return;
    dcScene* scene = GetScene();
    std::vector<int32_t> answer;
    if (!QueryTargets(scene, *sender, answer) || answer.empty())
        return;
    const int32_t victim = answer.back();
    watched.push_back(victim);
    if (dcEntity* e = Lookup(scene, victim)) {
        int32_t self = GetInstanceId();
        e->HandleMessage(dcMsgAddEntityListener, &self, sizeof(self), 0);
    }
}

void dcEntityKilledEvent::OnGetTargets(std::vector<int32_t>* out)
{
    if (reported != 0)
        out->push_back(reported);
}

void dcEntityKilledEvent::OnKilled(dcEntityKilledMessage* m)
{
    // The victim leaves the list before fireMode is tested, so the last kill already finds it
    // empty. With 4 and 9 watched in mode 1, the death of 4 fires nothing and the death of 9 then
    // fires.
    if (auto it = std::find(watched.begin(), watched.end(), m->victim); it != watched.end())
        watched.erase(it);
    if (reportMode == 0)
        reported = m->victim;
    else if (reportMode == 1)
        reported = m->killer;
    if (fireMode == 0 || (fireMode == 1 && watched.empty()))
        Fire();
}
