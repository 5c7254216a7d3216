// Copying a string handle shares its record, so the cost should not depend
// on the text's length.
#include "BenchReport.h"

#include "engine/core/dcString.h"

#include <string>

namespace {

void CopyString(benchmark::State& state)
{
    std::string text(static_cast<size_t>(state.range(0)), 'x');
    dcString source = dcString::FromChars(text.c_str());
    for (auto _ : state) {
        dcString copy = source.Copy();
        benchmark::DoNotOptimize(copy);
    }
}
BENCHMARK(CopyString)->Arg(16)->Arg(1000);

void AfterRun(const BenchReport& report)
{
    report.PrintRatio("copy cost ratio, 1000-byte vs 16-byte string", "CopyString/1000", "CopyString/16");
}

} // namespace

DC_BENCH_MAIN(AfterRun)
