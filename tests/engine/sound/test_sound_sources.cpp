// Sound sources: the WAV reader's header checks and reads, the Ogg reader on
// files our encoder makes, the silent default and the full decode.
#include "engine/files/dcDirectoryFileSystem.h"
#include "engine/files/dcFileSystem.h"
#include "engine/sound/Sound.h"
#include "engine/sound/dcOggSound.h"
#include "engine/sound/dcSoundData.h"
#include "engine/sound/dcSoundLoader.h"
#include "engine/sound/dcWavSound.h"
#include "tools/fixtures/LogCapture.h"
#include "tools/fixtures/OggWriter.h"
#include "tools/fixtures/WavWriter.h"
#include "tools/fixtures/WorkDir.h"

#include <gtest/gtest.h>

#include <dirent.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

dcString S(const std::string& s) { return dcString::FromChars(s.c_str()); }

// The remainder keeps values below 30,000 so they fit 16 bits. With the default step of 10 the
// pattern starts again every 3,000 samples: index 11,025 gives 110,250 % 30,000 = 20,250.
std::vector<int16_t> Ramp(int32_t count, int32_t step = 10)
{
    std::vector<int16_t> v(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i) {
        v[static_cast<size_t>(i)] = static_cast<int16_t>((i * step) % 30000);
    }
    return v;
}

// Builds interleaved samples: each channel of a frame gets the same value, so the vector holds
// frames times channels entries.
std::vector<int16_t> Sine(int32_t frames, int32_t channels, int32_t rate, float hz, float amplitude)
{
    std::vector<int16_t> v(static_cast<size_t>(frames * channels));
    for (int32_t i = 0; i < frames; ++i) {
        const auto s = static_cast<int16_t>(amplitude * std::sin(6.2831853f * hz * static_cast<float>(i) / rate));
        for (int32_t c = 0; c < channels; ++c) {
            v[static_cast<size_t>(i * channels + c)] = s;
        }
    }
    return v;
}

// Here n counts samples, not frames, so a stereo caller passes twice its frame count. An empty
// range gives 0 instead of dividing by zero.
double Rms(const int16_t* s, size_t n)
{
    double sum = 0.0;
    for (size_t i = 0; i < n; ++i) {
        sum += static_cast<double>(s[i]) * s[i];
    }
    return n == 0 ? 0.0 : std::sqrt(sum / static_cast<double>(n));
}

// The count includes the directory entries "." and ".." and the descriptor that opendir itself
// holds. It is no absolute number of open files; only the difference between two calls means
// something.
int OpenDescriptors()
{
    int count = 0;
    if (DIR* dir = opendir("/proc/self/fd")) {
        while (readdir(dir) != nullptr) {
            ++count;
        }
        closedir(dir);
    }
    return count;
}

// The test framework builds a new fixture for each test, so files put by one test do not reach the
// next through dir. The directory exists before SetUp mounts the file system.
struct SoundFiles : ::testing::Test {
    fixtures::WorkDir dir;

    void SetUp() override { dcMountFileSystem(new dcDirectoryFileSystem); }

    // ASSERT_TRUE needs a function returning void and leaves only Put. After a failed write the
    // failure is recorded, but the calling test runs on.
    void Put(const std::string& name, const std::string& bytes) { ASSERT_TRUE(dir.Write(name, bytes)); }
};

// ---------------------------------------------------------------- WAV header

struct BadWav {
    const char* what;
    // A lambda without captures converts to this plain function pointer, so a row can carry its
    // own change to the layout.
    void (*bend)(fixtures::WavLayout&);
    const char* message; // after the file name
};

