// Frames of the effect renderers on the headless device with the demo
// data's shaders and textures: 10,000 particle quads built into the vertex
// ring and drawn in three batches (fire, smoke, sparks) each frame. Every
// frame ends with the GPU finished, so the software rasteriser's work is in
// the figure too. Further effects (the decals) join as one more entry of
// kFrames and one more figure in AfterRun.
#include "BenchAssets.h"
#include "BenchReport.h"

#include "engine/core/dcCamera.h"
#include "engine/files/dcDirectoryFileSystem.h"
#include "engine/files/dcFileSystem.h"
#include "engine/files/dcPackageFileSystem.h"
#include "engine/render/D3D9Video.h"
#include "engine/render/ShaderVarBlock.h"
#include "engine/render/Texture.h"
#include "game/effects/dcParticleRenderer.h"
#include "game/world/dcParticle.h"
#include "game/world/dcWorldMessages.h"
#include "os/osGpuDevice.h"
#include "tools/dcmkdata/DemoData.h"
#include "tools/fixtures/WorkDir.h"

#include <cstdio>
#include <memory>

namespace {

constexpr int32_t kSize = 256;
constexpr int32_t kQuads = 10000;
constexpr int32_t kPass = 2;

using bench::AddFolderOnce;
using bench::S;

// The camera's "View" and "Proj" for the effect shaders: ten units back
// along z, looking down -z at the origin.
class ViewBlock : public ShaderVarBlock {
public:
    explicit ViewBlock(dcCamera& camera)
    {
        camera.SetViewport(0, 0, kSize, kSize);
        camera.SetFieldOfView(1.5707963f);
        camera.SetFarPlane(1000.0f);
        camera.SetPosition({0.0f, 0.0f, 10.0f});
        camera.Update();
        m_view = dcMatrixTranspose(camera.GetViewMatrix());
        m_proj = dcMatrixTranspose(camera.GetProjectionMatrix());
        SetMatrix(AddVar(S("View"), 3, 0), &m_view);
        SetMatrix(AddVar(S("Proj"), 3, 0), &m_proj);
    }

private:
    dcMatrix m_view = dcMatrixIdentity;
    dcMatrix m_proj = dcMatrixIdentity;
};

struct Setup {
    fixtures::WorkDir dir;
    std::unique_ptr<D3D9Video> video;
    dcCamera camera;
    std::unique_ptr<ViewBlock> view;
    std::unique_ptr<Texture> textures[3];
    std::unique_ptr<dcParticleRenderer> particles;
    dcParticleEmitter emitter{kQuads};

    Setup()
    {
        dcWriteDemoData(dir.Path());
        dcMountFileSystem(new dcDirectoryFileSystem);
        dcMountFileSystem(new dcPackageFileSystem(S("Data.DCP")));
        video.reset(static_cast<D3D9Video*>(dcCreateVideo()));
        video->Init(nullptr, {kSize, kSize});
        if (!video->Gpu())
            return;
        AddFolderOnce(dcTextureFactory(), "Textures");
        AddFolderOnce(dcShaderFactory(), "Shaders");
        view = std::make_unique<ViewBlock>(camera);
        const char* names[3] = {"Fire.DCT", "Smoke.DCT", "spark.dct"};
        for (int32_t i = 0; i < 3; ++i)
            textures[i].reset(video->GetTexture(S(names[i])));
        particles = std::make_unique<dcParticleRenderer>(video.get(), kQuads);
        particles->SetParent(view.get());
        particles->AddShader("dcParticle_Add.DCS");
        // A third of the quads of each texture, in runs, over the view: a
        // 100 x 100 grid of small puffs.
        for (int32_t i = 0; i < kQuads; ++i) {
            dcParticle* p = emitter.Spawn(dcParticleEmitter::kRecycleOldest);
            p->texture = textures[i * 3 / kQuads].get();
            p->position = {static_cast<float>(i % 100) * 0.18f - 9.0f, static_cast<float>(i / 100) * 0.18f - 9.0f, 0.0f};
            p->colour[3] = 0.5f;
            p->angle = 0.01f * static_cast<float>(i);
            p->quads.push_back({0.0f, 0.0f, 1.0f, 1.0f, -0.15f, -0.15f, 0.3f, 0.3f});
        }
    }

    void Close()
    {
        particles.reset();
        for (auto& t : textures)
            t.reset();
        video.reset();
    }
};

Setup& TheSetup()
{
    static Setup s;
    return s;
}

int32_t g_particleDraws = 0;

// One frame of the particles: the build of every quad, then the pass.
void ParticleFrame(benchmark::State& state)
{
    Setup& s = TheSetup();
    if (!s.video->Gpu() || !s.particles || s.particles->Shaders().empty()) {
        state.SkipWithError("no headless GL device or no particle shader");
        return;
    }
    const dcRenderParams params = {&s.camera, kPass, dcPassBit(kPass)};
    for (auto _ : state) {
        s.video->BeginScene();
        s.video->Clear(ClearFlags::Target | ClearFlags::Depth, {0, 0, 0, 1}, 1.0f, 0);
        s.video->stats = {};
        s.particles->RenderEmitter(&s.camera, s.emitter);
        s.particles->DrawBatches(params);
        g_particleDraws = s.video->stats.drawCalls;
        s.video->EndScene();
        s.video->Gpu()->Finish();
        if (s.particles->lastQuads != kQuads || s.particles->GetBatches().size() != 3u)
            state.SkipWithError("the particles did not build into three batches");
    }
    state.SetItemsProcessed(state.iterations() * kQuads);
}
BENCHMARK(ParticleFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

void AfterRun(const BenchReport& report)
{
    const double particles = report.Ns("ParticleFrame");
    std::printf("particles: %d quads built and drawn a frame: %.3f ms, %d draw calls\n", kQuads, particles / 1e6,
                g_particleDraws);
    TheSetup().Close();
}

} // namespace

DC_BENCH_MAIN(AfterRun)
