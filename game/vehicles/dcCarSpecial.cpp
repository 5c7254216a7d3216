/*
 * Switches a car's special on and off through a one-byte record and manages its positional voice.
 * SendOn and SendOff end in Send, which reaches Start or Stop through the same message handler a
 * received record uses. Voice work goes through LiveVoice, which yields null once the voice or its
 * device is gone, so playback then quietly does nothing.
 */
#include "game/vehicles/dcCarSpecial.h"

#include "engine/net/dcClientScene.h"
#include "engine/net/dcServerScene.h"
#include "engine/physics/dcPhysicsBody.h"
#include "engine/runtime/dcEngine.h"
#include "engine/sound/dcAudioDevice.h"
#include "engine/sound/dcSoundVoice.h"
#include "game/vehicles/dcCar.h"
#include "game/services/dcFrontEndServices.h"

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
    // The static runs the registration once, at the first construction, however many specials
    // follow.
    static const bool accepted = dcClientScene::AcceptRecord(dcSpecialMessageShape());
    (void)accepted;
    DC_MESSAGE(dcMsgSpecialMessage, OnSpecialMessage);
}

dcCarSpecialImpl::~dcCarSpecialImpl()
{
    StopVoice();
    // Only the voice MakeVoice made is destroyed, since the public sound pointer may have been
    // changed. A non-null LiveVoice also implies an engine and an audio device.
    if (dcSoundVoice* voice = LiveVoice(); voice && voice == m_ownVoice)
        dcGetEngine()->GetAudio()->DestroyVoice(voice);
    m_ownVoice = sound = nullptr;
}

void dcCarSpecialImpl::Attach(dcCar* newCar)
{
    // With null, FollowCar does nothing and PlayOnce needs a given place to move the voice.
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
    // The cast gives null for no scene or another kind of scene; the record is then handled only
    // locally.
    auto* scene = dynamic_cast<dcServerScene*>(GetScene());
    if (scene && scene->GetTransport())
        scene->Send(GetInstanceId(), dcMsgSpecialMessage, &record, 1, 0);
    HandleMessage(dcMsgSpecialMessage, &record, 1, 0);
}

namespace {

dcAudioDevice* EngineAudio()
{
    return dcGetEngine() ? dcGetEngine()->GetAudio() : nullptr;
}

} // namespace

void dcCarSpecialImpl::MakeVoice(const char* name)
{
    m_voiceName = dcString::FromChars(name);
    dcAudioDevice* audio = EngineAudio();
    m_ownVoice = sound = dcMakeCarVoice(audio, m_voiceName, 500.0f, 1000.0f);
    // Without a device the serial is 0, so RenewVoice tries again once one exists.
    m_voiceDevice = audio ? audio->GetSerial() : 0;
}

void dcCarSpecialImpl::RenewVoice()
{
    // Nothing happens while the device is unchanged or before MakeVoice has stored a name.
    dcAudioDevice* audio = EngineAudio();
    if (!audio || m_voiceName.IsEmpty() || audio->GetSerial() == m_voiceDevice)
        return;
    MakeVoice(m_voiceName.c_str());
}

dcSoundVoice* dcCarSpecialImpl::LiveVoice() const
{
    // The serial is compared before the voice is looked up, so a pointer from an earlier device is
    // never tested against the current one.
    dcAudioDevice* audio = EngineAudio();
    if (!sound || !audio || audio->GetSerial() != m_voiceDevice || !dcSoundEffectAlive(audio, sound))
        return nullptr;
    return sound;
}

void dcCarSpecialImpl::FollowCar()
{
    dcSoundVoice* voice = LiveVoice();
    if (!voice || !car)
        return;
    voice->Set3DPosition(car->GetPosition());
    if (dcPhysicsBody* chassis = car->GetChassis())
        voice->Set3DVelocity(chassis->GetLinearVel());
}

void dcCarSpecialImpl::PlayOnce(const dcVector3* at)
{
    dcSoundVoice* voice = LiveVoice();
    if (!voice)
        return;
    // Rewinding first makes a voice that is still sounding start over.
    voice->StopAndRewind();
    if (at)
        voice->Set3DPosition(*at);
    else if (car)
        voice->Set3DPosition(car->GetPosition());
    voice->Play(false);
}

void dcCarSpecialImpl::StopVoice()
{
    if (dcSoundVoice* voice = LiveVoice())
        voice->StopAndRewind();
}
