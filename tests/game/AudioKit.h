// Game tests that listen: the engine with an audio device whose mixer the
// test runs by hand (the listener at the origin), the sound loaders and the
// "Audio" folder; the game layer's world without a video device.
#pragma once

#include "engine/files/ResourceFactory.h"
#include "engine/sound/DS8Audio.h"
#include "engine/sound/dcAudioMixer.h"
#include "engine/sound/dcSoundLoader.h"
#include "os/osSound.h"
#include "tests/game/GameTestKit.h"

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

} // namespace gametest
