// The audio device around the mix: set-up and its log lines, sounds by
// name, the decoded-sound cache, the loader threads with their handles, and
// shutdown with everything still running.
#include "engine/files/ResourceFactory.h"
#include "engine/files/dcDirectoryFileSystem.h"
#include "engine/files/dcFileSystem.h"
#include "engine/sound/DS8Audio.h"
#include "engine/sound/Sound.h"
#include "engine/sound/dcSoundData.h"
#include "engine/sound/dcSoundLoader.h"
#include "engine/sound/dcSoundStream.h"
#include "engine/sound/dcSoundVoice.h"
#include "os/osSound.h"
#include "os/osThread.h"
#include "tools/fixtures/LogCapture.h"
#include "tools/fixtures/OggWriter.h"
#include "tools/fixtures/WavWriter.h"
#include "tools/fixtures/WorkDir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

// The tests drive a DS8Audio through a hand-stepped output, so playback moves only when a test
// advances it. The fixture writes three sounds to a private folder; tests take voices by name
// directly or queue them to loader threads, then check the voice, cache, pending and loader
// counts. Loaders run in real time, so their results are polled for, while the mix is stepped and
// waited for. Update has to be called for finished queued sounds to reach their handles. One step
// is 3528 bytes: 882 stereo 16-bit frames, 20 ms at 44100 Hz.
constexpr uint32_t kStepBytes = 3528;

// Polls on the calling thread, so a condition may itself do work such as calling Update. It is
// tested before the clock, so one that already holds returns at once; the deadline turns a stuck
// thread into a failed assertion instead of a hang.
template <class Condition>
bool Eventually(Condition condition)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        osSleep(1);
    }
    return true;
}

// The count is in samples, whatever the channel count of the file they go into: 60000 of them in a
// stereo file make 30000 frames.
std::vector<int16_t> Tone(int32_t frames)
{
    std::vector<int16_t> v(static_cast<size_t>(frames));
    for (int32_t i = 0; i < frames; ++i) {
        v[static_cast<size_t>(i)] = static_cast<int16_t>(8000.0 * std::sin(i * 0.05));
    }
    return v;
}

// The device keeps the address of a handle it was given, so a Counter must stay alive until its
// sound is reported, it is forgotten, or the device is gone.
struct Counter : dcSoundHandle {
    void OnFinished() override { ++calls; }
    int calls = 0;
};

// Sound files under "Audio" in the test's own folder, and a device on a
// manual clock.
struct AudioDevice : ::testing::Test {
    fixtures::WorkDir dir;
    osManualSoundOutput* output = new osManualSoundOutput;
    // Declared after output because members are initialised in order and this one uses it.
    // Destruction runs backwards, so the device goes before the folder its sounds are read from.
    std::unique_ptr<DS8Audio> device{new DS8Audio(output)};

    static void SetUpTestSuite()
    {
        // What engine start-up does once.
        static const bool registered = [] {
            // The static's initialiser runs once per process, so repeating the suite does not add
            // the folder and loaders again. With the folder known, tests can ask for "Beep.WAV"
            // without a path.
            dcSoundFactory().AddFolder("Audio");
            dcRegisterSoundLoaders(dcSoundFactory());
            return true;
        }();
        (void)registered;
    }

    void SetUp() override
    {
        ASSERT_TRUE(dir.Write("Audio\\Beep.WAV", fixtures::MakeWav16(Tone(2000), 1, 22050)));
        ASSERT_TRUE(dir.Write("Audio\\Long.WAV", fixtures::MakeWav16(Tone(60000), 2, 44100)));
        ASSERT_TRUE(dir.Write("Audio\\Song.OGG", fixtures::MakeOgg(Tone(30000), 1, 22050)));
        dcMountFileSystem(new dcDirectoryFileSystem);
    }

