// The driving HUD's pass of one frame with the mini-map, on the headless
// 800 x 600 device with the demo data's pictures: draw calls and time. The
// car stands in the demo city's game layer with a human driver; the
// guidance arrow is renewed every frame, so the map draws its arrow.
#include "BenchReport.h"

#include "engine/core/dcEngineMessages.h"
#include "engine/core/dcScene.h"
#include "engine/files/dcDirectoryFileSystem.h"
#include "engine/files/dcFileSystem.h"
#include "engine/files/dcPackageFileSystem.h"
#include "engine/render/D3D9Video.h"
#include "engine/render/Texture.h"
#include "engine/runtime/dcEngine.h"
#include "game/vehicles/dcCar.h"
#include "game/vehicles/dcDriver.h"
#include "game/layer/dcEntityCamera.h"
#include "game/layer/dcGameLayer.h"
#include "game/services/dcGameMode.h"
#include "game/layer/dcPlayer.h"
#include "game/world/dcWorldMessages.h"
#include "os/osGpuDevice.h"
#include "tools/dcmkdata/DemoData.h"
#include "tools/fixtures/WorkDir.h"

#include <cstdio>
#include <memory>
#include <vector>

namespace {

// Builds one Hud on first use and keeps it for the whole run, so engine start-up and loading stay
// outside the timed loop. The constructor brings up data, engine and device first, then the layer,
// the mode with its map textures, and last the car, player and driver. Each timed iteration is one
// Frame, which sends the render message to the driver and notes the draw calls. That count stays
// in the Hud, where both the benchmark's counter and the closing report read it.
dcString S(const char* s)
{
    return dcString::FromChars(s);
}

class BenchMode : public dcGameMode {
    DC_DECLARE_ENTITY(BenchMode);
};
DC_DEFINE_ENTITY(BenchMode, dcEntity)

class BenchCar : public dcCar {
public:
    explicit BenchCar(dcCarType* type) { Setup(type); }
};

struct Hud {
    fixtures::WorkDir dir;
    D3D9Video* video = nullptr;
    std::unique_ptr<dcGameLayer> layer;
    BenchMode mode;
    dcEntityCamera camera;
    // Owns the textures that mode points to with raw pointers, so it must keep them while frames
    // are drawn.
    std::vector<std::unique_ptr<Texture>> maps;
    std::unique_ptr<dcCarType> type;
    // Stays null when the constructor returns early, which is what Ready() tests.
    dcHumanDriver* driver = nullptr;
    // Count of the latest frame alone; Frame() overwrites it instead of adding up.
    int32_t drawCalls = 0;

    Hud()
    {
        dcWriteDemoData(dir.Path());
        dcMountFileSystem(new dcDirectoryFileSystem);
        dcMountFileSystem(new dcPackageFileSystem(S("Data.DCP")));
        dcEngine* engine = dcGetEngine();
        engine->Init(1);
        video = static_cast<D3D9Video*>(dcCreateVideo());
        video->Init(nullptr, {800, 600});
        engine->Start(video, nullptr, nullptr, S("English"));
        engine->Begin();
        // Without a GPU device nothing below is built, and the benchmark skips with an error.
        if (!video->Gpu())
            return;
        layer = std::make_unique<dcGameLayer>(video);
        layer->GetWorld().SetWorldBox({{0.0f, 0.0f, 0.0f}, {1200.0f, 400.0f, 1200.0f}});
        // The order of names matters: the assignments below pick the textures by index, so maps[0]
        // is the mask and maps[3] the arrow.
        for (const char* name : {"MapMask.DCT", "Map.DCT", "MapBorder.DCT", "MapArrow.DCT"})
            maps.emplace_back(video->GetTexture(S(name)));
        mode.mapMaskTexture = maps[0].get();
        mode.mapTexture = maps[1].get();
        mode.mapBorderTexture = maps[2].get();
        mode.mapArrowTexture = maps[3].get();
        mode.guideTarget[0] = 500.0f;
        layer->SetGame(&mode);
        layer->SetCamera(&camera);
        camera.SetViewport(0, 0, 800, 600);
        type = dcCarType::Make(S("Cab"));
        auto* car = new BenchCar(type.get());
        car->SpawnAt(0, {0.0f, 0.0f, 0.0f}, dcQuaternionIdentity, {0.0f, 0.0f, 0.0f});
        car->rpm = 0.7f;
        auto* player = new dcPlayer;
        // The player is tied to the car by instance id, not by pointer.
        player->SetCarId(car->GetInstanceId());
        layer->GetScene()->Add(player);
        driver = new dcHumanDriver;
        layer->GetScene()->Add(driver);
        driver->Attach(player, &camera);
    }
    bool Ready() const { return driver != nullptr; }

    void Frame()
    {
        mode.guideFrame = dcGetEngine()->GetFrameCount();
        video->BeginScene();
        // Cleared after BeginScene and read before EndScene, so the count covers only what the
        // driver's handler draws.
        video->stats = {};
        // The pass number appears twice, plain and as a bit, and both must change together.
        dcRenderParams render{&camera, 30, dcPassBit(30)};
        driver->HandleMessage(dcMsgRender, &render, sizeof(render), 0);
        drawCalls = video->stats.drawCalls;
        video->EndScene();
        video->Present();
        // Waits for the device, so the time includes the drawing itself.
        video->Gpu()->Finish();
    }
};

Hud& TheHud()
{
    static Hud* hud = new Hud; // kept: the engine holds its devices
    return *hud;
}

void HudPass(benchmark::State& state)
{
    Hud& h = TheHud();
    if (!h.Ready()) {
        state.SkipWithError("no headless GL device");
        return;
    }
    for (auto _ : state)
        h.Frame();
    state.counters["draws"] = h.drawCalls;
}
// The software GPU draws on threads of its own: the figures are wall-clock.
BENCHMARK(HudPass)->Unit(benchmark::kMicrosecond)->UseRealTime();

void AfterRun(const BenchReport& report)
{
    // Ns() gives nanoseconds, so 2,500,000 prints as 2.500 ms.
    std::printf("HUD pass with the mini-map, 800 x 600: %d draw calls, %.3f ms\n", TheHud().drawCalls,
                report.Ns("HudPass") / 1e6);
}

} // namespace

DC_BENCH_MAIN(AfterRun)
