/*
 * Stores and restores the settings of the script nodes that make or remove cars, drivers,
 * pedestrians, sounds and texts. Each Save writes the node's own fields and then calls
 * dcTrigger::Save, and its Load reads them back in the same order before calling dcTrigger::Load.
 * The calls pass no field names, so a field added or moved on one side must be changed on the
 * other, or the reads after it, the base's included, get the wrong data. What a node collects
 * while running, such as madeCars, madePeds or a playing voice, is not written.
 */
#include "game/script/dcActionTriggers.h"

#include "game/script/dcSerialize.h"

// The records; what the nodes do when fired is in dcVehicleActions.cpp and
// dcPedSoundActions.cpp.

DC_DEFINE_ENTITY(dcCreateCar, dcTrigger)

void dcCreateCar::Save(dcSerializeWriter* writer)
{
    writer->WriteString(carType);
    writer->WriteVector3(position);
    writer->WriteQuaternion(orientation);
    writer->WriteVector3(velocity);
    dcTrigger::Save(writer);
}

void dcCreateCar::Load(dcSerializeReader* reader)
{
    carType = reader->ReadString();
    position = reader->ReadVector3();
    orientation = reader->ReadQuaternion();
    velocity = reader->ReadVector3();
    dcTrigger::Load(reader);
}

DC_DEFINE_ENTITY(dcCreateAIDriver, dcTrigger)

void dcCreateAIDriver::Save(dcSerializeWriter* writer)
{
    // An entity id goes through WriteRef and a plain number through WriteInt. Both are int32_t, so
    // the compiler will not notice if the two are swapped.
    writer->WriteRef(carSource);
    writer->Out().WriteInt(keptValue);
    writer->WriteBool(placeOnRoad);
    // No count is stored, so the array's length of three is part of the format. With a fourth
    // flag, Load would take one bool too many from an existing record and misread keptText.
    for (bool flag : keptFlags)
        writer->WriteBool(flag);
    writer->WriteString(keptText);
    dcSaveRefList(writer, routePoints);
    dcTrigger::Save(writer);
}

void dcCreateAIDriver::Load(dcSerializeReader* reader)
{
    reader->ReadRef(carSource);
    keptValue = reader->ReadInt();
    placeOnRoad = reader->ReadBool();
    for (bool& flag : keptFlags)
        flag = reader->ReadBool();
    keptText = reader->ReadString();
    dcLoadRefList(reader, routePoints);
    dcTrigger::Load(reader);
}

DC_DEFINE_ENTITY(dcCreateHumanDriver, dcTrigger)

void dcCreateHumanDriver::Save(dcSerializeWriter* writer)
{
    writer->WriteRef(carSource);
    // Load makes the same test. In version 1 the base's data follows carSource directly, and a
    // figureSource written there would be read as the start of it.
    if (writer->GetVersion() != 1)
        writer->WriteRef(figureSource);
    dcTrigger::Save(writer);
}

void dcCreateHumanDriver::Load(dcSerializeReader* reader)
{
    reader->ReadRef(carSource);
    // For a version 1 record figureSource keeps the value it had, which is 0 on a fresh node.
    if (reader->GetVersion() != 1)
        reader->ReadRef(figureSource);
    dcTrigger::Load(reader);
}

DC_DEFINE_ENTITY(dcDestroyAIDriver, dcTrigger)

void dcDestroyAIDriver::Save(dcSerializeWriter* writer)
{
    writer->WriteBool(releaseFromCar);
    dcTrigger::Save(writer);
}

void dcDestroyAIDriver::Load(dcSerializeReader* reader)
{
    releaseFromCar = reader->ReadBool();
    dcTrigger::Load(reader);
}

DC_DEFINE_ENTITY(dcDestroyEntity, dcTrigger)

DC_DEFINE_ENTITY(dcCreatePed, dcTrigger)

void dcCreatePed::Save(dcSerializeWriter* writer)
{
    writer->WriteString(pedType);
    writer->WriteVector3(position);
    writer->WriteQuaternion(orientation);
    writer->Out().WriteInt(scriptState);
    writer->WriteString(animationName);
    writer->Out().WriteFloat(keptFloats[0]);
    writer->Out().WriteFloat(keptFloats[1]);
    writer->WriteRef(pathSource);
    dcTrigger::Save(writer);
}

void dcCreatePed::Load(dcSerializeReader* reader)
{
    pedType = reader->ReadString();
    position = reader->ReadVector3();
    orientation = reader->ReadQuaternion();
    scriptState = reader->ReadInt();
    // Only the name is restored. OnFire loads an animation only while m_animation is empty, so a
    // node that already holds one goes on using it whatever name is read here.
    animationName = reader->ReadString();
    keptFloats[0] = reader->ReadFloat();
    keptFloats[1] = reader->ReadFloat();
    reader->ReadRef(pathSource);
    dcTrigger::Load(reader);
}

DC_DEFINE_ENTITY(dcCreateSound, dcTrigger)

void dcCreateSound::Save(dcSerializeWriter* writer)
{
    writer->WriteRef(carrierSource);
    writer->WriteString(soundPattern);
    writer->WriteBool(positional);
    writer->WriteVector3(offset);
    writer->Out().WriteFloat(nearDistance);
    writer->Out().WriteFloat(farDistance);
    writer->WriteBool(keepVoice);
    dcTrigger::Save(writer);
}

void dcCreateSound::Load(dcSerializeReader* reader)
{
    reader->ReadRef(carrierSource);
    soundPattern = reader->ReadString();
    positional = reader->ReadBool();
    offset = reader->ReadVector3();
    nearDistance = reader->ReadFloat();
    farDistance = reader->ReadFloat();
    keepVoice = reader->ReadBool();
    dcTrigger::Load(reader);
}

DC_DEFINE_ENTITY(dcDestroySound, dcTrigger)

DC_DEFINE_ENTITY(dcCreateTextMessage, dcTrigger)

void dcCreateTextMessage::Save(dcSerializeWriter* writer)
{
    writer->WriteString(keptText);
    // The key is stored as set, before Key() converts it, so a relative key is worked out anew
    // when the text is shown.
    writer->Out().WriteInt(textKey);
    writer->WriteBool(absoluteKey);
    dcTrigger::Save(writer);
}

void dcCreateTextMessage::Load(dcSerializeReader* reader)
{
    keptText = reader->ReadString();
    textKey = reader->ReadInt();
    absoluteKey = reader->ReadBool();
    dcTrigger::Load(reader);
}
