// What the audio device's mixer thread writes, read back sample by sample
// through the manual-clock output: the test moves the play cursor one mixer
// chunk pair at a time and waits for the mixer to answer, so nothing depends
// on real timing.
#include "engine/files/ResourceFactory.h"
#include "engine/files/dcDirectoryFileSystem.h"
#include "engine/files/dcFileSystem.h"
#include "engine/sound/DS8Audio.h"
#include "engine/sound/Sound.h"
#include "engine/sound/dcSoundData.h"
#include "engine/sound/dcSoundLoader.h"
#include "engine/sound/dcSoundStream.h"
#include "engine/sound/dcSoundVoice.h"
#include "engine/sound/dcVolumeGroup.h"
#include "os/osSound.h"
#include "os/osThread.h"
#include "tools/fixtures/WavWriter.h"
#include "tools/fixtures/WorkDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr uint32_t kStepBytes = 3528; // two 10 ms chunks: one mixer round
constexpr uint32_t kLeadBytes = 7056; // the mixer writes this far ahead
constexpr int32_t kStepFrames = 882;

// PCM from memory, for voices that need no file.
class MemorySound : public Sound {
public:
    MemorySound(const char* name, const std::vector<int16_t>& samples, uint16_t channels, uint32_t rate)
        : Sound(dcString::FromChars(name)), m_bytes(samples.size() * 2)
    {
        if (!samples.empty()) // an empty vector's data may be null
            std::memcpy(m_bytes.data(), samples.data(), m_bytes.size());
        m_format.formatTag = 1;
        m_format.channels = channels;
        m_format.sampleRate = rate;
        m_format.blockSize = static_cast<uint16_t>(channels * 2);
        m_format.bitsPerSample = 16;
        m_format.bytesPerSecond = rate * m_format.blockSize;
        m_dataSize = static_cast<int32_t>(m_bytes.size());
        m_valid = true;
    }
    int32_t Read(void* buffer, int32_t bytes) override
    {
        std::memset(buffer, 0, static_cast<size_t>(bytes));
        const int32_t n = std::min(bytes, m_dataSize - m_position);
        if (n <= 0)
            return 0;
        std::memcpy(buffer, m_bytes.data() + m_position, static_cast<size_t>(n));
        m_position += n;
        return n;
    }
    void SetLoopCount(int32_t) override {}
    void Seek(float) override {}
    float Tell() override { return 0.0f; }
    float Length() override { return 0.0f; }

private:
    std::vector<uint8_t> m_bytes;
    int32_t m_position = 0;
};

// A device on a manual clock and the output it has played so far.
class Rig {
public:
    Rig() : m_output(new osManualSoundOutput), device(new DS8Audio(m_output)) { m_inited = device->Init(nullptr); }

    bool Inited() const { return m_inited; }
    osManualSoundOutput& Output() { return *m_output; }

    // A stopped voice on the samples (mono unless told otherwise).
    dcSoundVoice* Voice(const std::vector<int16_t>& samples, uint32_t rate = 44100, uint16_t channels = 1)
    {
        dcSoundRequest request;
        const std::string name = "Mem" + std::to_string(m_made++);
        request.fileName = dcString::FromChars(name.c_str());
        request.source = new MemorySound(name.c_str(), samples, channels, rate);
        return device->CreateVoice(request);
    }

    // Plays one mixer round and waits for the mixer to write the next.
    bool Step()
    {
        const uint32_t next = m_output->UnlockCount() + 1;
        m_output->Advance(kStepBytes, &m_played);
        ++m_steps;
        return m_output->WaitForUnlocks(next, 5000);
    }
    // Plays until the output frames [0, frames) have been heard.
    bool Run(int32_t frames)
    {
        while (Heard() < frames) {
            if (!Step()) {
                return false;
            }
        }
        return true;
    }
    int32_t Heard() const
    {
        return m_played.size() < kLeadBytes ? 0 : static_cast<int32_t>((m_played.size() - kLeadBytes) / 4);
    }
    // The first output frame a voice started now is mixed into.
    int32_t NextFrame() const { return m_steps * kStepFrames; }

    int16_t L(int32_t frame) const { return Sample(frame, 0); }
    int16_t R(int32_t frame) const { return Sample(frame, 1); }

private:
    int16_t Sample(int32_t frame, int32_t side) const
    {
        int16_t s = 0;
        std::memcpy(&s, m_played.data() + kLeadBytes + static_cast<size_t>(frame) * 4 + side * 2, 2);
        return s;
    }

