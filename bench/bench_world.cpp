// The world's visibility per update: the occlusion grid's query (VisTest)
// plus the world render's fill of the shared rings (FillBatches) over a city
// of 5,000 static objects with 20,000 streamed parts, once with a cell file
// that lists about 100 objects a cell (only the camera's cell is tested) and
// once without one (every object is tested every frame), on the headless
// device; and their ratio.
#include "BenchReport.h"

#include "engine/core/dcCamera.h"
#include "engine/core/dcScene.h"
#include "engine/files/dcDirectoryFileSystem.h"
#include "engine/files/dcFileSystem.h"
#include "engine/render/D3D9Video.h"
#include "game/layer/dcGameLayer.h"
#include "game/world/dcMaterialBatch.h"
#include "game/world/dcWorld.h"
#include "tools/fixtures/DcvWriter.h"
#include "tools/fixtures/WorkDir.h"

#include <cstdio>
#include <memory>
#include <vector>

namespace {

// These depend on each other: 5000 objects in 100 columns make 50 rows, which at 100 units apart
// fill the 10000 by 5000 units of kWorldBox. If one changes, the others, the divisors in the cell
// test and the 50 in AfterRun have to follow.
constexpr int32_t kObjects = 5000;
constexpr int32_t kPartsPerObject = 4;
constexpr int32_t kMeshes = 10;
constexpr int32_t kMaterials = 8;
// 100 x 50 objects, 100 units apart; 10 x 5 cells of 10 x 10 objects.
constexpr int32_t kColumns = 100;
constexpr int32_t kSpacing = 100;
constexpr int32_t kCellsOnShortSide = 5;
const dcBox kWorldBox = {{0.0f, 0.0f, 0.0f}, {5000.0f, 100.0f, 2500.0f}};

struct Setup {
    Setup()
    {
        dcMountFileSystem(new dcDirectoryFileSystem);
        video.reset(static_cast<D3D9Video*>(dcCreateVideo()));
        video->Init(nullptr, {64, 64});
        // Without a device, game stays null, which is how Visibility knows to skip.
        if (!video->Gpu())
            return;
        game = std::make_unique<dcGameLayer>(video.get());
        dcWorld& world = game->GetWorld();
        world.SetWorldBox(kWorldBox);
        world.Materials().resize(kMaterials);
        world.SetUpBatches();

        // Each mesh: four quads of its own in four materials.
        dcWorldRender& render = world.GetRender();
        for (int32_t m = 0; m < kMeshes; ++m) {
            dcWorldMesh mesh;
            for (int32_t p = 0; p < kPartsPerObject; ++p) {
                dcWorldMeshPart part;
                // Both offsets are read before this part's data goes in, so they point at its
                // first entries in the arrays the meshes share. Indices count from the start of
                // the shared array: a part whose firstVertex is 4 gets 4, 5, 6, 4, 6, 7.
                part.firstVertex = static_cast<int32_t>(render.SourceVertices().size());
                part.firstIndex = static_cast<int32_t>(render.SourceIndices().size());
                part.vertexCount = 4;
                part.indexCount = 6;
                // Steps of two under eight materials do not repeat within a mesh: mesh 3 gets 3,
                // 5, 7 and 1.
                part.material = (m + p * 2) % kMaterials;
                const float x = static_cast<float>(p) * 5.0f - 10.0f;
                for (int32_t k = 0; k < 4; ++k) {
                    const float dx = (k == 2 || k == 3) ? 4.0f : 0.0f;
                    const float dy = (k == 1 || k == 2) ? 20.0f + static_cast<float>(m) : 0.0f;
                    render.SourceVertices().push_back({{x + dx, dy, 0.0f}, {0, 0, 1}, dx / 4.0f, dy / 20.0f});
                }
                for (int32_t k : {0, 1, 2, 0, 2, 3})
                    render.SourceIndices().push_back(part.firstVertex + k);
                mesh.parts.push_back(part);
            }
            // The box has to hold the quads built above: x runs from -10 to 9, and y from 0 to 29
            // for the tallest, mesh 9.
            mesh.centre = {0.0f, 15.0f, 0.0f};
            mesh.halfExtents = {12.0f, 15.0f, 1.0f};
            mesh.UpdateBounds();
            world.Meshes().push_back(mesh);
        }

        world.ResizeStaticObjects(kObjects);
        // Read before the objects are added: the cell lists number object i as base + i, and
        // UseCells hands the same base to LoadCells.
        base = static_cast<int32_t>(game->GetScene()->GetNextId());
        for (int32_t i = 0; i < kObjects; ++i) {
            dcWorldObject& o = world.StaticObjects()[static_cast<size_t>(i)];
            o.SetMesh(&world.Meshes()[static_cast<size_t>(i % kMeshes)]);
            o.Place(Position(i), dcQuaternionIdentity);
            game->GetScene()->Add(&o);
        }

        // Each cell lists the objects standing in it.
        const float box[6] = {kWorldBox.centre.x,      kWorldBox.centre.y,      kWorldBox.centre.z,
                              kWorldBox.halfExtents.x, kWorldBox.halfExtents.y, kWorldBox.halfExtents.z};
        const fixtures::DcvFile cells = fixtures::MakeDcvGrid(box, kCellsOnShortSide, [&](int32_t column, int32_t row) {
            std::vector<int32_t> numbers;
            for (int32_t i = 0; i < kObjects; ++i) {
                const dcVector3 p = Position(i);
                // Cells are 1000 units square, and adding the half extents keeps both quotients
                // positive, so the cast rounds down. Object 2549 at x -50, z 50 gives 4.95 and
                // 2.55, hence column 4, row 2.
                if (static_cast<int32_t>((p.x + 5000.0f) / 1000.0f) == column
                    && static_cast<int32_t>((p.z + 2500.0f) / 1000.0f) == row)
                    numbers.push_back(fixtures::DcvObjectNumber(base + i, base));
            }
            return numbers;
        });
        dir.Write("Misc\\World.DCV", cells.Bytes());

        camera.SetViewport(0, 0, 64, 64);
        camera.SetFieldOfView(1.5707963f);
        camera.SetFarPlane(8192.0f);
        // Inside a cell near the middle, looking down -Z.
        camera.SetPosition({50.0f, 10.0f, 450.0f});
        // The view, projection and frustum planes are worked out only here, so this has to follow
        // the setters.
        camera.Update();
        world.SetCamera(&camera);
    }