// Each row brings in one fault, so the expected message can be put down to that fault alone. A new
// row should keep to this, or the check that happens to run first decides the message.
const BadWav kBadWavs[] = {
    {"not RIFF", [](fixtures::WavLayout& l) { l.riffTag = "RIFX"; }, " is not an audiofile"},
    {"not WAVE", [](fixtures::WavLayout& l) { l.waveTag = "AVI "; }, " is not a wave file"},
    {"no fmt", [](fixtures::WavLayout& l) { l.fmtTag = "fmx "; }, " has no header"},
    {"18-byte fmt", [](fixtures::WavLayout& l) { l.fmtSize = 18; }, " has an invalid header"},
    {"float samples", [](fixtures::WavLayout& l) { l.formatTag = 3; }, " doesn't have PCM encoding"},
    {"LIST before data",
     [](fixtures::WavLayout& l) {
         // The extra chunk stands where the reader expects the data chunk, and the reader refuses
         // the file instead of skipping ahead to the data behind it.
         l.extraChunkName = "LIST";
         l.extraChunkBytes = "INFOxxxx";
     },
     " has no data"},
    {"0 channels", [](fixtures::WavLayout& l) { l.channels = 0; }, " has an invalid header"},
    {"0 bits", [](fixtures::WavLayout& l) { l.bitsPerSample = 0; }, " has an invalid header"},
    {"24 bits", [](fixtures::WavLayout& l) { l.bitsPerSample = 24; }, " has an invalid header"},
    {"0 Hz", [](fixtures::WavLayout& l) { l.sampleRate = 0; }, " has an invalid header"},
    {"block not a frame", [](fixtures::WavLayout& l) { l.blockSize = 3; }, " has an invalid header"},
};

TEST_F(SoundFiles, WavHeaderFaultsAreRefusedWithTheirMessage)
{
    for (const BadWav& bad : kBadWavs) {
        SCOPED_TRACE(bad.what);
        fixtures::WavLayout layout;
        // The data is not zero, so samples leaking out of a refused file would show up against the
        // zeros expected from Read below.
        layout.data = std::string(400, '\x11');
        bad.bend(layout);
        Put("Bad.WAV", fixtures::MakeWav(layout));
        // The header checks run and log in the constructor, so the capture has to exist before the
        // sound does. Being made anew in each pass, it holds the lines of one case only.
        fixtures::LogCapture log(0);
        dcWavSound wav(S("Bad.WAV"));
        EXPECT_FALSE(wav.IsValid());
        EXPECT_EQ(log.Lines(), std::vector<std::string>{std::string("Bad.WAV") + bad.message});
        // A refused file is an empty source with a harmless layout.
        EXPECT_EQ(wav.DataSize(), 0);
        EXPECT_EQ(wav.Format().blockSize, 2);
        // The 0xAB filling proves that Read clears the whole buffer even when it returns 0.
        std::vector<uint8_t> buf(64, 0xAB);
        EXPECT_EQ(wav.Read(buf.data(), 64), 0);
        EXPECT_EQ(buf, std::vector<uint8_t>(64, 0));
        // An exact 0 also rules out a bare division of zero by zero, whose result would compare
        // unequal to everything.
        EXPECT_EQ(wav.Length(), 0.0f);
    }
}

