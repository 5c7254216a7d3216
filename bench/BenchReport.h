// Runs the registered benchmarks with the console report and keeps each
// one's time per iteration, so a program can print ratios of two figures
// measured in the same run. A benchmark marked UseRealTime keeps its wall
// time (its work may run on other threads, as a software GPU's does). Each
// is found under its name without the "/min_time:" and "/real_time" parts
// as well.
#pragma once

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <map>
#include <string>

class BenchReport : public benchmark::ConsoleReporter {
public:
    // Colours only on a terminal: the reporter's codes would otherwise stand
    // in a saved run's text, one at the start of the first line printed
    // after the table.
    BenchReport() : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_ColorTabular : OO_Tabular) {}

    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& r : runs) {
            bool real = !r.run_name.time_type.empty();
            double ns = (real ? r.GetAdjustedRealTime() : r.GetAdjustedCPUTime()) * ToNs(r.time_unit);
            const double cpu = r.GetAdjustedCPUTime() * ToNs(r.time_unit);
            benchmark::BenchmarkName plain = r.run_name;
            plain.time_type.clear();
            plain.min_time.clear();
            for (const std::string& name : {r.benchmark_name(), plain.str()}) {
                m_ns[name] = ns;
                m_cpuNs[name] = cpu;
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }

    // Nanoseconds per iteration of a benchmark, 0 when it did not run.
    double Ns(const std::string& name) const
    {
        auto it = m_ns.find(name);
        return it == m_ns.end() ? 0.0 : it->second;
    }

    // CPU nanoseconds per iteration of the calling thread, whichever time
    // the benchmark reports.
    double CpuNs(const std::string& name) const
    {
        auto it = m_cpuNs.find(name);
        return it == m_cpuNs.end() ? 0.0 : it->second;
    }

    void PrintRatio(const char* label, const std::string& a, const std::string& b) const
    {
        double nb = Ns(b);
        std::printf("%s: %.3f (%s / %s)\n", label, nb > 0 ? Ns(a) / nb : 0.0, a.c_str(), b.c_str());
    }

private:
    static double ToNs(benchmark::TimeUnit u)
    {
        switch (u) {
        case benchmark::kSecond: return 1e9;
        case benchmark::kMillisecond: return 1e6;
        case benchmark::kMicrosecond: return 1e3;
        default: return 1.0;
        }
    }

    std::map<std::string, double> m_ns;
    std::map<std::string, double> m_cpuNs;
};

// main() for a benchmark program: run everything, then let `after` print ratios.
#define DC_BENCH_MAIN(after)                                   \
    int main(int argc, char** argv)                            \
    {                                                          \
        benchmark::Initialize(&argc, argv);                    \
        BenchReport report;                                    \
        benchmark::RunSpecifiedBenchmarks(&report);            \
        after(report);                                         \
        benchmark::Shutdown();                                 \
        return 0;                                              \
    }