    osManualSoundOutput* m_output;
    bool m_inited = false;
    std::vector<uint8_t> m_played;
    int32_t m_steps = 0;
    int32_t m_made = 0;

public:
    std::unique_ptr<DS8Audio> device;
};

std::vector<int16_t> Ramp(int32_t frames)
{
    std::vector<int16_t> v(static_cast<size_t>(frames));
    for (int32_t i = 0; i < frames; ++i) {
        v[static_cast<size_t>(i)] = static_cast<int16_t>(100 + 37 * i);
    }
    return v;
}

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

// Waits until the stream thread has filled the ring up to where the mixer
// reads, so a step never depends on how fast that thread runs.
bool StreamCaughtUp(dcSoundVoice& voice)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    for (;;) {
        const int32_t frames = voice.Data()->frameCount;
        const int32_t p = voice.Channel().position.load() % frames;
        const int32_t w = voice.Stream()->WritePosition();
        if (p >= w && p - w < 2049) {
            return true;
        }
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        osSleep(1);
    }
}

// The engine registers the loaders once at start-up; so do these tests.
void RegisterLoadersOnce()
{
    static const bool registered = (dcRegisterSoundLoaders(dcSoundFactory()), true);
    (void)registered;
}

int32_t Scaled(int32_t sample, int32_t gain)
{
    return sample * gain / 65535;
}

// ------------------------------------------------------------ gains and pans

struct GainCase {
    const char* what;
    void (*setUp)(dcSoundVoice& voice, dcVolumeGroup& group);
    int32_t leftGain;
    int32_t rightGain;
};

const GainCase kGainCases[] = {
    {"centred", [](dcSoundVoice&, dcVolumeGroup&) {}, 65535, 65535},
    {"hard left", [](dcSoundVoice& v, dcVolumeGroup&) { v.SetPan(-1.0f); }, 65535, 0},
    {"half right", [](dcSoundVoice& v, dcVolumeGroup&) { v.SetPan(0.5f); }, 32767, 65535},
    {"volume 0.5", [](dcSoundVoice& v, dcVolumeGroup&) { v.SetVolume(0.5f); }, 32767, 32767},
    {"group at 0.5",
     [](dcSoundVoice& v, dcVolumeGroup& g) {
         g.AddMember(&v);
         g.SetVolume(0.5f);
     },
     32767, 32767},
    {"positional, half way between near and far",
     [](dcSoundVoice& v, dcVolumeGroup&) {
         v.Enable3D();
         v.SetRange(100.0f, 500.0f);
         v.Set3DPosition({0.0f, 0.0f, 300.0f});
     },
     32767, 32767},
    {"positional, a quarter in, to the left",
     [](dcSoundVoice& v, dcVolumeGroup&) {
         v.Enable3D();
         v.SetRange(100.0f, 500.0f);
         v.Set3DPosition({-200.0f, 0.0f, 0.0f});
     },
     49151, 0},
    {"positional, beyond far",
     [](dcSoundVoice& v, dcVolumeGroup&) {
         v.Enable3D();
         v.SetRange(100.0f, 500.0f);
         v.Set3DPosition({0.0f, 600.0f, 0.0f});
     },
     0, 0},
};

TEST(AudioMix, VoicesAreMixedWithTheirGainsAndEnd)
{
    const std::vector<int16_t> s = Ramp(1500);
    for (const GainCase& c : kGainCases) {
        SCOPED_TRACE(c.what);
        dcVolumeGroup group;
        Rig rig;
        ASSERT_TRUE(rig.Inited());
        dcSoundVoice* voice = rig.Voice(s);
        c.setUp(*voice, group);
        voice->Play(false);
        ASSERT_TRUE(rig.Run(1500 + kStepFrames));
        for (int32_t i = 0; i < 1500; ++i) {
            ASSERT_EQ(rig.L(i), Scaled(s[static_cast<size_t>(i)], c.leftGain)) << i;
            ASSERT_EQ(rig.R(i), Scaled(s[static_cast<size_t>(i)], c.rightGain)) << i;
        }
        // A voice played once ends after its last frame.
        EXPECT_EQ(rig.L(1500), 0);
        EXPECT_EQ(rig.R(1501), 0);
        EXPECT_FALSE(voice->IsPlaying());
        rig.device->DestroyVoice(voice);
    }
}

