/*
 * Turns a sound name into a source and passes it to the device's virtual methods. ResolveSound
 * fills a dcSoundRequest, which the play methods hand to CreateVoice, QueueSound or QueueSound3D.
 * A source that these do not take is deleted when the request goes out of scope. An unknown name
 * gives PlaySound a silent voice, while the async calls do nothing.
 */
#include "engine/sound/dcAudioDevice.h"

#include "engine/files/ResourceFactory.h"
#include "engine/sound/DS8Audio.h"
#include "engine/sound/Sound.h"
#include "engine/sound/dcSoundLoader.h"

#include <atomic>

namespace {

std::atomic<uint64_t> g_nextSerial{1};

} // namespace

// fetch_add returns the old value, so the first device gets 1, and two devices made at the same
// moment on different threads still get different numbers.
dcAudioDevice::dcAudioDevice(dcAudioListener* listener) : m_listener(listener), m_serial(g_nextSerial.fetch_add(1))
{
}

void dcSoundRequest::Release()
{
    delete source;
    source = nullptr;
}

Sound* dcSoundRequest::TakeSource()
{
    Sound* taken = source;
    source = nullptr;
    return taken;
}

bool dcAudioDevice::ResolveSound(const dcString& name, dcSoundRequest& request)
{
    ResourceFactory& factory = dcSoundFactory();
    request.fileName = factory.FindFile(name, false);
    if (request.fileName.IsEmpty()) {
        return false;
    }
    // A null decoder stays null through the cast, and one that is not a sound loader becomes null,
    // so a single test covers both.
    auto* loader = dynamic_cast<dcSoundLoader*>(factory.FindDecoder(request.fileName));
    if (loader == nullptr) {
        return false;
    }
    // A request that already held a source would otherwise leak it here.
    request.Release();
    request.source = loader->Create(request.fileName);
    return request.source != nullptr;
}

dcSoundVoice* dcAudioDevice::PlaySound(const dcString& name, bool positional, bool streamed, bool)
{
    dcSoundRequest request;
    request.positional = positional;
    request.streamed = streamed;
    if (!ResolveSound(name, request)) {
        request.Release();
        request.source = new dcSilentSound;
        request.fileName = request.source->GetName();
        request.positional = false;
        request.streamed = false;
    }
    return CreateVoice(request);
}

dcSoundVoice* dcAudioDevice::PlaySound(const char* name, bool positional, bool streamed, bool unused)
{
    return PlaySound(dcString::FromChars(name), positional, streamed, unused);
}

void dcAudioDevice::PlaySoundAsync(const dcString& name, float volume, dcSoundHandle* handle)
{
    // This form turns away NaN too, which a test for volume <= 0 would let through.
    if (!(volume > 0.0f)) {
        return;
    }
    dcSoundRequest request;
    if (ResolveSound(name, request)) {
        QueueSound(request, volume, handle);
    }
}

void dcAudioDevice::PlaySoundAsync(const char* name, float volume, dcSoundHandle* handle)
{
    PlaySoundAsync(dcString::FromChars(name), volume, handle);
}

void dcAudioDevice::PlaySound3DAsync(const dcString& name, const dcVector3& position, float nearDistance,
                                     float farDistance, float volume, dcSoundHandle* handle)
{
    if (!(volume > 0.0f)) {
        return;
    }
    dcSoundRequest request;
    request.positional = true;
    if (ResolveSound(name, request)) {
        QueueSound3D(request, position, nearDistance, farDistance, volume, handle);
    }
}

void dcAudioDevice::PlaySound3DAsync(const char* name, const dcVector3& position, float nearDistance,
                                     float farDistance, float volume, dcSoundHandle* handle)
{
    PlaySound3DAsync(dcString::FromChars(name), position, nearDistance, farDistance, volume, handle);
}

dcAudioDevice* dcCreateAudioDevice()
{
    return new DS8Audio;
}
