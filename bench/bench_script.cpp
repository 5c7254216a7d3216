// Reading a script dump of 10,000 nodes (ReadDump: every node made, put into
// the scene and read from its record) against a plain read of the same file
// into memory, measured in the same run; and their ratio. MakeAndFile is the
// floor under any reader that makes every node: the same nodes of the same
// classes made and filed in a scene as the reader files them, with nothing
// read and no message sent.
#include "BenchReport.h"

#include "engine/files/dcDirectoryFileSystem.h"
#include "engine/files/dcFileSystem.h"
#include "engine/net/dcServerScene.h"
#include "game/script/dcRelayTriggers.h"
#include "game/script/dcSerialize.h"
#include "game/script/dcStateTriggers.h"
#include "game/script/dcTriggerFactory.h"
#include "tools/fixtures/ScriptDumpWriter.h"
#include "tools/fixtures/WorkDir.h"

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int32_t kNodes = 10000;
const char* const kName = "Scripts\\Large.dcScript";

struct Setup {
    Setup()
    {
        bytes = fixtures::MakeLargeScriptDump(kNodes).Bytes();
        dir.Write(kName, bytes);
        dcMountFileSystem(new dcDirectoryFileSystem);
        dcTriggerFactory::Build();
    }
    fixtures::WorkDir dir;
    std::string bytes;
};

Setup& TheSetup()
{
    static Setup s;
    return s;
}

void Clear(dcScene& scene)
{
    std::vector<dcEntity*> left;
    for (const auto& [id, e] : scene.Entities())
        left.push_back(e);
    for (dcEntity* e : left)
        delete e;
}

void ReadDump(benchmark::State& state)
{
    TheSetup();
    const dcString name = dcString::FromChars(kName);
    int64_t made = 0;
    for (auto _ : state) {
        dcServerScene scene;
        dcSerializeReader reader;
        reader.SetScene(&scene);
        dcTriggerFactory::RegisterAll(reader);
        std::vector<int32_t> roots;
        reader.ReadDump(name, roots);
        made += reader.MadeCount();
        state.PauseTiming();
        Clear(scene);
        state.ResumeTiming();
    }
    state.counters["nodes"] = static_cast<double>(made) / static_cast<double>(state.iterations());
}
BENCHMARK(ReadDump)->Unit(benchmark::kMillisecond);

void MakeAndFile(benchmark::State& state)
{
    TheSetup();
    for (auto _ : state) {
        dcServerScene scene;
        // As the reader makes room: one slot per least node record.
        scene.Reserve(static_cast<int32_t>(TheSetup().bytes.size() / dcSerializeReader::kLeastNodeBytes));
        for (int32_t i = 0; i < kNodes; ++i) {
            // The dump's mix of classes, in its order.
            dcEntity* node = nullptr;
            switch (i == 0 ? -1 : i % 4) {
            case 0: node = new dcDummyTrigger; break;
            case 1: node = new dcCountTrigger; break;
            case 2: node = new dcTimeTrigger; break;
            case 3: node = new dcDelayTrigger; break;
            default: node = new dcStartTrigger; break;
            }
            scene.Insert(node, static_cast<int32_t>(scene.NextId()));
        }
        state.PauseTiming();
        Clear(scene);
        state.ResumeTiming();
    }
}
BENCHMARK(MakeAndFile)->Unit(benchmark::kMillisecond);

void PlainRead(benchmark::State& state)
{
    const std::string& bytes = TheSetup().bytes;
    const dcString name = dcString::FromChars(kName);
    std::vector<char> buffer(bytes.size());
    for (auto _ : state) {
        std::unique_ptr<dcFile> file(dcOpenFile(name));
        const int32_t got = file->Read(buffer.data(), static_cast<int32_t>(buffer.size()));
        benchmark::DoNotOptimize(got);
        benchmark::DoNotOptimize(buffer.data());
    }
}
BENCHMARK(PlainRead)->Unit(benchmark::kMillisecond);

void AfterRun(const BenchReport& report)
{
    std::printf("A script dump of %d nodes (%zu bytes)\n", kNodes, TheSetup().bytes.size());
    std::printf("  ReadDump: %.3f ms\n", report.Ns("ReadDump") / 1e6);
    std::printf("  plain read: %.3f ms\n", report.Ns("PlainRead") / 1e6);
    report.PrintRatio("ReadDump / plain read", "ReadDump", "PlainRead");
    std::printf("  the nodes made and filed, nothing read: %.3f ms\n", report.Ns("MakeAndFile") / 1e6);
    report.PrintRatio("the floor: making and filing alone / plain read", "MakeAndFile", "PlainRead");
}

} // namespace

DC_BENCH_MAIN(AfterRun)