TEST(AudioMix, LoudVoicesClip)
{
    Rig rig;
    ASSERT_TRUE(rig.Inited());
    // Stereo: +30,000 on the left, -30,000 on the right; three of them.
    std::vector<int16_t> loud(2000);
    for (size_t i = 0; i < loud.size(); i += 2) {
        loud[i] = 30000;
        loud[i + 1] = -30000;
    }
    dcSoundVoice* a = rig.Voice(loud, 44100, 2);
    dcSoundVoice* b = rig.Voice(loud, 44100, 2);
    a->Play(false);
    b->Play(false);
    ASSERT_TRUE(rig.Run(1000));
    EXPECT_EQ(rig.L(0), 32767);
    EXPECT_EQ(rig.R(0), -32768);
    EXPECT_EQ(rig.L(999), 32767);
    EXPECT_EQ(rig.R(999), -32768);
}

TEST(AudioMix, LoopingVoiceCrossesItsEnd)
{
    Rig rig;
    ASSERT_TRUE(rig.Inited());
    const std::vector<int16_t> s = Ramp(100);
    dcSoundVoice* voice = rig.Voice(s);
    voice->Play(true);
    ASSERT_TRUE(rig.Run(2000));
    for (int32_t i = 0; i < 2000; ++i) {
        ASSERT_EQ(rig.L(i), s[static_cast<size_t>(i % 100)]) << i;
    }
    EXPECT_TRUE(voice->IsPlaying());

    // Played once from here on: it finishes the pass it is in.
    voice->Play(false);
    const int32_t from = rig.NextFrame();
    ASSERT_TRUE(rig.Run(from + 200));
    const int32_t end = from + (100 - from % 100) % 100;
    EXPECT_EQ(rig.L(end - 1), s[99]);
    EXPECT_EQ(rig.L(end), 0);
    EXPECT_FALSE(voice->IsPlaying());
}

struct PitchCase {
    uint32_t rate;
    float pitch;
    float playbackRate;
    bool ignoresPlaybackRate;
    int32_t (*index)(int32_t outputFrame); // into the 100-frame loop
};

TEST(AudioMix, ResampledVoicesReadTheirSamplesAtTheirStep)
{
    const PitchCase cases[] = {
        // Pitch 2 on 44,100 Hz data: every second sample, across the loop.
        {44100, 2.0f, 1.0f, false, [](int32_t i) { return (2 * i) % 100; }},
        // Pitch 2 on 22,050 Hz data runs at the output rate: each sample once.
        {22050, 2.0f, 1.0f, false, [](int32_t i) { return i % 100; }},
        // 22,050 Hz at pitch 1: each sample twice.
        {22050, 1.0f, 1.0f, false, [](int32_t i) { return (i / 2) % 100; }},
        // The playback rate multiplies in...
        {22050, 1.0f, 2.0f, false, [](int32_t i) { return i % 100; }},
        // ...unless the voice ignores it.
        {22050, 1.0f, 2.0f, true, [](int32_t i) { return (i / 2) % 100; }},
    };
    const std::vector<int16_t> s = Ramp(100);
    for (const PitchCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.rate << " Hz, pitch " << c.pitch << ", rate " << c.playbackRate);
        Rig rig;
        ASSERT_TRUE(rig.Inited());
        rig.device->SetPlaybackRate(c.playbackRate);
        dcSoundVoice* voice = rig.Voice(s, c.rate);
        voice->SetPitch(c.pitch);
        voice->SetIgnorePlaybackRate(c.ignoresPlaybackRate);
        voice->Play(true);
        ASSERT_TRUE(rig.Run(2000));
        for (int32_t i = 0; i < 2000; ++i) {
            ASSERT_EQ(rig.L(i), s[static_cast<size_t>(c.index(i))]) << i;
        }
    }
}

TEST(AudioMix, SilencedVoiceKeepsItsTime)
{
    Rig rig;
    ASSERT_TRUE(rig.Inited());
    const std::vector<int16_t> s = Ramp(5000);
    dcSoundVoice* quiet = rig.Voice(s);
    quiet->SetVolume(0.0f);
    quiet->Play(false);
    ASSERT_TRUE(rig.Step());
    // Heard again from where it would have been.
    quiet->SetVolume(1.0f);
    ASSERT_TRUE(rig.Run(3 * kStepFrames));
    EXPECT_EQ(rig.L(kStepFrames - 1), 0);
    EXPECT_EQ(rig.L(kStepFrames), s[kStepFrames]);
    EXPECT_EQ(rig.L(2 * kStepFrames + 5), s[2 * kStepFrames + 5]);
}

