// Game tests that listen: the engine with an audio device whose mixer the
// test runs by hand (the listener at the origin), the sound loaders and the
// "Audio" folder; the game layer's world without a video device. And a
// device that writes down the positional sounds it is asked to queue.
#pragma once

#include "engine/files/ResourceFactory.h"
#include "engine/sound/DS8Audio.h"
#include "engine/sound/dcAudioMixer.h"
#include "engine/sound/dcSoundLoader.h"
#include "os/osSound.h"
#include "tests/game/GameTestKit.h"

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

namespace gametest {

class AudioGameTest : public GameTest {
protected:
    void SetUp() override
    {
        GameTest::SetUp();
        AddFolderOnce(dcSoundFactory(), "Audio");
        static const bool loaders = (dcRegisterSoundLoaders(dcSoundFactory()), true);
        (void)loaders;
        audio = new DS8Audio(new osManualSoundOutput);
        dcGetEngine()->Start(nullptr, audio, nullptr, S("English"));
    }
    void TearDown() override
    {
        GameTest::TearDown();
        dcGetEngine()->Shutdown(); // deletes the device
    }

    DS8Audio* audio = nullptr;
};

// Never started: the queued positional sounds are written down (the file as
// found, upper-cased, without its folder), not played.
class HeardAudio : public DS8Audio {
public:
    struct Heard {
        std::string name;
        dcVector3 position;
        float nearDistance;
        float farDistance;
        float volume;
    };

    HeardAudio() : DS8Audio(new osManualSoundOutput) {}
    void QueueSound3D(dcSoundRequest& request, const dcVector3& position, float nearDistance, float farDistance,
                      float volume, dcSoundHandle*) override
    {
        std::string name = request.fileName.c_str();
        name = name.substr(name.find_last_of("\\/") + 1);
        std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::toupper(c); });
        heard.push_back({name, position, nearDistance, farDistance, volume});
    }

    std::vector<Heard> heard;
};

// Makes the engine's audio device a HeardAudio, with the sound loaders and
// the "Audio" folder; the engine's Shutdown deletes it.
inline HeardAudio* StartHeardAudio()
{
    AddFolderOnce(dcSoundFactory(), "Audio");
    static const bool loaders = (dcRegisterSoundLoaders(dcSoundFactory()), true);
    (void)loaders;
    auto* audio = new HeardAudio;
    dcGetEngine()->Start(nullptr, audio, nullptr, S("English"));
    return audio;
}

} // namespace gametest
