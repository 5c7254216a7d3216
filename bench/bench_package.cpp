// Reading every member of a large package through the engine's streams
// against minizip alone, in the same run. The engine should cost little more
// than the archive reader it sits on (ratio 0.9 or better means the engine
// reaches at least 90% of minizip's throughput).
#include "BenchReport.h"

#include "engine/files/dcFileSystem.h"
#include "engine/files/dcPackageFileSystem.h"
#include "tools/fixtures/TempDir.h"
#include "tools/fixtures/ZipWriter.h"

#include <memory>
#include <string>
#include <unzip.h>
#include <vector>

namespace {

constexpr int kMembers = 200;
constexpr size_t kMemberSize = 256 * 1024; // 200 x 256 KiB = 50 MiB

// Writes the archive once and keeps the member names in the spelling the engine's side asks for.
// The directory lives as long as this object.
struct Package {
    fixtures::TempDir dir;
    std::string path;
    std::vector<std::string> names;

    Package()
    {
        path = dir.File("Data.DCP");
        std::vector<fixtures::ZipMember> members;
        uint32_t seed = 1;
        for (int i = 0; i < kMembers; ++i) {
            std::string bytes(kMemberSize, '\0');
            // Half-compressible data, like textures and sounds.
            for (size_t b = 0; b < bytes.size(); ++b) {
                // The fixed first seed and wrapping 32-bit arithmetic give the same bytes in every
                // run.
                seed = seed * 1103515245u + 12345u;
                // Odd bytes take the generator's top eight bits. Even bytes take b >> 6, which
                // changes every 64 bytes (b = 128 to 190 gives 2) and, cut to eight bits, repeats
                // every 16 KiB.
                bytes[b] = static_cast<char>((b & 1) ? (seed >> 24) : (b >> 6));
            }
            std::string name = "Audio/Sound" + std::to_string(i) + ".wav";
            // The same member in its second spelling: forward slash inside the archive, backslash
            // for the engine.
            names.push_back("Audio\\Sound" + std::to_string(i) + ".wav");
            members.push_back({name, std::move(bytes), true});
        }
        fixtures::WriteZip(path, members);
    }
};

// Built on the first call, which both benchmarks make before their timed loops, so they read one
// and the same file.
Package& ThePackage()
{
    static Package p;
    return p;
}

void ReadThroughEngine(benchmark::State& state)
{
    Package& p = ThePackage();
    // Earlier mounts go first, so that the names can only be found in the package.
    dcUnmountAll();
    dcMountFileSystem(new dcPackageFileSystem(dcString::FromChars(p.path.c_str())));
    // The same buffer size as in the minizip loop. A 256 KiB member takes at least four reads,
    // then one that returns nothing and ends the loop.
    std::vector<char> buf(64 * 1024);
    for (auto _ : state) {
        int64_t total = 0;
        for (const std::string& n : p.names) {
            std::unique_ptr<dcFile> f(dcOpenFile(dcString::FromChars(n.c_str())));
            int32_t got;
            while ((got = f->Read(buf.data(), static_cast<int32_t>(buf.size()))) > 0)
                total += got;
        }
        benchmark::DoNotOptimize(total);
    }
    // Taken from the constants: 200 x 262,144 = 52,428,800 bytes a pass. Both benchmarks must use
    // the same figure for their throughputs to compare.
    state.SetBytesProcessed(state.iterations() * int64_t(kMembers) * int64_t(kMemberSize));
    dcUnmountAll();
}
BENCHMARK(ReadThroughEngine)->Unit(benchmark::kMillisecond);

void ReadThroughMinizip(benchmark::State& state)
{
    Package& p = ThePackage();
    std::vector<char> buf(64 * 1024);
    for (auto _ : state) {
        int64_t total = 0;
        // Opening the archive is inside the timed pass here, while the engine's package is mounted
        // before its loop.
        unzFile zip = unzOpen64(p.path.c_str());
        for (int ok = unzGoToFirstFile(zip); ok == UNZ_OK; ok = unzGoToNextFile(zip)) {
            unzOpenCurrentFile(zip);
            int got;
            while ((got = unzReadCurrentFile(zip, buf.data(), static_cast<unsigned>(buf.size()))) > 0)
                total += got;
            unzCloseCurrentFile(zip);
        }
        unzClose(zip);
        benchmark::DoNotOptimize(total);
    }
    state.SetBytesProcessed(state.iterations() * int64_t(kMembers) * int64_t(kMemberSize));
}
BENCHMARK(ReadThroughMinizip)->Unit(benchmark::kMillisecond);

void AfterRun(const BenchReport& report)
{
    // The ratio is of times, and both sides read the same bytes, so minizip's time goes on top: 90
    // ms against 100 ms for the engine means 0.9 of the throughput.
    report.PrintRatio("package read throughput, engine relative to minizip alone (target >= 0.9)",
                      "ReadThroughMinizip", "ReadThroughEngine");
}

} // namespace

DC_BENCH_MAIN(AfterRun)
