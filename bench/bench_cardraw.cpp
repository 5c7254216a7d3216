// One frame of 64 demo cars on the headless device: every car's meshes
// (chassis, four wheels, door) in the render passes, against the same 64
// cars hidden by their occlusion queries, each then drawn as one unit box.
// Both frames also draw the cars' shadow quads, one skid strip per car and
// one speed trail per car. Every frame ends with the GPU finished, so the
// software rasteriser's work is in the figures.
#include "BenchAssets.h"
#include "BenchReport.h"

#include "engine/core/dcCamera.h"
#include "engine/core/dcMatrix.h"
#include "engine/files/ResourceFactory.h"
#include "engine/files/dcDirectoryFileSystem.h"
#include "engine/files/dcFileSystem.h"
#include "engine/files/dcPackageFileSystem.h"
#include "engine/render/D3D9Video.h"
#include "engine/render/dcMesh.h"
#include "engine/render/dcMeshData.h"
#include "game/vehicles/dcCarDraw.h"
#include "game/vehicles/dcCarShadow.h"
#include "game/vehicles/dcCarType.h"
#include "game/vehicles/dcSkidMarks.h"
#include "game/vehicles/dcSpeedTrail.h"
#include "game/layer/dcGameLayer.h"
#include "game/world/dcWorldMessages.h"
#include "os/osGpuDevice.h"
#include "tools/dcmkdata/DemoData.h"
#include "tools/fixtures/WorkDir.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace {

constexpr int32_t kSize = 256;
constexpr int32_t kCars = 64;
constexpr int32_t kPasses = 3;

using bench::AddFolderOnce;
using bench::S;

// Owns the device, the game layer and whatever draws through them. There is no success flag: when
// the constructor returns early, the device or `demo` is missing, and DrawFrame tests for both.
struct Setup {
    fixtures::WorkDir dir;
    std::unique_ptr<D3D9Video> video;
    std::unique_ptr<dcGameLayer> game;
    dcCarType* demo = nullptr;
    dcCamera camera;
    dcMatrix view = dcMatrixIdentity;
    dcMatrix proj = dcMatrixIdentity;
    std::unique_ptr<dcCarShadow> shadow;
    std::vector<std::unique_ptr<dcSkidMarks>> skids;
    std::vector<std::unique_ptr<dcSpeedTrail>> trails;
    std::vector<dcMatrix> poses;

    Setup()
    {
        dcWriteDemoData(dir.Path());
        dcMountFileSystem(new dcDirectoryFileSystem);
        dcMountFileSystem(new dcPackageFileSystem(S("Data.DCP")));
        video.reset(static_cast<D3D9Video*>(dcCreateVideo()));
        video->Init(nullptr, {kSize, kSize});
        // Leaving here means `game` is still null, so callers must test the device before they
        // touch the game layer.
        if (!video->Gpu())
            return;
        AddFolderOnce(dcTextureFactory(), "Textures");
        AddFolderOnce(dcShaderFactory(), "Shaders");
        AddFolderOnce(dcResourceFactory(), "Models");
        dcMeshData::SetVideo(video.get());
        game = std::make_unique<dcGameLayer>(video.get());
        dcWorld& world = game->GetWorld();
        dcLoadCarTypes();
        demo = dcFindCarType(S("demo"));
        if (!demo)
            return;
        // The camera looks down -z at the cars standing in the z = 0 plane.
        camera.SetViewport(0, 0, kSize, kSize);
        camera.SetFieldOfView(1.0f);
        camera.SetFarPlane(2000.0f);
        camera.SetPosition({0.0f, 0.0f, 500.0f});
        camera.Update();
        // The world is handed the transposed matrices by address. They are members rather than
        // locals, so the addresses stay valid after the constructor returns.
        view = dcMatrixTranspose(camera.GetViewMatrix());
        proj = dcMatrixTranspose(camera.GetProjectionMatrix());
        world.SetMatrix(world.ViewVar(), &view);
        world.SetMatrix(world.ProjVar(), &proj);
        // One preview draw during setup, outside the measure, with the world passed in. The frames
        // use DrawPreviewPass, which takes no world; the unit box and the doors get theirs as
        // parent by hand below.
        demo->DrawPreview(&world, dcMatrixIdentity);
        if (dcMesh* box = game->GetUnitBox())
            box->SetParent(&world);
        for (auto& mesh : demo->doorMeshes)
            mesh->SetParent(&world);

        shadow = std::make_unique<dcCarShadow>(video.get());
        shadow->SetParent(&world);
        for (int32_t i = 0; i < kCars; ++i) {
            // An 8 by 8 grid, 60 units apart and centred on the origin: car 0 stands at (-210,
            // -210), car 10 (column 2, row 1) at (-90, -150) and car 63 at (210, 210).
            const float x = -210.0f + 60.0f * static_cast<float>(i % 8);
            const float y = -210.0f + 60.0f * static_cast<float>(i / 8);
            // Turned to show the camera its top.
            dcMatrix pose = dcMatrixFromAxisAngle({1.0f, 0.0f, 0.0f}, 1.5707963f, {x, y, 0.0f});
            poses.push_back(pose);
            auto skid = std::make_unique<dcSkidMarks>(video.get());
            skid->SetParent(&world);
            // Twenty points one unit apart, from y - 30 to y - 11, along one side of the car. The
            // frames add no more, so each draws the same strip.
            for (int32_t k = 0; k < 20; ++k)
                skid->AddSegment({x + 12.0f, y - 30.0f + static_cast<float>(k), 0.0f}, {0, 1, 0}, {0, 0, 1}, 0.0f);
            skids.push_back(std::move(skid));
            auto trail = std::make_unique<dcSpeedTrail>(video.get());
            trail->SetParent(&world);
            // Thirty updates along the car's other side, from y - 30 to y - 1. As with the skid
            // strip, the trail is not advanced during the frames.
            for (int32_t k = 0; k < 30; ++k)
                trail->Update({x - 12.0f, y - 30.0f + static_cast<float>(k), 0.0f}, {0, -1, 0}, 2.0f, 1.0f);
            trails.push_back(std::move(trail));
        }
    }