// A data size beyond the end of the file (cut short, or never filled in by
// its writer) plays the samples that are there.
TEST_F(SoundFiles, WavDataPastTheEndOfTheFilePlaysWhatIsThere)
{
    struct Case {
        const char* what;
        int16_t channels;
        int16_t bits;
        int32_t present;    // data bytes in the file
        uint32_t declared;  // the header's data size
        int32_t playable;   // whole frames of what is there
    };
    // Worked rows: 402 bytes of 4-byte stereo frames hold 100 whole frames, so 400 bytes play and
    // 2 are dropped. 0xFFFFFFF8 is -8 when read as a signed size, so it has to be caught as well
    // as sizes that are merely too large.
    const Case cases[] = {
        {"mono 16-bit, size too large", 1, 16, 400, 100000, 400},
        {"size of a writer that never filled it in", 1, 16, 400, 0xFFFFFFFFu, 400},
        {"size read as negative", 1, 16, 400, 0xFFFFFFF8u, 400},
        {"stereo 16-bit, cut within a frame", 2, 16, 402, 4000, 400},
        {"8-bit, widened", 1, 8, 300, 1000, 300},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fixtures::WavLayout layout;
        layout.channels = c.channels;
        layout.bitsPerSample = c.bits;
        // The bytes run from 1 to 97. None is 0, so the end of the samples can be told from the
        // silence that follows them.
        for (int32_t i = 0; i < c.present; ++i)
            layout.data += static_cast<char>(1 + i % 97);
        // The data size sits at offset 40: 12 bytes of RIFF header, 24 bytes of fmt chunk and the
        // 4-byte data tag come before it. The copy uses the host's byte order, which has to be
        // little-endian to match the format.
        std::string bytes = fixtures::MakeWav(layout);
        // Written by hand: -1 in the layout means "the data's own size".
        std::memcpy(&bytes[40], &c.declared, 4);
        Put("Long.WAV", bytes);

        fixtures::LogCapture log;
        dcWavSound wav(S("Long.WAV"));
        ASSERT_TRUE(wav.IsValid());
        char line[160];
        // The message reports the bytes found in the file, not the ones that play: 402 for the cut
        // stereo case, although 400 are playable. The declared size is printed unsigned, so the
        // "negative" one reads 4294967288.
        std::snprintf(line, sizeof(line),
                      "Long.WAV: data of %u bytes runs past the end of the file; playing the %d there", c.declared,
                      c.present);
        EXPECT_EQ(log.Lines(), std::vector<std::string>{line});
        // Sizes are counted after widening: the 300 bytes of the 8-bit case become a DataSize of
        // 600. The rate in Format is widened too, so the length in seconds stays the same.
        const int32_t widen = c.bits == 8 ? 2 : 1;
        EXPECT_EQ(wav.DataSize(), c.playable * widen);
        EXPECT_FLOAT_EQ(wav.Length(), static_cast<float>(c.playable * widen) / wav.Format().bytesPerSecond);

        // The samples that are there, then silence.
        wav.SetLoopCount(0);
        // Asks for 64 bytes more than there are. This works only because the loop count was set to
        // 0; with a loop left, Read would fill the rest from the start of the sound.
        std::vector<uint8_t> out(static_cast<size_t>(c.playable * widen + 64), 0xAB);
        // The result counts sound only. The silence added behind it is not included, which is how
        // a caller learns that the source has ended.
        EXPECT_EQ(wav.Read(out.data(), static_cast<int32_t>(out.size())), c.playable * widen);
        if (c.bits == 16) {
            EXPECT_EQ(std::string(out.begin(), out.begin() + c.playable), layout.data.substr(0, c.playable));
        } else {
            int16_t last = 0;
            std::memcpy(&last, &out[static_cast<size_t>(2 * c.playable - 2)], 2);
            // For the 300 bytes the last one is 1 + 299 % 97 = 9, which widens to (9 - 128) * 256
            // = -30,464.
            EXPECT_EQ(last, static_cast<int16_t>((static_cast<uint8_t>(layout.data.back()) - 128) * 256));
        }
        EXPECT_EQ(std::vector<uint8_t>(out.end() - 64, out.end()), std::vector<uint8_t>(64, 0));
    }
}

// A file that cannot be found gives the same message as one with a wrong RIFF tag, with the name
// exactly as it was asked for.
TEST_F(SoundFiles, MissingWavIsNotAnAudiofile)
{
    fixtures::LogCapture log(0);
    dcWavSound wav(S("Audio\\Gone.WAV"));
    EXPECT_FALSE(wav.IsValid());
    EXPECT_EQ(log.Lines(), std::vector<std::string>{"Audio\\Gone.WAV is not an audiofile"});
}

// ------------------------------------------------------------------ WAV reads