    // Plays the mix on until `done` holds.
    template <class Condition>
    bool PlayUntil(Condition done)
    {
        // At most 400 steps, which is 8 seconds of sound, so a voice that never stops cannot hold
        // the test up for good.
        for (int i = 0; i < 400 && !done(); ++i) {
            // Read before the advance: taken afterwards, the count could already include the
            // mixer's answer, and the wait would be for one unlock too many.
            const uint32_t next = output->UnlockCount() + 1;
            output->Advance(kStepBytes, nullptr);
            if (!output->WaitForUnlocks(next, 5000)) {
                return false;
            }
        }
        // Asked once more, since the loop may also have ended by running out of steps.
        return done();
    }
};

TEST_F(AudioDevice, InitLogsEachStep)
{
    struct Case {
        osManualSoundOutput::Failures failures;
        bool inited;
        std::vector<std::string> lines;
    };
    const std::string ok[] = {"DS8Audio: DirectSound inited", "DS8Audio: Primary buffer created",
                              "DS8Audio: Primary buffer configured", "DS8Audio: BufferSize = 4096"};
    // A refused cooperative level is only logged and Init goes on; the priority level is reported
    // only when exclusive has failed too. Failures of init, primary or format end Init there, so
    // the lines stop at the failing step.
    const Case cases[] = {
        {{}, true, {ok[0], ok[1], ok[2], ok[3]}},
        {{.init = true}, false, {"DS8Audio: Failed initing DirectSound"}},
        {{.exclusive = true},
         true,
         {ok[0], "DS8Audio: Failed setting exclusive cooperative level", ok[1], ok[2], ok[3]}},
        {{.exclusive = true, .priority = true},
         true,
         {ok[0], "DS8Audio: Failed setting exclusive cooperative level",
          "DS8Audio: Failed setting priority cooperative level", ok[1], ok[2], ok[3]}},
        {{.primary = true}, false, {ok[0], "DS8Audio: Failed creating primary buffer"}},
        {{.format = true}, false, {ok[0], ok[1], "DS8Audio: Failed configuring primary buffer"}},
    };
    for (const Case& c : cases) {
        fixtures::LogCapture log(3);
        // The handle outlives the device, which clears it when it goes.
        Counter handle;
        DS8Audio audio(new osManualSoundOutput(c.failures));
        EXPECT_EQ(audio.Init(nullptr), c.inited);
        EXPECT_EQ(log.Lines(), c.lines);
        EXPECT_EQ(audio.IsMixing(), c.inited);
        EXPECT_EQ(audio.RingSize(), c.inited ? 32768u : 0u);
        // A silent device still makes voices, and takes no queued sounds.
        dcSoundVoice* voice = audio.PlaySound("Beep.WAV", false, false);
        ASSERT_NE(voice, nullptr);
        audio.PlaySoundAsync("Beep.WAV", 1.0f, &handle);
        // The handle gets its voice within the PlaySoundAsync call, not from the loader later, so
        // this needs no waiting.
        EXPECT_EQ(handle.voice != nullptr, c.inited);
    }
}

TEST_F(AudioDevice, SoundsByNameShareOneDecodedCopy)
{
    ASSERT_TRUE(device->Init(nullptr));
    dcSoundVoice* a = device->PlaySound("Beep.WAV", false, false);
    dcSoundVoice* b = device->PlaySound("Beep.WAV", true, false);
    EXPECT_EQ(device->CacheCount(), 1);
    EXPECT_EQ(a->Data(), b->Data());
    // One use for each voice and none for the cache itself, which is why the entry goes with the
    // last voice below.
    EXPECT_EQ(a->Data()->useCount.load(), 2);
    EXPECT_EQ(a->Data()->frameCount, 2000);
    EXPECT_FALSE(a->Is3D());
    EXPECT_TRUE(b->Is3D());
    EXPECT_FALSE(a->IsPlaying()); // handed out stopped
    EXPECT_FLOAT_EQ(a->Length(), 2000.0f / 22050.0f);

    device->DestroyVoice(a);
    EXPECT_EQ(device->CacheCount(), 1);
    device->DestroyVoice(b);
    EXPECT_EQ(device->CacheCount(), 0);
    EXPECT_EQ(device->VoiceCount(), 0);
}

