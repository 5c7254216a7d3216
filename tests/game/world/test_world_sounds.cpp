// The world's sounds read back as mixed samples: hit-sound sets (one sound a
// frame however many props of the set are struck, a set without files
// silent) and ambient sounds (a one-file loop that starts in range, stops
// and rewinds out of range and starts again once its timer has run out; a
// set of one-shots; a sound without files or range).
#include "engine/core/dcEngineMessages.h"
#include "engine/files/ResourceFactory.h"
#include "engine/sound/DS8Audio.h"
#include "engine/sound/dcAudioMixer.h"
#include "engine/sound/dcSoundLoader.h"
#include "engine/sound/dcSoundVoice.h"
#include "engine/sound/dcVolumeGroup.h"
#include "game/world/dcAmbientSound.h"
#include "game/world/dcDynamicObject.h"
#include "game/world/dcHitSoundSet.h"
#include "os/osSound.h"
#include "tests/game/AudioKit.h"
#include "tools/fixtures/LogCapture.h"
#include "tools/fixtures/WavWriter.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

using gametest::S;

constexpr int32_t kChunk = 441; // frames of one 10 ms mix

// A rising ramp of `frames` mono samples at 44,100 Hz, starting at `first`.
std::string Ramp(int32_t frames, int16_t first, int16_t step)
{
    std::vector<int16_t> samples(static_cast<size_t>(frames));
    for (int32_t i = 0; i < frames; ++i)
        samples[static_cast<size_t>(i)] = static_cast<int16_t>(first + step * i);
    return fixtures::MakeWav16(samples, 1, 44100);
}

std::string Level(int32_t frames, int16_t level)
{
    return fixtures::MakeWav16(std::vector<int16_t>(static_cast<size_t>(frames), level), 1, 44100);
}

// The engine with an audio device whose mixer the test runs by hand, the
// listener at the origin; the game layer's world without a device.
class WorldSounds : public gametest::AudioGameTest {
protected:
    void SetUp() override
    {
        AudioGameTest::SetUp();
        dcGetSoundEffectsGroup()->SetVolume(1.0f);
    }

    // One 10 ms chunk of the mix, left channel.
    std::vector<int16_t> Mix()
    {
        std::vector<int16_t> out(kChunk * 2);
        EXPECT_EQ(audio->Mixer().Mix(kChunk * 4), kChunk);
        audio->Mixer().WriteClipped(out.data());
        std::vector<int16_t> left(kChunk);
        for (int32_t i = 0; i < kChunk; ++i)
            left[static_cast<size_t>(i)] = out[static_cast<size_t>(2 * i)];
        return left;
    }
    static bool Silent(const std::vector<int16_t>& samples)
    {
        for (int16_t s : samples)
            if (s != 0)
                return false;
        return true;
    }
};

