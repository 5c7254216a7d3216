// What one HLSL compile costs: glslang in this process, the same compile in
// the compiler program (a process per compile, its result written to the
// cache), and the answer taken from the on-disk cache on a later start.
#include "BenchReport.h"

#include "os/hlslc/osHlslCompiler.h"
#include "os/osHlsl.h"
#include "tools/fixtures/TempDir.h"

#include <chrono>
#include <cstdio>
#include <string>

namespace {

// Wall-clock milliseconds per compile of each benchmark: the compiler
// program's time is no CPU time of this process, so the report's CPU
// figures would not compare.
double g_inProcessMs = 0;
double g_coldMs = 0;
double g_cachedMs = 0;

class WallClock {
public:
    WallClock(benchmark::State& state, double& ms) : m_state(state), m_ms(ms) {}
    ~WallClock()
    {
        const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - m_start;
        if (m_state.iterations() > 0)
            m_ms = took.count() / static_cast<double>(m_state.iterations());
    }

private:
    benchmark::State& m_state;
    double& m_ms;
    std::chrono::steady_clock::time_point m_start = std::chrono::steady_clock::now();
};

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
    WallClock clock(state, g_inProcessMs);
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
    WallClock clock(state, g_coldMs);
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
    WallClock clock(state, g_cachedMs);
    for (auto _ : state) {
        if (!osCompileHlsl(Source(0), r))
            state.SkipWithError(r.log.c_str());
    }
    if (osHlslCompileCount() != compiles)
        state.SkipWithError("the cache missed");
    osHlslSetCacheFolder("");
}
BENCHMARK(Cached)->Unit(benchmark::kMicrosecond)->UseRealTime();

void AfterRun(const BenchReport&)
{
    std::printf("HLSL compile: in process %.3f ms, in the compiler program %.3f ms, from the cache %.4f ms\n",
                g_inProcessMs, g_coldMs, g_cachedMs);
    if (g_inProcessMs > 0 && g_cachedMs > 0) {
        std::printf("HLSL compile, compiler program vs in process: %.2f\n", g_coldMs / g_inProcessMs);
        std::printf("HLSL compile, compiler program vs from the cache: %.1f\n", g_coldMs / g_cachedMs);
    }
}

} // namespace

DC_BENCH_MAIN(AfterRun)
