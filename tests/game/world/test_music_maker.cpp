// The music maker: tapes from the world's SOUNDTAPE spots, the nearest tape
// chosen as the camera moves, 4 s cross-fades read from the voices' volumes
// and then from the mixed samples, music volume 0 silencing every track,
// the current track handed over when a game reset takes the maker away, and
// a maker that outlives its device.
#include "engine/core/dcEngineMessages.h"
#include "engine/core/dcScene.h"
#include "engine/files/ResourceFactory.h"
#include "engine/sound/DS8Audio.h"
#include "engine/sound/dcAudioMixer.h"
#include "engine/sound/dcSoundLoader.h"
#include "engine/sound/dcSoundVoice.h"
#include "engine/sound/dcVolumeGroup.h"
#include "game/services/dcFrontEndServices.h"
#include "game/world/dcMusicMaker.h"
#include "os/osSound.h"
#include "tests/engine/sound/SameAddressAudio.h"
#include "tests/game/AudioKit.h"
#include "tools/fixtures/OggWriter.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <thread>
#include <vector>

namespace {

using gametest::S;

constexpr int32_t kChunk = 441;

class MusicMaker : public gametest::AudioGameTest {
protected:
    void SetUp() override
    {
        AudioGameTest::SetUp();
        ASSERT_TRUE(dir.Write("Audio\\Music\\JAZZ\\Jazz1.ogg", fixtures::MakeToneOgg(440.0f, 3.0f)));
        ASSERT_TRUE(dir.Write("Audio\\Music\\HARBOUR\\Harbour1.ogg", fixtures::MakeToneOgg(660.0f, 3.0f)));
        ASSERT_TRUE(dir.Write("Audio\\Music\\QUIET\\Notes.txt", "no tracks here"));
        dcGetMusicGroup()->SetVolume(1.0f);
        dcCurrentMusic() = nullptr;
        // The second point's length is the spot's radius: Jazz 50 around
        // (0, 0, -100), Harbour 30 around (300, 0, 0); a quiet tape with no
        // tracks right under the camera's first place.
        World().Locators() = {
            {S("SOUNDTAPE_Jazz"), {0.0f, 0.0f, -100.0f}, {0.0f, 0.0f, 50.0f}},
            {S("soundtape_harbour"), {300.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 30.0f}},
            {S("SOUNDTAPE_Quiet"), {0.0f, 0.0f, 2000.0f}, {0.0f, 0.0f, 5.0f}},
            {S("SOUNDTAPE"), {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 5.0f}},
            {S("SOUND_Jazz"), {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 5.0f}},
        };
        camera.SetPosition({0.0f, 0.0f, -60.0f});
    }

    void Step(dcMusicMaker& maker, float dt) { maker.HandleMessage(dcMsgUpdate, &dt, 4, 0); }

