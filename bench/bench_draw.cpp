// Draws per second of a small mesh (a textured, lit box of 12 triangles)
// with a new World matrix for every draw, once through the demo data's HLSL
// model shader and once through a fixed-function shader (.DCLS) that lights
// and textures it the same way, on the headless device; and their ratio.
// Every batch ends with the GPU finished, so the software rasteriser's work
// is in the figure too.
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
#include "engine/render/dcMesh.h"
#include "engine/render/dcMeshData.h"
#include "os/osGpuDevice.h"
#include "tools/dcmkdata/DemoData.h"
#include "tools/fixtures/DcmWriter.h"
#include "tools/fixtures/DcsWriter.h"
#include "tools/fixtures/WorkDir.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

namespace {

constexpr int32_t kSize = 256;
constexpr int32_t kModelPass = 1;
constexpr int32_t kDrawsPerBatch = 1000;

using bench::AddFolderOnce;
using bench::S;

// The box with its one material on `shader`; the texture comes from the
// demo data.
std::string BoxOn(const char* shader)
{
    fixtures::DcmModel box = fixtures::MakeBoxModel(0.07f);
    for (fixtures::DcmPart& part : box.parts)
        fixtures::OrientTriangles(part);
    box.materials[0].shader = shader;
    return fixtures::WriteDcm(box);
}

// What the world gives both shaders: camera, material colours and, for the
// fixed-function one, the key light it names.
class WorldBlock : public ShaderVarBlock {
public:
    WorldBlock()
    {
        dcCamera camera;
        camera.SetViewport(0, 0, kSize, kSize);
        camera.SetNearPlane(0.1f);
        camera.SetFarPlane(100.0f);
        camera.SetFieldOfView(50.0f * 3.14159265f / 180.0f);
        camera.UpdateProjection();
        // Five units back along z, looking at the origin.
        dcMatrix view = dcMatrixIdentity;
        view(3, 2) = 5.0f;
        m_view = dcMatrixTranspose(view);
        m_proj = dcMatrixTranspose(camera.GetProjectionMatrix());
        SetMatrix(AddVar(S("View"), 3, 0), &m_view);
        SetMatrix(AddVar(S("Proj"), 3, 0), &m_proj);
        SetVar(AddVar(S("MatAmbient"), 5, 0), m_ambient, 16);
        SetVar(AddVar(S("MatDiffuse"), 5, 0), m_diffuse, 16);
        SetVar(AddVar(S("KeyColour"), 5, 0), m_keyColour, 16);
        SetVar(AddVar(S("KeyDirection"), 5, 0), m_keyDirection, 12);
    }

private:
    dcMatrix m_view = dcMatrixIdentity;
    dcMatrix m_proj = dcMatrixIdentity;
    float m_ambient[4] = {0.35f, 0.35f, 0.38f, 1.0f};
    float m_diffuse[4] = {0.75f, 0.72f, 0.68f, 1.0f};
    float m_keyColour[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    float m_keyDirection[3] = {-0.2956f, -0.8376f, -0.4434f};
};

// The demo data (its HLSL model shader and the box's texture) in a package,
// the fixed-function shader and the two boxes as loose files, mounted as the
// game mounts them; a headless device.
struct Setup {
    fixtures::WorkDir dir;
    std::unique_ptr<D3D9Video> video;
    std::unique_ptr<WorldBlock> world;
    std::unique_ptr<dcMesh> hlslBox;
    std::unique_ptr<dcMesh> fixedBox;

