#include "game/script/dcScreenTriggers.h"

#include "game/script/dcSerialize.h"

DC_DEFINE_ENTITY(dcCreateCamera, dcTrigger)

dcCreateCamera::dcCreateCamera() = default;

void dcCreateCamera::Save(dcSerializeWriter* writer)
{
    writer->WriteRef(cameraTarget);
    writer->Out().WriteInt(cameraMode);
    writer->WriteVector3(startPosition);
    writer->WriteQuaternion(startOrientation);
    writer->WriteVector3(endPosition);
    writer->WriteQuaternion(endOrientation);
    writer->Out().WriteFloat(startSpeed);
    writer->Out().WriteFloat(endSpeed);
    writer->Out().WriteFloat(speedRate);
    writer->Out().WriteFloat(turnRate);
    dcTrigger::Save(writer);
}

void dcCreateCamera::Load(dcSerializeReader* reader)
{
    reader->ReadRef(cameraTarget);
    cameraMode = reader->ReadInt();
    startPosition = reader->ReadVector3();
    startOrientation = reader->ReadQuaternion();
    endPosition = reader->ReadVector3();
    endOrientation = reader->ReadQuaternion();
    startSpeed = reader->ReadFloat();
    endSpeed = reader->ReadFloat();
    speedRate = reader->ReadFloat();
    turnRate = reader->ReadFloat();
    dcTrigger::Load(reader);
}

DC_DEFINE_ENTITY(dcCutSceneBars, dcTrigger)

dcCutSceneBars::dcCutSceneBars() = default;

DC_DEFINE_ENTITY(dcScreenImage, dcTrigger)

dcScreenImage::dcScreenImage() : shaderName(dcString::FromChars("dcSprite_Alpha.DCS")) {}

void dcScreenImage::Save(dcSerializeWriter* writer)
{
    writer->Out().WriteFloat(fadeIn);
    writer->Out().WriteFloat(hold);
    writer->Out().WriteFloat(fadeOut);
    writer->WriteColor(colour);
    writer->WriteString(textureName);
    writer->WriteString(shaderName);
    if (writer->GetVersion() != 1) {
        writer->Out().WriteFloat(offsetX);
        writer->Out().WriteFloat(offsetY);
        writer->Out().WriteInt(imageAnchor);
        writer->Out().WriteInt(screenAnchor);
    }
    dcTrigger::Save(writer);
}

void dcScreenImage::Load(dcSerializeReader* reader)
{
    fadeIn = reader->ReadFloat();
    hold = reader->ReadFloat();
    fadeOut = reader->ReadFloat();
    colour = reader->ReadColor();
    textureName = reader->ReadString();
    shaderName = reader->ReadString();
    if (reader->GetVersion() != 1) {
        offsetX = reader->ReadFloat();
        offsetY = reader->ReadFloat();
        imageAnchor = reader->ReadInt();
        screenAnchor = reader->ReadInt();
    }
    time = fadeIn + hold + fadeOut;
    dcTrigger::Load(reader);
}
