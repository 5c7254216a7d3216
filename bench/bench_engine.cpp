// The engine's frame: one tick with an MLP that does nothing, with the
// devices the game uses (the headless video device, the audio device on the
// manual-clock output, the input device, the console and the engine font on
// the demo data), so what is measured is the engine's own work around the
// game; and one frame of 20,000 glyphs through the sprite and text batcher,
// with the draw calls it takes and its time with the GPU finished.
#include "BenchReport.h"

#include "engine/files/dcDirectoryFileSystem.h"
#include "engine/files/dcFileSystem.h"
#include "engine/files/dcPackageFileSystem.h"
#include "engine/input/dcDI8Input.h"
#include "engine/render/D3D9Video.h"
#include "engine/render/dcFont.h"
#include "engine/render/dcSpriteBatch.h"
#include "engine/runtime/dcEngine.h"
#include "engine/sound/DS8Audio.h"
#include "os/osGpuDevice.h"
#include "os/osSound.h"
#include "tools/dcmkdata/DemoData.h"
#include "tools/fixtures/WorkDir.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int32_t kWidth = 800;
constexpr int32_t kHeight = 600;
constexpr int32_t kLines = 250;
constexpr int32_t kLineLength = 80; // 250 x 80 = 20,000 glyphs

class EmptyMLP : public MLP {
public:
    EmptyMLP() { SetName("Empty"); }
};

struct Setup {
    fixtures::WorkDir dir;
    dcEngine* engine = dcGetEngine();
    dcDI8Input* input = nullptr;
    D3D9Video* video = nullptr;
    EmptyMLP empty;
    std::vector<dcString> lines;
    int32_t frameDrawCalls = 0;

    Setup()
    {
        // As the tests run: no display, no sound card needed.
        setenv("SDL_VIDEODRIVER", "dummy", 0);
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        dcWriteDemoData(dir.Path());
        dcMountFileSystem(new dcDirectoryFileSystem);
        dcMountFileSystem(new dcPackageFileSystem(dcString::FromChars("Data.DCP")));
        engine->Init(1);
        input = dcCreateInputDevice();
        auto* audio = new DS8Audio(new osManualSoundOutput);
        video = static_cast<D3D9Video*>(dcCreateVideo());
        engine->Start(video, audio, input, dcString::FromChars("English"));
        video->Init(nullptr, {kWidth, kHeight});
        if (!video->Gpu())
            return;
        engine->SetFont(dcCreateFont(dcGlyphsAll, dcString::FromChars("Arial"), 14, true, 0.0f));
        input->Init(nullptr, false);
        audio->Init(nullptr);
        engine->Begin();
        engine->SetMLP(&empty, true);

        // Printable characters without blanks or colour codes: every one
        // is a glyph.
        for (int32_t l = 0; l < kLines; ++l) {
            std::string text;
            for (int32_t i = 0; i < kLineLength; ++i) {
                char c = static_cast<char>('!' + (l * 7 + i) % 93);
                text += c == '^' ? '#' : c;
            }
            lines.push_back(dcString::FromChars(text.c_str()));
        }
    }

    void Close()
    {
        engine->SetMLP(nullptr, false);
        engine->Shutdown();
        dcSetInputDevice(nullptr);
        delete input;
        input = nullptr;
    }
};

Setup& TheSetup()
{
    static Setup s;
    return s;
}

void TickEmptyMLP(benchmark::State& state)
{
    Setup& s = TheSetup();
    if (!s.video->Gpu()) {
        state.SkipWithError("no headless GL device");
        return;
    }
    for (auto _ : state)
        s.engine->Tick();
    if (s.engine->GetActiveMLP() != &s.empty)
        state.SkipWithError("the empty MLP is not the active one");
}
BENCHMARK(TickEmptyMLP)->Unit(benchmark::kMicrosecond)->UseRealTime();

void GlyphFrame(benchmark::State& state)
{
    Setup& s = TheSetup();
    dcSpriteBatch* sprites = s.engine->GetSpriteBatch();
    dcFont* font = s.engine->GetFont();
    if (!s.video->Gpu() || !sprites || !font || !dcSpriteBatch::AlphaShader()) {
        state.SkipWithError("no headless GL device, batcher or font");
        return;
    }
    const dcColor white = {1.0f, 1.0f, 1.0f, 1.0f};
    for (auto _ : state) {
        s.video->BeginScene();
        s.video->Clear(7, {0.0f, 0.0f, 0.0f, 1.0f}, 1.0f, 0);
        for (int32_t l = 0; l < kLines; ++l) {
            const dcVector2 at = {static_cast<float>(l % 5) * 8.0f, static_cast<float>(l % 40) * 15.0f};
            sprites->DrawText(s.lines[static_cast<size_t>(l)], font, at, white, dcSpriteBatch::AlphaShader(), false);
        }
        s.video->EndScene();
        s.video->Gpu()->Finish();
        if (s.video->stats.primitives != kLines * kLineLength * 2)
            state.SkipWithError("not every glyph became a quad");
    }
    s.frameDrawCalls = s.video->stats.drawCalls;
    state.counters["draw_calls"] = s.frameDrawCalls;
}
BENCHMARK(GlyphFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

void AfterRun(const BenchReport& report)
{
    std::printf("one engine tick with an empty MLP: %.1f us\n", report.Ns("TickEmptyMLP") / 1000.0);
    std::printf("a frame of %d glyphs through the sprite batcher: %d draw calls, %.2f ms with the GPU finished, "
                "%.2f ms on the calling thread\n",
                kLines * kLineLength, TheSetup().frameDrawCalls, report.Ns("GlyphFrame") / 1e6,
                report.CpuNs("GlyphFrame") / 1e6);
    TheSetup().Close();
}

} // namespace

DC_BENCH_MAIN(AfterRun)