TEST_F(WorldSounds, OneHitSoundAFramePerSet)
{
    constexpr int16_t kLevel = 6000;
    ASSERT_TRUE(dir.Write("Audio\\Hit_Wood1.WAV", Level(44100, kLevel)));
    ASSERT_TRUE(dir.Write("Audio\\Hit_Wood2.WAV", Level(44100, kLevel)));
    ASSERT_TRUE(dir.Write("Audio\\Hit_Woodpecker.OGG", "not a set member"));
    fixtures::LogCapture log(0);
    World().RegisterHitSounds();
    dcHitSoundSet* wood = World().GetHitSound(0);
    ASSERT_NE(wood, nullptr);
    EXPECT_STREQ(wood->GetName().c_str(), "Hit_Wood");
    ASSERT_EQ(wood->Voices().size(), 8u);
    for (dcSoundVoice* v : wood->Voices()) {
        EXPECT_TRUE(v->Is3D());
        EXPECT_TRUE(dcGetSoundEffectsGroup()->HasMember(v));
    }
    // The seven sets without files are silent and say so.
    for (int32_t id = 1; id < dcWorld::kHitSoundSets; ++id) {
        ASSERT_NE(World().GetHitSound(id), nullptr);
        EXPECT_TRUE(World().GetHitSound(id)->Voices().empty());
        EXPECT_TRUE(log.Contains(std::string(dcWorld::kHitSoundNames[id]) + " not found"));
    }
    EXPECT_EQ(World().GetHitSound(8), nullptr);

    // Two props of the set, struck in one frame: one sound.
    std::unique_ptr<dcDynamicObject> props[2];
    for (auto& p : props) {
        p = std::make_unique<dcDynamicObject>();
        ASSERT_TRUE(p->AddExtension(wood));
    }
    gametest::EngineFrames frames;
    frames.Frame(16);
    EXPECT_TRUE(Silent(Mix()));
    for (auto& p : props)
        p->GetExtensions()->Hit({0.0f, 0.0f, 0.0f});
    EXPECT_EQ(wood->NextVoice(), 1);
    std::vector<int16_t> mixed = Mix();
    EXPECT_EQ(mixed.front(), kLevel);
    EXPECT_EQ(mixed.back(), kLevel);
    // The next frame, the next voice joins the first.
    frames.Frame(16);
    props[1]->GetExtensions()->Hit({0.0f, 0.0f, 0.0f});
    mixed = Mix();
    EXPECT_EQ(mixed.front(), 2 * kLevel);
    EXPECT_EQ(wood->NextVoice(), 2);

    // A set without voices ignores a hit.
    dcHitSoundSet* cone = World().GetHitSound(7);
    frames.Frame(16);
    cone->Hit({0.0f, 0.0f, 0.0f});
    EXPECT_EQ(cone->NextVoice(), 0);

    // The chains let go of the shared set; the world keeps it.
    for (auto& p : props)
        p.reset();
    EXPECT_EQ(World().GetHitSound(0), wood);
    EXPECT_EQ(wood->Voices().size(), 8u);
}

TEST_F(WorldSounds, AOneFileLoopFollowsTheCamera)
{
    // A ramp, so the mix tells where in the file the voice is.
    ASSERT_TRUE(dir.Write("Audio\\Ambient\\Fountain1.WAV", Ramp(4410, 100, 3)));
    dcAmbientSound sound;
    sound.position = {0.0f, 0.0f, 0.0f};
    sound.nearDistance = 100.0f;
    sound.farDistance = 200.0f;
    sound.Setup(S("Fountain"));
    ASSERT_NE(sound.GetVoice(), nullptr);
    EXPECT_TRUE(sound.Files().empty());
    EXPECT_TRUE(dcGetSoundEffectsGroup()->HasMember(sound.GetVoice()));
    EXPECT_FALSE(sound.GetVoice()->IsPlaying()) << "not started before it is in range";

    auto update = [&](float cameraX, float dt) {
        camera.SetPosition({cameraX, 0.0f, 0.0f});
        sound.HandleMessage(dcMsgUpdate, &dt, sizeof(dt), 0);
    };
    // Out of range: silent; the timer does not run.
    update(500.0f, 1.0f);
    EXPECT_EQ(sound.Playing(), -1);
    EXPECT_TRUE(Silent(Mix()));
    // In range: it starts looping from the file's start.
    update(50.0f, 0.1f);
    EXPECT_EQ(sound.Playing(), 0);
    std::vector<int16_t> mixed = Mix();
    EXPECT_EQ(mixed[0], 100);
    EXPECT_EQ(mixed[10], 130);
    const float timer = sound.GetTimer();
    EXPECT_GE(timer, 5.0f);
    EXPECT_LE(timer, 10.0f);
    Mix();
    // Out of range: stopped and rewound.
    update(250.0f, 0.1f);
    EXPECT_EQ(sound.Playing(), -1);
    EXPECT_FALSE(sound.GetVoice()->IsPlaying());
    EXPECT_TRUE(Silent(Mix()));
    // Back in range before the timer has run out: still silent.
    update(150.0f, timer - 1.0f);
    EXPECT_EQ(sound.Playing(), -1);
    EXPECT_TRUE(Silent(Mix()));
    // Once it has run out: again, from the start.
    update(150.0f, 1.0f);
    EXPECT_EQ(sound.Playing(), 0);
    mixed = Mix();
    EXPECT_EQ(mixed[0], 100) << "rewound";
    // It loops on, past the file's end.
    for (int32_t i = 0; i < 12; ++i)
        mixed = Mix();
    EXPECT_FALSE(Silent(mixed));

    // A loop that has played longer than its timer in range starts at once
    // when the camera comes back.
    update(150.0f, 20.0f);
    EXPECT_EQ(sound.Playing(), 0);
    EXPECT_LT(sound.GetTimer(), 0.0f) << "a playing loop keeps its timer running";
    update(300.0f, 0.1f);
    update(150.0f, 0.01f);
    EXPECT_EQ(sound.Playing(), 0);
    EXPECT_EQ(Mix()[0], 100);
}

