// A hostile peer against a host of the demo city on loopback:
//   dchostile [--reports N] [--seconds S] [--deathmatch] [--verbose]
// Prints the host's frame times under the attack and what its checks found;
// exits 0 when every check held and no host frame took 50 ms or more.
#include "tools/dchostile/HostileMatch.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// The comparisons with this are strict: a longest frame of 49.9 ms passes, one of exactly 50.0 ms
// fails.
constexpr double kFrameLimitMs = 50.0;

// Only words a result for the report. A FAILED printed through it does not change the exit code by
// itself; that comes from Sound() and the frame limit at the end of main.
const char* Mark(bool ok)
{
    return ok ? "ok" : "FAILED";
}

} // namespace

int main(int argc, char** argv)
{
    hostile::Options options;
    for (int i = 1; i < argc; ++i) {
        // An option that takes a value matches only if another argument follows, so a trailing
        // "--reports" falls through to the usage message. The ++i consumes the value, which keeps
        // the loop from reading it as an option.
        if (std::strcmp(argv[i], "--reports") == 0 && i + 1 < argc) {
            options.floodReports = std::atoi(argv[++i]);
        } else if (std::strcmp(argv[i], "--seconds") == 0 && i + 1 < argc) {
            options.gameSeconds = static_cast<float>(std::atof(argv[++i]));
        } else if (std::strcmp(argv[i], "--deathmatch") == 0) {
            options.gameType = 33;
        } else if (std::strcmp(argv[i], "--verbose") == 0) {
            options.verbose = true;
        } else {
            std::fprintf(stderr, "usage: dchostile [--reports N] [--seconds S] [--deathmatch] [--verbose]\n");
            // 2 marks a bad command line, apart from the 1 of a match that failed.
            return 2;
        }
    }
    const hostile::Result r = hostile::Run(options);
    // Not an early exit: the whole report still prints from whatever the result holds.
    if (!r.ran)
        std::printf("the match did not run through: %s\n", r.failure.c_str());
    std::printf("hostile peer: %lld frames, %lld bytes\n", static_cast<long long>(r.hostileFrames),
                static_cast<long long>(r.hostileBytes));
    // These load figures are printed for information and play no part in the frame limit below.
    std::printf("host frames while loading:  %5d, longest %7.2f ms, %7.2f ms of processor time (the load steps' "
                "own work)\n",
                r.loadFrames, r.maxLoadFrameMs, r.maxLoadFrameCpuMs);
    std::printf("host frames while waiting:  %5d, longest %7.2f ms, %7.2f ms of processor time (first flood)\n",
                r.waitFrames, r.maxWaitFrameMs, r.maxWaitFrameCpuMs);
    std::printf("host frames in the city:    %5d, longest %7.2f ms, %7.2f ms of processor time (game records, "
                "second flood)\n",
                r.gameFrames, r.maxGameFrameMs, r.maxGameFrameCpuMs);
    std::printf("host dropped %d records and clamped %d\n", r.hostDropped, r.hostClamped);
    std::printf("honest client: dropped %d, clamped %d, stray records %d: %s\n", r.honestDropped, r.honestClamped,
                r.strayRecords, Mark(r.honestDropped == 0 && r.honestClamped == 0 && r.strayRecords == 0));
    // Reaching the allowance still passes: with 10 allowed, 10 relays are ok and 11 fail.
    std::printf("relays of the hostile player's progress: %d (at most %d): %s\n", r.hostileRelays, r.allowedRelays,
                Mark(r.hostileRelays <= r.allowedRelays));
    std::printf("host cars finite, controls in range: %s\n", Mark(r.hostCarsSound));
    std::printf("honest mirrors finite: %s\n", Mark(r.mirrorsSound));
    std::printf("honest car obeyed only its driver: %s\n", Mark(r.honestCarObeyedItsDriver));
    std::printf("hostile car took its own sound input: %s\n", Mark(r.hostileCarDrove));
    std::printf("traffic: %d cars out on the host, honest client's mirror the same: %s\n", r.hostTrafficOut,
                Mark(r.trafficMirrored));
    std::printf("every player stayed in the host's game: %s\n", Mark(r.playersStayed));
    // At least one record must have been sent, or 0 dropped of 0 sent would pass without testing
    // anything.
    std::printf("horn, special and deathmatch records: %d sent, %d dropped by the host: %s\n", r.specialRecords,
                r.specialDropped, Mark(r.specialRecords > 0 && r.specialDropped == r.specialRecords));
    std::printf("honest and host cars' horns and specials untouched: %s\n", Mark(r.specialsUntouched));
    std::printf("scores those of the %d deaths the cars reported, %d relayed: %s\n", r.carDeaths, r.killRelays,
                Mark(r.scoresTrue));
    // Judged by elapsed time, over the waiting and city phases only.
    const bool fast = r.maxWaitFrameMs < kFrameLimitMs && r.maxGameFrameMs < kFrameLimitMs;
    std::printf("no host frame under attack reached %.0f ms: %s\n", kFrameLimitMs, Mark(fast));
    // Explains a failure without excusing it: a 62 ms frame that used 8 ms of processor time
    // prints this note, yet the exit code stays 1.
    if (!fast && r.maxWaitFrameCpuMs < kFrameLimitMs && r.maxGameFrameCpuMs < kFrameLimitMs)
        std::printf("(each of those frames took the host under %.0f ms of processor time: the machine was busy)\n",
                    kFrameLimitMs);
    // The && binds tighter than the ?:, so 0 needs both conditions.
    return r.Sound() && fast ? 0 : 1;
}
