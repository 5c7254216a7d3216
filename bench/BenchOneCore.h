// For a benchmark whose figure is one core's: the program pins itself to
// one core before it runs, and its steps' times are summed up by share.
#pragma once

#include "BenchReport.h"

#include <sched.h>

#include <algorithm>
#include <cstdio>
#include <vector>

// The first allowed core, alone; the core, or -1 when it could not be set.
inline int PinToOneCore()
{
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (sched_getaffinity(0, sizeof(allowed), &allowed) != 0)
        return -1;
    int core = sched_getcpu();
    if (core < 0 || !CPU_ISSET(core, &allowed))
        for (core = 0; core < CPU_SETSIZE && !CPU_ISSET(core, &allowed); ++core) {
        }
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(core, &one);
    return sched_setaffinity(0, sizeof(one), &one) == 0 ? core : -1;
}

// The value below which the share (0..1) of the values lie.
inline double Percentile(std::vector<double> v, double share)
{
    if (v.empty())
        return 0.0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, static_cast<size_t>(share * static_cast<double>(v.size())))];
}

// main() for a benchmark program on one core: pin, run everything, then let
// `after` print its figures.
#define DC_BENCH_MAIN_ONE_CORE(after)                                                               \
    int main(int argc, char** argv)                                                                 \
    {                                                                                               \
        const int core = PinToOneCore();                                                            \
        if (core < 0)                                                                               \
            std::printf("could not pin to one core: the figure may spread over several\n");         \
        else                                                                                        \
            std::printf("pinned to core %d\n", core);                                               \
        benchmark::Initialize(&argc, argv);                                                         \
        BenchReport report;                                                                         \
        benchmark::RunSpecifiedBenchmarks(&report);                                                 \
        after(report);                                                                              \
        benchmark::Shutdown();                                                                      \
        return 0;                                                                                   \
    }
