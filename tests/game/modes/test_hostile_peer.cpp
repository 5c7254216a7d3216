// A hostile client on loopback against a host of a multiplayer game in the
// demo city with an honest client beside it (tools/dchostile runs the same
// match and prints the host's frame times): every game record short, long,
// not finite, huge and with ids outside their tables, input, pings and canal
// records for other players' cars, records only a host sends (the traffic's
// among them), and 100,000 load reports while the host waits and again in
// the game, while the host runs its traffic and the honest client mirrors
// it. The host runs on with every car finite and every player in its game,
// the honest car obeys its driver alone, and the honest client is sent
// nothing of it.
#include "tools/dchostile/HostileMatch.h"

#include <gtest/gtest.h>

namespace {

TEST(HostilePeer, TheHostRunsOnAndTheHonestClientIsSentNothingOfIt)
{
    hostile::Options options;
    options.gameSeconds = 1.0f;
    const hostile::Result r = hostile::Run(options);
    ASSERT_TRUE(r.ran) << r.failure;
    EXPECT_GT(r.hostileFrames, 200000);
    EXPECT_GT(r.hostDropped, 200) << "the damaged records and the records only a host sends";
    EXPECT_GT(r.hostClamped, 0) << "the huge controls";
    EXPECT_TRUE(r.hostCarsSound);
    EXPECT_TRUE(r.mirrorsSound);
    EXPECT_TRUE(r.honestCarObeyedItsDriver);
    EXPECT_TRUE(r.hostileCarDrove);
    EXPECT_GT(r.hostTrafficOut, 0) << "the host ran its traffic";
    EXPECT_TRUE(r.trafficMirrored) << "the honest client's traffic is the host's";
    EXPECT_TRUE(r.playersStayed) << "no ping or canal record of another's car moved the host's game";
    EXPECT_EQ(r.honestDropped, 0);
    EXPECT_EQ(r.honestClamped, 0);
    EXPECT_EQ(r.strayRecords, 0);
    EXPECT_LE(r.hostileRelays, r.allowedRelays);
    EXPECT_TRUE(r.Sound());
    // The frame times are the tool's to report, not a test's to hold.
    RecordProperty("max_game_frame_ms", static_cast<int>(r.maxGameFrameMs));
}

} // namespace