    // The loudest sample of one 10 ms mix, after the streams have had time to
    // fill (waits up to a minute for sound when `expectSound`).
    int32_t Peak(bool expectSound)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (std::chrono::steady_clock::now() < deadline) {
            std::vector<int16_t> out(kChunk * 2);
            audio->Mixer().Mix(kChunk * 4);
            audio->Mixer().WriteClipped(out.data());
            int32_t peak = 0;
            for (int16_t s : out)
                peak = std::max(peak, std::abs(static_cast<int32_t>(s)));
            if (peak > 0 || !expectSound)
                return peak;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return 0;
    }
};

TEST_F(MusicMaker, FollowsTheNearestTapeWithFourSecondCrossFades)
{
    auto maker = std::make_unique<dcMusicMaker>();
    ASSERT_EQ(maker->Tapes().size(), 3u);
    EXPECT_STREQ(maker->Tapes()[0].name.c_str(), "JAZZ");
    EXPECT_STREQ(maker->Tapes()[1].name.c_str(), "HARBOUR");
    EXPECT_TRUE(maker->Tapes()[2].voices.empty());
    ASSERT_EQ(maker->Tapes()[0].voices.size(), 1u);
    ASSERT_EQ(maker->Tapes()[1].voices.size(), 1u);
    dcSoundVoice* jazz = maker->Tapes()[0].voices[0];
    dcSoundVoice* harbour = maker->Tapes()[1].voices[0];
    EXPECT_TRUE(dcGetMusicGroup()->HasMember(jazz));
    EXPECT_FALSE(jazz->IsPlaying());
    EXPECT_FLOAT_EQ(maker->TapeDistance(maker->Tapes()[0]), 40.0f) << "inside its spot";
    EXPECT_NEAR(maker->TapeDistance(maker->Tapes()[1]), 100.0f * std::sqrt(300.0f * 300.0f + 60.0f * 60.0f), 1.0f);

    // Inside the Jazz spot: Jazz fades in over 4 s.
    Step(*maker, 0.1f);
    ASSERT_EQ(maker->PlayingList().size(), 1u);
    EXPECT_EQ(maker->PlayingList().back().voice, jazz);
    EXPECT_TRUE(jazz->IsPlaying());
    EXPECT_FLOAT_EQ(jazz->GetVolume(), 0.0f);
    const float rising[] = {0.25f, 0.5f, 0.75f, 1.0f, 1.0f};
    for (float v : rising) {
        Step(*maker, 1.0f);
        EXPECT_FLOAT_EQ(jazz->GetVolume(), v);
    }
    EXPECT_GT(Peak(true), 10000) << "the track is heard at full volume";

    // Into the Harbour spot: Harbour fades in while Jazz fades out.
    camera.SetPosition({300.0f, 0.0f, 10.0f});
    Step(*maker, 1.0f);
    ASSERT_EQ(maker->PlayingList().size(), 2u);
    EXPECT_EQ(maker->PlayingList().back().voice, harbour);
    Step(*maker, 1.0f);
    Step(*maker, 1.0f);
    EXPECT_FLOAT_EQ(jazz->GetVolume(), 0.5f);
    EXPECT_FLOAT_EQ(harbour->GetVolume(), 0.5f);

    // Back to Jazz half way: it fades in again from where it was, not
    // restarted.
    camera.SetPosition({0.0f, 0.0f, -100.0f});
    Step(*maker, 1.0f);
    EXPECT_EQ(maker->PlayingList().back().voice, jazz);
    EXPECT_FLOAT_EQ(jazz->GetVolume(), 0.25f);
    EXPECT_FLOAT_EQ(harbour->GetVolume(), 0.75f);
    EXPECT_TRUE(jazz->IsPlaying());
    Step(*maker, 1.0f);
    EXPECT_FLOAT_EQ(jazz->GetVolume(), 0.5f);
    EXPECT_FLOAT_EQ(harbour->GetVolume(), 0.5f);
    Step(*maker, 1.0f);
    Step(*maker, 1.0f);
    ASSERT_EQ(maker->PlayingList().size(), 1u) << "Harbour faded out";
    EXPECT_FALSE(harbour->IsPlaying());
    EXPECT_FLOAT_EQ(jazz->GetVolume(), 1.0f);
}

TEST_F(MusicMaker, MusicVolumeZeroStopsEveryTrackSoTwoNeverPlayAtOnce)
{
    auto maker = std::make_unique<dcMusicMaker>();
    dcSoundVoice* jazz = maker->Tapes()[0].voices[0];
    dcSoundVoice* harbour = maker->Tapes()[1].voices[0];
    for (int32_t i = 0; i < 5; ++i)
        Step(*maker, 1.0f);
    camera.SetPosition({300.0f, 0.0f, 10.0f});
    Step(*maker, 1.0f);
    Step(*maker, 1.0f);
    ASSERT_TRUE(jazz->IsPlaying());
    ASSERT_TRUE(harbour->IsPlaying());
    EXPECT_GT(Peak(true), 0);

    dcGetMusicGroup()->SetVolume(0.0f);
    Step(*maker, 0.1f);
    EXPECT_TRUE(maker->PlayingList().empty());
    EXPECT_FALSE(jazz->IsPlaying());
    EXPECT_FALSE(harbour->IsPlaying()) << "the current track stops too";
    EXPECT_EQ(Peak(false), 0);

    // Raised again: one new entry of the nearest tape, from the start.
    dcGetMusicGroup()->SetVolume(1.0f);
    Step(*maker, 0.1f);
    ASSERT_EQ(maker->PlayingList().size(), 1u);
    EXPECT_EQ(maker->PlayingList()[0].voice, harbour);
    EXPECT_FALSE(jazz->IsPlaying());
    EXPECT_TRUE(harbour->IsPlaying());
    EXPECT_NEAR(harbour->Tell(), 0.0f, 1.5f);
}

// A maker whose device went (its voices with it) touches nothing of the
// next device, made at the freed one's address: stepped and deleted there,
// it leaves every voice of a new maker's tapes playing or waiting.
TEST_F(MusicMaker, AMakerWhoseDeviceWentLeavesTheNextDevicesVoicesAlone)
{
    dcGetEngine()->Shutdown(); // the fixture's device goes
    audio = nullptr;
    dcGetEngine()->Start(nullptr, new soundtest::SameAddressAudio, nullptr, S("English"));
    auto old = std::make_unique<dcMusicMaker>();
    ASSERT_FALSE(old->Tapes().empty());
    Step(*old, 1.0f);
    ASSERT_FALSE(old->PlayingList().empty());
    dcGetEngine()->Shutdown(); // the device and its voices go
    auto* next = new soundtest::SameAddressAudio;
    ASSERT_EQ(static_cast<void*>(next), soundtest::SameAddressAudio::Place());
    dcGetEngine()->Start(nullptr, next, nullptr, S("English"));
    auto fresh = std::make_unique<dcMusicMaker>();
    std::vector<dcSoundVoice*> voices;
    for (const dcMusicTape& tape : fresh->Tapes())
        voices.insert(voices.end(), tape.voices.begin(), tape.voices.end());
    ASSERT_FALSE(voices.empty());
    Step(*fresh, 1.0f);
    ASSERT_FALSE(fresh->PlayingList().empty());
    dcSoundVoice* playing = fresh->PlayingList().back().voice;
    const float volume = playing->GetVolume();
    // The old maker, moved to the other tape's spot.
    camera.SetPosition({300.0f, 0.0f, 0.0f});
    Step(*old, 1.0f);
    EXPECT_TRUE(old->PlayingList().empty());
    camera.SetPosition({0.0f, 0.0f, -60.0f});
    EXPECT_TRUE(playing->IsPlaying());
    EXPECT_EQ(playing->GetVolume(), volume);
    old.reset();
    for (dcSoundVoice* voice : voices)
        EXPECT_TRUE(dcGetMusicGroup()->HasMember(voice)) << "not destroyed by the old maker";
    EXPECT_TRUE(playing->IsPlaying());
    fresh.reset();
    dcCurrentMusic() = nullptr;
}

TEST_F(MusicMaker, AGameResetTakesItAwayAndHandsTheCurrentTrackOver)
{
    auto* maker = new dcMusicMaker;
    Scene()->Add(maker);
    dcSoundVoice* jazz = maker->Tapes()[0].voices[0];
    for (int32_t i = 0; i < 3; ++i)
        Step(*maker, 1.0f);
    ResetGame();
    EXPECT_EQ(dcCurrentMusic(), jazz);
    EXPECT_TRUE(jazz->IsPlaying()) << "it plays on for the front end to fade out";
    dcCurrentMusic() = nullptr;

    // Without spots there is nothing to play.
    World().Locators().clear();
    dcMusicMaker empty;
    EXPECT_TRUE(empty.Tapes().empty());
    Step(empty, 1.0f);
    EXPECT_TRUE(empty.PlayingList().empty());
}

} // namespace
