// What the game reads of the front end: the configuration values it keeps,
// its three sound volume groups and two small helpers. The front end fills
// and saves the values; the game only reads them, so the dependency points
// down from the front end to here.
#pragma once

#include <cstdint>

class dcAudioDevice;
class dcFile;
class dcSoundVoice;
class dcVolumeGroup;

// The configuration values the game reads ("Misc\Config.MCS" holds them).
struct dcConfig {
    // 0..1.
    float effectsVolume = 1.0f;
    // Video option item 3: 1 refreshes the reflection cube every frame.
    int32_t reflectionOption = 0;
    // Traffic-lamp bulbs and pools from 1, street-light halos and pools from 2.
    int32_t effectsDetail = 2;
    // Nonzero: props with a collision box are neither drawn nor collided.
    int32_t dynamicPropSwitch = 0;
    int32_t currentLevelSet = 0;
    int32_t currentLevel = 0;
    int32_t highestLevel = 0;
    // Set when a value changed that the configuration file should keep.
    uint8_t configChanged = 0;
};

// The program's configuration values.
dcConfig& dcGetConfig();

// The front end's volume groups, made on first use and kept for the run:
// the game's sound effects, the pedestrians' sounds and the menu sounds (the
// engine's group of the menu and GUI sounds).
dcVolumeGroup* dcGetSoundEffectsGroup();
dcVolumeGroup* dcGetPedestrianSoundGroup();
dcVolumeGroup* dcGetMenuSoundGroup();
// The music's volume group, made on first use and kept for the run.
dcVolumeGroup* dcGetMusicGroup();
// The voice that plays as music when the game's music maker goes (null for
// none): the front end fades it out and releases it before its own music.
dcSoundVoice*& dcCurrentMusic();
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