TEST_F(WorldSounds, OneShotsEmptySetsAndNoRange)
{
    for (const char* name : {"Audio\\Ambient\\Gulls1.WAV", "Audio\\Ambient\\Gulls2.WAV", "Audio\\Ambient\\Gulls3.WAV"})
        ASSERT_TRUE(dir.Write(name, Level(441, 1000)));
    ASSERT_TRUE(dir.Write("Audio\\Ambient\\Bells1.WAV", Level(441, 1000)));
    auto update = [&](dcAmbientSound& s, float dt) { s.HandleMessage(dcMsgUpdate, &dt, sizeof(dt), 0); };

    dcAmbientSound gulls;
    gulls.nearDistance = 100.0f;
    gulls.farDistance = 200.0f;
    gulls.Setup(S("Gulls"));
    EXPECT_EQ(gulls.GetVoice(), nullptr);
    ASSERT_EQ(gulls.Files().size(), 3u);
    EXPECT_STREQ(gulls.Files()[0].c_str(), "Gulls1.WAV");
    camera.SetPosition({0.0f, 0.0f, 0.0f});
    std::srand(3);
    update(gulls, 0.1f);
    EXPECT_GE(gulls.Playing(), 0);
    EXPECT_LT(gulls.Playing(), 3);
    const float timer = gulls.GetTimer();
    EXPECT_GE(timer, 5.0f);
    // Nothing new until the timer runs out; out of range, only new starts
    // stop.
    update(gulls, timer - 0.5f);
    EXPECT_NEAR(gulls.GetTimer(), 0.5f, 1e-4f);
    camera.SetPosition({500.0f, 0.0f, 0.0f});
    update(gulls, 1.0f);
    EXPECT_EQ(gulls.Playing(), -1);
    EXPECT_NEAR(gulls.GetTimer(), 0.5f, 1e-4f);

    // No files: silent and harmless.
    dcAmbientSound none;
    none.farDistance = 200.0f;
    none.Setup(S("Nothing"));
    EXPECT_EQ(none.GetVoice(), nullptr);
    EXPECT_TRUE(none.Files().empty());
    camera.SetPosition({0.0f, 0.0f, 0.0f});
    update(none, 1.0f);
    EXPECT_EQ(none.Playing(), -1);

    // Far 0: never plays, even where it stands.
    dcAmbientSound bells;
    bells.Setup(S("Bells"));
    ASSERT_NE(bells.GetVoice(), nullptr);
    update(bells, 100.0f);
    EXPECT_EQ(bells.Playing(), -1);
    EXPECT_TRUE(Silent(Mix()));
}

TEST_F(WorldSounds, TheAudioDeviceMayGoBeforeTheWorld)
{
    ASSERT_TRUE(dir.Write("Audio\\Hit_Metal1.WAV", Level(441, 1000)));
    ASSERT_TRUE(dir.Write("Audio\\Ambient\\Fountain1.WAV", Level(441, 1000)));
    World().RegisterHitSounds();
    ASSERT_EQ(World().GetHitSound(4)->Voices().size(), 8u);
    dcAmbientSound fountain;
    fountain.farDistance = 100.0f;
    fountain.Setup(S("Fountain"));
    ASSERT_NE(fountain.GetVoice(), nullptr);

    dcGetEngine()->Shutdown(); // the voices go with the device
    gametest::EngineFrames frames;
    frames.Frame(16);
    World().GetHitSound(4)->Hit({0.0f, 0.0f, 0.0f});
    float dt = 1.0f;
    fountain.HandleMessage(dcMsgUpdate, &dt, sizeof(dt), 0);
    EXPECT_EQ(fountain.Playing(), -1);
    EXPECT_EQ(fountain.GetVoice(), nullptr);
}

} // namespace
