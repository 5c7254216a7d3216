/*
 * The constructor groups the world's music spots into tapes and prepares a voice for each track.
 * Update then drops voices that are gone, finds the nearest tape, moves the volumes and finally
 * changes the order of m_playing or adds to it. That order carries the meaning: the last entry
 * rises and all before it fall, so a change of tape is just a change of who is last. Voices belong
 * to the audio device, so Alive is asked before one kept from earlier is used.
 */
#include "game/world/dcMusicMaker.h"

#include "engine/core/dcCamera.h"
#include "engine/core/dcEngineMessages.h"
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
#include <cmath>
#include <cstdlib>
#include <cstring>

DC_DEFINE_ENTITY(dcMusicMaker, dcEntity)

dcMusicMaker::dcMusicMaker()
{
    // Registered before the early return, so a maker without a world still answers the reset and
    // leaves.
    DC_MESSAGE(dcMsgGameReset, OnGameReset);
    DC_MESSAGE(dcMsgUpdate, Update);
    DC_MESSAGE(dcMsgRender, OnRender);
    dcWorld* world = dcGetWorld();
    if (!world)
        return;
    for (const dcWorldLocator& locator : world->Locators()) {
        dcString name = dcString::FromBytes(locator.name.c_str(), locator.name.Length());
        name.ToUpper();
        if (std::strncmp(name.c_str(), "SOUNDTAPE", 9) != 0)
            continue;
        // "SoundTape_Rock" becomes "SOUNDTAPE_ROCK" and gives the tape "ROCK".
        const dcString tape = name.Mid(name.FindChar('_') + 1);
        if (tape.IsEmpty())
            continue;
        // Locators naming the same tape add spots to one entry, so its tracks are loaded once.
        auto it = std::find_if(m_tapes.begin(), m_tapes.end(), [&](const dcMusicTape& t) { return t.name == tape; });
        if (it == m_tapes.end()) {
            m_tapes.push_back({tape, {}, {}, {}});
            it = m_tapes.end() - 1;
        }
        // The length of the locator's second vector is the radius: (3, 4, 0) gives 5.
        it->spots.push_back({locator.a, std::sqrt(dcVec3Dot(locator.b, locator.b))});
    }
    m_device = dcGetEngine()->GetAudio();
    m_deviceSerial = m_device ? m_device->GetSerial() : 0;
    for (dcMusicTape& tape : m_tapes) {
        dcStringArray files;
        dcFindFiles(files, dcFormat("Audio\\Music\\%s\\*.ogg", tape.name.c_str()), true, true);
        for (int32_t i = 0; i < files.Count(); ++i) {
            tape.files.push_back(files[i]);
            dcSoundVoice* voice = m_device ? m_device->PlaySound(files[i], false, true) : nullptr;
            // The file stays listed without a voice, so files and voices may differ in length and
            // must not be indexed together.
            if (!voice)
                continue;
            tape.voices.push_back(voice);
            // A random fraction from 0 to 1 of the track's length.
            voice->Seek(static_cast<float>(std::rand()) / static_cast<float>(RAND_MAX) * voice->Length());
            dcGetMusicGroup()->AddMember(voice);
        }
    }
}

dcMusicMaker::~dcMusicMaker()
{
    // Picked out first because it must keep sounding: the loops below stop or destroy only the
    // others.
    dcSoundVoice* current = m_playing.empty() ? nullptr : m_playing.back().voice;
    for (const Playing& p : m_playing)
        if (p.voice != current && Alive(p.voice))
            p.voice->StopAndRewind();
    if (current && Alive(current))
        dcCurrentMusic() = current;
    // The tracks that are not handed over would stay with the device for the
    // rest of the run, a set more with every game.
    for (dcMusicTape& tape : m_tapes)
        for (dcSoundVoice* voice : tape.voices)
            if (voice != current && Alive(voice))
                m_device->DestroyVoice(voice);
}

bool dcMusicMaker::Alive(const dcSoundVoice* voice) const
{
    // Device and serial are compared before the music group is asked, so a voice of a replaced
    // device counts as gone.
    const dcAudioDevice* audio = dcGetEngine()->GetAudio();
    return voice && m_device && m_device == audio && audio->GetSerial() == m_deviceSerial
        && dcGetMusicGroup()->HasMember(voice);
}

void dcMusicMaker::OnGameReset()
{
    Destroy();
}

void dcMusicMaker::OnRender(dcRenderParams*) {}

