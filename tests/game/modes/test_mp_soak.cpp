// The soak of a multiplayer host (tools/dcmpsoak runs it for minutes) for a
// few games of game time: a host and seven clients of the demo city on
// loopback with random keys on every car, clients that drop, freeze and
// rejoin at random moments, and games one after the other. No fault, the
// mirrors follow their cars, the host drops the players that left, rejoined
// clients are seated again, and every descriptor the soak opened is closed
// at its end.
#include "tools/dcmpsoak/MPLoopback.h"
#include "tools/dcmpsoak/MPSoak.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string Faults(const mpsoak::Result& r)
{
    std::string all;
    for (const std::string& f : r.faults)
        all += f + "\n";
    return all;
}

TEST(MPSoak, ClientsDropFreezeAndRejoinWhileGamesRunOneAfterAnother)
{
    const int32_t descriptors = mploop::OpenDescriptors();
    mpsoak::Options options;
    // Game time, not the wall clock's: a slow machine changes nothing.
    options.fast = true;
    options.seconds = 0.0;
    options.limitSeconds = 600.0;
    options.reportEvery = 20.0;
    options.gameSeconds = 20.0f;
    options.dropEvery = 4.0f;
    options.freezeEvery = 5.0f;
    options.awayMin = 1.0f;
    options.awayMax = 8.0f;
    options.seed = 3;
    options.untilGames = 3;
    options.untilDrops = 2;
    options.untilRejoins = 2;
    options.untilTimeouts = 1;
    std::vector<std::string> lines;
    const mpsoak::Result r =
        mpsoak::Run(options, [&](const mpsoak::Report& report) { lines.push_back(mpsoak::Describe(report)); });
    std::string log;
    for (const std::string& line : lines)
        log += line + "\n";
    SCOPED_TRACE(log);
    ASSERT_TRUE(r.ran) << Faults(r);
    EXPECT_TRUE(r.faults.empty()) << Faults(r);
    EXPECT_GE(r.games, 3);
    EXPECT_GE(r.drops, 2);
    EXPECT_GE(r.freezes, 1);
    EXPECT_GE(r.rejoins, 2);
    EXPECT_GE(r.seatedAgain, 1) << "a client that dropped played again in a later game";
    EXPECT_GE(r.timeouts, 1) << "the host dropped a player whose client left";
    // The mirrors follow their cars: the clients have no city for a car to
    // bounce off, so a bounce on the host leaves a gap of a few units that
    // the blend closes within about a second; a mirror that lost its car
    // (a missed snapshot or respawn) would be tens of units off and stay.
    EXPECT_GT(r.gapChecks, 10000);
    EXPECT_LT(r.worstGap, 30.0f);
    EXPECT_LE(r.desyncs * 1000, r.gapChecks) << r.desyncs << " desyncs";
    ASSERT_FALSE(r.reports.empty());
    for (const mpsoak::Report& report : r.reports) {
        EXPECT_GT(report.residentKb, 0);
        EXPECT_GT(report.descriptors, 0);
    }
    EXPECT_EQ(mploop::OpenDescriptors(), descriptors) << "every socket the soak opened was closed";
}

} // namespace
