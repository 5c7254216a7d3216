// Script nodes that tie a script to places and to what happens in the world:
// points, volumes that place entity detectors, and the enter, leave and kill
// events. As yet they carry their fields and dump records; what they do when
// fired comes with the world's actions.
#pragma once

#include "engine/core/dcVector.h"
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
};

// What the enter and leave events share: report mode 0 reports the carrier,
// 1 the entity that entered or left.
class dcVolumeEvent : public dcTrigger {
public:
    void Save(dcSerializeWriter* writer) override;
    void Load(dcSerializeReader* reader) override;

    int32_t reported = 0;
    int32_t reportMode = 0;
};

class dcEnterEvent : public dcVolumeEvent {
    DC_DECLARE_ENTITY(dcEnterEvent);

public:
    dcEnterEvent();
};

class dcLeaveEvent : public dcVolumeEvent {
    DC_DECLARE_ENTITY(dcLeaveEvent);

public:
    dcLeaveEvent();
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
};
