// What the game reads of the front end: the configuration values it keeps,
// its three sound volume groups and two small helpers. The front end fills
// and saves the values; the game only reads them, so the dependency points
// down from the front end to here.
#pragma once

#include "engine/core/dcString.h"
#include "engine/gui/dcGUIBound.h"

#include <array>
#include <cstdint>
#include <vector>

class dcAudioDevice;
class dcFile;
class dcSoundVoice;
class dcVolumeGroup;

// One option of the configuration: the value, the control that shows it
// (set by the control) and a change callback. Apply runs the callback with
// the new value, then stores it; a plain assignment only stores. Reads
// convert to the value.
template <typename T>
class dcOptionChange {
public:
    virtual ~dcOptionChange() = default;
    // Called with the new value before it is stored.
    virtual void OnChange(T value) = 0;
};

template <typename T>
class dcOptionValue : public dcGUIValueOf<T> {
public:
    explicit dcOptionValue(T initial = T{}) : dcGUIValueOf<T>(initial) {}
    // Copies take the value only: the callback and the control stay with
    // the holder they were given to.
    dcOptionValue(const dcOptionValue& other) : dcGUIValueOf<T>(other.value) {}
    dcOptionValue& operator=(const dcOptionValue& other)
    {
        this->value = other.value;
        return *this;
    }
    dcOptionValue& operator=(T v)
    {
        this->value = v;
        return *this;
    }
    operator T() const { return this->value; }

    // The pre-store step of Apply (and of every control edit).
    void Set(T* newValue) override
    {
        if (callback)
            callback->OnChange(*newValue);
    }

    dcOptionChange<T>* callback = nullptr;
};

// One result in the high-score table.
struct dcHighScoreEntry {
    dcString playerName;
    dcString carName;
    // 1-based level number.
    int32_t level = 0;
    int32_t cash = 0;
    // Cash divided by the level's time limit in seconds.
    float ratio = 0.0f;
};

// The table holds at most this many results.
constexpr int32_t dcHighScoreLimit = 20;

// A stored block of flag entries, three 0-or-1 bytes each; it keeps at
// least dcConfigFlagEntries.
constexpr int32_t dcConfigFlagEntries = 11;
using dcConfigFlagEntry = std::array<uint8_t, 3>;

// A stored record of the two record lists.
struct dcConfigRecord {
    dcString name;
    int32_t values[5] = {0, 0, 0, 0, 0};
};

// The configuration values ("Misc\Config.MCS" holds them). The member
// initialisers are the values before the file is read; dcSetConfigDefaults
// (front end) sets the shipped defaults.
struct dcConfig {
    // Video: the index into resolutionTexts (stored as its text).
    dcOptionValue<int32_t> resolution{0};
    // The Video screen's resolution list, "%d*%d@%d" of width, height and
    // bit depth; start-up fills it before the configuration is read.
    std::vector<dcString> resolutionTexts;
    // Video list 66407, three choices; stored only.
    dcOptionValue<int32_t> videoValue1{2};
    dcOptionValue<int32_t> videoValue2{1};
    // Video list 66409: 1 refreshes the reflection cube every frame.
    dcOptionValue<int32_t> reflectionOption{0};
    dcOptionValue<int32_t> videoValue4{50};
    // Video list 66411, detail 0..3: traffic-lamp bulbs and pools from 1,
    // street-light halos and pools from 2.
    dcOptionValue<int32_t> effectsDetail{2};
    // Nonzero: the game starts no pedestrians.
    dcOptionValue<int32_t> noPedestrians{0};
    // Video list 66414. Nonzero: props with a collision box are neither
    // drawn nor collided.
    dcOptionValue<int32_t> dynamicPropSwitch{0};
    // 0..100; the display's gamma is index x 0.005.
    dcOptionValue<int32_t> gamma{0};
    // Audio: 0..2 = 11, 22, 44 kHz.
    dcOptionValue<int32_t> sampleRate{2};
    // Audio: 0..4 = 4, 8, 16, 32, 64 voices.
    dcOptionValue<int32_t> voiceCount{3};
    // 0..1.
    dcOptionValue<float> effectsVolume{1.0f};
    dcOptionValue<float> musicVolume{0.5f};

    // The kind of game the test load screen starts, and the level it copies
    // from testTable[testIndex] (entry 2 is not stored).
    int32_t testIndex = 0;
    int32_t testTable[3] = {0, 0, 0};
    // Stored only.
    std::vector<dcConfigFlagEntry> flagBlocks[2];
    std::vector<dcConfigRecord> recordLists[2];
    uint8_t flagByte = 0;
    // The lobby's player name.
    dcString playerName;
    // Stored only.
    dcString secondName;
    // Best first, at most dcHighScoreLimit.
    std::vector<dcHighScoreEntry> highScores;

    int32_t currentLevelSet = 0;
    // The level the cab game plays next, and the highest the mission
    // select offers.
    int32_t currentLevel = 0;
    int32_t highestLevel = 0;

    // Lobby: game type 0..3, minutes index 0..29 (1..30), percent index
    // 0..10, pedestrians index 0..10, sky 0..3, car type id.
    int32_t lobbyGameType = 0;
    int32_t lobbyMinutes = 5;
    int32_t lobbyPercentSetting = 4;
    int32_t lobbyPedestrians = 4;
    int32_t lobbySky = 2;
    int32_t lobbyCar = 0;

    // Set when a value changed that the configuration file should keep.
    uint8_t configChanged = 0;
};

// The program's configuration values.
dcConfig& dcGetConfig();
// Where one process plays several machines (the loopback kits of tests and
// tools), each machine has a configuration of its own, as separate
// processes have: dcGetConfig gives this one from now on (null gives the
// program's back). Returns the one in use before.
dcConfig* dcUseConfig(dcConfig* config);
// dcUseConfig for a scope; the configuration in use before comes back.
class dcConfigInUse {
public:
    explicit dcConfigInUse(dcConfig* config) : m_before(dcUseConfig(config)) {}
    ~dcConfigInUse() { dcUseConfig(m_before); }
    dcConfigInUse(const dcConfigInUse&) = delete;
    dcConfigInUse& operator=(const dcConfigInUse&) = delete;

private:
    dcConfig* m_before;
};

// The front end's volume groups, made on first use and kept for the run:
// the game's sound effects, the pedestrians' sounds and the menu sounds (the
// engine's group of the menu and GUI sounds).
dcVolumeGroup* dcGetSoundEffectsGroup();
dcVolumeGroup* dcGetPedestrianSoundGroup();
dcVolumeGroup* dcGetMenuSoundGroup();
// The music's volume group, made on first use and kept for the run.
dcVolumeGroup* dcGetMusicGroup();
// The voice that plays as music (null for none): the menu music the
// start-up plays, or the track the game's music maker left playing when it
// went. A game's load screen fades it out and releases it; the driver moves
// it to the parked car and back.
dcSoundVoice*& dcCurrentMusic();
// Empties the slot: its voice is stopped, leaves the music group and is
// deleted by the engine's audio device. A voice that has left the group
// already (its device has gone, or it was never the engine's) is only
// forgotten.
void dcReleaseCurrentMusic();
// Whether a voice made on the device and put into the sound-effects group
// is still there: the engine still has that device, and the voice has not
// left the group (a voice the device let go leaves it).
bool dcSoundEffectAlive(const dcAudioDevice* device, const dcSoundVoice* voice);

// Reads 4 raw bytes from the stream into place (zeros past the end) and
// returns place.
void* dcStreamReadDword(dcFile* stream, void* place);

// Does nothing; the release of things that own nothing (the shared
// frictionless surface).
void dcNoOp();