TEST_F(SoundFiles, WavLengthSeekAndTell)
{
    // 22,050 Hz mono 16-bit, 44,100 data bytes: one second.
    Put("One.WAV", fixtures::MakeWav16(Ramp(22050), 1, 22050));
    dcWavSound wav(S("One.WAV"));
    ASSERT_TRUE(wav.IsValid());
    EXPECT_EQ(wav.Format().bytesPerSecond, 44100u);
    EXPECT_EQ(wav.DataSize(), 44100);
    EXPECT_FLOAT_EQ(wav.Length(), 1.0f);
    wav.Seek(0.5f);
    // Position counts bytes: half a second at 44,100 bytes a second is byte 22,050, which is
    // sample 11,025.
    EXPECT_EQ(wav.Position(), 22050);
    EXPECT_FLOAT_EQ(wav.Tell(), 0.5f);
    int16_t first = 0;
    wav.Read(&first, 2);
    EXPECT_EQ(first, Ramp(22050)[11025]);

    // A seek off either end stays inside the data, on a whole frame.
    wav.Seek(-3.0f);
    EXPECT_EQ(wav.Position(), 0);
    wav.Seek(99.0f);
    EXPECT_EQ(wav.Position(), 44100);
    wav.Seek(0.00003f); // 1.3 bytes
    EXPECT_EQ(wav.Position(), 0);
}

TEST_F(SoundFiles, WavLoopsAcrossItsEndThenRunsDry)
{
    // With step 7 the largest value is 499 * 7 = 3,493, so nothing wraps and no value repeats.
    // Each sample checked below therefore proves its exact place in the sound.
    const std::vector<int16_t> ramp = Ramp(500, 7); // 1,000 bytes
    Put("Loop.WAV", fixtures::MakeWav16(ramp, 1, 8000));
    dcWavSound wav(S("Loop.WAV"));
    wav.Seek(0.0375f); // 16,000 bytes a second: 400 bytes left
    ASSERT_EQ(wav.Position(), 600);

    // Loop count 1: the last 400 bytes, then the first 600; every filled
    // byte is reported.
    std::vector<int16_t> out(500, -1);
    EXPECT_EQ(wav.Read(out.data(), 1000), 1000);
    for (int32_t i = 0; i < 200; ++i) {
        ASSERT_EQ(out[static_cast<size_t>(i)], ramp[static_cast<size_t>(300 + i)]) << i;
    }
    for (int32_t i = 0; i < 300; ++i) {
        ASSERT_EQ(out[static_cast<size_t>(200 + i)], ramp[static_cast<size_t>(i)]) << i;
    }

    // No starts left: the rest, then silence.
    EXPECT_EQ(wav.Read(out.data(), 1000), 400);
    // The looped read ended at byte 600 again, so this one also starts at sample 300. The 400
    // bytes it reports are 200 samples, which makes out[200] the first silent one.
    EXPECT_EQ(out[0], ramp[300]);
    EXPECT_EQ(out[200], 0);
    EXPECT_EQ(wav.Read(out.data(), 1000), 0);
    // The read before left 200 samples at the front of the buffer; a read that returns 0 has to
    // wipe them.
    EXPECT_EQ(out, std::vector<int16_t>(500, 0));

    // Endless looping over a tiny sound neither recurses nor stalls.
    Put("Tiny.WAV", fixtures::MakeWav16({5, 6}, 1, 22050));
    dcWavSound tiny(S("Tiny.WAV"));
    // A count of -1 loops without end. The sound is 4 bytes long, so the one read below passes its
    // end about 50,000 times, and even indices hold 5, odd ones 6.
    tiny.SetLoopCount(-1);
    std::vector<int16_t> many(100000);
    EXPECT_EQ(tiny.Read(many.data(), 200000), 200000);
    EXPECT_EQ(many[99998], 5);
    EXPECT_EQ(many[99999], 6);
}

