/*
 * The constructor prepares the voices once, so a hit only has to move and restart one of them
 * instead of loading a sound. Hit walks the voices in a ring and checks that the device still has
 * a voice before touching it.
 */
#include "game/world/dcHitSoundSet.h"

#include "engine/core/dcLogger.h"
#include "engine/core/dcStringArray.h"
#include "engine/files/dcFileSystem.h"
#include "engine/runtime/dcEngine.h"
#include "engine/sound/dcAudioDevice.h"
#include "engine/sound/dcSoundVoice.h"
#include "engine/sound/dcVolumeGroup.h"
#include "game/services/dcFrontEndServices.h"

#include <cstdlib>

dcHitSoundSet::dcHitSoundSet(const dcString& name) : dcObjectExtension(false), m_name(name)
{
    draws = 0;
    const dcStringArray files = dcListFiles(dcFormat("Audio\\%s*.WAV", name.c_str()));
    if (files.Count() == 0) {
        dcLogger::Print(dcGetLogger(), "%s not found", name.c_str());
        return;
    }
    m_device = dcGetEngine()->GetAudio();
    if (!m_device)
        return;
    dcVolumeGroup* effects = dcGetSoundEffectsGroup();
    for (int32_t i = 0; i < kVoices; ++i) {
        // Drawn independently for each voice, so several voices may share a file.
        const dcString& file = files[std::rand() % files.Count()];
        dcSoundVoice* voice = m_device->PlaySound(dcFormat("Audio\\%s", file.c_str()), true, false);
        // A failed voice leaves no gap: the list is just shorter, and Hit wraps at its real size.
        if (!voice)
            continue;
        voice->SetRange(kNear, kFar);
        voice->SetPriority(1.0f);
        effects->AddMember(voice);
        m_voices.push_back(voice);
    }
}

dcHitSoundSet::~dcHitSoundSet()
{
    for (dcSoundVoice* voice : m_voices)
        if (dcSoundEffectAlive(m_device, voice))
            m_device->DestroyVoice(voice);
}

void dcHitSoundSet::Hit(const dcVector3& position)
{
    const int32_t count = static_cast<int32_t>(m_voices.size());
    const int32_t frame = dcGetEngine()->GetFrameCount();
    // The last frame starts at 0, so a hit in frame 0 makes no sound.
    if (count == 0 || frame == m_lastFrame)
        return;
    m_lastFrame = frame;
    dcSoundVoice* voice = m_voices[static_cast<size_t>(m_next)];
    // With 8 voices, 7 is followed by 0. The turn advances before the check below, so a voice that
    // is gone does not block the ring.
    m_next = (m_next + 1) % count;
    // The device may have gone before the world.
    if (!dcSoundEffectAlive(m_device, voice))
        return;
    voice->StopAndRewind();
    voice->Set3DPosition(position);
    voice->Play(false);
}
