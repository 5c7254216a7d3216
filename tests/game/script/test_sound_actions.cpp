// The sound and text nodes heard through the mixer run by hand (listener at
// the origin): a one-shot plays once, a kept voice follows its carrier at
// every step, a sound remover silences it and its maker never touches it
// again, and a refired maker keeps one voice. The text node's key.
#include "engine/core/dcEngineMessages.h"
#include "engine/core/dcScene.h"
#include "engine/sound/dcSoundVoice.h"
#include "game/modes/dcGame.h"
#include "game/modes/dcGameScript.h"
#include "game/modes/dcMessageTicker.h"
#include "game/script/dcActionTriggers.h"
#include "game/script/dcScriptHooks.h"
#include "game/services/dcFrontEndServices.h"
#include "game/world/dcWorldMessages.h"
#include "os/osThread.h"
#include "tests/game/AudioKit.h"
#include "tests/game/script/ScriptTestKit.h"
#include "tools/fixtures/WavWriter.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <cstdlib>

namespace {

using scripttest::Answerer;
using scripttest::FireLog;
using scripttest::Mortal;
using scripttest::Probe;

constexpr int32_t kChunk = 441;
constexpr int16_t kLevel = 8000;

std::string Level(int32_t frames)
{
    return fixtures::MakeWav16(std::vector<int16_t>(static_cast<size_t>(frames), kLevel), 1, 44100);
}

class SoundActions : public gametest::AudioGameTest {
protected:
    void SetUp() override
    {
        AudioGameTest::SetUp();
        dcGetSoundEffectsGroup()->SetVolume(1.0f);
        ASSERT_TRUE(dir.Write("Audio\\Blip.WAV", Level(3 * kChunk)));
        ASSERT_TRUE(dir.Write("Audio\\Hum.WAV", Level(44100)));
    }
    void TearDown() override
    {
        scripttest::DeleteAll(Scene());
        AudioGameTest::TearDown();
    }
    template <typename T>
    T* Add(T* e)
    {
        return scripttest::AddTo(Scene(), e);
    }
    static void Fire(dcEntity* e, int32_t sender = 0) { scripttest::FireNode(e, sender); }
    // One world step of the node, the voices placed, then a 10 ms chunk:
    // the loudest sample of either channel.
    int32_t StepAndMix(dcEntity* node)
    {
        float dt = 0.01f;
        if (node)
            node->HandleMessage(dcMsgUpdate, &dt, sizeof(dt), 0);
        audio->Update(dt);
        return Mix();
    }
    int32_t Mix()
    {
        std::vector<int16_t> out(kChunk * 2);
        audio->Mixer().Mix(kChunk * 4);
        audio->Mixer().WriteClipped(out.data());
        int32_t loudest = 0;
        for (int16_t s : out)
            loudest = std::max(loudest, std::abs(static_cast<int32_t>(s)));
        heard = 0;
        for (size_t i = 0; i < out.size(); i += 2)
            heard += out[i] != 0 || out[i + 1] != 0 ? 1 : 0;
        return loudest;
    }
    dcCreateSound* KeptHum(Mortal* carrier)
    {
        auto* source = Add(new Answerer({carrier->GetInstanceId()}));
        auto* maker = Add(new dcCreateSound);
        maker->soundPattern = gametest::S("Audio\\Hum*.WAV");
        maker->keepVoice = true;
        maker->positional = true;
        maker->offset = {0.0f, 0.0f, 100.0f};
        maker->carrierSource = source->GetInstanceId();
        return maker;
    }

    int32_t heard = 0;
};

// A device whose mixer thread runs into an output the test plays by hand, as
// one-shots need: their loaders start only with a running mix.
class OneShotSound : public gametest::GameTest {
protected:
    void SetUp() override
    {
        GameTest::SetUp();
        gametest::AddFolderOnce(dcSoundFactory(), "Audio");
        static const bool loaders = (dcRegisterSoundLoaders(dcSoundFactory()), true);
        (void)loaders;
        output = new osManualSoundOutput;
        audio = new DS8Audio(output);
        ASSERT_TRUE(audio->Init(nullptr));
        dcGetEngine()->Start(nullptr, audio, nullptr, gametest::S("English"));
        dcGetSoundEffectsGroup()->SetVolume(1.0f);
        ASSERT_TRUE(dir.Write("Audio\\Blip.WAV", Level(3 * kChunk)));
    }
    void TearDown() override
    {
        scripttest::DeleteAll(Scene());
        GameTest::TearDown();
        dcGetEngine()->Shutdown();
    }
    // Frames heard (either channel not 0) in the next `steps` 20 ms pieces.
    int32_t Play(int32_t steps)
    {
        int32_t frames = 0;
        for (int32_t i = 0; i < steps; ++i) {
            std::vector<uint8_t> played;
            const uint32_t next = output->UnlockCount() + 1;
            output->Advance(3528, &played);
            output->WaitForUnlocks(next, 5000);
            for (size_t b = 0; b + 4 <= played.size(); b += 4) {
                int16_t lr[2];
                std::memcpy(lr, &played[b], 4);
                frames += lr[0] != 0 || lr[1] != 0 ? 1 : 0;
            }
        }
        return frames;
    }