float dcMusicMaker::TapeDistance(const dcMusicTape& tape) const
{
    if (tape.spots.empty())
        return 1e8f;
    dcWorld* world = dcGetWorld();
    const dcCamera* camera = world ? world->GetCamera() : nullptr;
    // Without a camera, distances are measured from the world's origin.
    const dcVector3 at = camera ? camera->GetPosition() : dcVector3Zero;
    float best = 1e8f;
    bool first = true;
    for (const dcMusicSpot& spot : tape.spots) {
        const dcVector3 d = at - spot.centre;
        const float distanceSq = dcVec3Dot(d, d);
        float distance = std::sqrt(distanceSq);
        // Being inside a spot nearly always wins: 60 away from a spot of radius 50 counts as 6000,
        // while 70 away from one of radius 80 stays 70. Exactly on the edge counts as inside.
        if (spot.radius * spot.radius < distanceSq)
            distance *= kOutside;
        // The first spot is taken even if its weighted distance exceeds the starting 1e8.
        if (first || distance < best)
            best = distance;
        first = false;
    }
    return best;
}

void dcMusicMaker::Update(float* dtp)
{
    const float dt = dtp ? *dtp : 0.0f;
    // Gone from the device (or with a device that is not the engine's) a
    // voice is not touched again.
    m_playing.erase(std::remove_if(m_playing.begin(), m_playing.end(), [&](const Playing& p) { return !Alive(p.voice); }),
                    m_playing.end());
    // Its tapes' voices went with the device they were made on.
    const dcAudioDevice* audio = dcGetEngine()->GetAudio();
    // After a device change the maker stays silent; it does not rebuild its voices on the new
    // device.
    if (!m_device || m_device != audio || audio->GetSerial() != m_deviceSerial)
        return;
    if (dcGetMusicGroup()->GetEffectiveVolume() == 0.0f) {
        // The current track stops too: raising the volume later starts a new
        // one, which must not play beside a forgotten one.
        for (const Playing& p : m_playing)
            p.voice->StopAndRewind();
        m_playing.clear();
        return;
    }
    // Stays -1 when there are no tapes. On equal distances the earlier tape is kept.
    int32_t nearest = -1;
    float best = 1e9f;
    for (size_t t = 0; t < m_tapes.size(); ++t) {
        const float d = TapeDistance(m_tapes[t]);
        if (d < best) {
            best = d;
            nearest = static_cast<int32_t>(t);
        }
    }
    // The index moves on only when an entry is kept, since erasing one brings the next into its
    // place.
    for (size_t i = 0; i < m_playing.size();) {
        dcSoundVoice* voice = m_playing[i].voice;
        float v = voice->GetVolume();
        // At 0.25 per second, a step of 0.1 s moves the volume by 0.025, up for the last entry and
        // down for the rest.
        if (i + 1 == m_playing.size()) {
            v = std::min(1.0f, v + kFade * dt);
        } else {
            v -= kFade * dt;
            if (v <= 0.0f) {
                voice->StopAndRewind();
                m_playing.erase(m_playing.begin() + static_cast<std::ptrdiff_t>(i));
                continue;
            }
        }
        voice->SetVolume(v);
        ++i;
    }
    // If the nearest tape has no voices, the current track plays on.
    if (nearest < 0 || m_tapes[static_cast<size_t>(nearest)].voices.empty())
        return;
    if (!m_playing.empty() && m_playing.back().tape == nearest)
        return;
    auto earlier =
        std::find_if(m_playing.begin(), m_playing.end(), [&](const Playing& p) { return p.tape == nearest; });
    // The camera came back before that tape had faded out. Its track moves to the end and rises
    // from the volume it still has, so one tape never plays two tracks at once.
    if (earlier != m_playing.end()) {
        // Copied first, because the erase invalidates the iterator.
        const Playing back = *earlier;
        m_playing.erase(earlier);
        m_playing.push_back(back);
        return;
    }
    const std::vector<dcSoundVoice*>& voices = m_tapes[static_cast<size_t>(nearest)].voices;
    dcSoundVoice* voice = voices[static_cast<size_t>(std::rand()) % voices.size()];
    m_playing.push_back({voice, nearest});
    // Silent at the start; the following updates raise it while the former track falls.
    voice->SetVolume(0.0f);
    // With nothing to fade from, the track starts at its beginning; in a cross-fade it starts
    // wherever the voice stands.
    if (m_playing.size() == 1)
        voice->Seek(0.0f);
    voice->Play(true);
}