TEST(AudioMix, MuteSilencesTheMixButNotTheClock)
{
    Rig rig;
    ASSERT_TRUE(rig.Inited());
    const std::vector<int16_t> s = Ramp(5000);
    dcSoundVoice* voice = rig.Voice(s);
    rig.device->SetMixLevel(0.0f);
    voice->Play(false);
    ASSERT_TRUE(rig.Step());
    rig.device->SetMixLevel(0.5f); // any other level plays at full level
    ASSERT_TRUE(rig.Run(2 * kStepFrames));
    EXPECT_EQ(rig.L(10), 0);
    EXPECT_EQ(rig.L(kStepFrames + 10), s[kStepFrames + 10]);
}

TEST(AudioMix, OnlyTheMaximumIsHeardByPriorityThenGain)
{
    Rig rig;
    ASSERT_TRUE(rig.Inited());
    rig.device->SetMaxMixedVoices(2);
    std::vector<dcSoundVoice*> voices;
    const int16_t values[] = {1, 10, 100};
    // Started lowest first, so only a sort lets the other two be heard.
    const float priorities[] = {1.0f, 3.0f, 2.0f};
    for (int i = 0; i < 3; ++i) {
        voices.push_back(rig.Voice(std::vector<int16_t>(20000, values[i])));
        voices.back()->SetPriority(priorities[i]);
        voices.back()->Play(false);
    }
    ASSERT_TRUE(rig.Run(1000));
    EXPECT_EQ(rig.L(500), 110);
    // The one not heard keeps its place with the others.
    EXPECT_FLOAT_EQ(voices[0]->Tell(), voices[1]->Tell());

    // Equal priorities: the louder one is heard.
    Rig second;
    ASSERT_TRUE(second.Inited());
    second.device->SetMaxMixedVoices(1);
    dcSoundVoice* soft = second.Voice(std::vector<int16_t>(20000, 1000));
    dcSoundVoice* loud = second.Voice(std::vector<int16_t>(20000, 7));
    soft->SetVolume(0.8f);
    soft->Play(false);
    loud->Play(false);
    ASSERT_TRUE(second.Run(100));
    EXPECT_EQ(second.L(50), 7);
}

TEST(AudioMix, EmptySoundEndsInsteadOfSpinning)
{
    Rig rig;
    ASSERT_TRUE(rig.Inited());
    dcSoundVoice* empty = rig.Voice({});
    dcSoundVoice* alsoEmpty = rig.Voice({});
    empty->Play(true);
    alsoEmpty->SetVolume(0.0f); // advanced only
    alsoEmpty->Play(true);
    ASSERT_TRUE(rig.Step());
    EXPECT_FALSE(empty->IsPlaying());
    EXPECT_FALSE(alsoEmpty->IsPlaying());
}

TEST(AudioMix, LostRingIsRestoredOncePerFailedLock)
{
    Rig rig;
    ASSERT_TRUE(rig.Inited());
    const std::vector<int16_t> s = Ramp(3000);
    rig.Voice(s)->Play(false);
    rig.Output().FailNextLocks(2); // the retry after the restore fails too
    ASSERT_TRUE(rig.Run(2000));
    EXPECT_EQ(rig.Output().RestoreCount(), 1u);
    for (int32_t i = 0; i < 2000; ++i) {
        ASSERT_EQ(rig.L(i), s[static_cast<size_t>(i)]) << i;
    }
}

// ------------------------------------------------------------------ streaming

TEST(AudioMix, StreamedVoicePlaysItsSourceThroughTheRing)
{
    fixtures::WorkDir dir;
    dcMountFileSystem(new dcDirectoryFileSystem);
    const std::vector<int16_t> s = Ramp(5000);
    ASSERT_TRUE(dir.Write("Stream.WAV", fixtures::MakeWav16(s, 1, 22050)));
    RegisterLoadersOnce();

    Rig rig;
    ASSERT_TRUE(rig.Inited());
    dcSoundVoice* voice = rig.device->PlaySound("Stream.WAV", false, true);
    ASSERT_NE(voice->Stream(), nullptr);
    EXPECT_EQ(voice->Data()->frameCount, 22050); // a one-second ring
    EXPECT_FLOAT_EQ(voice->Length(), 5000.0f / 22050.0f);
    // Pitch 2 reads the ring one frame per output frame.
    voice->SetPitch(2.0f);
    voice->Play(true);

    // A quarter of the ring is silence, then the source loops without a gap,
    // also where the mixer passes the end of the ring.
    const int32_t start = 22050 / 4;
    const int32_t frames = 40000;
    while (rig.Heard() < start + frames) {
        ASSERT_TRUE(StreamCaughtUp(*voice));
        ASSERT_TRUE(rig.Step());
    }
    EXPECT_EQ(rig.L(start - 1), 0);
    for (int32_t k = 0; k < frames; ++k) {
        ASSERT_EQ(rig.L(start + k), s[static_cast<size_t>(k % 5000)]) << k;
    }
    rig.device->DestroyVoice(voice);
}