TEST_F(SoundFiles, EightBitWavIsWidenedToSixteen)
{
    // Four bytes in two channels are two frames. Each byte b becomes (b - 128) * 256, so 0 gives
    // -32,768, 128 gives 0, 255 gives 32,512 and 64 gives -16,384. The 4 data bytes turn into 8.
    Put("Byte.WAV", fixtures::MakeWav8({0, 128, 255, 64}, 2, 11025));
    dcWavSound wav(S("Byte.WAV"));
    ASSERT_TRUE(wav.IsValid());
    EXPECT_EQ(wav.Format().bitsPerSample, 16);
    EXPECT_EQ(wav.Format().blockSize, 4);
    EXPECT_EQ(wav.Format().bytesPerSecond, 44100u);
    EXPECT_EQ(wav.DataSize(), 8);
    int16_t out[4] = {};
    EXPECT_EQ(wav.Read(out, 8), 8);
    EXPECT_EQ(out[0], -32768);
    EXPECT_EQ(out[1], 0);
    EXPECT_EQ(out[2], 32512);
    EXPECT_EQ(out[3], -16384);

    // The decode takes what is left from the source's present position and neither rewinds nor
    // loops it. That is why a second source is opened below to get the two frames.
    std::unique_ptr<dcSoundData> data(dcMakeSoundData(wav, false));
    EXPECT_EQ(data->frameCount, 0); // the source was read to its end above
    dcWavSound again(S("Byte.WAV"));
    data.reset(dcMakeSoundData(again, false));
    EXPECT_EQ(data->frameCount, 2);
    EXPECT_TRUE(data->is16Bit);
    EXPECT_TRUE(data->stereo);
}

TEST_F(SoundFiles, ShortReadIsReportedAsShort)
{
    const std::vector<int16_t> ramp = Ramp(20000);
    Put("Cut.WAV", fixtures::MakeWav16(ramp, 1, 22050));
    dcWavSound wav(S("Cut.WAV"));
    // Opened before the file is cut, so this source also still believes in 40,000 bytes when the
    // decode runs.
    dcWavSound decoded(S("Cut.WAV"));
    ASSERT_TRUE(wav.IsValid());
    // The file loses half its samples after the headers were read.
    std::filesystem::resize_file(dir.Path() + "/Cut.WAV", 44 + 20000);
    std::vector<int16_t> out(20000, -1);
    // A read cut short by the file ends there and does not go on into a loop. The count is what
    // arrived, and the rest of the buffer is cleared.
    EXPECT_EQ(wav.Read(out.data(), 40000), 20000);
    EXPECT_EQ(out[9999], ramp[9999]);
    EXPECT_EQ(out[10000], 0);

    // The full decode keeps only what arrived.
    std::unique_ptr<dcSoundData> data(dcMakeSoundData(decoded, false));
    EXPECT_EQ(data->frameCount, 10000);
    EXPECT_EQ(data->samples.size(), 20000u);

    // Opened now, the header's size runs past the file: what is there plays.
    fixtures::LogCapture log;
    dcWavSound reopened(S("Cut.WAV"));
    EXPECT_TRUE(reopened.IsValid());
    EXPECT_EQ(reopened.DataSize(), 20000);
    // The one line is the notice that the data runs past the end of the file; the sound itself is
    // still valid.
    EXPECT_EQ(log.Lines().size(), 1u);
}

TEST(SoundData, FullDecodeHoldsWhatArrivesNotWhatTheHeaderClaims)
{
    // A source whose header claims 64 MB (as a damaged Ogg stream's last
    // granule can) but that delivers 1,000 bytes.
    struct Bloated : Sound {
        Bloated() : Sound(dcString::FromChars("Bloated"))
        {
            // The braces rely on the order of the fields: tag, channels, rate, bytes per second,
            // block size, bits. The numbers must agree with each other, here 22,050 * 2 = 44,100.
            m_format = {1, 1, 22050, 44100, 2, 16};
            m_dataSize = 64 << 20;
            m_valid = true;
        }
        // Keeps to the same contract as the file readers: clear the whole buffer, deliver what is
        // left, return that count. Once m_left is 0 it returns 0, which tells the decode to stop.
        int32_t Read(void* buffer, int32_t bytes) override
        {
            std::memset(buffer, 0, static_cast<size_t>(bytes));
            const int32_t n = std::min(bytes, m_left);
            std::memset(buffer, 0x22, static_cast<size_t>(n));
            m_left -= n;
            return n;
        }
        void SetLoopCount(int32_t) override {}
        void Seek(float) override {}
        float Tell() override { return 0.0f; }
        float Length() override { return 0.0f; }
        int32_t m_left = 1000;
    } source;
    std::unique_ptr<dcSoundData> data(dcMakeSoundData(source, false));
    EXPECT_EQ(data->frameCount, 500);
    EXPECT_EQ(data->samples.size(), 1000u);
    EXPECT_EQ(data->samples[999], 0x22);
    // The size alone would not show a buffer reserved from the header. The capacity must stay
    // below 2 MB, far under the 64 MB claimed, so storage has to grow with the bytes that arrive.
    EXPECT_LT(data->samples.capacity(), size_t{2} << 20);
}

