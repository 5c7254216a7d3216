#include "game/vehicles/dcCarSpecial.h"

#include "engine/net/dcClientScene.h"
#include "engine/net/dcServerScene.h"
#include "engine/physics/dcPhysicsBody.h"
#include "engine/runtime/dcEngine.h"
#include "engine/sound/dcAudioDevice.h"
#include "engine/sound/dcSoundVoice.h"
#include "game/vehicles/dcCar.h"
#include "game/world/dcFrontEndServices.h"

const int32_t dcMsgSpecialMessage = dcHashName("dcSpecialMessage");

dcNetRecordShape dcSpecialMessageShape()
{
    // Any byte: 1 starts, every other stops.
    return dcNetRecordShape("dcSpecialMessage", 1).Bytes("on", 0, 1);
}

DC_DEFINE_ENTITY(dcCarSpecial, dcEntity)
DC_DEFINE_ENTITY(dcCarSpecialImpl, dcCarSpecial)

dcCarSpecial::~dcCarSpecial() = default;

dcCarSpecialImpl::dcCarSpecialImpl()
{
    static const bool accepted = dcClientScene::AcceptRecord(dcSpecialMessageShape());
    (void)accepted;
    DC_MESSAGE(dcMsgSpecialMessage, OnSpecialMessage);
}

dcCarSpecialImpl::~dcCarSpecialImpl()
{
    StopVoice();
    dcAudioDevice* audio = dcGetEngine() ? dcGetEngine()->GetAudio() : nullptr;
    if (m_ownVoice && dcSoundEffectAlive(audio, m_ownVoice))
        audio->DestroyVoice(m_ownVoice);
    m_ownVoice = sound = nullptr;
}

void dcCarSpecialImpl::Attach(dcCar* newCar)
{
    car = newCar;
}

void dcCarSpecialImpl::OnTrigger(bool, bool) {}

void dcCarSpecialImpl::OnSpecialMessage(uint8_t* payload, int32_t size, int32_t)
{
    if (!payload || size < 1)
        return;
    ++records;
    if (payload[0] == 1)
        Start();
    else
        Stop();
}

void dcCarSpecialImpl::Send(uint8_t on)
{
    uint8_t record = on;
    auto* scene = dynamic_cast<dcServerScene*>(GetScene());
    if (scene && scene->GetTransport())
        scene->Send(GetInstanceId(), dcMsgSpecialMessage, &record, 1, 0);
    HandleMessage(dcMsgSpecialMessage, &record, 1, 0);
}

void dcCarSpecialImpl::MakeVoice(const char* name)
{
    dcAudioDevice* audio = dcGetEngine() ? dcGetEngine()->GetAudio() : nullptr;
    m_ownVoice = sound = dcMakeCarVoice(audio, dcString::FromChars(name), 500.0f, 1000.0f);
}

void dcCarSpecialImpl::FollowCar()
{
    if (!sound || !car || !dcSoundEffectAlive(dcGetEngine() ? dcGetEngine()->GetAudio() : nullptr, sound))
        return;
    sound->Set3DPosition(car->GetPosition());
    if (dcPhysicsBody* chassis = car->GetChassis())
        sound->Set3DVelocity(chassis->GetLinearVel());
}

void dcCarSpecialImpl::PlayOnce(const dcVector3* at)
{
    if (!sound || !dcSoundEffectAlive(dcGetEngine() ? dcGetEngine()->GetAudio() : nullptr, sound))
        return;
    sound->StopAndRewind();
    if (at)
        sound->Set3DPosition(*at);
    else if (car)
        sound->Set3DPosition(car->GetPosition());
    sound->Play(false);
}

void dcCarSpecialImpl::StopVoice()
{
    if (sound && dcSoundEffectAlive(dcGetEngine() ? dcGetEngine()->GetAudio() : nullptr, sound))
        sound->StopAndRewind();
}
