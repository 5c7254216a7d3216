// Loading a 200,000-triangle mesh file against a plain read of the same
// file in the same run (the ratio is what checking and keeping the data
// costs on top of the bytes), and one update of 50 skinned walkers of 20
// bones, each blending a walk and an idle clip.
#include "BenchReport.h"

#include "engine/files/dcDirectoryFileSystem.h"
#include "engine/files/dcFileSystem.h"
#include "engine/render/dcAnimation.h"
#include "engine/render/dcMeshData.h"
#include "engine/render/dcSkeleton.h"
#include "tools/fixtures/DcaWriter.h"
#include "tools/fixtures/DcmWriter.h"
#include "tools/fixtures/DcskWriter.h"
#include "tools/fixtures/WorkDir.h"

#include <cstdio>
#include <memory>
#include <vector>

namespace {

constexpr int32_t kTriangles = 200000;
constexpr int kWalkers = 50;

// The files, written once into a working directory of their own.
struct Files {
    fixtures::WorkDir dir;
    Files()
    {
        dcMountFileSystem(new dcDirectoryFileSystem);
        dir.Write("Grid.DCM", fixtures::WriteDcm(fixtures::MakeGridModel(kTriangles)));
        dir.Write("Walker.DCSK", fixtures::WriteDcsk(fixtures::MakeWalkerSkeleton()));
        dir.Write("Walk.DCA", fixtures::WriteDca(fixtures::MakeWalkClip()));
        dir.Write("Idle.DCA", fixtures::WriteDca(fixtures::MakeIdleClip()));
    }
};

Files& TheFiles()
{
    static Files f;
    return f;
}

void LoadMesh(benchmark::State& state)
{
    TheFiles();
    const dcString name = dcString::FromChars("Grid.DCM");
    for (auto _ : state) {
        dcMeshData data(name);
        data.Load();
        benchmark::DoNotOptimize(data.GetParts().data());
        if (data.GetParts().empty())
            state.SkipWithError("the grid did not load");
    }
}
BENCHMARK(LoadMesh)->Unit(benchmark::kMillisecond);

void PlainRead(benchmark::State& state)
{
    TheFiles();
    const dcString name = dcString::FromChars("Grid.DCM");
    for (auto _ : state) {
        std::unique_ptr<dcFile> file(dcOpenFile(name));
        std::vector<uint8_t> bytes(static_cast<size_t>(file->size));
        file->Read(bytes.data(), file->size);
        benchmark::DoNotOptimize(bytes.data());
    }
}
BENCHMARK(PlainRead)->Unit(benchmark::kMillisecond);

void UpdateWalkers(benchmark::State& state)
{
    TheFiles();
    dcAnimation walk(dcString::FromChars("Walk.DCA"), true);
    dcAnimation idle(dcString::FromChars("Idle.DCA"), true);
    std::vector<std::unique_ptr<dcSkeleton>> walkers;
    for (int i = 0; i < kWalkers; ++i) {
        auto s = std::make_unique<dcSkeleton>(dcString::FromChars("Walker.DCSK"), nullptr);
        s->AddAnimation(&walk);
        s->AddAnimation(&idle);
        s->PlayAnimation(&walk, 0.01f * i, -1, 0.0f, 1.0f);
        // A fade-in that never ends keeps both clips blended.
        s->PlayAnimation(&idle, 0.0f, -1, 1.0e9f, 1.0f);
        walkers.push_back(std::move(s));
    }
    const dcMatrix world = dcMatrixIdentity;
    for (auto _ : state) {
        for (auto& s : walkers) {
            s->Update(1.0f / 60.0f);
            s->WritePalette(world);
        }
    }
    if (walkers[0]->GetTrackCount() != 2 || walkers[0]->GetBoneCount() != 20)
        state.SkipWithError("the walkers do not blend two clips on 20 bones");
}
BENCHMARK(UpdateWalkers)->Unit(benchmark::kMicrosecond);

void AfterRun(const BenchReport& report)
{
    report.PrintRatio("load of a 200,000-triangle mesh vs plain read of the file", "LoadMesh", "PlainRead");
    std::printf("one update of %d skinned walkers (20 bones, two blended clips, palette written): %.1f us\n",
                kWalkers, report.Ns("UpdateWalkers") / 1000.0);
}

} // namespace

DC_BENCH_MAIN(AfterRun)
