// What one HLSL compile costs: glslang in this process, the same compile in
// the compiler program (a process per compile, its result written to the
// cache), and the answer taken from the on-disk cache on a later start.
#include "BenchReport.h"

#include "os/hlslc/osHlslCompiler.h"
#include "os/osHlsl.h"
#include "tools/fixtures/TempDir.h"

#include <cstdio>
#include <string>

namespace {

const char* const kProgram = R"(
float4x4 World;
float4x4 ViewProj;
float4 LightDir;
struct Out { float4 p : POSITION; float4 c : COLOR0; float2 uv : TEXCOORD0; };
Out main(float4 p : POSITION, float3 n : NORMAL, float2 uv : TEXCOORD0)
{
    Out o;
    o.p = mul(mul(p, World), ViewProj);
    o.c = saturate(dot(mul(n, (float3x3)World), -LightDir.xyz)).xxxx;
    o.uv = uv;
    return o;
}
)";

osHlslSource Source(int64_t serial)
{
    osHlslSource src;
    // A comment makes each cold compile a source the cache has not seen.
    src.text = std::string(kProgram) + "// " + std::to_string(serial) + "\n";
    src.name = "bench.hlsl";
    src.profile = "vs_1_1";
    return src;
}

fixtures::TempDir& CacheDir()
{
    static fixtures::TempDir dir;
    return dir;
}

void InProcess(benchmark::State& state)
{
    int64_t serial = 0;
    for (auto _ : state) {
        osHlslResult r;
        if (!osCompileHlslInProcess(Source(serial++), r))
            state.SkipWithError(r.log.c_str());
    }
}
BENCHMARK(InProcess)->Unit(benchmark::kMillisecond)->UseRealTime();

void Cold(benchmark::State& state)
{
    osHlslSetCacheFolder(CacheDir().Path() + "/cold");
    int64_t serial = 1 << 30;
    for (auto _ : state) {
        osHlslResult r;
        if (!osCompileHlsl(Source(serial++), r))
            state.SkipWithError(r.log.c_str());
    }
    osHlslSetCacheFolder("");
}
BENCHMARK(Cold)->Unit(benchmark::kMillisecond)->UseRealTime();

void Cached(benchmark::State& state)
{
    osHlslSetCacheFolder(CacheDir().Path() + "/warm");
    osHlslResult r;
    osCompileHlsl(Source(0), r);
    const int64_t compiles = osHlslCompileCount();
    for (auto _ : state) {
        if (!osCompileHlsl(Source(0), r))
            state.SkipWithError(r.log.c_str());
    }
    if (osHlslCompileCount() != compiles)
        state.SkipWithError("the cache missed");
    osHlslSetCacheFolder("");
}
BENCHMARK(Cached)->Unit(benchmark::kMicrosecond)->UseRealTime();

// The compiler program's time is no CPU time of this process: the figures
// are wall time.
void AfterRun(const BenchReport& report)
{
    std::printf("HLSL compile: in process %.3f ms, in the compiler program %.3f ms, from the cache %.4f ms\n",
                report.Ns("InProcess") / 1e6, report.Ns("Cold") / 1e6, report.Ns("Cached") / 1e6);
    report.PrintRatio("HLSL compile, compiler program vs in process", "Cold", "InProcess");
    report.PrintRatio("HLSL compile, compiler program vs from the cache", "Cold", "Cached");
}

} // namespace

DC_BENCH_MAIN(AfterRun)
