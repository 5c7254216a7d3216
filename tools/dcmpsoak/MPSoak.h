// The soak of a multiplayer host: a host and seven clients of the demo city
// on 127.0.0.1 (tools/dcmpsoak/MPLoopback.h), every car driven by random
// keys, games one after the other on their own clock (the race, the shared
// race and the capture game in turn). While a game runs, clients drop at
// random moments (the machine closes its connection and goes), freeze for
// a few seconds (neither reading nor sending) and come back; a dropped
// client rejoins at a random later moment: it connects to the host, hears
// the running game without a part in it (there is no joining a game under
// way) and is seated at the next one, as a lobby would seat it. Every
// interval it reports what the process holds (resident memory, open
// descriptors, the host scene's entities), the records the host sent and
// received per second, the host's frame times and the desyncs: a client's
// mirror of a car more than 5 units from the host's car for a whole second,
// once the client has had a second of records since it came into the game
// and the car a second since it was last put back on the road.
//
// A fault ends nothing but marks the run failed: a game that never started,
// a car or mirror that is not finite, a live client the host dropped, a
// silent one it kept, a car that stayed on a client after its player was
// dropped, a client that took the host for gone. Desyncs are reported, not
// faults.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace mpsoak {

struct Options {
    // How long the soak runs, in seconds of the wall clock (of game time
    // with fast).
    double seconds = 60.0;
    // A report this often, in the same seconds.
    double reportEvery = 60.0;
    // Frames of 1/60 s of game time back to back, none paced to the wall
    // clock: for tests, where a slow machine must not change what happens.
    bool fast = false;
    int32_t clients = 7;
    // The game code of every game; 0 takes 30, 31 and 32 in turn.
    int32_t gameCode = 0;
    // Each game's clock.
    float gameSeconds = 150.0f;
    // Mean seconds between drops and between freezes among the clients that
    // play; a dropped client comes back after awayMin..awayMax seconds, a
    // frozen one after freezeMin..freezeMax.
    float dropEvery = 40.0f;
    float freezeEvery = 45.0f;
    float awayMin = 2.0f;
    float awayMax = 40.0f;
    float freezeMin = 0.5f;
    float freezeMax = 8.0f;
    uint32_t seed = 1;
    // Copies the game's log lines to standard output.
    bool verbose = false;
    // For tests: the soak runs on past `seconds` until each of these has
    // happened, but never past limitSeconds (0: seconds).
    int32_t untilGames = 0;
    int32_t untilDrops = 0;
    int32_t untilRejoins = 0;
    int32_t untilTimeouts = 0;
    double limitSeconds = 0.0;
};

// One interval's figures.
struct Report {
    double at = 0.0;
    int64_t residentKb = 0;
    // The heap's bytes in use, now and at the end of the last game (the
    // network closed, the clients gone, the game reset): what a game leaves
    // behind shows in the second before the resident memory, which the
    // allocator rounds to whole pages and keeps.
    int64_t heapKb = 0;
    int64_t idleHeapKb = 0;
    int32_t descriptors = 0;
    // Connections the host's server holds (two descriptors each here: both
    // ends are in this process), and the players of the game under way.
    int32_t connections = 0;
    int32_t players = 0;
    int32_t entities = 0;
    double recordsSent = 0.0;     // per second
    double recordsReceived = 0.0; // per second
    double bytesSent = 0.0;       // per second
    double frameMsMean = 0.0;
    double frameMsMax = 0.0;
    int32_t desyncs = 0;
    // The widest gap between a mirror and its car among the checks.
    float worstGap = 0.0f;
    int64_t gapChecks = 0;
    int32_t games = 0;
    int32_t drops = 0;
    int32_t rejoins = 0;
    int32_t freezes = 0;
    int32_t timeouts = 0;
};

struct Result {
    bool ran = false;
    std::vector<std::string> faults;
    std::vector<Report> reports;
    double seconds = 0.0;
    int32_t games = 0;
    int32_t drops = 0;
    int32_t rejoins = 0;
    int32_t freezes = 0;
    // Players the host dropped after their silence.
    int32_t timeouts = 0;
    // Rejoined clients seated in a later game.
    int32_t seatedAgain = 0;
    int32_t desyncs = 0;
    int64_t gapChecks = 0;
    // The widest gap between a mirror and its car among the checks.
    float worstGap = 0.0f;
    // The heap in use at the end of each game.
    std::vector<int64_t> idleHeapKb;

    bool Sound() const { return ran && faults.empty(); }
};

// The line of one report.
std::string Describe(const Report& report);

// Runs the soak with the program's engine, which must run nothing else;
// each report goes to onReport as it is made.
Result Run(const Options& options, const std::function<void(const Report&)>& onReport = nullptr);

} // namespace mpsoak
