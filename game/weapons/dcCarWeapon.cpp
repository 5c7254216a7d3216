/*
 * Gives the car weapons their common base: the HUD icon, the sending of shots, the list of pool
 * shutdowns and a sound voice that copes with a changed audio device. A weapon hands its record to
 * SendFire, which sends it from a server and then runs the weapon's own handler. dcWeaponVoice
 * creates its sound at the first play and checks that it is still alive before touching it.
 */
#include "game/weapons/dcCarWeapon.h"

#include "engine/core/dcLogger.h"
#include "engine/net/dcClientScene.h"
#include "engine/net/dcServerScene.h"
#include "engine/render/Texture.h"
#include "engine/render/Video.h"
#include "engine/runtime/dcEngine.h"
#include "engine/sound/dcAudioDevice.h"
#include "engine/sound/dcSoundVoice.h"
#include "engine/sound/dcVolumeGroup.h"
#include "game/vehicles/dcCarNet.h"
#include "game/weapons/dcWeaponPool.h"
#include "game/services/dcFrontEndServices.h"

#include <vector>

DC_DEFINE_ENTITY(dcCarWeapon, dcEntity)

dcCarWeapon::dcCarWeapon() = default;

dcCarWeapon::~dcCarWeapon() = default;

void dcCarWeapon::Input(bool, bool, bool, bool) {}

bool dcCarWeapon::ShowsHud() const
{
    return true;
}

void dcCarWeapon::SetHudIcon(const dcString& fileName)
{
    dcEngine* engine = dcGetEngine();
    Video* video = engine ? engine->GetVideo() : nullptr;
    // Without an engine or video the icon is simply left empty.
    m_hudIcon.reset(video ? video->GetTexture(fileName) : nullptr);
}

// False for a dcCar_C or in a client scene. With neither a car nor a scene both casts give null
// and the answer is true.
bool dcCarWeapon::IsSimulating() const
{
    if (dynamic_cast<const dcCar_C*>(m_car))
        return false;
    return dynamic_cast<const dcClientScene*>(GetScene()) == nullptr;
}

// The record goes out before the local handler gets its writable pointer, so the receivers see it
// as it was built. Without a server scene, a transport or an instance id it is handled on this
// machine only.
void dcCarWeapon::SendFire(int32_t messageId, void* record, int32_t size)
{
    auto* server = dynamic_cast<dcServerScene*>(GetScene());
    if (server && server->GetTransport() && GetInstanceId() != 0)
        server->Send(GetInstanceId(), messageId, record, size, 0);
    HandleMessage(messageId, record, size, 0);
}

void dcCarWeapon::ReleaseDeviceResources()
{
    m_hudIcon.reset();
}

// dcWeaponPools

namespace {

std::vector<void (*)()>& Shutdowns()
{
    // Never freed, so the list is usable during static initialisation and still exists while other
    // statics are destroyed at exit.
    static auto* list = new std::vector<void (*)()>;
    return *list;
}

} // namespace

void dcWeaponPools::Register(void (*shutdown)())
{
    Shutdowns().push_back(shutdown);
}

void dcWeaponPools::Shutdown()
{
    // Runs in order of registration and keeps the list, so a second call would run them all again.
    for (void (*shutdown)() : Shutdowns())
        shutdown();
}

// dcWeaponVoice

dcWeaponVoice::dcWeaponVoice(const char* fileName, float nearDistance, float farDistance)
    : m_name(dcString::FromChars(fileName)), m_near(nearDistance), m_far(farDistance)
{
}

dcWeaponVoice::~dcWeaponVoice()
{
    Release();
}

// The serial is compared as well as the pointer because a new device can be given the old one's
// address.
bool dcWeaponVoice::Live() const
{
    dcEngine* engine = dcGetEngine();
    const dcAudioDevice* audio = engine ? engine->GetAudio() : nullptr;
    return m_voice && audio && audio == m_device && audio->GetSerial() == m_deviceSerial
        && dcSoundEffectAlive(m_device, m_voice);
}

dcSoundVoice* dcWeaponVoice::Get()
{
    if (Live())
        return m_voice;
    // The device that made it is gone, and the voice with it.
    dcEngine* engine = dcGetEngine();
    dcAudioDevice* audio = engine ? engine->GetAudio() : nullptr;
    // The old voice is forgotten, not destroyed, since it is no longer alive. With no audio the
    // result is null, and the next play tries again.
    m_voice = nullptr;
    m_device = audio;
    m_deviceSerial = audio ? audio->GetSerial() : 0;
    if (audio)
        m_voice = dcMakeCarVoice(audio, m_name, m_near, m_far);
    return m_voice;
}

void dcWeaponVoice::PlayOnceAt(const dcVector3& position)
{
    // Counts requests, so it rises even when there is no audio to play them.
    ++m_plays;
    if (dcSoundVoice* voice = Get()) {
        // A voice still sounding is cut off and starts over, so one voice does not overlap itself.
        voice->StopAndRewind();
        voice->Set3DPosition(position);
        voice->Play(false);
    }
}

void dcWeaponVoice::PlayLoopAt(const dcVector3& position, const dcVector3& velocity)
{
    ++m_plays;
    if (dcSoundVoice* voice = Get()) {
        voice->StopAndRewind();
        voice->Set3DPosition(position);
        voice->Set3DVelocity(velocity);
        voice->Play(true);
    }
}

void dcWeaponVoice::MoveTo(const dcVector3& position, const dcVector3& velocity)
{
    // Tests Live instead of calling Get, so that moving a sound does not create one.
    if (Live()) {
        m_voice->Set3DPosition(position);
        m_voice->Set3DVelocity(velocity);
    }
}

void dcWeaponVoice::StopAndRewind()
{
    if (Live())
        m_voice->StopAndRewind();
}

void dcWeaponVoice::Release()
{
    if (Live()) {
        m_voice->StopAndRewind();
        m_device->DestroyVoice(m_voice);
    }
    // Clearing the fields makes a second Release do nothing, such as the destructor's after an
    // explicit one; a later play makes a new voice.
    m_voice = nullptr;
    m_device = nullptr;
    m_deviceSerial = 0;
}
