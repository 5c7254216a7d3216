// A hostile peer against a host of the demo city, all on 127.0.0.1. The host
// is the game layer with its own client joined, as every host is: first on
// the load screen of a multiplayer game, then in the city, where its game
// made a car for each player. One honest client reports its load, pings the
// host's game, drives its car and mirrors the host's cars. The hostile
// client, on a thread of its own, sends every game record short, long and
// with NaN, infinities, 1e30 and ids outside their tables, records only the
// host may send (the traffic's among them), input, pings and canal records
// for the honest player's car and for the host's own, and 100,000 load
// reports while the host waits for the players and again in the game; then
// the on/off record of the horns and specials and the deathmatch's records,
// which only a host sends, at every horn and special, at horns of cars that
// do not exist and at the game. The host runs the game's traffic, which the
// honest client mirrors. Run by
// tools/dchostile, which prints what
// it measured, and by the modes tests, which check all but the frame times.
#pragma once

#include <cstdint>
#include <string>

namespace hostile {

struct Options {
    // Load reports in each of the two floods.
    int32_t floodReports = 100000;
    // Seconds the host plays on in the city once it has read every one of
    // the hostile peer's game records: frames at framesPerSecond, counted.
    float gameSeconds = 2.0f;
    // Each host frame is one step of 1 / framesPerSecond of game time, and
    // the frames are paced to this many a second of real time, as a game's
    // are (the pace only shapes the frame times reported).
    float framesPerSecond = 60.0f;
    // Copies the game's log lines to standard output.
    bool verbose = false;
    // The multiplayer game the host plays: 30, the separate race, or 33,
    // the deathmatch, whose cars carry locked rocket specials.
    int32_t gameType = 30;
};

struct Result {
    // The match ran through: the host loaded, started with every player and
    // made every player's car. Otherwise failure says where it stopped.
    bool ran = false;
    std::string failure;

    // Host frames (their work, without the pacing) while loading, while
    // waiting for the players and fading out under the first flood, and in
    // the city under the game records and the second flood.
    int32_t loadFrames = 0;
    int32_t waitFrames = 0;
    int32_t gameFrames = 0;
    double maxLoadFrameMs = 0.0;
    double maxWaitFrameMs = 0.0;
    double maxGameFrameMs = 0.0;
    // The most processor time the host's thread spent in one such frame: on
    // a busy machine a frame's wall time also holds the time the thread
    // waited for a processor, which this leaves out.
    double maxLoadFrameCpuMs = 0.0;
    double maxWaitFrameCpuMs = 0.0;
    double maxGameFrameCpuMs = 0.0;

    // Frames and bytes the hostile peer sent.
    int64_t hostileFrames = 0;
    int64_t hostileBytes = 0;
    // What the host's scene dropped or clamped, and what the honest
    // client's did (nothing, when nothing hostile was relayed).
    int32_t hostDropped = 0;
    int32_t hostClamped = 0;
    int32_t honestDropped = 0;
    int32_t honestClamped = 0;
    // Relays of the hostile player's progress that reached the honest
    // client, and the most the relay interval allows over the time they
    // could arrive in.
    int32_t hostileRelays = 0;
    int32_t allowedRelays = 0;
    // Records at the honest client that no honest host sends it.
    int32_t strayRecords = 0;

    // Every value of every host car stayed finite in every frame, the
    // controls inside their ranges.
    bool hostCarsSound = false;
    // The honest client's mirrors too.
    bool mirrorsSound = false;
    // The honest car's controls were only ever the honest driver's.
    bool honestCarObeyedItsDriver = false;
    // The hostile car took its own sound input (clamped where it was wild).
    bool hostileCarDrove = false;
    // Traffic cars the host had out at the end, and whether the honest
    // client's traffic mirror then held the host's lists (the same types in
    // the same order, the cars out under the same ids).
    int32_t hostTrafficOut = 0;
    bool trafficMirrored = false;
    // The host's game still had every player, the honest one in its car.
    bool playersStayed = false;

    // The horns' and specials' on/off records and the deathmatch's that the
    // hostile peer sent in the last phase, and how many of them the host
    // dropped (every one: only a host sends them).
    int32_t specialRecords = 0;
    int32_t specialDropped = 0;
    // The honest and the host's cars' horns and specials never handled an
    // on/off record and stayed off; rockets kept every charge.
    bool specialsUntouched = false;
    // Each player's deaths, kills and score on the host are those of the
    // deaths its cars reported (always true outside the deathmatch).
    bool scoresTrue = false;
    // Deaths the cars reported, and the host's relays of deaths that the
    // honest client got, each one of those.
    int32_t carDeaths = 0;
    int32_t killRelays = 0;

    // All of the above that a test checks (not the frame times).
    bool Sound() const
    {
        return ran && hostCarsSound && mirrorsSound && honestCarObeyedItsDriver && hostileCarDrove && trafficMirrored && playersStayed &&
               honestDropped == 0 && honestClamped == 0 && strayRecords == 0 && hostileRelays <= allowedRelays &&
               hostDropped > 0 && specialRecords > 0 && specialDropped == specialRecords && specialsUntouched &&
               scoresTrue;
    }
};

// Runs one match in a fresh temporary folder (the demo data written there)
// with the program's engine, which must not be running anything else.
Result Run(const Options& options);

} // namespace hostile