    osManualSoundOutput* output = nullptr;
    DS8Audio* audio = nullptr;
};

TEST_F(OneShotSound, AOneShotMakerPlaysItsSoundOnceAndRelays)
{
    FireLog log;
    auto* probe = new Probe(&log, "P");
    auto* maker = new dcCreateSound;
    ASSERT_TRUE(Scene()->Add(probe) && Scene()->Add(maker));
    maker->soundPattern = gametest::S("Audio\\Bl?p.WAV");
    maker->targets = {probe->GetInstanceId()};
    int32_t sender = 4242;
    maker->HandleMessage(dcMsgTriggerMessage, &sender, sizeof(sender), 0);
    ASSERT_EQ(log.fired.size(), 1u);
    EXPECT_EQ(log.fired[0].second, 4242) << "relays its sender";
    EXPECT_EQ(maker->GetVoice(), nullptr);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (audio->PendingCount() == 0 && std::chrono::steady_clock::now() < deadline)
        osSleep(1);
    ASSERT_EQ(audio->PendingCount(), 1);
    // Its 1,323 frames, once.
    EXPECT_EQ(Play(60), 3 * kChunk);
    audio->Update(0.0f);
    EXPECT_EQ(audio->PendingCount(), 0);
    EXPECT_EQ(Play(20), 0);

    // A pattern that matches nothing plays nothing and still relays.
    maker->soundPattern = gametest::S("Audio\\Nothing*.WAV");
    maker->HandleMessage(dcMsgTriggerMessage, &sender, sizeof(sender), 0);
    EXPECT_EQ(log.fired.size(), 2u);
    EXPECT_EQ(audio->PendingCount(), 0);
}

// The game's message: its text into the ticker (6 s for the first line, 4 s
// for each later one) and its voice file played once when there is one.
TEST_F(OneShotSound, AGameMessageShowsItsTextAndPlaysItsVoiceWhenThereIsOne)
{
    ASSERT_TRUE(dir.Write("Audio\\10001.WAV", Level(2 * kChunk)));
    dcGame mode;
    game->SetGame(&mode);
    mode.ShowMessage(0, 10002);
    EXPECT_EQ(audio->PendingCount(), 0) << "no voice file, no sound";
    mode.ShowMessage(0, 10001);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (audio->PendingCount() == 0 && std::chrono::steady_clock::now() < deadline)
        osSleep(1);
    EXPECT_EQ(audio->PendingCount(), 1);
    EXPECT_EQ(Play(40), 2 * kChunk);

    dcMessageTicker* ticker = dcMessageTicker::Get();
    ASSERT_TRUE(ticker);
    ASSERT_EQ(ticker->Lines().size(), 2u);
    EXPECT_FLOAT_EQ(ticker->Timer(), 6.0f);
    float dt = 3.0f;
    for (size_t left : {2u, 1u, 1u, 0u}) {
        ticker->HandleMessage(dcMsgUpdate, &dt, sizeof(dt), 0);
        EXPECT_EQ(ticker->Lines().size(), left);
    }
    // A game reset ends the ticker; the next message makes a new one.
    ticker->Add(0, gametest::S("kept"));
    const int32_t old = ticker->GetInstanceId();
    uint8_t byte = 0;
    Scene()->Broadcast(dcMsgGameReset, &byte, 1, 0);
    EXPECT_EQ(Scene()->Find(old), nullptr);
    EXPECT_TRUE(dcMessageTicker::Get()->Lines().empty());
    Scene()->FlushDeletions();
    game->SetGame(nullptr);
}

// Full volume at the near distance (100), silent at the far one (1000): a
// voice 100 ahead of its carrier fades as the carrier drives away and comes
// back when the carrier turns round.
TEST_F(SoundActions, AKeptVoiceFollowsItsCarrierAtEveryStep)
{
    auto* carrier = Add(new Mortal);
    dcCreateSound* maker = KeptHum(carrier);
    Fire(maker);
    ASSERT_NE(maker->GetVoice(), nullptr);
    EXPECT_TRUE(dcGetSoundEffectsGroup()->HasMember(maker->GetVoice()));
    const int32_t full = StepAndMix(maker);
    EXPECT_NEAR(full, kLevel, kLevel / 20);
    const struct {
        float z;
        float turn;
        float gain;
    } steps[] = {{450.0f, 0.0f, 0.5f}, {0.0f, 0.0f, 1.0f}, {650.0f, 1.0f, 0.5f}, {1000.0f, 0.0f, 0.0f}};
    for (const auto& s : steps) {
        SCOPED_TRACE(s.z);
        carrier->position = {0.0f, 0.0f, s.z};
        carrier->orientation = {0.0f, s.turn, 0.0f, std::sqrt(1.0f - s.turn * s.turn)};
        EXPECT_NEAR(StepAndMix(maker), full * s.gain, kLevel / 50 + 1);
    }
    // It loops.
    carrier->position = {0.0f, 0.0f, 0.0f};
    for (int32_t i = 0; i < 120; ++i)
        StepAndMix(maker);
    EXPECT_GT(StepAndMix(maker), 0);
}

// The remover destroys the voice the maker hands over; the maker forgets it,
// so its steps, a second removal and its own end leave it alone.
TEST_F(SoundActions, ASoundRemoverSilencesTheKeptVoiceForGood)
{
    auto* carrier = Add(new Mortal);
    dcCreateSound* maker = KeptHum(carrier);
    auto* remover = Add(new dcDestroySound);
    remover->targets = {maker->GetInstanceId(), 999};
    // Without a voice: nothing to stop.
    Fire(remover);
    Fire(maker);
    EXPECT_GT(StepAndMix(maker), 0);
    EXPECT_EQ(audio->VoiceCount(), 1);
    Fire(remover);
    EXPECT_EQ(audio->VoiceCount(), 0);
    EXPECT_EQ(maker->GetVoice(), nullptr);
    for (int32_t i = 0; i < 3; ++i)
        EXPECT_EQ(StepAndMix(maker), 0);
    Fire(remover);
    uint8_t byte = 0;
    maker->HandleMessage(dcMsgTriggerDestroy, &byte, 1, 0);
    Scene()->FlushDeletions();
    EXPECT_EQ(StepAndMix(nullptr), 0);
}

// Refiring keeps one voice: the old loop is stopped, not left playing with
// nobody holding it; the maker's end stops the newest.
TEST_F(SoundActions, ARefiredMakerKeepsOneVoiceAndItsEndStopsIt)
{
    auto* carrier = Add(new Mortal);
    dcCreateSound* maker = KeptHum(carrier);
    Fire(maker);
    Fire(maker);
    EXPECT_NE(maker->GetVoice(), nullptr);
    EXPECT_EQ(audio->VoiceCount(), 1);
    EXPECT_NEAR(StepAndMix(maker), kLevel, kLevel / 20) << "one voice, not two";
    uint8_t byte = 0;
    maker->HandleMessage(dcMsgTriggerDestroy, &byte, 1, 0);
    EXPECT_EQ(audio->VoiceCount(), 0);
    EXPECT_EQ(StepAndMix(nullptr), 0);
}

TEST_F(SoundActions, ATextNodeShowsTheCurrentLevelsTextOrAnAbsoluteKey)
{
    static std::vector<int32_t> shown;
    shown.clear();
    dcGetScriptHooks().showMessage = [](int32_t tag, int32_t key) {
        EXPECT_EQ(tag, 0);
        shown.push_back(key);
    };
    dcGetConfig().currentLevelSet = 1;
    dcGetConfig().currentLevel = 2;
    FireLog log;
    auto* probe = Add(new Probe(&log, "P"));
    auto* text = Add(new dcCreateTextMessage);
    text->textKey = 3;
    text->targets = {probe->GetInstanceId()};
    text->enabled = false;
    Fire(text, 8);
    text->absoluteKey = true;
    Fire(text, 8);
    EXPECT_EQ(shown, (std::vector<int32_t>{20203, 3}));
    EXPECT_EQ(log.fired.size(), 2u) << "relays whether enabled or not";
    dcInstallScriptHooks();
}

} // namespace
