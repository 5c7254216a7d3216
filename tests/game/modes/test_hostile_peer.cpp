// A hostile client on loopback against a host of a multiplayer game in the
// demo city with an honest client beside it (tools/dchostile runs the same
// match and prints the host's frame times): every game record short, long,
// not finite, huge and with ids outside their tables, input, pings and canal
// records for other players' cars, records only a host sends (the traffic's
// among them), and 100,000 load reports while the host waits and again in
// the game, while the host runs its traffic and the honest client mirrors
// it; then the horns' and specials' on/off record and the deathmatch's
// records, which only a host sends, at every horn and special, at horns of
// cars that do not exist and at the game, of every size and value. The host
// runs on with every car finite and every player in its game, drops each of
// those records, no horn or special of another's car stirs, no score moves
// but by a real death, the honest car obeys its driver alone, and the honest
// client is sent nothing of it. Once in the separate race and once in the
// deathmatch, whose cars carry locked rocket specials.
#include "tools/dchostile/HostileMatch.h"

#include <gtest/gtest.h>

namespace {

void ExpectSound(const hostile::Result& r)
{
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
    EXPECT_GT(r.specialRecords, 300);
    EXPECT_EQ(r.specialDropped, r.specialRecords) << "each horn, special and deathmatch record from a client";
    EXPECT_TRUE(r.specialsUntouched) << "no on/off record from a client reached another's horn or special";
    EXPECT_TRUE(r.scoresTrue) << "only the deaths the cars reported moved a score";
    EXPECT_LE(r.killRelays, r.carDeaths);
    EXPECT_TRUE(r.Sound());
}

TEST(HostilePeer, TheHostRunsOnAndTheHonestClientIsSentNothingOfIt)
{
    hostile::Options options;
    options.gameSeconds = 1.0f;
    const hostile::Result r = hostile::Run(options);
    ASSERT_TRUE(r.ran) << r.failure;
    ExpectSound(r);
    // The frame times are the tool's to report, not a test's to hold.
    RecordProperty("max_game_frame_ms", static_cast<int>(r.maxGameFrameMs));
}

TEST(HostilePeer, ADeathmatchHostDropsEveryForgedKillAndSpecialRecord)
{
    hostile::Options options;
    options.gameSeconds = 1.0f;
    options.gameType = 33;
    const hostile::Result r = hostile::Run(options);
    ASSERT_TRUE(r.ran) << r.failure;
    ExpectSound(r);
    RecordProperty("max_game_frame_ms", static_cast<int>(r.maxGameFrameMs));
}

} // namespace
