// The effects' drawing on the headless device (llvmpipe), one frame per
// iteration with the GPU finished at its end, so the software rasteriser's
// work is in the figure: the world's decal renderer with a full frame of
// 16,384 decals in four sets (pedestrian shadows, blood splats, light pools,
// bullet holes) laid on the ground under a camera looking down.
//
// Beside them, 10,000 particle quads built into the particle renderer's
// vertex ring and drawn in three batches (fire, smoke, sparks) each frame.
//
// Printed: milliseconds and draw calls per frame of each, and the cost of a
// particle quad against a decal's, both measured in this run.
#include "BenchAssets.h"
#include "BenchReport.h"

#include "engine/core/dcCamera.h"
#include "engine/core/dcMatrix.h"
#include "engine/files/ResourceFactory.h"
#include "engine/files/dcDirectoryFileSystem.h"
#include "engine/files/dcFileSystem.h"
#include "engine/files/dcPackageFileSystem.h"
#include "engine/render/D3D9Video.h"
#include "engine/render/ShaderVarBlock.h"
#include "engine/render/Texture.h"
#include "game/effects/dcDecalRenderer.h"
#include "game/effects/dcParticleRenderer.h"
#include "game/particles/dcDecal.h"
#include "game/particles/dcParticle.h"
#include "game/world/dcWorldMessages.h"
#include "os/osGpuDevice.h"
#include "tools/dcmkdata/DemoData.h"
#include "tools/fixtures/WorkDir.h"

#include <cstdio>
#include <memory>
#include <vector>

namespace {

constexpr int32_t kSize = 512;
// A full frame: what the decal renderer's vertex ring holds.
constexpr int32_t kDecals = dcDecalRenderer::kQuads;
constexpr int32_t kSets = 4;
constexpr int32_t kQuads = 10000;
constexpr int32_t kParticlePass = 2;

using bench::AddFolderOnce;
using bench::S;

// A camera's "View" and "Proj", as the world gives them to the effects.
class CameraBlock : public ShaderVarBlock {
public:
    CameraBlock(const dcVector3& position, const dcQuaternion& orientation, float farPlane)
    {
        camera.SetViewport(0, 0, kSize, kSize);
        camera.SetFieldOfView(1.5707963f);
        camera.SetFarPlane(farPlane);
        camera.SetPosition(position);
        camera.SetOrientation(orientation);
        camera.Update();
        m_view = dcMatrixTranspose(camera.GetViewMatrix());
        m_proj = dcMatrixTranspose(camera.GetProjectionMatrix());
        SetMatrix(AddVar(S("View"), 3, 0), &m_view);
        SetMatrix(AddVar(S("Proj"), 3, 0), &m_proj);
    }

    dcCamera camera;

private:
    dcMatrix m_view = dcMatrixIdentity;
    dcMatrix m_proj = dcMatrixIdentity;
};

// The demo data mounted as the game mounts it; a headless device; the
// decal renderer under the world block with the demo's decal sets.
struct Setup {
    fixtures::WorkDir dir;
    std::unique_ptr<D3D9Video> video;
    std::unique_ptr<CameraBlock> world;
    std::unique_ptr<dcDecalRenderer> decals;
    std::vector<std::unique_ptr<Texture>> textures;
    dcDecalSet sets[kSets];
    // The frame's decals, made once: a grid over the ground, the sets in
    // turn.
    std::vector<dcDecal> laid;
    std::unique_ptr<CameraBlock> view;
    std::unique_ptr<Texture> particleTextures[3];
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
        // The decals: 500 units above the origin, looking straight down.
        world = std::make_unique<CameraBlock>(dcVector3{0.0f, 500.0f, 0.0f},
                                              dcQuaternion{0.70710678f, 0.0f, 0.0f, 0.70710678f}, 2000.0f);
        decals = std::make_unique<dcDecalRenderer>(video.get());
        decals->SetParent(world.get());
        const char* const looks[kSets][2] = {{"PedShadow.DCT", "dcDecal_Mod.DCS"},
                                             {"BloodSplat.DCT", "dcDecal_Mod.DCS"},
                                             {"Lightmap.DCT", "dcDecal_Add.DCS"},
                                             {"Debris.DCT", "dcDecal_Mod.DCS"}};
        for (int32_t s = 0; s < kSets; ++s) {
            textures.emplace_back(video->GetTexture(S(looks[s][0])));
            sets[s].texture = textures.back().get();
            sets[s].shader = decals->LoadShader(S(looks[s][1]));
            decals->AddDecalSet(&sets[s]);
        }
        // 128 x 128 squares of 8 units over the 1000-unit view.
        for (int32_t i = 0; i < kDecals; ++i) {
            dcDecal d;
            d.set = &sets[i % kSets];
            const float x = static_cast<float>(i % 128) * 7.8f - 496.0f;
            const float z = static_cast<float>(i / 128) * 7.8f - 496.0f;
            const float corner[4][2] = {{-4, -4}, {-4, 4}, {4, -4}, {4, 4}};
            for (int32_t k = 0; k < 4; ++k) {
                d.corners[k] = {x + corner[k][0], 0.0f, z + corner[k][1]};
                d.uv[k][0] = corner[k][0] > 0 ? 1.0f : 0.0f;
                d.uv[k][1] = corner[k][1] > 0 ? 1.0f : 0.0f;
            }
            laid.push_back(d);
        }
        // The particles: ten units back along z, looking down -z at the origin.
        view = std::make_unique<CameraBlock>(dcVector3{0.0f, 0.0f, 10.0f}, dcQuaternion{0.0f, 0.0f, 0.0f, 1.0f},
                                             1000.0f);
        const char* names[3] = {"Fire.DCT", "Smoke.DCT", "spark.dct"};
        for (int32_t i = 0; i < 3; ++i)
            particleTextures[i].reset(video->GetTexture(S(names[i])));
        particles = std::make_unique<dcParticleRenderer>(video.get(), kQuads);
        particles->SetParent(view.get());
        particles->AddShader("dcParticle_Add.DCS");
        // A third of the quads of each texture, in runs, over the view: a
        // 100 x 100 grid of small puffs.
        for (int32_t i = 0; i < kQuads; ++i) {
            dcParticle* p = emitter.Spawn(dcParticleEmitter::kRecycleOldest);
            p->texture = particleTextures[i * 3 / kQuads].get();
            p->position = {static_cast<float>(i % 100) * 0.18f - 9.0f, static_cast<float>(i / 100) * 0.18f - 9.0f, 0.0f};
            p->colour[3] = 0.5f;
            p->angle = 0.01f * static_cast<float>(i);
            p->quads.push_back({0.0f, 0.0f, 1.0f, 1.0f, -0.15f, -0.15f, 0.3f, 0.3f});
        }
    }