TEST(SilentSound, ReadsSilenceForeverAndLastsOneSecond)
{
    dcSilentSound silent;
    EXPECT_TRUE(dcString::EqualsChars(silent.GetName(), "Default"));
    EXPECT_EQ(silent.Format().sampleRate, 22050u);
    EXPECT_EQ(silent.Format().channels, 1);
    EXPECT_EQ(silent.DataSize(), 44100);
    EXPECT_FLOAT_EQ(silent.Length(), 1.0f);
    std::vector<uint8_t> buf(100000, 0x55);
    for (int i = 0; i < 3; ++i) {
        // Each read is filled in full, although DataSize is only 44,100. A loop that waits for
        // Read to return 0 would not end on this source.
        EXPECT_EQ(silent.Read(buf.data(), 100000), 100000);
    }
    EXPECT_EQ(buf, std::vector<uint8_t>(100000, 0));
    silent.Seek(0.7f);
    EXPECT_EQ(silent.Tell(), 0.0f);
}

// ------------------------------------------------------------------------ Ogg

TEST_F(SoundFiles, OggFullDecodeHoldsEverySample)
{
    const int32_t frames = 30000;
    const std::vector<int16_t> pcm = Sine(frames, 2, 22050, 440.0f, 12000.0f);
    const std::string ogg = fixtures::MakeOgg(pcm, 2, 22050);
    ASSERT_FALSE(ogg.empty());
    Put("Audio\\Tone.ogg", ogg);

    dcOggSound source(S("AUDIO\\TONE.OGG")); // matched case-insensitively on disk
    ASSERT_TRUE(source.IsValid());
    EXPECT_EQ(source.Format().channels, 2);
    EXPECT_EQ(source.Format().sampleRate, 22050u);
    EXPECT_EQ(source.Format().blockSize, 4);
    // DataSize is the size of the decoded samples, 30,000 * 4 = 120,000 bytes, not that of the
    // compressed file.
    EXPECT_EQ(source.DataSize(), frames * 4);
    EXPECT_NEAR(source.Length(), frames / 22050.0f, 0.001f);

    // One decoder call gives one block, far less than asked for...
    std::vector<uint8_t> block(static_cast<size_t>(frames * 4));
    const int32_t one = source.Read(block.data(), frames * 4);
    // A count below the one asked for does not mean the end here; callers have to go on reading
    // until they get 0.
    EXPECT_GT(one, 0);
    EXPECT_LT(one, frames * 4);

    // ...but the full decode reads until it holds the whole sound.
    dcOggSound fresh(S("Audio\\Tone.ogg"));
    std::unique_ptr<dcSoundData> data(dcMakeSoundData(fresh, false));
    EXPECT_EQ(data->frameCount, frames);
    EXPECT_EQ(data->sampleRate, 22050);
    EXPECT_TRUE(data->stereo);
    const int16_t* s = data->Samples16();
    const double input = Rms(pcm.data(), pcm.size());
    // The encoding is lossy, so loudness is compared within a tenth instead of sample by sample.
    // The second check covers the last 4,000 frames, 8,000 samples, and would fail if the decode
    // had stopped early and left silence there.
    EXPECT_NEAR(Rms(s, 4000), input, input * 0.1);                         // the start
    EXPECT_NEAR(Rms(s + (frames - 4000) * 2, 8000), input, input * 0.1); // and the end

    // Streamed: an empty one-second ring, nothing read.
    std::unique_ptr<dcSoundData> ring(dcMakeSoundData(fresh, true));
    // The source was read to its end by the decode above, which does not matter: the ring takes
    // its size from the format, 22,050 frames of 4 bytes.
    EXPECT_EQ(ring->frameCount, 22050);
    EXPECT_EQ(ring->samples.size(), 88200u);
}

