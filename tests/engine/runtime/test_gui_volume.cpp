// The program-wide volume group of the menu and GUI sounds: a voice in it is
// heard at the group's volume, apart from the engine's own group.
#include "engine/files/dcDirectoryFileSystem.h"
#include "engine/files/dcFileSystem.h"
#include "engine/runtime/dcEngine.h"
#include "engine/sound/DS8Audio.h"
#include "engine/sound/dcSoundVoice.h"
#include "engine/sound/dcVolumeGroup.h"
#include "engine/sound/dcWavSound.h"
#include "os/osSound.h"
#include "tools/fixtures/WavWriter.h"
#include "tools/fixtures/WorkDir.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

TEST(GUIVolumeGroup, AVoiceInItIsHeardAtItsVolume)
{
    fixtures::WorkDir dir;
    dcMountFileSystem(new dcDirectoryFileSystem);
    constexpr int16_t kLevel = 20000;
    ASSERT_TRUE(dir.Write("MenuMove.WAV", fixtures::MakeWav16(std::vector<int16_t>(4000, kLevel), 1, 44100)));

    dcVolumeGroup* gui = dcGetGUIVolumeGroup();
    ASSERT_NE(gui, nullptr);
    EXPECT_EQ(gui, dcGetGUIVolumeGroup()) << "one group for the whole program";
    EXPECT_NE(gui, &dcGetEngine()->GetVolumeGroup()) << "not the console's group";

    // A device whose mixer the test drives by hand: no thread runs.
    DS8Audio device(new osManualSoundOutput);
    dcSoundRequest request;
    request.fileName = dcString::FromChars("MenuMove.WAV");
    request.source = new dcWavSound(request.fileName);
    dcSoundVoice* voice = device.CreateVoice(request);
    ASSERT_NE(voice, nullptr);
    voice->SetVolume(0.8f);
    gui->AddMember(voice);
    voice->Play(true);

    // One 10 ms chunk per volume: every sample of it at the voice's volume
    // times the group's.
    std::vector<int16_t> out(441 * 2);
    for (float volume : {1.0f, 0.5f, 0.25f, 0.0f, 0.75f}) {
        SCOPED_TRACE(::testing::Message() << "group volume " << volume);
        gui->SetVolume(volume);
        // The engine's own group is another one: changing it changes nothing here.
        dcGetEngine()->GetVolumeGroup().SetVolume(0.1f);
        EXPECT_FLOAT_EQ(voice->GetEffectiveVolume(), 0.8f * volume);
        ASSERT_EQ(device.Mixer().Mix(static_cast<int32_t>(out.size() * 2)), 441);
        device.Mixer().WriteClipped(out.data());
        const float expected = kLevel * 0.8f * volume;
        for (size_t i = 0; i < out.size(); ++i)
            ASSERT_NEAR(out[i], expected, 1.0f) << "sample " << i;
    }
    dcGetEngine()->GetVolumeGroup().SetVolume(1.0f);
    gui->SetVolume(1.0f);
    device.DestroyVoice(voice);
    EXPECT_EQ(gui->MemberCount(), 0) << "a voice that goes leaves the group";
}

} // namespace
