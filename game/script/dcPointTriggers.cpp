#include "game/script/dcPointTriggers.h"

#include "game/script/dcSerialize.h"

DC_DEFINE_ENTITY(dcTriggerTarget, dcTrigger)

dcTriggerTarget::dcTriggerTarget() = default;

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

DC_DEFINE_ENTITY(dcVolumeTrigger, dcEntity)

dcVolumeTrigger::dcVolumeTrigger()
{
    DC_MESSAGE(dcMsgSerializeSave, Save);
    DC_MESSAGE(dcMsgSerializeLoad, Load);
}

dcVolumeTrigger::~dcVolumeTrigger() = default;

void dcVolumeTrigger::Save(dcSerializeWriter* writer)
{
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

DC_DEFINE_ENTITY(dcEnterEvent, dcVolumeEvent)

dcEnterEvent::dcEnterEvent() = default;

DC_DEFINE_ENTITY(dcLeaveEvent, dcVolumeEvent)

dcLeaveEvent::dcLeaveEvent() = default;

DC_DEFINE_ENTITY(dcEntityKilledEvent, dcTrigger)

dcEntityKilledEvent::dcEntityKilledEvent() = default;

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