TEST_F(SoundFiles, OggLoopsWhileItsCountAllows)
{
    const int32_t frames = 5000;
    Put("Short.OGG", fixtures::MakeOgg(Sine(frames, 1, 22050, 300.0f, 8000.0f), 1, 22050));
    dcOggSound ogg(S("Short.OGG"));
    ASSERT_TRUE(ogg.IsValid());
    auto readAll = [&] {
        int64_t total = 0;
        std::vector<uint8_t> buf(4096);
        // The bound keeps a source that loops without end from hanging the test. Inside, EXPECT is
        // used because ASSERT cannot leave a lambda that returns a value.
        for (int i = 0; i < 1000; ++i) {
            const int32_t got = ogg.Read(buf.data(), 4096);
            EXPECT_GE(got, 0);
            if (got == 0) {
                break;
            }
            total += got;
        }
        return total;
    };
    // Loop count 1 at creation: the whole sound, once more, then silence.
    EXPECT_EQ(readAll(), 2 * frames * 2);
    ogg.Seek(0.0f);
    ogg.SetLoopCount(0);
    EXPECT_EQ(readAll(), frames * 2);
}

TEST_F(SoundFiles, InvalidOggIsLoggedAndItsFileClosed)
{
    // WAV bytes under an Ogg name: the file is found and opened, and only the decoder turns it
    // down. That is the path on which an open file could be left behind.
    Put("Audio\\Fake.OGG", fixtures::MakeWav16(Ramp(1000), 1, 22050));
    fixtures::LogCapture log(0);
    const int before = OpenDescriptors();
    {
        dcOggSound ogg(S("Audio\\Fake.OGG"));
        EXPECT_FALSE(ogg.IsValid());
        // Checked while the object is still alive, so the file has to be closed by the failed
        // constructor itself and not by the destructor.
        EXPECT_EQ(OpenDescriptors(), before);
        std::vector<uint8_t> buf(100, 1);
        EXPECT_EQ(ogg.Read(buf.data(), 100), 0);
        EXPECT_EQ(buf, std::vector<uint8_t>(100, 0));
        EXPECT_EQ(ogg.Length(), 0.0f);
    }
    dcOggSound missing(S("Audio\\None.OGG"));
    // A header claiming a rate no sound has would size a streamed ring of
    // hundreds of megabytes.
    Put("Audio\\Fast.OGG", fixtures::MakeOgg(Ramp(4000), 1, 22050, 0.5f, 100000000));
    dcOggSound fast(S("Audio\\Fast.OGG"));
    EXPECT_FALSE(fast.IsValid());
    std::unique_ptr<dcSoundData> ring(dcMakeSoundData(fast, true));
    // At the claimed rate one second of mono 16-bit samples would take 200,000,000 bytes. The
    // refused source still yields a ring, of one second at 22,050 Hz at most.
    EXPECT_LE(ring->samples.size(), 44100u);
    // The lines stand in the order the files were opened. Reading from a refused source and making
    // a ring from it add no line of their own.
    EXPECT_EQ(log.Lines(), (std::vector<std::string>{"OGGLOADER: Audio\\Fake.OGG is not a valid OGG file",
                                                     "OGGLOADER: Audio\\None.OGG is not a valid OGG file",
                                                     "OGGLOADER: Audio\\Fast.OGG is not a valid OGG file"}));
}