    // Centres the grid on the origin, half a spacing in from the box's edges: object 250 is in
    // column 50, row 2 and stands at x 50, z -2250.
    static dcVector3 Position(int32_t i)
    {
        return {static_cast<float>(i % kColumns) * kSpacing - 4950.0f, 0.0f,
                static_cast<float>(i / kColumns) * kSpacing - 2450.0f};
    }

    // Both runs share one grid, so it is emptied first and then filled one way: from the cell file
    // Setup wrote, or with the static objects added one by one as tested.
    void UseCells(bool withFile)
    {
        dcOcclusionGrid& grid = game->GetWorld().GetGrid();
        grid.ClearObjects();
        if (withFile) {
            grid.LoadCells(dcString::FromChars("Misc\\World.DCV"), base);
            grid.SetWorldBox(kWorldBox);
        } else {
            for (dcWorldObject& o : game->GetWorld().StaticObjects())
                grid.AddTested(&o);
            grid.BuildCells(kWorldBox);
        }
    }

    void Close()
    {
        // The layer was built on the video's pointer, so it goes first.
        game.reset();
        video.reset();
    }

    fixtures::WorkDir dir;
    std::unique_ptr<D3D9Video> video;
    std::unique_ptr<dcGameLayer> game;
    dcCamera camera;
    int32_t base = 0;
};

Setup& TheSetup()
{
    static Setup s;
    return s;
}

void Visibility(benchmark::State& state, bool withFile)
{
    Setup& s = TheSetup();
    if (!s.game) {
        state.SkipWithError("no headless GL device");
        return;
    }
    s.UseCells(withFile);
    dcWorld& world = s.game->GetWorld();
    dcOcclusionGrid& grid = world.GetGrid();
    dcWorldRender& render = world.GetRender();
    // Compared again after the loop, so that skips counted in an earlier run are not held against
    // this one.
    const int32_t skippedBefore = render.SkippedFills();
    for (auto _ : state) {
        render.ClearBatches();
        grid.VisTest(&s.camera, 1, 31);
        render.FillBatches();
    }
    // The batches still hold the last round's parts, so these sums are one frame's figures however
    // many rounds ran.
    int64_t queued = 0;
    int64_t streamed = 0;
    for (const dcMaterialBatch& b : dcMaterialBatch::All()) {
        queued += static_cast<int64_t>(b.queue.size());
        streamed += b.vertexCount;
    }
    // A skipped fill does less work and would make the time look too good, so the run is reported
    // as an error.
    if (render.SkippedFills() != skippedBefore)
        state.SkipWithError("the visible parts overran the shared rings");
    state.counters["parts_queued"] = static_cast<double>(queued);
    state.counters["vertices_streamed"] = static_cast<double>(streamed);
}
// The capture names become part of the run names, such as "Visibility/with_cells", which AfterRun
// looks up by string.
BENCHMARK_CAPTURE(Visibility, with_cells, true)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(Visibility, without_cells, false)->Unit(benchmark::kMicrosecond);

void AfterRun(const BenchReport& report)
{
    std::printf("VisTest + FillBatches, %d objects with %d streamed parts\n", kObjects, kObjects * kPartsPerObject);
    std::printf("  with a cell file (about %d objects a cell): %.1f us\n", kObjects / 50,
                report.Ns("Visibility/with_cells") / 1000.0);
    std::printf("  without a cell file: %.1f us\n", report.Ns("Visibility/without_cells") / 1000.0);
    report.PrintRatio("without / with a cell file", "Visibility/without_cells", "Visibility/with_cells");
    TheSetup().Close();
}

} // namespace

DC_BENCH_MAIN(AfterRun)
