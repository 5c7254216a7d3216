// The audio device's mixer: one 10 ms chunk of 64 looping voices (plain
// 44,100 Hz stereo, resampled 22,050 Hz mono at several pitches, and
// positional voices placed around the listener) mixed and clipped on this
// thread, as a multiple of real time on one core. The device runs on the
// manual-clock output, so its own mixer thread stays idle.
//
// And Ogg Vorbis decoding: a whole file read through our sound source in
// the stream thread's portions, against plain ov_read on the same file in
// the same portions, in the same run.
#include "BenchReport.h"

#include "engine/files/dcDirectoryFileSystem.h"
#include "engine/files/dcFileSystem.h"
#include "engine/sound/DS8Audio.h"
#include "engine/sound/dcOggSound.h"
#include "engine/sound/dcSoundVoice.h"
#include "engine/sound/dcWavSound.h"
#include "os/osSound.h"
#include "tools/fixtures/OggWriter.h"
#include "tools/fixtures/WavWriter.h"
#include "tools/fixtures/WorkDir.h"

#include <vorbis/vorbisfile.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int32_t kVoices = 64;
constexpr int32_t kChunkBytes = dcMixOutputRate * 4 / 100; // 10 ms of 16-bit stereo
constexpr float kOggSeconds = 10.0f;
constexpr int32_t kOggRate = 44100;
// What the stream thread asks for at least: 2,049 frames of stereo.
constexpr int32_t kPortion = 2049 * 4;

// Two tones a little apart, `channels` interleaved.
std::vector<int16_t> Tone(float seconds, int32_t channels, int32_t rate)
{
    const int32_t frames = static_cast<int32_t>(seconds * static_cast<float>(rate));
    std::vector<int16_t> samples(static_cast<size_t>(frames) * channels);
    for (int32_t i = 0; i < frames; ++i) {
        const float t = static_cast<float>(i) / static_cast<float>(rate);
        for (int32_t c = 0; c < channels; ++c)
            samples[static_cast<size_t>(i) * channels + c] =
                static_cast<int16_t>(9000.0f * std::sin(6.2831853f * (440.0f + 3.0f * c) * t) +
                                     3000.0f * std::sin(6.2831853f * 1250.0f * t));
    }
    return samples;
}

struct Setup {
    fixtures::WorkDir dir;
    std::unique_ptr<DS8Audio> device;
    std::string oggPath;
    // The decoded size of the Ogg file.
    int64_t oggBytes = 0;

    Setup()
    {
        dcMountFileSystem(new dcDirectoryFileSystem);
        dir.Write("Audio\\Plain.WAV", fixtures::MakeWav16(Tone(2.0f, 2, 44100), 2, 44100));
        dir.Write("Audio\\Slow.WAV", fixtures::MakeWav16(Tone(2.0f, 1, 22050), 1, 22050));
        dir.Write("Audio\\Placed.WAV", fixtures::MakeWav16(Tone(2.0f, 1, 44100), 1, 44100));
        dir.Write("Audio\\Music.OGG", fixtures::MakeOgg(Tone(kOggSeconds, 2, kOggRate), 2, kOggRate));
        oggPath = dir.Path() + "/Audio/Music.OGG";
        oggBytes = static_cast<int64_t>(kOggSeconds * kOggRate) * 4;

        device = std::make_unique<DS8Audio>(new osManualSoundOutput);
        if (!device->Init(nullptr))
            return;
        for (int32_t i = 0; i < kVoices; ++i) {
            const int32_t kind = i % 3;
            const char* name = kind == 0 ? "Audio\\Plain.WAV" : kind == 1 ? "Audio\\Slow.WAV" : "Audio\\Placed.WAV";
            dcSoundRequest request;
            request.fileName = dcString::FromChars(name);
            request.source = new dcWavSound(request.fileName);
            request.positional = kind == 2;
            dcSoundVoice* voice = device->CreateVoice(request);
            voice->SetVolume(0.5f);
            if (kind == 0) {
                voice->SetPan(static_cast<float>(i % 7) / 3.0f - 1.0f);
            } else if (kind == 1) {
                voice->SetPitch(0.75f + 0.05f * static_cast<float>(i % 9));
            } else {
                // All in range, around the listener at several distances.
                const float a = 0.4f * static_cast<float>(i);
                const float d = 5.0f + static_cast<float>(i);
                voice->SetRange(10.0f, 200.0f);
                voice->Set3DPosition({d * std::cos(a), 1.0f, d * std::sin(a)});
            }
            voice->Play(true);
        }
    }
};

Setup& TheSetup()
{
    static Setup s;
    return s;
}

void MixChunk(benchmark::State& state)
{
    Setup& s = TheSetup();
    dcAudioMixer& mixer = s.device->Mixer();
    int32_t active = 0;
    {
        dcLockGuard guard(mixer.Lock());
        active = mixer.ActiveCount();
    }
    if (active != kVoices) {
        state.SkipWithError("the voices are not all playing");
        return;
    }
    std::vector<int16_t> out(kChunkBytes / 2);
    for (auto _ : state) {
        mixer.Mix(kChunkBytes);
        mixer.WriteClipped(out.data());
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(MixChunk)->Unit(benchmark::kMicrosecond);

void DecodeThroughSource(benchmark::State& state)
{
    Setup& s = TheSetup();
    std::vector<char> buf(kPortion);
    int64_t total = 0;
    for (auto _ : state) {
        dcOggSound source(dcString::FromChars("Audio\\Music.OGG"));
        source.SetLoopCount(0);
        int64_t bytes = 0;
        int32_t got;
        while ((got = source.Read(buf.data(), kPortion)) > 0)
            bytes += got;
        if (bytes != s.oggBytes)
            state.SkipWithError("the source did not deliver the whole file");
        total += bytes;
    }
    state.SetBytesProcessed(total);
}
BENCHMARK(DecodeThroughSource)->Unit(benchmark::kMillisecond);

void DecodePlain(benchmark::State& state)
{
    Setup& s = TheSetup();
    std::vector<char> buf(kPortion);
    int64_t total = 0;
    for (auto _ : state) {
        OggVorbis_File vf;
        if (ov_fopen(s.oggPath.c_str(), &vf) != 0) {
            state.SkipWithError("vorbisfile refused the file");
            return;
        }
        int bitstream = 0;
        int64_t bytes = 0;
        long got;
        while ((got = ov_read(&vf, buf.data(), kPortion, 0, 2, 1, &bitstream)) > 0)
            bytes += got;
        ov_clear(&vf);
        if (bytes != s.oggBytes)
            state.SkipWithError("vorbisfile did not deliver the whole file");
        total += bytes;
    }
    state.SetBytesProcessed(total);
}
BENCHMARK(DecodePlain)->Unit(benchmark::kMillisecond);

void AfterRun(const BenchReport& report)
{
    const double chunk = report.Ns("MixChunk");
    std::printf("one 10 ms chunk of %d voices: %.1f us, %.0f times real time on one core\n", kVoices, chunk / 1000.0,
                chunk > 0 ? 10e6 / chunk : 0.0);
    report.PrintRatio("Ogg decode through the sound source vs plain ov_read", "DecodeThroughSource", "DecodePlain");
    TheSetup().device.reset();
}

} // namespace

DC_BENCH_MAIN(AfterRun)
