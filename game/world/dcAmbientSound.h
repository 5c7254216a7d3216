// A background sound placed in the city: either one looping sound that
// plays while the camera is within range, or a set of one-shots of which a
// random one starts every 5 to 10 seconds while the camera is within range.
// An entity of the game scene.
#pragma once

#include "engine/core/dcEntity.h"
#include "engine/core/dcString.h"
#include "engine/core/dcVector.h"

#include <cstdint>
#include <vector>

class dcAudioDevice;
class dcSoundVoice;

class dcAmbientSound : public dcEntity {
    DC_DECLARE_ENTITY(dcAmbientSound);

public:
    // A sane bound on the one-shots a name may gather.
    static constexpr int32_t kMaxFiles = 1024;

    // Silent: no voice, no files.
    dcAmbientSound();
    // Stops and destroys a loop the audio device still has.
    ~dcAmbientSound() override;

    // After position and range are set: "Audio\Ambient\<name>*.WAV". One
    // file becomes a positional loop (not started yet) in the sound-effects
    // group; several are kept for one-shots; none leaves it silent.
    void Setup(const dcString& name);
    // "dcUpdate".
    virtual void Update(float* dt);

    // The name Setup was given.
    const dcString& GetName() const { return m_name; }
    dcSoundVoice* GetVoice() const { return m_voice; }
    const std::vector<dcString>& Files() const { return m_files; }
    // The file now playing, -1 when silent.
    int32_t Playing() const { return m_playing; }
    float GetTimer() const { return m_timer; }

    dcVector3 position = {0.0f, 0.0f, 0.0f};
    // The positional range: full volume to nearDistance, silent from
    // farDistance, and heard only while the camera is within farDistance.
    float nearDistance = 0.0f;
    float farDistance = 0.0f;
    // The times of day it belongs to: 1 morning, 2 afternoon, 4 evening,
    // 8 night; 255 all.
    int32_t timeMask = 255;

private:
    dcSoundVoice* m_voice = nullptr;
    dcAudioDevice* m_device = nullptr;
    dcString m_name;
    std::vector<dcString> m_files;
    float m_timer = 0.0f;
    int16_t m_playing = -1;
};
