// Loading a 2048 x 2048 DXT5 texture with its full mip chain through the
// texture cache, against a plain read of the same file and against a plain
// GL upload of the same levels, all in the same run. The two ratios show
// what the engine costs on top of the bytes and on top of the upload.
//
// Each runs twice: "warm", where the allocator hands every iteration the
// pages the last one freed, and "fresh", where every large block comes new
// from the system, as for a game that loads each texture once; there the
// first touch of every page is paid, so every extra buffer counts.
#include "BenchReport.h"

#include "engine/files/ResourceFactory.h"
#include "engine/files/dcDirectoryFileSystem.h"
#include "engine/files/dcFileSystem.h"
#include "engine/render/D3D9Video.h"
#include "engine/render/Texture.h"
#include "tools/fixtures/DctWriter.h"
#include "tools/fixtures/WorkDir.h"

#define GL_GLEXT_PROTOTYPES 1
#include <GL/glcorearb.h>

#include <cstdio>
#include <malloc.h>
#include <memory>
#include <string>
#include <vector>

#ifndef GL_COMPRESSED_RGBA_S3TC_DXT5_EXT
#define GL_COMPRESSED_RGBA_S3TC_DXT5_EXT 0x83F3
#endif

namespace {

constexpr int32_t kEdge = 2048;
constexpr int8_t kDxt5 = 10;

// The file, written once into a working directory of its own, and a
// headless device whose GL context the plain upload uses too.
struct Setup {
    fixtures::WorkDir dir;
    fixtures::DctFile file;
    std::string path;
    std::unique_ptr<D3D9Video> video;

    Setup()
    {
        dcMountFileSystem(new dcDirectoryFileSystem);
        dcTextureFactory().AddFolder("Textures");
        // Blocks of varied bytes: any DXT5 block is a valid picture, and the
        // loader never looks inside them.
        uint32_t seed = 12345;
        for (int32_t w = kEdge; w >= 1; w /= 2) {
            fixtures::DctLevel level;
            level.width = level.height = w;
            int32_t blocks = (w + 3) / 4;
            level.bytes.resize(static_cast<size_t>(blocks) * blocks * 16);
            for (char& c : level.bytes) {
                seed = seed * 1103515245u + 12345u;
                c = static_cast<char>(seed >> 24);
            }
            file.levels.push_back(std::move(level));
        }
        file.code = kDxt5;
        file.imageWidth = file.imageHeight = file.width = file.height = kEdge;
        file.levelCount = static_cast<int32_t>(file.levels.size());
        dir.Write("Textures\\Big.DCT", file.Bytes());
        path = dir.Path() + "/Textures/Big.DCT";
        video.reset(static_cast<D3D9Video*>(dcCreateVideo()));
        video->Init(nullptr, {64, 64});
    }
};

Setup& TheSetup()
{
    static Setup s;
    return s;
}

enum class Memory { Warm, Fresh };

// Large blocks from the heap, kept when freed (warm), or each one mapped
// anew and returned when freed (fresh).
void UseMemory(Memory m)
{
    int threshold = m == Memory::Warm ? 64 * 1024 * 1024 : 128 * 1024;
    mallopt(M_MMAP_THRESHOLD, threshold);
    mallopt(M_TRIM_THRESHOLD, threshold);
}

void LoadTexture(benchmark::State& state, Memory memory)
{
    Setup& s = TheSetup();
    UseMemory(memory);
    if (!s.video->Gpu()) {
        state.SkipWithError("no headless GL device");
        return;
    }
    const dcString name = dcString::FromChars("Big.DCT");
    for (auto _ : state) {
        std::unique_ptr<Texture> t(s.video->GetTexture(name));
        if (!t || t->GetFormat() != TextureFormat::DXT5 || t->ImageWidth() != kEdge)
            state.SkipWithError("the texture did not load");
    }
}
BENCHMARK_CAPTURE(LoadTexture, warm, Memory::Warm)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(0.3);
BENCHMARK_CAPTURE(LoadTexture, fresh, Memory::Fresh)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(0.3);

void PlainRead(benchmark::State& state, Memory memory)
{
    Setup& s = TheSetup();
    UseMemory(memory);
    for (auto _ : state) {
        std::FILE* f = std::fopen(s.path.c_str(), "rb");
        std::fseek(f, 0, SEEK_END);
        long size = std::ftell(f);
        std::fseek(f, 0, SEEK_SET);
        std::unique_ptr<char[]> bytes(new char[size]);
        size_t got = std::fread(bytes.get(), 1, size, f);
        std::fclose(f);
        benchmark::DoNotOptimize(bytes.get());
        if (got != static_cast<size_t>(size))
            state.SkipWithError("short read");
    }
}
BENCHMARK_CAPTURE(PlainRead, warm, Memory::Warm)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(0.3);
BENCHMARK_CAPTURE(PlainRead, fresh, Memory::Fresh)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(0.3);

// The same levels from memory into a texture of the same shape: the least
// any loader has to pay for the upload.
void PlainUpload(benchmark::State& state, Memory memory)
{
    Setup& s = TheSetup();
    UseMemory(memory);
    if (!s.video->Gpu()) {
        state.SkipWithError("no headless GL device");
        return;
    }
    const auto& levels = s.file.levels;
    for (auto _ : state) {
        GLuint name = 0;
        glCreateTextures(GL_TEXTURE_2D, 1, &name);
        glTextureStorage2D(name, static_cast<GLsizei>(levels.size()), GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, kEdge, kEdge);
        for (size_t i = 0; i < levels.size(); ++i)
            glCompressedTextureSubImage2D(name, static_cast<GLint>(i), 0, 0, levels[i].width, levels[i].height,
                                          GL_COMPRESSED_RGBA_S3TC_DXT5_EXT,
                                          static_cast<GLsizei>(levels[i].bytes.size()), levels[i].bytes.data());
        glDeleteTextures(1, &name);
    }
    if (glGetError() != GL_NO_ERROR)
        state.SkipWithError("GL refused the upload");
}
BENCHMARK_CAPTURE(PlainUpload, warm, Memory::Warm)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(0.3);
BENCHMARK_CAPTURE(PlainUpload, fresh, Memory::Fresh)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(0.3);

void AfterRun(const BenchReport& report)
{
    for (const char* m : {"warm", "fresh"}) {
        std::string load = std::string("LoadTexture/") + m;
        std::printf("%s: load of a 2048x2048 DXT5 .DCT with its %d levels: %.2f ms\n", m, TheSetup().file.levelCount,
                    report.Ns(load) / 1e6);
        report.PrintRatio("  texture load vs plain read of the file", load, std::string("PlainRead/") + m);
        report.PrintRatio("  texture load vs plain GL upload of the levels", load, std::string("PlainUpload/") + m);
    }
    TheSetup().video.reset();
}

} // namespace

DC_BENCH_MAIN(AfterRun)