    // Called once per frame before the scene begins. The shadow is first updated with a step of
    // zero, then given one quad per car.
    void AddShadows()
    {
        float dt = 0.0f;
        shadow->OnUpdate(&dt, sizeof(dt), 0);
        for (const dcMatrix& pose : poses) {
            // Row 3 of a pose holds its translation, so these two are the car's place in the grid.
            const float x = pose(3, 0);
            const float y = pose(3, 1);
            // A quad of 22 by 48 units round the car's centre, half a unit towards the camera from
            // the z = 0 plane. Car 0 gets x from -221 to -199 and y from -234 to -186. The corners
            // run up the left side, then up the right.
            const dcVector3 corners[4] = {
                {x - 11, y - 24, 0.5f}, {x - 11, y + 24, 0.5f}, {x + 11, y - 24, 0.5f}, {x + 11, y + 24, 0.5f}};
            shadow->AddQuad(corners);
        }
    }

    // Takes everything down in a fixed order instead of leaving it to the static's destruction at
    // exit: first what draws through the device, then the game layer and the car types, last the
    // device. DrawFrame must not run afterwards, as it uses `video` unchecked.
    void Close()
    {
        shadow.reset();
        skids.clear();
        trails.clear();
        game.reset();
        dcPlayerCarTypes().clear();
        dcTrafficCarTypes().clear();
        // Cleared before the device is destroyed, so that the mesh data is not left with a pointer
        // to it.
        dcMeshData::SetVideo(nullptr);
        video.reset();
    }
};

Setup& TheSetup()
{
    static Setup s;
    return s;
}

void DrawFrame(benchmark::State& state, bool hidden)
{
    Setup& s = TheSetup();
    // The order matters: without a device `game` is null, and the short circuit stops before it is
    // used.
    if (!s.video->Gpu() || !s.demo || !s.game->GetUnitBox()) {
        state.SkipWithError("no headless GL device or the demo car did not load");
        return;
    }
    dcMatrix box = dcMatrixIdentity;
    // A unit box needs the full size, hence twice the half extents: halves of 10, 5 and 20 would
    // scale it to 20, 10 and 40. In `box * pose` the scale applies first, then the car's turn and
    // place.
    dcMatrixScale(box, s.demo->collisionBox.halfExtents * 2.0f);
    for (auto _ : state) {
        s.AddShadows();
        s.video->BeginScene();
        s.video->Clear(ClearFlags::Target | ClearFlags::Depth, {0.5f, 0.5f, 0.5f, 1}, 1.0f, 0);
        // Each pass goes through all cars first, then the shadows, skid strips and trails. Only
        // the cars' part differs between the two benchmarks; the rest is an equal cost in both.
        for (int32_t pass = 0; pass < kPasses; ++pass) {
            for (const dcMatrix& pose : s.poses) {
                if (hidden)
                    dcDrawCarMesh(s.game->GetUnitBox(), box * pose, pass);
                else
                    s.demo->DrawPreviewPass(pose, pass);
            }
            dcRenderParams params = {&s.camera, pass, dcPassBit(pass)};
            s.shadow->Render(&params, sizeof(params), 0);
            for (auto& skid : s.skids)
                skid->Render(&params, sizeof(params), 0);
            for (auto& trail : s.trails)
                trail->Render(&params, sizeof(params), 0);
        }
        s.video->EndScene();
        // Waits for the drawing to complete. Without it an iteration could end while its work was
        // still queued, and the time would cover little more than issuing the calls.
        s.video->Gpu()->Finish();
    }
    state.counters["draw calls"] = static_cast<double>(s.video->stats.drawCalls);
}

// Wall time, since the calling thread's CPU time would miss work done on other threads. This adds
// "/real_time" to the names, but the report also files them without it, which is how AfterRun
// finds them.
BENCHMARK_CAPTURE(DrawFrame, visible, false)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(DrawFrame, hidden, true)->Unit(benchmark::kMillisecond)->UseRealTime();

void AfterRun(const BenchReport& report)
{
    const double visible = report.Ns("DrawFrame/visible");
    const double hidden = report.Ns("DrawFrame/hidden");
    std::printf("frame of 64 visible cars with shadows, skid marks and trails: %.2f ms\n", visible / 1e6);
    std::printf("frame of the same 64 cars hidden by their queries (unit boxes): %.2f ms\n", hidden / 1e6);
    report.PrintRatio("visible frame relative to hidden frame", "DrawFrame/visible", "DrawFrame/hidden");
    // Last, once no figure needs the setup. If both benchmarks were filtered out, this call builds
    // it first and then closes it.
    TheSetup().Close();
}

} // namespace

DC_BENCH_MAIN(AfterRun)