TEST_F(SoundFiles, DamagedOggNeverReportsANegativeCount)
{
    // A noisy tone fills many pages; losing one leaves a hole that the
    // decoder reports with a negative result.
    const int32_t frames = 3 * 44100;
    std::vector<int16_t> pcm = Sine(frames, 1, 44100, 500.0f, 10000.0f);
    for (int32_t i = 0; i < frames; ++i) {
        // The noise is computed, not random, so each run encodes the same input. It lies between
        // -1,000 and 999, which keeps the sum within 16 bits, and i * 7919 stays near 1.05 billion
        // at most, within a 32-bit int.
        pcm[static_cast<size_t>(i)] = static_cast<int16_t>(pcm[static_cast<size_t>(i)] + (i * 7919) % 2000 - 1000);
    }
    const std::string ogg = fixtures::MakeOgg(pcm, 1, 44100);
    std::vector<size_t> pages;
    for (size_t p = ogg.find("OggS"); p != std::string::npos; p = ogg.find("OggS", p + 1)) {
        pages.push_back(p);
    }
    // At least seven pages are needed so that a page can be cut from the middle, behind the
    // stream's headers and with more sound after it.
    ASSERT_GT(pages.size(), 6u);
    // Joins the pages before index 4 to those from index 5 on, so exactly one whole page is
    // missing and its neighbours are intact.
    Put("Damaged.OGG", ogg.substr(0, pages[4]) + ogg.substr(pages[5]));

    dcOggSound source(S("Damaged.OGG"));
    ASSERT_TRUE(source.IsValid());
    // One pass only; a loop would add a second copy and spoil the upper limit checked at the end.
    source.SetLoopCount(0);
    std::vector<uint8_t> buf(8192);
    int64_t total = 0;
    for (int i = 0; i < 2000; ++i) {
        const int32_t got = source.Read(buf.data(), 8192);
        ASSERT_GE(got, 0);
        // Zero means the end, so the hole must not be reported as 0 either: the total would then
        // stop short of the sound behind it.
        if (got == 0) {
            break;
        }
        total += got;
    }
    // Everything but the lost page arrives.
    EXPECT_GT(total, int64_t{frames});
    // The undamaged sound is 132,300 frames of 2 bytes, 264,600 bytes. The total has to be below
    // that, as a page is gone, and above half of it, which shows that decoding went on past the
    // hole.
    EXPECT_LT(total, int64_t{frames} * 2);
}

// -------------------------------------------------------------------- loaders

TEST(SoundLoaders, FactoryPicksTheLoaderByEnding)
{
    // A factory of the test's own, so registering here leaves the shared one alone.
    ResourceFactory factory("SoundFactory", "Sound");
    dcRegisterSoundLoaders(factory);
    // Comparing addresses works because each loader function hands out the same object on every
    // call. The endings are matched without regard to case, as ".wav" and ".Ogg" show.
    EXPECT_EQ(factory.FindDecoder(S("Audio\\Horn.wav")), &dcWavLoader());
    EXPECT_EQ(factory.FindDecoder(S("Audio\\Music\\A.Ogg")), &dcOggLoader());
    EXPECT_EQ(dcWavLoader().Extensions().Count(), 1);
    EXPECT_TRUE(dcString::EqualsChars(dcOggLoader().Extensions()[0], ".OGG"));

    fixtures::LogCapture log(0);
    // Create hands back a sound of the loader's type even when the file is missing, so a result
    // that is not null says nothing about success; callers have to ask IsValid. The caller owns
    // the object.
    std::unique_ptr<Sound> wav(dcWavLoader().Create(S("Nothing.WAV")));
    EXPECT_NE(dynamic_cast<dcWavSound*>(wav.get()), nullptr);
    std::unique_ptr<Sound> ogg(dcOggLoader().Create(S("Nothing.OGG")));
    EXPECT_NE(dynamic_cast<dcOggSound*>(ogg.get()), nullptr);
}

} // namespace