TEST_F(AudioDevice, UnresolvedNamePlaysTheSilentDefault)
{
    ASSERT_TRUE(device->Init(nullptr));
    dcSoundVoice* voice = device->PlaySound("Nowhere.WAV", true, true);
    EXPECT_EQ(voice->Stream(), nullptr);
    EXPECT_FALSE(voice->Is3D());
    EXPECT_EQ(voice->Data()->frameCount, 22050);
    EXPECT_FLOAT_EQ(voice->Length(), 1.0f);

    Counter handle;
    device->PlaySoundAsync("Nowhere.WAV", 1.0f, &handle);
    device->PlaySound3DAsync("Nowhere.WAV", {1.0f, 2.0f, 3.0f}, 1.0f, 2.0f, 1.0f, &handle);
    device->PlaySoundAsync("Beep.WAV", 0.0f, &handle); // no volume, no sound
    EXPECT_EQ(handle.voice, nullptr);
    // None of the three refused calls took a loader.
    EXPECT_EQ(device->ReadyLoaderCount(), 4);
}

TEST_F(AudioDevice, CachedAndStreamedCopiesOfOneFileStayApart)
{
    ASSERT_TRUE(device->Init(nullptr));
    for (const char* name : {"Long.WAV", "Song.OGG"}) {
        SCOPED_TRACE(name);
        dcSoundVoice* streamed = device->PlaySound(name, false, true);
        dcSoundVoice* decoded = device->PlaySound(name, false, false);
        dcSoundVoice* streamedAgain = device->PlaySound(name, false, true);
        ASSERT_NE(streamed->Stream(), nullptr);
        EXPECT_EQ(decoded->Stream(), nullptr);
        EXPECT_NE(decoded->Data(), streamed->Data());
        // Streamed voices never share data, even for the same name, whereas decoded ones do. That
        // makes three cache entries here: two streamed and one decoded.
        EXPECT_NE(streamedAgain->Data(), streamed->Data());
        EXPECT_EQ(decoded->Data()->frameCount, 30000); // the whole file, not a ring
        EXPECT_EQ(device->CacheCount(), 3);
        dcSoundVoice* decodedAgain = device->PlaySound(name, false, false);
        EXPECT_EQ(decodedAgain->Data(), decoded->Data());
        EXPECT_EQ(device->CacheCount(), 3);
        for (dcSoundVoice* v : {streamed, decoded, streamedAgain, decodedAgain}) {
            device->DestroyVoice(v);
        }
        EXPECT_EQ(device->CacheCount(), 0);
    }
}

TEST_F(AudioDevice, StreamedSeekAndTellGoThroughTheSource)
{
    ASSERT_TRUE(device->Init(nullptr));
    dcSoundVoice* voice = device->PlaySound("Song.OGG", false, true);
    EXPECT_NEAR(voice->Length(), 30000.0f / 22050.0f, 0.001f);
    voice->Seek(0.5f);
    // The source runs ahead of what is heard by what the thread has read.
    EXPECT_GE(voice->Tell(), 0.49f);
    // Seeking a stream moves its source; the channel's position does not take the target.
    EXPECT_EQ(voice->Channel().position.load(), 0);

    // A decoded voice seeks by frames, inside its data.
    dcSoundVoice* decoded = device->PlaySound("Beep.WAV", false, false);
    decoded->Seek(0.05f);
    // 0.05 s at 22050 Hz is 1102.5 frames, cut down to 1102.
    EXPECT_EQ(decoded->Channel().position.load(), 1102);
    decoded->Seek(-1.0f);
    EXPECT_EQ(decoded->Channel().position.load(), 0);
    decoded->Seek(100.0f);
    // Too far a seek stops at the frame count, one past the last frame.
    EXPECT_EQ(decoded->Channel().position.load(), 2000);
}