TEST(AudioMix, FinishedStreamFallsSilentInsteadOfRepeatingItsTail)
{
    fixtures::WorkDir dir;
    dcMountFileSystem(new dcDirectoryFileSystem);
    ASSERT_TRUE(dir.Write("Short.WAV", fixtures::MakeWav16(std::vector<int16_t>(3000, 1234), 1, 44100)));
    RegisterLoadersOnce();

    Rig rig;
    ASSERT_TRUE(rig.Inited());
    dcSoundVoice* voice = rig.device->PlaySound("Short.WAV", false, true);
    // At pitch 10 the one-second ring goes round every 4,410 output frames.
    voice->SetPitch(10.0f);
    voice->Play(false);
    for (int32_t step = 0; step < 30; ++step) {
        ASSERT_TRUE(StreamCaughtUp(*voice));
        ASSERT_TRUE(rig.Step());
    }
    // The sound is heard at first, and once it has run out the ring holds
    // silence, not its last second over and over.
    int32_t early = 0;
    int32_t late = 0;
    for (int32_t i = 0; i < rig.Heard(); ++i) {
        (i < 4410 ? early : late) += rig.L(i) != 0 ? 1 : 0;
    }
    EXPECT_GT(early, 0);
    EXPECT_EQ(late, 0);
    EXPECT_TRUE(voice->IsPlaying()); // a stream plays on until stopped
}

TEST(AudioMix, StreamedVoicePlayedOnceIsHeardOnce)
{
    fixtures::WorkDir dir;
    dcMountFileSystem(new dcDirectoryFileSystem);
    ASSERT_TRUE(dir.Write("Once.WAV", fixtures::MakeWav16(std::vector<int16_t>(3000, 1234), 1, 44100)));
    RegisterLoadersOnce();

    Rig rig;
    ASSERT_TRUE(rig.Inited());
    dcSoundVoice* voice = rig.device->PlaySound("Once.WAV", false, true);
    // Let the thread fill the ring before the voice starts, as music does.
    ASSERT_TRUE(Eventually([&] { return voice->Stream()->WritePosition() > 44100 / 4; }));
    voice->Play(false);
    while (rig.Heard() < 44100) {
        ASSERT_TRUE(StreamCaughtUp(*voice));
        ASSERT_TRUE(rig.Step());
    }
    int32_t heard = 0;
    for (int32_t i = 0; i < rig.Heard(); ++i) {
        heard += rig.L(i) == 1234 ? 1 : 0;
    }
    EXPECT_EQ(heard, 3000);
    rig.device->DestroyVoice(voice);
}

TEST(AudioMix, StoppedStreamSeekStartsAfterSilenceNotOldSamples)
{
    fixtures::WorkDir dir;
    dcMountFileSystem(new dcDirectoryFileSystem);
    // 4,410 Hz at pitch 10: the 4,410-frame ring is read one frame per
    // output frame, its quarter (the lead-in) is 1,102 frames.
    ASSERT_TRUE(dir.Write("Hum.WAV", fixtures::MakeWav16(std::vector<int16_t>(4410, 777), 1, 4410)));
    RegisterLoadersOnce();

    Rig rig;
    ASSERT_TRUE(rig.Inited());
    dcSoundVoice* voice = rig.device->PlaySound("Hum.WAV", false, true);
    voice->SetPitch(10.0f);
    voice->Play(true);
    for (int32_t step = 0; step < 12; ++step) { // well past one turn of the ring
        ASSERT_TRUE(StreamCaughtUp(*voice));
        ASSERT_TRUE(rig.Step());
    }
    voice->Stop();
    voice->Seek(0.0f);
    // The thread refills the ring from the quarter on.
    ASSERT_TRUE(Eventually([&] { return voice->Stream()->WritePosition() == 0; }));
    const int32_t from = rig.NextFrame();
    voice->Play(true);
    ASSERT_TRUE(rig.Run(from + 1200));
    for (int32_t i = 0; i < 1102; ++i) {
        ASSERT_EQ(rig.L(from + i), 0) << i;
    }
    EXPECT_EQ(rig.L(from + 1102), 777);
    rig.device->DestroyVoice(voice);
}

} // namespace