    Setup()
    {
        dcWriteDemoData(dir.Path());
        fixtures::DclsVertex lit;
        lit.lighting = true;
        fixtures::DclsLight key;
        key.diffuse = "KeyColour";
        key.direction = "KeyDirection";
        lit.lights = {key};
        lit.texCoordSources = {"0"};
        fixtures::DclsPixel textured;
        textured.stages = {fixtures::ModulateStage("Tex0")};
        dir.Write("Shaders\\Fixed_V.DCLS", fixtures::WriteDclsVertex(lit));
        dir.Write("Shaders\\Fixed_P.DCLS", fixtures::WriteDclsPixel(textured));
        dir.Write("Shaders\\Fixed.DCS",
                  fixtures::WriteDcs(fixtures::MakeDcs("Default", "Fixed_V.DCLS", "Fixed_P.DCLS", kModelPass)));
        dir.Write("Models\\HlslBox.DCM", BoxOn("Model.DCS"));
        dir.Write("Models\\FixedBox.DCM", BoxOn("Fixed.DCS"));

        dcMountFileSystem(new dcDirectoryFileSystem);
        dcMountFileSystem(new dcPackageFileSystem(S("Data.DCP")));
        video.reset(static_cast<D3D9Video*>(dcCreateVideo()));
        video->Init(nullptr, {kSize, kSize});
        if (!video->Gpu())
            return;
        AddFolderOnce(dcTextureFactory(), "Textures");
        AddFolderOnce(dcShaderFactory(), "Shaders");
        AddFolderOnce(dcResourceFactory(), "Models");
        dcMeshData::SetVideo(video.get());
        world = std::make_unique<WorldBlock>();
        hlslBox = std::make_unique<dcMesh>(S("HlslBox.DCM"));
        fixedBox = std::make_unique<dcMesh>(S("FixedBox.DCM"));
        hlslBox->SetParent(world.get());
        fixedBox->SetParent(world.get());
    }

    void Close()
    {
        hlslBox.reset();
        fixedBox.reset();
        dcMeshData::SetVideo(nullptr);
        video.reset();
    }
};

Setup& TheSetup()
{
    static Setup s;
    return s;
}

// A batch of draws of one box, each turned and placed anew on a grid that
// fills the view with small, mostly separate boxes.
void DrawBoxes(benchmark::State& state, std::unique_ptr<dcMesh> Setup::*which)
{
    Setup& s = TheSetup();
    dcMesh* mesh = s.video->Gpu() ? (s.*which).get() : nullptr;
    if (!mesh || mesh->GetPassMask() != dcMesh::PassBit(kModelPass)) {
        state.SkipWithError("no headless GL device or the box did not load");
        return;
    }
    int32_t frame = 0;
    for (auto _ : state) {
        s.video->BeginScene();
        s.video->Clear(ClearFlags::Target | ClearFlags::Depth, {0, 0, 0, 1}, 1.0f, 0);
        for (int32_t i = 0; i < kDrawsPerBatch; ++i) {
            const float angle = 0.01f * static_cast<float>(i + frame);
            dcMatrix w = dcMatrixFromAxisAngle({0.0f, 1.0f, 0.0f}, angle,
                                               {static_cast<float>(i % 25) * 0.18f - 2.16f,
                                                static_cast<float>(i / 25 % 25) * 0.18f - 2.16f,
                                                static_cast<float>(i / 625) * 0.5f});
            mesh->Draw(w, kModelPass);
        }
        s.video->EndScene();
        s.video->Gpu()->Finish();
        if (s.video->stats.drawCalls != kDrawsPerBatch)
            state.SkipWithError("the box did not draw once per world matrix");
        ++frame;
    }
    state.SetItemsProcessed(state.iterations() * kDrawsPerBatch);
}
BENCHMARK_CAPTURE(DrawBoxes, hlsl, &Setup::hlslBox)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(DrawBoxes, fixed, &Setup::fixedBox)->Unit(benchmark::kMillisecond)->UseRealTime();

void AfterRun(const BenchReport& report)
{
    const double hlsl = report.Ns("DrawBoxes/hlsl");
    const double fixed = report.Ns("DrawBoxes/fixed");
    std::printf("draws per second, HLSL shader: %.0f\n", hlsl > 0 ? kDrawsPerBatch * 1e9 / hlsl : 0.0);
    std::printf("draws per second, fixed-function shader: %.0f\n", fixed > 0 ? kDrawsPerBatch * 1e9 / fixed : 0.0);
    report.PrintRatio("fixed-function draw rate relative to HLSL", "DrawBoxes/hlsl", "DrawBoxes/fixed");
    TheSetup().Close();
}

} // namespace

DC_BENCH_MAIN(AfterRun)