TEST_F(AudioDevice, QueuedSoundPlaysOnceAndCallsItsHandleBack)
{
    ASSERT_TRUE(device->Init(nullptr));
    Counter handle;
    device->PlaySound3DAsync("Beep.WAV", {0.0f, 0.0f, 50.0f}, 100.0f, 500.0f, 0.5f, &handle);
    ASSERT_NE(handle.voice, nullptr);
    // Kept apart because Update clears handle.voice. The copy may be used until then, as PlayUntil
    // steps the mix without calling Update.
    dcSoundVoice* voice = handle.voice;
    EXPECT_TRUE(voice->Is3D());
    ASSERT_TRUE(Eventually([&] { return device->PendingCount() == 1; }));
    EXPECT_TRUE(voice->IsPlaying());
    EXPECT_EQ(voice->Channel().gainVolume.load(), 0.5f); // inside near: its queued volume
    EXPECT_EQ(device->VoiceCount(), 0);                   // queued voices are not listed
    EXPECT_EQ(device->CacheCount(), 1);

    ASSERT_TRUE(PlayUntil([&] { return !voice->IsPlaying(); }));
    device->Update(0.0f);
    EXPECT_EQ(handle.calls, 1);
    EXPECT_EQ(handle.voice, nullptr);
    EXPECT_EQ(device->PendingCount(), 0);
    EXPECT_EQ(device->CacheCount(), 0);
    // A second Update must not report the same sound again.
    device->Update(0.0f);
    EXPECT_EQ(handle.calls, 1);
}

TEST_F(AudioDevice, ForgottenHandleIsNeverCalled)
{
    ASSERT_TRUE(device->Init(nullptr));
    Counter kept;
    Counter forgotten;
    {
        // While the loaders wait for the device lock, one handle is forgotten
        // before its job is even taken.
        dcLockGuard hold(device->DeviceLock());
        // This thread already holds the device lock, so queuing and forgetting must both work for
        // the lock's holder.
        device->PlaySoundAsync("Beep.WAV", 1.0f, &kept);
        device->PlaySoundAsync("Beep.WAV", 1.0f, &forgotten);
        device->ForgetHandle(&forgotten);
    }
    // Both sounds arrive: forgetting a handle drops its callback, not its sound.
    ASSERT_TRUE(Eventually([&] { return device->PendingCount() == 2; }));
    Counter late;
    device->PlaySoundAsync("Beep.WAV", 1.0f, &late);
    ASSERT_TRUE(Eventually([&] { return device->PendingCount() == 3; }));
    device->ForgetHandle(&late); // pending already
    ASSERT_TRUE(PlayUntil([&] { return !kept.voice->IsPlaying(); }));
    ASSERT_TRUE(Eventually([&] {
        device->Update(0.0f);
        return device->PendingCount() == 0;
    }));
    EXPECT_EQ(kept.calls, 1);
    EXPECT_EQ(forgotten.calls, 0);
    EXPECT_EQ(late.calls, 0);
}

TEST_F(AudioDevice, FifthQueuedSoundIsDroppedWhileFourLoadersAreBusy)
{
    ASSERT_TRUE(device->Init(nullptr));
    Counter handles[5];
    {
        // No loader can finish its job while the lock is held, which keeps all four busy for the
        // fifth call. The scope must end before the wait below, or nothing would become pending.
        dcLockGuard hold(device->DeviceLock());
        for (Counter& h : handles) {
            device->PlaySoundAsync("Beep.WAV", 1.0f, &h);
        }
        EXPECT_EQ(device->ReadyLoaderCount(), 0);
    }
    for (int i = 0; i < 4; ++i) {
        EXPECT_NE(handles[i].voice, nullptr) << i;
    }
    EXPECT_EQ(handles[4].voice, nullptr);
    ASSERT_TRUE(Eventually([&] { return device->PendingCount() == 4 && device->ReadyLoaderCount() == 4; }));
    EXPECT_EQ(device->CacheCount(), 1); // decoded once for all four
    // The fixture's device outlives this test's locals, so without the reset it would later clear
    // handles that no longer exist.
    device.reset(); // while the handles it still knows are alive
}

