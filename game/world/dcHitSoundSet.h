// A named set of short positional sounds ("Hit_Wood" and the like) played
// where a prop is struck: eight voices over the files "Audio\<name>*.WAV",
// used in turn, at most one hit a frame. One set ends the extension chains
// of many props at once, so it is closed (always last) and shared: the
// world keeps the eight sets, and a chain that lets go of one leaves it be.
#pragma once

#include "engine/core/dcString.h"
#include "game/world/dcObjectExtension.h"

#include <cstdint>
#include <vector>

class dcAudioDevice;
class dcSoundVoice;

class dcHitSoundSet : public dcObjectExtension {
public:
    static constexpr int32_t kVoices = 8;
    static constexpr float kNear = 25.0f;
    static constexpr float kFar = 250.0f;

    // Eight voices, each on a file of the set picked at random, positional,
    // in the sound-effects group; no files (or no audio device) gives a set
    // without voices, and no files logs "<name> not found".
    explicit dcHitSoundSet(const dcString& name);
    // Destroys the voices the audio device still has.
    ~dcHitSoundSet() override;

    // The next voice plays once at the position, unless the set already
    // played in this engine frame; a set without voices stays silent.
    void Hit(const dcVector3& position) override;
    // Kept by the world, not by the chains.
    void ReleaseFromChain() override {}

    const dcString& GetName() const { return m_name; }
    const std::vector<dcSoundVoice*>& Voices() const { return m_voices; }
    int32_t NextVoice() const { return m_next; }

private:
    dcString m_name;
    std::vector<dcSoundVoice*> m_voices;
    int32_t m_next = 0;
    int32_t m_lastFrame = 0;
    dcAudioDevice* m_device = nullptr;
};
