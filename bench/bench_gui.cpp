// One frame of a menu of 20 controls on the headless device, two ways: the
// screen's own way (Update draws background and controls into its render
// target, Render copies that to the back buffer and draws the cursor), and
// the same background, controls and cursor drawn straight to the back
// buffer. The ratio is what the screen's render target costs per frame.
#include "BenchReport.h"

#include "engine/files/dcDirectoryFileSystem.h"
#include "engine/files/dcFileSystem.h"
#include "engine/files/dcPackageFileSystem.h"
#include "engine/gui/dcGUIBound.h"
#include "engine/gui/dcGUIButton.h"
#include "engine/gui/dcGUIKeyBinding.h"
#include "engine/gui/dcGUIList.h"
#include "engine/gui/dcGUIScreen.h"
#include "engine/gui/dcGUISlider.h"
#include "engine/render/D3D9Video.h"
#include "engine/render/dcFont.h"
#include "engine/runtime/dcEngine.h"
#include "os/osGpuDevice.h"
#include "tools/dcmkdata/DemoData.h"
#include "tools/fixtures/WorkDir.h"

#include <cstdio>
#include <memory>

namespace {

constexpr int kControls = 20;

dcString S(const char* s) { return dcString::FromChars(s); }

class NoCommand : public dcGUICommand {
public:
    void Execute() override {}
};

// The demo data, the engine on a headless 800 x 600 device, and a menu of
// buttons, lists, sliders and key-binding rows in two columns.
struct Menu {
    fixtures::WorkDir dir;
    D3D9Video* video = nullptr;
    std::unique_ptr<dcGUIScreen> screen;
    NoCommand command;
    dcGUIListValue index{1};
    dcGUISliderValue level{0.6f};
    dcKeyBinding binding;

    Menu()
    {
        dcWriteDemoData(dir.Path());
        dcMountFileSystem(new dcDirectoryFileSystem);
        dcMountFileSystem(new dcPackageFileSystem(S("Data.DCP")));
        dcEngine* engine = dcGetEngine();
        engine->Init(1);
        video = static_cast<D3D9Video*>(dcCreateVideo());
        video->Init(nullptr, {800, 600});
        engine->Start(video, nullptr, nullptr, S("English"));
        engine->SetFont(dcCreateFontOn(video, dcGlyphsAll, S("Arial"), 14, true, 0.0f));
        engine->Begin();
        if (!video->Gpu())
            return;
        screen = std::make_unique<dcGUIScreen>("Bench", S("MenuBack.DCT"));
        for (int i = 0; i < kControls; ++i) {
            dcGUIControl* c = nullptr;
            switch (i % 4) {
            case 0: c = new dcGUIButton(dcFormat("Button %d", i), &command); break;
            case 1: {
                dcStringArray items;
                items.Add(S("Low"));
                items.Add(S("Medium"));
                items.Add(S("High"));
                c = new dcGUIList(dcFormat("List %d", i), items, &index);
                break;
            }
            case 2: c = new dcGUISlider(dcFormat("Slider %d", i), &level); break;
            default: c = new dcGUIKeyBinding(dcFormat("Binding %d", i), &binding); break;
            }
            c->SetPosition({40 + 380 * (i / 10), 60 + 50 * (i % 10)}, false);
            screen->AddControl(c);
        }
        engine->SetMLP(screen.get(), true);
        screen->transition = 1.0f;
    }

    bool Ready() const { return screen != nullptr; }
    // Waits for the device, so a frame's figure includes its drawing.
    void Finish() { video->Gpu()->Finish(); }
};

Menu& TheMenu()
{
    static Menu* menu = new Menu; // kept: the engine holds its devices
    return *menu;
}

void FrameThroughRenderTarget(benchmark::State& state)
{
    Menu& m = TheMenu();
    if (!m.Ready()) {
        state.SkipWithError("no headless GL device");
        return;
    }
    for (auto _ : state) {
        m.screen->Update();
        m.video->BeginScene();
        m.screen->Render();
        m.video->EndScene();
        m.video->Present();
        m.Finish();
    }
}
// The software GPU draws on threads of its own: the figures are wall-clock.
BENCHMARK(FrameThroughRenderTarget)->Unit(benchmark::kMicrosecond)->UseRealTime();

void FrameStraightToBackBuffer(benchmark::State& state)
{
    Menu& m = TheMenu();
    if (!m.Ready()) {
        state.SkipWithError("no headless GL device");
        return;
    }
    for (auto _ : state) {
        for (int i = 0; i < kControls; ++i)
            m.screen->GetControl(i)->Animate(0.0f);
        m.video->BeginScene();
        m.screen->DrawContent();
        m.screen->DrawCursor();
        m.video->EndScene();
        m.video->Present();
        m.Finish();
    }
}
BENCHMARK(FrameStraightToBackBuffer)->Unit(benchmark::kMicrosecond)->UseRealTime();

void AfterRun(const BenchReport& report)
{
    std::printf("one menu frame of %d controls through the screen's render target: %.1f us\n", kControls,
                report.Ns("FrameThroughRenderTarget") / 1000.0);
    std::printf("the same frame drawn straight to the back buffer: %.1f us\n",
                report.Ns("FrameStraightToBackBuffer") / 1000.0);
    report.PrintRatio("render target vs straight", "FrameThroughRenderTarget", "FrameStraightToBackBuffer");
}

} // namespace

DC_BENCH_MAIN(AfterRun)
