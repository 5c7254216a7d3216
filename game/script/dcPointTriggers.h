// Script nodes that tie a script to places and to what happens in the world:
// points, volumes that place entity detectors, and the enter, leave and kill
// events. Events remember the entity they reported, so the nodes they fire
// can ask for it with "dcGetTriggerTarget".
#pragma once

#include "engine/core/dcVector.h"
#include "game/script/dcScriptMessages.h"
#include "game/script/dcTrigger.h"

#include <cstdint>
#include <vector>

// A point, relative to its parent entity when it has one.
class dcTriggerTarget : public dcTrigger {
    DC_DECLARE_ENTITY(dcTriggerTarget);

public:
    dcTriggerTarget();
    void Save(dcSerializeWriter* writer) override;
    void Load(dcSerializeReader* reader) override;

    dcVector3 position = {0.0f, 0.0f, 0.0f};
    int32_t parent = 0;

private:
    void OnFire(int32_t* sender);
    void OnGetTargets(std::vector<int32_t>* out);
    void OnRender(void* params);
    // The point in the world: the parent's place plus the position turned by
    // the parent's orientation, or the position alone.
    void OnOrientation(dcOrientationReply* reply);
    void OnTargetMessage(dcTargetInfo* reply);
    // Asks the parent (through the query), then places the point; the
    // parent's answer stays in the reply.
    template <typename Reply>
    void Place(Reply* reply, bool (*query)(dcScene*, int32_t, Reply*));
};

// Places detector spheres and hands their reports to listeners. It has a base
// of its own: no target list and none of the trigger messages.
class dcVolumeTrigger : public dcEntity {
    DC_DECLARE_ENTITY(dcVolumeTrigger);

public:
    dcVolumeTrigger();
    ~dcVolumeTrigger() override;
    virtual void Save(dcSerializeWriter* writer);
    virtual void Load(dcSerializeReader* reader);
    // Places a detector per carrier (one standing still when there are no
    // carrier sources) watching what the watched sources and the sender
    // answer. Earlier detectors stay until they remove themselves.
    virtual void Fire(int32_t sender);

    uint8_t opaque[16] = {};
    bool enabled = true;
    std::vector<int32_t> madeDetectors;
    int32_t keptValue = 0;
    dcVector3 position = {0.0f, 0.0f, 0.0f};
    float radius = 10.0f;
    bool removeWithCarrier = true;
    std::vector<int32_t> carrierSources;
    std::vector<int32_t> watchedSources;
    std::vector<int32_t> enterListeners;
    std::vector<int32_t> leaveListeners;

private:
    void OnFire(int32_t* sender) { Fire(*sender); }
    void OnGetTargets(std::vector<int32_t>* out);
    void OnRender(void* params);
    // Forwarded to the listeners whether the node is enabled or not.
    void OnEnter(dcVolumeMessage* m);
    void OnLeave(dcVolumeMessage* m);
    void Forward(int32_t message, const std::vector<int32_t>& listeners, dcVolumeMessage* m);
};

// What the enter and leave events share: report mode 0 reports the carrier,
// 1 the entity that entered or left.
class dcVolumeEvent : public dcTrigger {
public:
    void Save(dcSerializeWriter* writer) override;
    void Load(dcSerializeReader* reader) override;

    int32_t reported = 0;
    int32_t reportMode = 0;

protected:
    // When enabled: remembers the carrier or the entity, then fires.
    void Report(const dcVolumeMessage* m);
    void OnGetTargets(std::vector<int32_t>* out);
};

class dcEnterEvent : public dcVolumeEvent {
    DC_DECLARE_ENTITY(dcEnterEvent);

public:
    dcEnterEvent();

private:
    void OnEnter(dcVolumeMessage* m) { Report(m); }
};

class dcLeaveEvent : public dcVolumeEvent {
    DC_DECLARE_ENTITY(dcLeaveEvent);

public:
    dcLeaveEvent();

private:
    void OnLeave(dcVolumeMessage* m) { Report(m); }
};

// Listens on entities and fires when they are killed: fire mode 0 at every
// kill, 1 once all are killed; report mode 0 the victim, 1 the killer.
class dcEntityKilledEvent : public dcTrigger {
    DC_DECLARE_ENTITY(dcEntityKilledEvent);

public:
    dcEntityKilledEvent();
    void Save(dcSerializeWriter* writer) override;
    void Load(dcSerializeReader* reader) override;

    int32_t reported = 0;
    std::vector<int32_t> watched;
    int32_t reportMode = 0;
    int32_t fireMode = 0;

private:
    // Starts listening on the last entity the sender answers.
    void OnFire(int32_t* sender);
    void OnGetTargets(std::vector<int32_t>* out);
    void OnKilled(dcEntityKilledMessage* m);
};