TEST_F(AudioDevice, UpdatePlacesListedPositionalVoices)
{
    ASSERT_TRUE(device->Init(nullptr));
    dcSoundVoice* voice = device->PlaySound("Beep.WAV", true, false);
    voice->SetRange(100.0f, 500.0f);
    voice->Set3DPosition({300.0f, 0.0f, 0.0f});
    voice->Play(true);
    EXPECT_EQ(voice->Channel().leftGain.load(), 0);
    // At 300 in a range of 100 to 500 the voice is half way out: (500 - 300) / 400 = 0.5, and half
    // of 65535 is cut down to 32767. All of it is on the right.
    EXPECT_EQ(voice->Channel().rightGain.load(), 32767);

    // The listener turns half way round: the voice is now on its left.
    device->GetListener()->SetOrientation({0.0f, 1.0f, 0.0f, 0.0f});
    device->Update(0.016f);
    EXPECT_EQ(voice->Channel().leftGain.load(), 32767);
    EXPECT_EQ(voice->Channel().rightGain.load(), 0);

    // It walks up to the listener.
    device->GetListener()->SetPosition({300.0f, 0.0f, 0.0f});
    device->Update(0.016f);
    EXPECT_EQ(voice->Channel().pan.load(), 0.0f);
    // At distance 0 the voice is inside the near range and centred, so it has full gain.
    EXPECT_EQ(voice->Channel().leftGain.load(), 65535);
}

TEST_F(AudioDevice, ShutdownWithEverythingPlayingJoinsEveryThread)
{
    for (int round = 0; round < 3; ++round) {
        auto* out = new osManualSoundOutput;
        auto audio = std::make_unique<DS8Audio>(out);
        ASSERT_TRUE(audio->Init(nullptr));
        Counter handles[4];
        for (const char* name : {"Long.WAV", "Song.OGG"}) {
            audio->PlaySound(name, false, true)->Play(true);
            audio->PlaySound(name, true, false)->Play(true);
        }
        dcSoundVoice* clone = audio->PlaySound("Beep.WAV", false, false)->Clone();
        clone->Play(true);
        for (Counter& h : handles) {
            audio->PlaySoundAsync("Beep.WAV", 1.0f, &h);
        }
        // Rounds take 0, 3 and 6 steps, so shutdown meets the threads at different stages. Six
        // steps are 120 ms, longer than the 91 ms beep, yet no handle is called because Update
        // never runs.
        for (int i = 0; i < round * 3; ++i) {
            const uint32_t next = out->UnlockCount() + 1;
            out->Advance(kStepBytes, nullptr);
            ASSERT_TRUE(out->WaitForUnlocks(next, 5000));
        }
        delete clone; // the caller's own voice goes before the device
        audio.reset();
        for (Counter& h : handles) {
            EXPECT_EQ(h.voice, nullptr);
            EXPECT_EQ(h.calls, 0);
        }
    }
}

TEST(AudioDeviceSdl, PlaysThroughTheMachinesOutput)
{
    // Under SDL_AUDIODRIVER=dummy the output consumes the ring in real time.
    auto audio = std::make_unique<DS8Audio>();
    fixtures::LogCapture log(3);
    if (!audio->Init(nullptr)) {
        GTEST_SKIP() << "no SDL audio driver here";
    }
    dcSoundRequest request;
    request.fileName = dcString::FromChars("Default");
    // The source is given directly, so this test needs no sound file or mounted file system.
    request.source = new dcSilentSound;
    dcSoundVoice* voice = audio->CreateVoice(request);
    voice->Play(true);
    EXPECT_TRUE(Eventually([&] { return voice->Channel().position.load() > 2000; }));
    // Locals are destroyed in reverse order, so without this the log capture would end before the
    // device shuts down.
    audio.reset();
}

} // namespace