    void Close()
    {
        particles.reset();
        for (auto& t : particleTextures)
            t.reset();
        decals.reset();
        textures.clear();
        video.reset();
    }
};

Setup& TheSetup()
{
    static Setup s;
    return s;
}

// Per frame: the decals' frame begins, every decal is submitted, the
// renderer draws them.
void Decals(benchmark::State& state)
{
    Setup& s = TheSetup();
    if (!s.decals) {
        state.SkipWithError("no headless GL device");
        return;
    }
    for (auto _ : state) {
        s.video->BeginScene();
        s.video->Clear(ClearFlags::Target | ClearFlags::Depth, {0.5f, 0.5f, 0.5f, 1}, 1.0f, 0);
        s.decals->BeginFrame(&s.world->camera, 0.02f);
        for (const dcDecal& d : s.laid)
            d.Submit();
        s.decals->Render(&s.world->camera);
        s.video->EndScene();
        s.video->Gpu()->Finish();
        if (s.decals->quadsDrawn != kDecals)
            state.SkipWithError("the frame did not draw every decal");
    }
    state.counters["draws"] = static_cast<double>(s.decals->draws);
    state.SetItemsProcessed(state.iterations() * kDecals);
}
BENCHMARK(Decals)->Unit(benchmark::kMillisecond)->UseRealTime();

int32_t g_particleDraws = 0;

// One frame of the particles: the build of every quad, then the pass.
void Particles(benchmark::State& state)
{
    Setup& s = TheSetup();
    if (!s.particles || s.particles->Shaders().empty()) {
        state.SkipWithError("no headless GL device or no particle shader");
        return;
    }
    const dcRenderParams params = {&s.view->camera, kParticlePass, dcPassBit(kParticlePass)};
    for (auto _ : state) {
        s.video->BeginScene();
        s.video->Clear(ClearFlags::Target | ClearFlags::Depth, {0, 0, 0, 1}, 1.0f, 0);
        s.video->stats = {};
        s.particles->RenderEmitter(&s.view->camera, s.emitter);
        s.particles->DrawBatches(params);
        g_particleDraws = s.video->stats.drawCalls;
        s.video->EndScene();
        s.video->Gpu()->Finish();
        if (s.particles->lastQuads != kQuads || s.particles->GetBatches().size() != 3u)
            state.SkipWithError("the particles did not build into three batches");
    }
    state.SetItemsProcessed(state.iterations() * kQuads);
}
BENCHMARK(Particles)->Unit(benchmark::kMillisecond)->UseRealTime();

void AfterRun(const BenchReport& report)
{
    const double particles = report.Ns("Particles");
    std::printf("particles: %d quads built and drawn a frame: %.3f ms, %d draw calls\n", kQuads, particles / 1e6,
                g_particleDraws);
    const double ns = report.Ns("Decals");
    const dcDecalRenderer* decals = TheSetup().decals.get();
    std::printf("decals: %d per frame, %.3f ms per frame, %d draw calls per frame\n", kDecals, ns / 1e6,
                decals ? decals->draws : 0);
    if (particles > 0.0 && ns > 0.0)
        std::printf("a particle quad costs %.2f times a decal (per quad, this run)\n",
                    (particles / kQuads) / (ns / kDecals));
    TheSetup().Close();
}

} // namespace

DC_BENCH_MAIN(AfterRun)
