// An audio device that is always made at one address, as a device made
// after another was deleted may well be: what is kept for a device beyond
// its life must not take the next one at that address for it. One lives at
// a time; the engine's Shutdown deletes it.
#pragma once

#include "engine/sound/DS8Audio.h"
#include "engine/sound/dcSoundVoice.h"
#include "engine/sound/dcVolumeGroup.h"
#include "os/osSound.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace soundtest {

class SameAddressAudio : public DS8Audio {
public:
    SameAddressAudio() : DS8Audio(new osManualSoundOutput) {}
    static void* operator new(size_t size);
    static void operator delete(void*) {}
    // Where every one is made.
    static void* Place();
};

alignas(SameAddressAudio) inline unsigned char g_sameAddressPlace[sizeof(SameAddressAudio)];

inline void* SameAddressAudio::operator new(size_t size)
{
    EXPECT_LE(size, sizeof(g_sameAddressPlace));
    return g_sameAddressPlace;
}

inline void* SameAddressAudio::Place()
{
    return g_sameAddressPlace;
}

// Voices of the device in the group, as a new car or screen makes them
// (silent: no file has the name): enough of them to take the places of the
// voices a last device freed.
inline std::vector<dcSoundVoice*> MakeVoices(DS8Audio& audio, dcVolumeGroup& group, int32_t count = 64)
{
    std::vector<dcSoundVoice*> voices;
    for (int32_t i = 0; i < count; ++i) {
        voices.push_back(audio.PlaySound("Nothing.WAV", false, false));
        group.AddMember(voices.back());
    }
    return voices;
}

} // namespace soundtest
