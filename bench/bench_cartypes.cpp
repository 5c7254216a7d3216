// Loading the car types: 32 player types, each a .TXC with head, tail and
// reverse lights, two chassis stages with mount nodes, two wheels, a wreck,
// two doors and ten camera slots, read by dcLoadCarTypes (both lists, the
// traffic folder empty) against plain reads of the same files in one call
// each; their ratio. Without a device: the files' reading and the types'
// building, not the driver's uploads.
#include "BenchReport.h"

#include "engine/files/dcDirectoryFileSystem.h"
#include "engine/files/dcFile.h"
#include "engine/files/dcFileSystem.h"
#include "engine/runtime/dcEngine.h"
#include "game/vehicles/dcCarType.h"
#include "tools/fixtures/McsWriter.h"
#include "tools/fixtures/TxcWriter.h"
#include "tools/fixtures/WorkDir.h"

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int32_t kTypes = 32;

// Writes the files once for both benchmarks and keeps their names and total size, so that
// PlainReads goes through exactly what was written for the loader.
struct Setup {
    Setup()
    {
        dcMountFileSystem(new dcDirectoryFileSystem);
        fixtures::TxcCar car;
        // The car faces -z: its head lights sit at z = -22, its tail and reverse lights at z = 22.
        car.headLights = {{{-6, 9, -22}, {127, 127, 110}}, {{6, 9, -22}, {127, 127, 110}}};
        car.tailLights = {{{-7, 9, 22}, {127, 0, 0}}, {{7, 9, 22}, {127, 0, 0}}};
        car.reverseLights = {{{0, 8, 22}, {127, 127, 127}}};
        const float chassis[6] = {0, 9, 0, 9, 5, 22};
        const float wheel[6] = {0, 0, 0, 1.25f, 4, 4};
        std::vector<fixtures::DcmPoint> nodes = {{"DRIVER", {-4, 10, 2}, {0, 0, 0}},
                                                 {"MISSILE", {0, 15, 0}, {0, 16, -10}},
                                                 {"CARSELECTCAM", {35, 25, -45}, {0, 8, 0}},
                                                 {"BOOST1", {0, 6, 23}, {0, 6, 30}},
                                                 {"TRAIL1", {-8, 11, 22}, {0, 0, 0}}};
        // ROCKET_1 to ROCKET_8 stand at x = 1 to 8, each with its second point 22 units further
        // along -z.
        for (int32_t i = 1; i <= 8; ++i)
            nodes.push_back({"ROCKET_" + std::to_string(i), {1.0f * i, 14, 2}, {1.0f * i, 14, -20}});
        // The contents are built once and written under many names, so all types cost the same to
        // load.
        const std::string chassisBytes = fixtures::WriteDcm(fixtures::MakeCarPartModel(chassis, nodes));
        const std::string wheelBytes = fixtures::WriteDcm(fixtures::MakeCarPartModel(wheel));
        const std::string cam = fixtures::MakeCam({});
        // Each type gets 18 files: one .TXC, five chassis-shaped meshes, two wheels and ten
        // cameras. With 32 types that makes 576.
        for (int32_t t = 0; t < kTypes; ++t) {
            char name[16];
            std::snprintf(name, sizeof(name), "CAR%02d", t);
            const std::string folder = std::string("Vehicles\\") + name + "\\";
            Add(std::string("Vehicles\\") + name + ".TXC", fixtures::MakeTxc(car));
            // The wreck and the doors reuse the chassis model, mount nodes included.
            for (const char* mesh : {"Chassis0", "Chassis1", "Stuk", "Door0", "Door1"})
                Add(folder + mesh + ".DCM", chassisBytes);
            for (const char* mesh : {"FrontWheel", "BackWheel"})
                Add(folder + mesh + ".DCM", wheelBytes);
            for (int32_t k = 0; k < 10; ++k)
                Add(folder + std::to_string(k) + ".CAM", cam);
        }
    }
    void Add(const std::string& path, const std::string& bytes)
    {
        // After one failed write the short circuit skips all later ones and `written` stays false,
        // which makes LoadCarTypes skip with an error.
        written = written && dir.Write(path, bytes);
        files.push_back(path);
        size += bytes.size();
    }
    // Empties both type lists before the file system they were loaded from is unmounted.
    void Close()
    {
        dcPlayerCarTypes().clear();
        dcTrafficCarTypes().clear();
        dcUnmountAll();
    }

    fixtures::WorkDir dir;
    std::vector<std::string> files;
    size_t size = 0;
    bool written = true;
};

Setup& TheSetup()
{
    // The files are written on the first call, ahead of the timed loop.
    static Setup setup;
    return setup;
}

void LoadCarTypes(benchmark::State& state)
{
    Setup& s = TheSetup();
    if (!s.written) {
        state.SkipWithError("the car files could not be written");
        return;
    }
    for (auto _ : state) {
        // Each iteration loads into empty lists. Clearing away the previous iteration's types
        // therefore counts in the measured time.
        dcPlayerCarTypes().clear();
        dcTrafficCarTypes().clear();
        dcLoadCarTypes();
        benchmark::DoNotOptimize(dcPlayerCarTypes().data());
    }
    // Checks the last load only, outside the timing. The size is compared first, so element 0 is
    // not touched when the list is empty. The two chassis meshes come from Chassis0 and Chassis1.
    if (dcPlayerCarTypes().size() != static_cast<size_t>(kTypes) || dcPlayerCarTypes()[0]->chassisMeshes.size() != 2)
        state.SkipWithError("the types did not load whole");
    // Both benchmarks count the same bytes per iteration, so their throughput figures compare
    // directly.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(s.size));
}
BENCHMARK(LoadCarTypes)->Unit(benchmark::kMillisecond);

void PlainReads(benchmark::State& state)
{
    Setup& s = TheSetup();
    // Allocated once, before the loop, so that no allocation is timed. One Read call must hold a
    // whole file, which limits a file to 1,048,576 bytes.
    std::vector<char> buffer(1 << 20);
    for (auto _ : state) {
        for (const std::string& name : s.files) {
            // Opened by name through the mounted file system and closed at the end of each pass,
            // so opening and closing are part of the baseline too.
            std::unique_ptr<dcFile> file(dcOpenFile(dcString::FromChars(name.c_str())));
            const int32_t read = file->Read(buffer.data(), static_cast<int32_t>(buffer.size()));
            benchmark::DoNotOptimize(read);
        }
        benchmark::DoNotOptimize(buffer.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(s.size));
}
BENCHMARK(PlainReads)->Unit(benchmark::kMillisecond);

void AfterRun(const BenchReport& report)
{
    Setup& s = TheSetup();
    std::printf("%d car types, %zu files, %.2f MB\n", kTypes, s.files.size(), static_cast<double>(s.size) / 1e6);
    std::printf("  dcLoadCarTypes: %.3f ms\n", report.Ns("LoadCarTypes") / 1e6);
    std::printf("  plain reads:    %.3f ms\n", report.Ns("PlainReads") / 1e6);
    // Shows what building the types adds to the reading: 30 ms against 10 ms would print 3.000,
    // two thirds of the load being more than plain reads.
    report.PrintRatio("dcLoadCarTypes / plain reads", "LoadCarTypes", "PlainReads");
    // Comes last, after the file count and size have been printed.
    s.Close();
}

} // namespace

DC_BENCH_MAIN(AfterRun)
