/*
 * Keeps shared front-end state in function-local statics made on first call, plus one file-level
 * pointer that redirects the configuration. The sound-effects and music groups double as registers
 * of live voices: the music release and the sound-effect check look a voice up by membership
 * before relying on it.
 */
#include "game/services/dcFrontEndServices.h"

#include "engine/files/dcFile.h"
#include "engine/runtime/dcEngine.h"
#include "engine/sound/DS8Audio.h"
#include "engine/sound/dcSoundVoice.h"
#include "engine/sound/dcVolumeGroup.h"

#include <cstring>

namespace {

dcConfig* g_configInUse = nullptr;

} // namespace

dcConfig& dcGetConfig()
{
    static dcConfig config;
    // The override is read on each call, so a reference kept from before dcUseConfig still names
    // the earlier configuration.
    return g_configInUse ? *g_configInUse : config;
}

dcConfig* dcUseConfig(dcConfig* config)
{
    dcConfig* before = g_configInUse;
    g_configInUse = config;
    return before;
}

dcVolumeGroup* dcGetSoundEffectsGroup()
{
    // Never destroyed: voices may leave it at any point of shutdown.
    static dcVolumeGroup* group = new dcVolumeGroup;
    return group;
}

dcVolumeGroup* dcGetMusicGroup()
{
    static dcVolumeGroup* group = new dcVolumeGroup;
    return group;
}

dcSoundVoice*& dcCurrentMusic()
{
    static dcSoundVoice* voice = nullptr;
    return voice;
}

void dcReleaseCurrentMusic()
{
    dcSoundVoice* voice = dcCurrentMusic();
    // The slot is emptied before the checks, so the early return below leaves no stale pointer
    // behind.
    dcCurrentMusic() = nullptr;
    dcAudioDevice* audio = dcGetEngine()->GetAudio();
    // A deleted voice has left its group, so membership says it is there.
    if (!voice || !dcGetMusicGroup()->HasMember(voice) || !audio ||
        static_cast<dcAudioDevice*>(voice->Device()) != audio)
        return;
    voice->StopAndRewind();
    dcGetMusicGroup()->RemoveMember(voice);
    audio->DestroyVoice(voice);
}

dcVolumeGroup* dcGetPedestrianSoundGroup()
{
    static dcVolumeGroup* group = new dcVolumeGroup;
    return group;
}

dcVolumeGroup* dcGetMenuSoundGroup()
{
    return dcGetGUIVolumeGroup();
}

bool dcSoundEffectAlive(const dcAudioDevice* device, const dcSoundVoice* voice)
{
    return device && voice && device == dcGetEngine()->GetAudio() && dcGetSoundEffectsGroup()->HasMember(voice);
}

void* dcStreamReadDword(dcFile* stream, void* place)
{
    // Zeroed first, so a null stream still gives defined bytes; memcpy then lets place have any
    // alignment, with room for 4 bytes.
    uint8_t bytes[4] = {0, 0, 0, 0};
    if (stream)
        stream->Read(bytes, 4);
    std::memcpy(place, bytes, 4);
    return place;
}

void dcNoOp()
{
}
