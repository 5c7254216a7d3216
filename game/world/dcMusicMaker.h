// The music of the single-player games: the world's "SOUNDTAPE_<tape>"
// locators are music spots, and a tape is a folder of Ogg tracks under
// "Audio\Music\<tape>\". The maker plays one track of the tape nearest to
// the camera and cross-fades (4 s) to another tape's track when the nearest
// tape changes. An entity of the game scene; it leaves it at "dcGameReset".
#pragma once

#include "engine/core/dcEntity.h"
#include "engine/core/dcString.h"
#include "engine/core/dcVector.h"
#include "game/world/dcWorldMessages.h"

#include <cstdint>
#include <vector>

class dcAudioDevice;
class dcSoundVoice;

struct dcMusicSpot {
    dcVector3 centre;
    float radius;
};

struct dcMusicTape {
    // Upper case.
    dcString name;
    std::vector<dcString> files;
    std::vector<dcMusicSpot> spots;
    // One streamed voice per file, in file order; the device's.
    std::vector<dcSoundVoice*> voices;
};

class dcMusicMaker : public dcEntity {
    DC_DECLARE_ENTITY(dcMusicMaker);

public:
    // Of the volume per second, both ways.
    static constexpr float kFade = 0.25f;
    // A spot that does not hold the camera counts at this many times its
    // distance.
    static constexpr float kOutside = 100.0f;

    struct Playing {
        dcSoundVoice* voice;
        int32_t tape;
    };

    // The tapes of the world's music spots, each track a voice of the
    // engine's audio device in the music group, at a random place, not
    // started.
    dcMusicMaker();
    // Stops the fading tracks and hands the current one over as the
    // program's current music; the tapes' other voices are destroyed.
    ~dcMusicMaker() override;

    // "dcGameReset": leaves the scene (and is deleted).
    virtual void OnGameReset();
    // "dcUpdate": the cross-fades and the choice of the nearest tape. With
    // the music at volume 0 every track stops, the current one too.
    virtual void Update(float* dt);
    // "dcRender": nothing.
    virtual void OnRender(dcRenderParams* params);

    // The nearest of the tape's spots to the camera (outside spots counted
    // 100 times); 1e8 without spots.
    float TapeDistance(const dcMusicTape& tape) const;

    const std::vector<dcMusicTape>& Tapes() const { return m_tapes; }
    // The last entry is the current track; the others fade out.
    const std::vector<Playing>& PlayingList() const { return m_playing; }

private:
    // The voice is still the device's and in the music group.
    bool Alive(const dcSoundVoice* voice) const;

    std::vector<dcMusicTape> m_tapes;
    std::vector<Playing> m_playing;
    dcAudioDevice* m_device = nullptr;
    // Its serial, which a later device at a freed one's address does not
    // share.
    uint64_t m_deviceSerial = 0;
};
