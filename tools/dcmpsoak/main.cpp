// The soak of a multiplayer host on loopback:
//   dcmpsoak [--minutes N | --seconds S] [--report S] [--clients N] [--game CODE]
//            [--game-seconds S] [--drop-every S] [--freeze-every S] [--seed N] [--fast] [--verbose]
// A host and seven clients of the demo city play games one after the other
// with random keys on every car, clients dropping, freezing and rejoining at
// random moments. Prints a line each minute (resident memory, descriptors,
// records per second, desyncs, ...) and what it found at the end; exits 1
// on a fault (a crash ends it anyway), 0 otherwise. Desyncs are reported.
#include "tools/dcmpsoak/MPSoak.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

int Usage()
{
    std::fprintf(stderr, "usage: dcmpsoak [--minutes N | --seconds S] [--report S] [--clients N] [--game CODE] "
                         "[--game-seconds S] [--drop-every S] [--freeze-every S] [--seed N] [--fast] [--verbose]\n");
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    mpsoak::Options options;
    options.seconds = 60.0;
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        const bool more = i + 1 < argc;
        if (std::strcmp(arg, "--minutes") == 0 && more)
            options.seconds = 60.0 * std::atof(argv[++i]);
        else if (std::strcmp(arg, "--seconds") == 0 && more)
            options.seconds = std::atof(argv[++i]);
        else if (std::strcmp(arg, "--report") == 0 && more)
            options.reportEvery = std::atof(argv[++i]);
        else if (std::strcmp(arg, "--clients") == 0 && more)
            options.clients = std::atoi(argv[++i]);
        else if (std::strcmp(arg, "--game") == 0 && more)
            options.gameCode = std::atoi(argv[++i]);
        else if (std::strcmp(arg, "--game-seconds") == 0 && more)
            options.gameSeconds = static_cast<float>(std::atof(argv[++i]));
        else if (std::strcmp(arg, "--drop-every") == 0 && more)
            options.dropEvery = static_cast<float>(std::atof(argv[++i]));
        else if (std::strcmp(arg, "--freeze-every") == 0 && more)
            options.freezeEvery = static_cast<float>(std::atof(argv[++i]));
        else if (std::strcmp(arg, "--seed") == 0 && more)
            options.seed = static_cast<uint32_t>(std::strtoul(argv[++i], nullptr, 10));
        else if (std::strcmp(arg, "--fast") == 0)
            options.fast = true;
        else if (std::strcmp(arg, "--verbose") == 0)
            options.verbose = true;
        else
            return Usage();
    }
    if (options.seconds <= 0.0 || options.reportEvery <= 0.0 || options.clients < 1 || options.clients > 7)
        return Usage();
    std::printf("dcmpsoak: a host and %d clients of the demo city on 127.0.0.1 for %.0f s%s; games of %.0f s (%s); "
                "a drop every %.0f s and a freeze every %.0f s on average; seed %u\n",
                options.clients, options.seconds, options.fast ? " of game time" : "",
                static_cast<double>(options.gameSeconds),
                options.gameCode != 0 ? "one game code" : "codes 30, 31 and 32 in turn",
                static_cast<double>(options.dropEvery), static_cast<double>(options.freezeEvery), options.seed);
    std::fflush(stdout);
    const mpsoak::Result r = mpsoak::Run(options, [](const mpsoak::Report& report) {
        std::printf("%s\n", mpsoak::Describe(report).c_str());
        std::fflush(stdout);
    });
    for (const std::string& fault : r.faults)
        std::printf("FAULT %s\n", fault.c_str());
    std::printf("%.0f s: %d games, %d drops, %d rejoins (%d seated again), %d freezes, %d players timed out by the "
                "host; %d desyncs in %lld checks, widest gap %.1f units\n",
                r.seconds, r.games, r.drops, r.rejoins, r.seatedAgain, r.freezes, r.timeouts, r.desyncs,
                static_cast<long long>(r.gapChecks), static_cast<double>(r.worstGap));
    if (r.reports.size() >= 2) {
        // The second report's: the first minute fills the caches.
        const mpsoak::Report& first = r.reports[1];
        const mpsoak::Report& last = r.reports.back();
        std::printf("rss %lld kB at %.0f s, %lld kB at the end (%+lld kB); descriptors %d and %d (%d and %d "
                    "connections)\n",
                    static_cast<long long>(first.residentKb), first.at, static_cast<long long>(last.residentKb),
                    static_cast<long long>(last.residentKb - first.residentKb), first.descriptors, last.descriptors,
                    first.connections, last.connections);
    }
    if (!r.idleHeapKb.empty()) {
        // The heap in use varies with the game under way; after each game it
        // is what the games left behind.
        std::printf("heap in use after each game, kB:");
        for (int64_t kb : r.idleHeapKb)
            std::printf(" %lld", static_cast<long long>(kb));
        std::printf("\n");
    }
    std::printf("soak %s\n", r.Sound() ? "passed" : "FAILED");
    return r.Sound() ? 0 : 1;
}
