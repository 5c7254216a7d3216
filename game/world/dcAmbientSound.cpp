/*
 * Plays one placed background sound near the camera, in one of two ways that Setup chooses by how
 * many files it finds. A single file is held as a looping voice, while several are kept as names
 * and started by Update without keeping a voice. Both ways share the timer and the playing index,
 * which is -1 until something starts and again once the camera is out of range.
 */
#include "game/world/dcAmbientSound.h"

#include "engine/core/dcEngineMessages.h"
#include "engine/core/dcMathUtil.h"
#include "engine/core/dcStringArray.h"
#include "engine/files/dcFileSystem.h"
#include "engine/runtime/dcEngine.h"
#include "engine/sound/dcAudioDevice.h"
#include "engine/sound/dcSoundVoice.h"
#include "engine/sound/dcVolumeGroup.h"
#include "game/services/dcFrontEndServices.h"
#include "game/world/dcWorldHost.h"
#include "game/world/dcWorld.h"

#include <algorithm>
#include <cstdlib>

DC_DEFINE_ENTITY(dcAmbientSound, dcEntity)

dcAmbientSound::dcAmbientSound()
{
    DC_MESSAGE(dcMsgUpdate, Update);
}

dcAmbientSound::~dcAmbientSound()
{
    if (dcSoundEffectAlive(m_device, m_voice))
        m_device->DestroyVoice(m_voice);
}

void dcAmbientSound::Setup(const dcString& name)
{
    const dcStringArray files = dcListFiles(dcFormat("Audio\\Ambient\\%s*.WAV", name.c_str()));
    m_name = name;
    m_timer = 0.0f;
    // Without an audio device this leaves both the voice and the file list empty, so Update
    // returns early.
    if (files.Count() == 1) {
        m_device = dcGetEngine()->GetAudio();
        if (m_device)
            m_voice = m_device->PlaySound(dcFormat("Audio\\Ambient\\%s", files[0].c_str()), true, false);
        if (m_voice) {
            m_voice->SetRange(nearDistance, farDistance);
            m_voice->Set3DPosition(position);
            dcGetSoundEffectsGroup()->AddMember(m_voice);
        }
        return;
    }
    const int32_t kept = std::min(files.Count(), kMaxFiles);
    for (int32_t i = 0; i < kept; ++i)
        m_files.push_back(files[i]);
}

void dcAmbientSound::Update(float* dtp)
{
    dcWorld* world = dcGetWorld();
    const dcCamera* camera = world ? world->GetCamera() : nullptr;
    // The device may have gone before the world.
    if (m_voice && !dcSoundEffectAlive(m_device, m_voice))
        m_voice = nullptr;
    if ((!m_voice && m_files.empty()) || !camera)
        return;
    // Out of range the timer stands still: a loop left with 4 seconds on it waits those 4 seconds
    // after the camera returns before it restarts.
    if ((position - camera->GetPosition()).LengthSq() >= farDistance * farDistance) {
        if (m_playing != -1) {
            if (m_voice)
                m_voice->StopAndRewind();
            m_playing = -1;
        }
        return;
    }
    m_timer -= dtp ? *dtp : 0.0f;
    if (m_timer > 0.0f)
        return;
    if (m_voice) {
        // A loop that plays keeps playing; its timer runs on below zero.
        if (m_playing != -1)
            return;
        m_playing = 0;
        m_voice->Play(true);
    } else {
        // The list cannot be empty here, so the remainder is defined, and kMaxFiles keeps the
        // index within 16 bits.
        m_playing = static_cast<int16_t>(std::rand() % static_cast<int32_t>(m_files.size()));
        if (dcAudioDevice* audio = dcGetEngine()->GetAudio()) {
            const dcString& file = m_files[static_cast<size_t>(m_playing)];
            audio->PlaySound3DAsync(dcFormat("Audio\\Ambient\\%s", file.c_str()), position, nearDistance,
                                    farDistance, dcGetSoundEffectsGroup()->GetEffectiveVolume(), nullptr);
        }
    }
    // A random value of 0.4 gives 7 seconds.
    m_timer = 5.0f + 5.0f * dcRandomFloat(0.0f, 1.0f);
}
