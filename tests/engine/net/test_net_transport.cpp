// The socket transport on loopback: frames split and joined across reads,
// delivery by id, connections that end, fail or misbehave.
#include "engine/net/dcClientScene.h"
#include "engine/net/dcServerScene.h"
#include "engine/net/dcSocketClient.h"
#include "engine/net/dcSocketServer.h"
#include "test_net_probe.h"
#include "tools/fixtures/LogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <cstdio>
#include <string>
#include <thread>

using namespace nettest;

namespace {

const int32_t kMsg = Record("dcNetTestRecord");
// A second id keeps two kinds of record apart, so that a test can wait for one and show that the
// other never came.
const int32_t kOther = Record("dcNetTestOther");

// A payload under four bytes gives -1 instead of a read past its end. The ids compared against it
// here are positive, so a short payload fails the comparison.
int32_t ReadInt(const std::vector<uint8_t>& bytes)
{
    return bytes.size() >= 4 ? dcNetReadInt(bytes.data()) : -1;
}

// Ids here are exact numbers, not just distinct ones: the two entities take 3 and 4 before any
// client connects, so the order of the Add and Connect calls is part of the test.
TEST(NetTransport, HostAndTwoClientsExchangeRecordsById)
{
    HostSide host;
    ASSERT_TRUE(host.Start());
    ASSERT_TRUE(host.scene.Add(&host.entityA));
    ASSERT_TRUE(host.scene.Add(&host.entityB));
    ASSERT_EQ(host.entityB.GetInstanceId(), 4);

    ClientSide one, two;
    ASSERT_TRUE(one.Connect(host.server.GetPort()));
    const int32_t idOne = host.AcceptOne();
    // Client ids and entity ids come from one counter.
    EXPECT_EQ(idOne, 5);
    // The id of a new client is told twice, as the event's extra value and as the first int of its
    // payload; this checks the payload.
    auto connect = host.lobby.Of(dcMsgConnectMessage);
    ASSERT_EQ(connect.size(), 1u);
    EXPECT_EQ(ReadInt(connect[0].bytes), 5);
    // Asking for the next id also spends it: 6 is gone after this line, which is why the second
    // client gets 7 and not 6.
    EXPECT_EQ(host.scene.NextId(), 6u);
    ASSERT_TRUE(two.Connect(host.server.GetPort()));
    const int32_t idTwo = host.AcceptOne();
    EXPECT_EQ(idTwo, 7);
    EXPECT_EQ(host.server.ConnectionCount(), 2);

    ASSERT_TRUE(one.scene.Add(&one.entity));
    ASSERT_TRUE(two.scene.Add(&two.entity));
    // Each client scene counts for itself, so both clients have an entity 3. It is the host's
    // client id, not the entity id, that picks out one of them below.
    ASSERT_EQ(one.entity.GetInstanceId(), 3);

    // Host to one client's entity 3, and to every client's default receiver.
    const auto p1 = Pattern(40, 1), p2 = Pattern(8, 2);
    // The host's Send returns how many clients took the record, not bytes: 1 for a named client,
    // and 2 for client id 0, which means every client.
    EXPECT_EQ(host.server.Send(3, kMsg, p1.data(), 40, idOne), 1);
    EXPECT_EQ(host.scene.Send(1, kOther, p2.data(), 8, 0), 2);
    auto pumpClients = [&] { one.Pump(); two.Pump(); };
    ASSERT_TRUE(PumpUntil([&] { return one.lobby.Of(kOther).size() == 1 && two.lobby.Of(kOther).size() == 1
                                    && one.entity.Of(kMsg).size() == 1; }, pumpClients));
    EXPECT_EQ(one.entity.Of(kMsg)[0].bytes, p1);
    EXPECT_EQ(one.entity.Of(kMsg)[0].extra, 0);
    EXPECT_EQ(one.lobby.Of(kOther)[0].bytes, p2);
    // An empty list proves nothing until a stray record has had time to come in, so both clients
    // pump on before the checks for absence.
    PumpIdle(pumpClients);
    EXPECT_TRUE(two.entity.Of(kMsg).empty());
    EXPECT_TRUE(one.lobby.Of(kMsg).empty());

    // Clients to the host: 0 is the lobby, 4 an entity, 1 no one.
    EXPECT_EQ(one.scene.Send(0, kMsg, p1.data(), 40), 52);
    // A client's Send returns the whole frame in bytes, the 12-byte header included: 8 + 12 = 20
    // here, and 40 + 12 = 52 above. The record to receiver 1 gives 20 as well, since the sender
    // does not learn that nobody takes it.
    EXPECT_EQ(two.scene.Send(4, kMsg, p2.data(), 8), 20);
    EXPECT_EQ(two.scene.Send(1, kOther, p2.data(), 8), 20);
    ASSERT_TRUE(PumpUntil([&] { return host.lobby.Of(kMsg).size() == 1 && host.entityB.Of(kMsg).size() == 1; },
                          [&] { host.Pump(); }));
    // On the host the extra value of a record is the id of the client it came from. It comes from
    // the connection, as the frame holds only target, message id and length.
    EXPECT_EQ(host.lobby.Of(kMsg)[0].extra, idOne);
    EXPECT_EQ(host.lobby.Of(kMsg)[0].bytes, p1);
    EXPECT_EQ(host.entityB.Of(kMsg)[0].extra, idTwo);
    PumpIdle([&] { host.Pump(); });
    EXPECT_TRUE(host.lobby.Of(kOther).empty());
    EXPECT_TRUE(host.entityA.Of(kMsg).empty());

    // A client that leaves is reported once, with its id.
    one.transport.Close();
    EXPECT_FALSE(one.transport.IsConnected());
    ASSERT_TRUE(PumpUntil([&] { return !host.lobby.Of(dcMsgDisconnectMessage).empty(); }, [&] { host.Pump(); }));
    // Pumping on after the first report gives a second one the chance to show up, so the count of
    // 1 below means something.
    PumpIdle([&] { host.Pump(); });
    auto gone = host.lobby.Of(dcMsgDisconnectMessage);
    ASSERT_EQ(gone.size(), 1u);
    EXPECT_EQ(gone[0].extra, idOne);
    EXPECT_EQ(ReadInt(gone[0].bytes), idOne);
    EXPECT_EQ(host.server.ConnectionCount(), 1);
    // The list of connections closes up when one leaves: the second client was at index 1 and is
    // now at 0. An index must not be kept across an update or a send; the id stays valid.
    EXPECT_EQ(host.server.ClientIdAt(0), idTwo);
    EXPECT_EQ(host.server.Send(3, kMsg, p1.data(), 40, idOne), 0);
}

// The counters of what went over each connection: frames and bytes both
// ways, one client's apart, and every connection's (a closed one's kept).
TEST(NetTransport, CountersHoldWhatWentOverEachConnection)
{
    HostSide host;
    ASSERT_TRUE(host.Start());
    ClientSide one, two;
    ASSERT_TRUE(one.Connect(host.server.GetPort()));
    const int32_t idOne = host.AcceptOne();
    ASSERT_TRUE(two.Connect(host.server.GetPort()));
    const int32_t idTwo = host.AcceptOne();
    // Client id 0 addresses every client in Send, so a connection must never get it as its own id.
    ASSERT_NE(idTwo, 0);

    // To one client: 3 frames of 40 bytes; to both: 2 of 8 bytes.
    const auto p40 = Pattern(40, 1), p8 = Pattern(8, 2);
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(host.server.Send(1, kMsg, p40.data(), 40, idOne), 1);
    for (int i = 0; i < 2; ++i)
        ASSERT_EQ(host.server.Send(1, kMsg, p8.data(), 8, 0), 2);
    // From client one: 4 frames of 8 bytes.
    for (int i = 0; i < 4; ++i)
        ASSERT_EQ(one.scene.Send(0, kMsg, p8.data(), 8), 20);
    // Client one gets the 3 frames meant for it and the 2 for both, 5 in all; client two gets only
    // the 2. The counters are read once everything has arrived on both sides, otherwise the
    // receiving side's numbers would still be growing.
    ASSERT_TRUE(PumpUntil([&] { return one.lobby.Of(kMsg).size() == 5 && two.lobby.Of(kMsg).size() == 2; },
                          [&] { one.Pump(); two.Pump(); }));
    ASSERT_TRUE(PumpUntil([&] { return host.lobby.Of(kMsg).size() == 4; }, [&] { host.Pump(); }));

    const dcStreamCounters a = host.server.ClientCounters(idOne);
    EXPECT_EQ(a.framesSent, 5);
    // 3 * 52 + 2 * 20 = 196 bytes: a record sent to all counts in full on each connection it goes
    // to.
    EXPECT_EQ(a.bytesSent, 3 * 52 + 2 * 20);
    EXPECT_EQ(a.framesReceived, 4);
    EXPECT_EQ(a.bytesReceived, 4 * 20);
    const dcStreamCounters b = host.server.ClientCounters(idTwo);
    EXPECT_EQ(b.framesSent, 2);
    EXPECT_EQ(b.bytesSent, 2 * 20);
    EXPECT_EQ(b.framesReceived, 0);
    // The clients' own see the same from their side.
    EXPECT_EQ(one.transport.Counters().framesReceived, 5);
    EXPECT_EQ(one.transport.Counters().bytesReceived, 3 * 52 + 2 * 20);
    EXPECT_EQ(one.transport.Counters().framesSent, 4);
    EXPECT_EQ(one.transport.Counters().bytesSent, 4 * 20);
    EXPECT_EQ(host.server.ClientCounters(12345).bytesSent, 0) << "no such client";

    // Client one leaves: the host's totals keep what went over its connection.
    one.transport.Close();
    ASSERT_TRUE(PumpUntil([&] { return !host.lobby.Of(dcMsgDisconnectMessage).empty(); }, [&] { host.Pump(); }));
    // The counters by client id end with the connection and read as zero, just as for an id that
    // never existed. Only the totals still hold its share.
    EXPECT_EQ(host.server.ClientCounters(idOne).framesSent, 0);
    const dcStreamCounters all = host.server.Counters();
    // 5 frames to client one and 2 to client two. In bytes that is 3 * 52 + 4 * 20 = 236, since
    // each of the two records to both clients went out twice.
    EXPECT_EQ(all.framesSent, 7);
    EXPECT_EQ(all.bytesSent, 3 * 52 + 4 * 20);
    EXPECT_EQ(all.framesReceived, 4);
    EXPECT_EQ(all.bytesReceived, 4 * 20);
    // A restarted server counts from nothing.
    ASSERT_TRUE(host.Start());
    EXPECT_EQ(host.server.Counters().framesSent, 0);
}

// Here the server has handed out ids before the new scene knows of it. Setting the transport must
// move the scene's counter past the ids in use, or its first entity would get 3, the id of a
// connected client.
TEST(NetTransport, SceneTakingOverARunningServerSkipsItsClientIds)
{
    HostSide host;
    ASSERT_TRUE(host.Start());
    osSocket a = RawConnect(host.server.GetPort());
    osSocket b = RawConnect(host.server.GetPort());
    // With no entities added, the first client gets 3, the same number the first entity gets in
    // other tests: one counter serves both.
    ASSERT_EQ(host.AcceptOne(), 3);
    ASSERT_EQ(host.AcceptOne(), 4);
    Probe lobby, entity;
    dcServerScene fresh;
    fresh.SetDefaultReceiver(&lobby);
    fresh.SetTransport(&host.server);
    ASSERT_TRUE(fresh.Add(&entity));
    // Client ids and entity ids still never coincide.
    EXPECT_EQ(entity.GetInstanceId(), 5);
    osSocket c = RawConnect(host.server.GetPort());
    // The host object is still what pumps the server, but the event now goes to the new scene's
    // default receiver, because the server reports to the scene that took it over last.
    ASSERT_TRUE(PumpUntil([&] { return !lobby.Of(dcMsgConnectMessage).empty(); }, [&] { host.Pump(); }));
    EXPECT_EQ(lobby.Of(dcMsgConnectMessage)[0].extra, 6);
    fresh.Remove(&entity);
    for (osSocket s : {a, b, c})
        osCloseSocket(s);
}

// TCP carries a stream without record borders, so the host has to rebuild frames from whatever a
// read returns. Splits inside the header, inside the payload and before the last byte are each
// forced, then several frames are joined in one write.
TEST(NetTransport, HostDeliversFramesSplitAndJoinedAcrossReads)
{
    HostSide host;
    ASSERT_TRUE(host.Start());
    ASSERT_TRUE(host.scene.Add(&host.entityA));
    osSocket raw = RawConnect(host.server.GetPort());
    const int32_t id = host.AcceptOne();
    ASSERT_NE(id, 0);
    auto pump = [&] { host.Pump(); };

    // One frame in pieces: the header as 5 + 7 bytes, then the payload less
    // its last byte, then the last byte.
    const auto f1 = Frame(3, kMsg, Pattern(20, 9));
    SendAll(raw, f1.data(), 5);
    // The host must read these five bytes before the next piece is written. Without the pumping in
    // between, the pieces could join up in the socket and arrive as one whole frame.
    PumpIdle(pump);
    SendAll(raw, f1.data() + 5, 7);
    PumpIdle(pump);
    // PendingBytes counts what waits to go out to the client, so half a frame that has come in
    // does not show here.
    EXPECT_EQ(host.server.PendingBytes(id), 0);
    // The frame has 20 + 12 = 32 bytes. After the 12 of the header this sends 32 - 13 = 19, which
    // leaves exactly one byte missing.
    SendAll(raw, f1.data() + 12, f1.size() - 13);
    PumpIdle(pump);
    EXPECT_TRUE(host.entityA.Of(kMsg).empty());
    SendAll(raw, f1.data() + f1.size() - 1, 1);
    ASSERT_TRUE(PumpUntil([&] { return host.entityA.Of(kMsg).size() == 1; }, pump));
    EXPECT_EQ(host.entityA.Of(kMsg)[0].bytes, Pattern(20, 9));
    EXPECT_EQ(host.entityA.Of(kMsg)[0].extra, id);

    // Two whole frames, an empty one and the start of a fourth in one write.
    std::vector<uint8_t> joined;
    const auto f2 = Frame(3, kOther, Pattern(33, 2));
    const auto f3 = Frame(0, kMsg, {});
    const auto f4 = Frame(3, kMsg, Pattern(100, 4));
    joined.insert(joined.end(), f2.begin(), f2.end());
    joined.insert(joined.end(), f3.begin(), f3.end());
    // Only 4 bytes of the fourth frame go along, less than a header, so its length cannot be known
    // yet. The write is 45 + 12 + 4 = 61 bytes long.
    joined.insert(joined.end(), f4.begin(), f4.begin() + 4);
    SendAll(raw, joined);
    ASSERT_TRUE(PumpUntil([&] { return host.lobby.Of(kMsg).size() == 1; }, pump));
    // No waiting is needed for this one: it stood before the empty frame in the stream, and that
    // frame has already been delivered.
    ASSERT_EQ(host.entityA.Of(kOther).size(), 1u);
    EXPECT_EQ(host.entityA.Of(kOther)[0].bytes, Pattern(33, 2));
    EXPECT_EQ(host.lobby.Of(kMsg)[0].size, 0);
    PumpIdle(pump);
    // Still only the frame from the first part of the test; the four bytes of the next one must
    // wait without being delivered or lost.
    EXPECT_EQ(host.entityA.Of(kMsg).size(), 1u);
    SendAll(raw, f4.data() + 4, f4.size() - 4);
    ASSERT_TRUE(PumpUntil([&] { return host.entityA.Of(kMsg).size() == 2; }, pump));
    EXPECT_EQ(host.entityA.Of(kMsg)[1].bytes, Pattern(100, 4));

    // A frame of the largest size fits the buffer exactly.
    const auto big = Frame(3, kOther, Pattern(dcNetHeader::kMaxPayload, 5));
    SendAll(raw, big);
    ASSERT_TRUE(PumpUntil([&] { return host.entityA.Of(kOther).size() == 2; }, pump));
    EXPECT_EQ(host.entityA.Of(kOther)[1].bytes, Pattern(dcNetHeader::kMaxPayload, 5));
    EXPECT_EQ(host.server.ConnectionCount(), 1);
    osCloseSocket(raw);
}

// The mirror of the host test, with a bare listening socket as the host. The client's rules differ
// in two points: target 1 is its default receiver, and the extra value is 0.
TEST(NetTransport, ClientDeliversFramesSplitAndJoinedAcrossReads)
{
    RawListener listener;
    ClientSide client;
    ASSERT_TRUE(client.scene.Add(&client.entity));
    ASSERT_TRUE(client.Connect(listener.port));
    osSocket raw = osAccept(listener.socket, nullptr);
    ASSERT_NE(raw, osInvalidSocket);
    auto pump = [&] { client.Pump(); };

    // An empty record is a 12-byte frame whose length field says 12.
    EXPECT_EQ(client.transport.Send(0, kMsg, nullptr, 0), 12);
    // The buffer is larger than the 12 bytes expected, so that any surplus byte in the same read
    // would show in the count.
    uint8_t got[16];
    int32_t n = osReceive(raw, got, sizeof(got));
    ASSERT_EQ(n, 12);
    dcNetHeader h = dcNetHeader::Read(got);
    EXPECT_EQ(h.target, 0);
    EXPECT_EQ(h.messageId, kMsg);
    EXPECT_EQ(h.length, 12);

    const auto f1 = Frame(1, kMsg, Pattern(30, 3));
    SendAll(raw, f1.data(), 5);
    PumpIdle(pump);
    SendAll(raw, f1.data() + 5, 7);
    PumpIdle(pump);
    // 5 + 7 bytes are held: the header is complete and the payload is not. A frame is handed on
    // only when it is whole, so the lobby has nothing yet.
    EXPECT_EQ(client.transport.FillCount(), 12);
    EXPECT_TRUE(client.lobby.Of(kMsg).empty());
    SendAll(raw, f1.data() + 12, f1.size() - 12);
    ASSERT_TRUE(PumpUntil([&] { return client.lobby.Of(kMsg).size() == 1; }, pump));
    EXPECT_EQ(client.lobby.Of(kMsg)[0].bytes, Pattern(30, 3));
    EXPECT_EQ(client.lobby.Of(kMsg)[0].extra, 0);

    // Joined: to entity 3, to 0 (dropped on a client), to 3 again.
    std::vector<uint8_t> joined;
    for (const auto& f : {Frame(3, kMsg, Pattern(4, 1)), Frame(0, kMsg, Pattern(4, 2)), Frame(3, kMsg, Pattern(4, 3))})
        joined.insert(joined.end(), f.begin(), f.end());
    SendAll(raw, joined);
    // The second record to entity 3 stands behind the one to target 0, so once it has come the
    // middle one has been dealt with. Dropping it must not disturb the frame that follows.
    ASSERT_TRUE(PumpUntil([&] { return client.entity.Of(kMsg).size() == 2; }, pump));
    EXPECT_EQ(client.entity.Of(kMsg)[0].bytes, Pattern(4, 1));
    EXPECT_EQ(client.entity.Of(kMsg)[1].bytes, Pattern(4, 3));
    EXPECT_EQ(client.lobby.Of(kMsg).size(), 1u);

    // The host going away closes the client's side; nothing is delivered.
    const size_t before = client.lobby.got.size() + client.entity.got.size();
    osCloseSocket(raw);
    ASSERT_TRUE(PumpUntil([&] { return !client.transport.IsConnected(); }, pump));
    EXPECT_EQ(client.lobby.got.size() + client.entity.got.size(), before);
    // On a closed connection a client's Send gives -1, which no frame can give, since even an
    // empty record counts 12 bytes.
    EXPECT_EQ(client.transport.Send(0, kMsg, nullptr, 0), -1);
}

// 20 bytes of a 62-byte frame are left over when the client connects elsewhere. Were they kept,
// the first 42 bytes of the new connection would complete the old frame, header bytes would end up
// in its payload, and all that follows would be read from the wrong place.
TEST(NetTransport, ReconnectForgetsBytesOfTheOldConnection)
{
    RawListener first, second;
    ClientSide client;
    ASSERT_TRUE(client.Connect(first.port));
    osSocket a = osAccept(first.socket, nullptr);
    const auto f = Frame(1, kMsg, Pattern(50, 6));
    SendAll(a, f.data(), 20);
    ASSERT_TRUE(PumpUntil([&] { return client.transport.FillCount() == 20; }, [&] { client.Pump(); }));

    // Connect is called while the old connection is still open. It replaces that connection, so no
    // Close is needed first.
    ASSERT_TRUE(client.Connect(second.port));
    osSocket b = osAccept(second.socket, nullptr);
    SendAll(b, f);
    ASSERT_TRUE(PumpUntil([&] { return client.lobby.Of(kMsg).size() == 1; }, [&] { client.Pump(); }));
    EXPECT_EQ(client.lobby.Of(kMsg)[0].bytes, Pattern(50, 6));
    osCloseSocket(a);
    osCloseSocket(b);
}

// The parameter is the length written into a frame's header. Both tests below run once for each
// value in the list that follows them.
class NetBadLength : public ::testing::TestWithParam<int32_t> {};

TEST_P(NetBadLength, HostDropsTheConnection)
{
    HostSide host;
    ASSERT_TRUE(host.Start());
    osSocket raw = RawConnect(host.server.GetPort());
    const int32_t id = host.AcceptOne();
    // A valid frame goes in front of the bad one in the same write. It must still be delivered:
    // the bad length ends the connection from that point on and does not undo what came before.
    auto good = Frame(0, kOther, Pattern(8, 1));
    uint8_t bad[dcNetHeader::kSize + 8] = {};
    // The header is written by hand because the length must disagree with the bytes that follow.
    // Once a length cannot be trusted, the start of the next frame cannot be found either, so the
    // connection has to end.
    dcNetHeader{0, kMsg, GetParam()}.Write(bad);
    good.insert(good.end(), bad, bad + sizeof(bad));
    fixtures::LogCapture log;
    SendAll(raw, good);
    ASSERT_TRUE(PumpUntil([&] { return !host.lobby.Of(dcMsgDisconnectMessage).empty(); }, [&] { host.Pump(); }));
    EXPECT_EQ(host.lobby.Of(kOther).size(), 1u);
    EXPECT_TRUE(host.lobby.Of(kMsg).empty());
    EXPECT_EQ(host.lobby.Of(dcMsgDisconnectMessage)[0].extra, id);
    EXPECT_EQ(host.server.ConnectionCount(), 0);
    EXPECT_TRUE(log.Contains(dcFormat("dcSocketServer: Bad frame length from client %d, connection dropped", id).c_str()));
    // The peer sees its connection end.
    uint8_t byte;
    // In blocking mode the receive waits for the close to arrive. A non-blocking one could return
    // a negative value just because nothing had come yet, and the check would pass for the wrong
    // reason.
    osSetNonBlocking(raw, false);
    EXPECT_LE(osReceive(raw, &byte, 1), 0);
    osCloseSocket(raw);
}

TEST_P(NetBadLength, ClientDropsTheConnection)
{
    RawListener listener;
    ClientSide client;
    ASSERT_TRUE(client.Connect(listener.port));
    osSocket raw = osAccept(listener.socket, nullptr);
    // Only a header is sent, with no payload behind it. The client has to judge the length as soon
    // as the header is complete; waiting for more bytes would leave it connected.
    uint8_t bad[dcNetHeader::kSize] = {};
    dcNetHeader{1, kMsg, GetParam()}.Write(bad);
    SendAll(raw, bad, sizeof(bad));
    ASSERT_TRUE(PumpUntil([&] { return !client.transport.IsConnected(); }, [&] { client.Pump(); }));
    EXPECT_TRUE(client.lobby.Of(kMsg).empty());
    osCloseSocket(raw);
}

// A length counts the header, so 12 is the smallest valid one and 11 lies just below it. One more
// than the largest frame lies just above the range. The negative values and INT_MAX catch a check
// that looks at one bound only or overflows in its arithmetic.
INSTANTIATE_TEST_SUITE_P(Lengths, NetBadLength,
                         ::testing::Values(0, 11, -1, INT_MIN, dcNetHeader::kMaxFrame + 1, INT_MAX));

// Size is checked before a byte goes out. A refusal therefore leaves the stream whole, and the
// connection can be used straight away.
TEST(NetTransport, RecordTooLargeForAFrameIsRefused)
{
    HostSide host;
    ASSERT_TRUE(host.Start());
    ClientSide client;
    ASSERT_TRUE(client.Connect(host.server.GetPort()));
    const int32_t id = host.AcceptOne();
    std::vector<uint8_t> big(dcNetHeader::kMaxPayload + 1);
    fixtures::LogCapture log;
    EXPECT_EQ(client.transport.Send(0, kMsg, big.data(), static_cast<int32_t>(big.size())), -1);
    // A negative size is refused as well, before it can be turned into a length or a count of
    // bytes to copy.
    EXPECT_EQ(client.transport.Send(0, kMsg, big.data(), -1), -1);
    // The same refusal looks different on the host: its Send counts the clients reached, so it
    // gives 0 where a client's gives -1. Each of the three refusals writes one line to the log.
    EXPECT_EQ(host.server.Send(1, kMsg, big.data(), static_cast<int32_t>(big.size()), id), 0);
    EXPECT_EQ(log.Lines().size(), 3u);
    // Both ends stay connected and framed.
    EXPECT_EQ(client.transport.Send(0, kOther, big.data(), 4), 16);
    ASSERT_TRUE(PumpUntil([&] { return host.lobby.Of(kOther).size() == 1; }, [&] { host.Pump(); }));
    EXPECT_EQ(host.server.ConnectionCount(), 1);
}

// Reads frames off a raw socket, checking each against Frame(3, kMsg,
// Pattern(size, index)); pumps `pump` while waiting.
void ExpectFrames(osSocket raw, int32_t count, int32_t size, const std::function<void()>& pump)
{
    // The read loop has to come back when the socket is empty, so that the other end can be pumped
    // and send more. A blocking read would wait for bytes which this same thread has yet to send.
    osSetNonBlocking(raw, true);
    std::vector<uint8_t> all;
    const size_t want = static_cast<size_t>(count) * static_cast<size_t>(size + dcNetHeader::kSize);
    std::vector<uint8_t> chunk(1 << 16);
    ASSERT_TRUE(PumpUntil([&] {
        int32_t n;
        while ((n = osReceive(raw, chunk.data(), static_cast<int32_t>(chunk.size()))) > 0)
            all.insert(all.end(), chunk.begin(), chunk.begin() + n);
        return all.size() >= want;
    }, pump));
    // The exact size matters as well as the content: a frame sent twice or a part repeated would
    // leave more bytes than wanted. A failed ASSERT returns from this helper only, and the calling
    // test goes on.
    ASSERT_EQ(all.size(), want);
    for (int32_t i = 0; i < count; ++i) {
        const uint8_t* f = all.data() + static_cast<size_t>(i) * static_cast<size_t>(size + dcNetHeader::kSize);
        dcNetHeader h = dcNetHeader::Read(f);
        ASSERT_EQ(h.length, size + dcNetHeader::kSize) << "frame " << i;
        ASSERT_EQ(h.target, 3);
        // The frame's index seeds its pattern, so a lost or swapped frame is found and not just a
        // damaged one. Callers send at most 202 frames, which fits a byte without repeating.
        const auto p = Pattern(size, static_cast<uint8_t>(i));
        ASSERT_EQ(0, std::memcmp(f + dcNetHeader::kSize, p.data(), p.size())) << "frame " << i;
    }
}

// Nobody reads the raw socket while the loop runs, so the buffers between the two ends fill up
// until the host has to hold bytes back. They must then go out in order, starting in the middle of
// a frame.
TEST(NetTransport, HostKeepsWhatASendCouldNotTakeForTheNextUpdate)
{
    HostSide host;
    ASSERT_TRUE(host.Start());
    osSocket raw = RawConnect(host.server.GetPort(), 4096);
    const int32_t id = host.AcceptOne();
    const int32_t size = 60000;
    int32_t sent = 0;
    // Until the socket refuses part of a frame, then two more behind it.
    while (host.server.PendingBytes(id) == 0 && sent < 200) {
        // Send still returns 1 when the socket takes only part of the frame: the rest is queued,
        // and the record counts as sent.
        ASSERT_EQ(host.server.Send(3, kMsg, Pattern(size, static_cast<uint8_t>(sent)).data(), size, id), 1);
        ++sent;
    }
    ASSERT_GT(host.server.PendingBytes(id), 0);
    // These two must line up behind the unfinished frame. Written straight to the socket as soon
    // as it had room, they would land in the middle of that frame.
    for (int i = 0; i < 2; ++i, ++sent)
        ASSERT_EQ(host.server.Send(3, kMsg, Pattern(size, static_cast<uint8_t>(sent)).data(), size, id), 1);
    // Reading makes room in the socket and pumping the host fills it again from the queue. Both
    // happen in turn in this one thread.
    ExpectFrames(raw, sent, size, [&] { host.Pump(); });
    EXPECT_EQ(host.server.PendingBytes(id), 0);
    EXPECT_TRUE(host.lobby.Of(dcMsgDisconnectMessage).empty());
    osCloseSocket(raw);
}

TEST(NetTransport, ClientKeepsWhatASendCouldNotTakeForTheNextUpdate)
{
    RawListener listener;
    // This is set on the listening socket before the client connects, because an accepted socket
    // takes its buffer size over from the listener.
    osSetReceiveBufferSize(listener.socket, 4096);
    ClientSide client;
    ASSERT_TRUE(client.Connect(listener.port));
    osSocket raw = osAccept(listener.socket, nullptr);
    const int32_t size = 60000;
    int32_t sent = 0;
    while (client.transport.PendingBytes() == 0 && sent < 200) {
        // The full 60012 bytes are reported even if some of them still wait in the client's queue.
        ASSERT_EQ(client.transport.Send(3, kMsg, Pattern(size, static_cast<uint8_t>(sent)).data(), size), size + 12);
        ++sent;
    }
    ASSERT_GT(client.transport.PendingBytes(), 0);
    ASSERT_EQ(client.transport.Send(3, kMsg, Pattern(size, static_cast<uint8_t>(sent)).data(), size), size + 12);
    ++sent;
    // Waiting bytes move on even while the caller receives nothing.
    ExpectFrames(raw, sent, size, [&] { client.transport.Update(0.016f, false); });
    EXPECT_EQ(client.transport.PendingBytes(), 0);
    osCloseSocket(raw);
}

// Shows that one update reads a bounded amount. A reader that went on until the socket was empty
// could be held for as long as a fast peer keeps sending.
TEST(NetTransport, AFloodIsReadOverSeveralUpdatesSoNoneHoldsUpItsFrame)
{
    HostSide host;
    ASSERT_TRUE(host.Start());
    ASSERT_TRUE(host.scene.Add(&host.entityA));
    osSocket raw = RawConnect(host.server.GetPort());
    ASSERT_NE(host.AcceptOne(), 0);
    // 100,000 numbered records of 20 bytes (2 MB) from a peer of its own.
    constexpr int32_t kRecords = 100000;
    std::vector<uint8_t> flood;
    for (int32_t i = 0; i < kRecords; ++i) {
        std::vector<uint8_t> payload(8);
        // The record's number is the first int of an 8-byte payload, which makes a 20-byte frame.
        // The numbers prove at the end that stopping and resuming neither lost nor swapped a
        // record.
        dcNetWriteInt(payload.data(), i);
        const auto f = Frame(host.entityA.GetInstanceId(), kMsg, payload);
        flood.insert(flood.end(), f.begin(), f.end());
    }
    // Written by the peer's thread and read by the test's thread while it waits, hence atomic.
    std::atomic<size_t> sent{0};
    // The peer needs a thread of its own: 2 MB can be more than the sockets hold, and a send that
    // waits for room would stop the thread that has to pump the host.
    std::thread peer([&] {
        while (sent < flood.size()) {
            const size_t piece = std::min<size_t>(flood.size() - sent, 65536);
            const int32_t n = osSend(raw, flood.data() + sent, static_cast<int32_t>(piece));
            if (n <= 0)
                return;
            sent += static_cast<size_t>(n);
        }
    });
    // Each update comes once the peer has sent all or the socket holds what
    // it can, so that as much as possible waits for it.
    const auto waitForThePeer = [&] {
        size_t last = sent;
        // Ends when all has been sent, or after about 50 ms without progress, which is taken to
        // mean that the socket is full. Any progress starts the count again.
        for (int32_t still = 0; sent < flood.size() && still < 50; ++still) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            if (sent != last) {
                last = sent;
                still = 0;
            }
        }
    };
    // The most records one update may deliver: what a pass may read, plus up to one frame whose
    // bytes were already waiting in the buffer from the pass before, divided by the 20 bytes of a
    // record.
    const size_t most = (dcSocketStream::kMaxBytesPerPass + dcNetHeader::kMaxFrame) / 20;
    size_t delivered = 0;
    int32_t updates = 0;
    // The bound on updates makes a stalled transfer end in a failed check instead of an endless
    // loop.
    for (; delivered < static_cast<size_t>(kRecords) && updates < 10000; ++updates) {
        waitForThePeer();
        host.Pump();
        const size_t now = host.entityA.Of(kMsg).size();
        EXPECT_LE(now - delivered, most) << "update " << updates;
        delivered = now;
    }
    // The thread is joined before the next ASSERT. That one returns from the test when it fails,
    // and destroying a thread that is still joinable ends the whole program.
    peer.join();
    ASSERT_EQ(delivered, static_cast<size_t>(kRecords));
    // The lower bound from the other side: 2,000,000 bytes cannot come in with fewer updates than
    // that number divided by the limit of one pass.
    EXPECT_GE(updates, kRecords * 20 / dcSocketStream::kMaxBytesPerPass);
    const auto got = host.entityA.Of(kMsg);
    for (int32_t i = 0; i < kRecords; ++i)
        if (dcNetReadInt(got[static_cast<size_t>(i)].bytes.data()) != i)
            FAIL() << "record " << i << " out of order";
    osCloseSocket(raw);
}

// A queue for a client that takes nothing must not grow without end. No update runs in this test,
// so both the drop and its report have to come out of Send itself.
TEST(NetTransport, HostDropsAClientThatStoppedReading)
{
    HostSide host;
    ASSERT_TRUE(host.Start());
    osSocket raw = RawConnect(host.server.GetPort(), 4096);
    const int32_t id = host.AcceptOne();
    const auto p = Pattern(60000, 1);
    fixtures::LogCapture log;
    int32_t sends = 0;
    // The loop ends with the disconnect event; the 1000 sends, about 60 MB, are only there to stop
    // it should that event never come.
    while (host.lobby.Of(dcMsgDisconnectMessage).empty() && sends < 1000) {
        host.server.Send(3, kMsg, p.data(), 60000, 0);
        ++sends;
    }
    ASSERT_EQ(host.lobby.Of(dcMsgDisconnectMessage).size(), 1u);
    EXPECT_EQ(host.lobby.Of(dcMsgDisconnectMessage)[0].extra, id);
    EXPECT_EQ(host.server.ConnectionCount(), 0);
    EXPECT_TRUE(log.Contains(dcFormat("dcSocketServer: Client %d is not reading, connection dropped", id).c_str()));
    osCloseSocket(raw);
}

TEST(NetTransport, PeerGoneWithBytesWaitingIsNotTakenForASlowReader)
{
    // Bytes wait in the host's queue, then the peer vanishes: the next send
    // finds the connection gone and says so, not that the peer is slow.
    HostSide host;
    ASSERT_TRUE(host.Start());
    osSocket raw = RawConnect(host.server.GetPort(), 4096);
    const int32_t id = host.AcceptOne();
    const auto p = Pattern(60000, 1);
    for (int i = 0; i < 200 && host.server.PendingBytes(id) == 0; ++i)
        ASSERT_EQ(host.server.Send(3, kMsg, p.data(), 60000, id), 1);
    ASSERT_GT(host.server.PendingBytes(id), 0);
    // The connection ends with a reset, not an orderly close, so the host's next write fails
    // instead of being accepted for a while.
    osResetSocket(raw);
    fixtures::LogCapture log;
    // The broken connection has to be noticed before the length of the queue is judged. The return
    // value is 0, and the event is there at once, without an update in between.
    EXPECT_EQ(host.server.Send(3, kMsg, p.data(), 60000, id), 0);
    ASSERT_EQ(host.lobby.Of(dcMsgDisconnectMessage).size(), 1u);
    EXPECT_EQ(host.lobby.Of(dcMsgDisconnectMessage)[0].extra, id);
    EXPECT_FALSE(log.Contains(dcFormat("dcSocketServer: Client %d is not reading, connection dropped", id).c_str()));

    // The same on a client whose host vanishes.
    RawListener listener;
    osSetReceiveBufferSize(listener.socket, 4096);
    ClientSide client;
    ASSERT_TRUE(client.Connect(listener.port));
    osSocket hostEnd = osAccept(listener.socket, nullptr);
    for (int i = 0; i < 200 && client.transport.PendingBytes() == 0; ++i)
        ASSERT_EQ(client.transport.Send(3, kMsg, p.data(), 60000), 60012);
    ASSERT_GT(client.transport.PendingBytes(), 0);
    osResetSocket(hostEnd);
    // A client has no event to give its scene, so the -1 is how the caller learns of the loss. The
    // log capture from the host's half is still active and covers this half too.
    EXPECT_EQ(client.transport.Send(3, kMsg, p.data(), 60000), -1);
    EXPECT_FALSE(log.Contains("dcSocketClient: Host is not reading, record dropped"));
    // The state is asked for only after a pump: what is required is that the client counts as
    // unconnected by the end of its next update.
    client.Pump();
    EXPECT_FALSE(client.transport.IsConnected());
}

// Losing one client in the middle of a send to all removes it from the list that the send is going
// through. The client behind it must be neither skipped nor served twice.
TEST(NetTransport, FailedSendToAllReportsOnlyTheBrokenClient)
{
    HostSide host;
    ASSERT_TRUE(host.Start());
    osSocket raw[3];
    int32_t ids[3];
    for (int i = 0; i < 3; ++i) {
        raw[i] = RawConnect(host.server.GetPort());
        ids[i] = host.AcceptOne();
    }
    // The second peer vanishes with a reset; no update runs before the send.
    osResetSocket(raw[1]);
    // Seed 0 matches what ExpectFrames wants of the frame with index 0, so the two remaining peers
    // can be checked with it below.
    const auto p = Pattern(40, 0);
    // Two of three clients are reached. The remaining ones keep their order, so the third moves up
    // to index 1.
    EXPECT_EQ(host.server.Send(3, kMsg, p.data(), 40, 0), 2);
    auto gone = host.lobby.Of(dcMsgDisconnectMessage);
    ASSERT_EQ(gone.size(), 1u);
    EXPECT_EQ(gone[0].extra, ids[1]);
    ASSERT_EQ(host.server.ConnectionCount(), 2);
    EXPECT_EQ(host.server.ClientIdAt(0), ids[0]);
    EXPECT_EQ(host.server.ClientIdAt(1), ids[2]);
    ExpectFrames(raw[0], 1, 40, [&] { host.Pump(); });
    ExpectFrames(raw[2], 1, 40, [&] { host.Pump(); });

    // A client id that is not connected: nothing sent, nothing reported.
    EXPECT_EQ(host.server.Send(3, kMsg, p.data(), 40, ids[1]), 0);
    EXPECT_EQ(host.server.Send(3, kMsg, p.data(), 40, 999), 0);
    EXPECT_EQ(host.lobby.Of(dcMsgDisconnectMessage).size(), 1u);

    // A reset noticed by the receive pass is reported the same way.
    osResetSocket(raw[2]);
    ASSERT_TRUE(PumpUntil([&] { return host.lobby.Of(dcMsgDisconnectMessage).size() == 2; }, [&] { host.Pump(); }));
    EXPECT_EQ(host.lobby.Of(dcMsgDisconnectMessage)[1].extra, ids[2]);
    EXPECT_EQ(host.server.ConnectionCount(), 1);
    osCloseSocket(raw[0]);
}

// Receivers run in the middle of the transport's own update and may change it there: close it,
// stop it or send through it. After each delivery the transport has to look again at what is left
// before it goes on.
TEST(NetTransport, HandlersMayCloseTheTransportTheyAreCalledFrom)
{
    // A client whose default receiver closes the connection on the first of
    // two frames read together: the second is not delivered.
    RawListener listener;
    ClientSide client;
    ASSERT_TRUE(client.Connect(listener.port));
    osSocket raw = osAccept(listener.socket, nullptr);
    // The hook runs inside the delivery of the first frame, while the second already lies in the
    // client's buffer. Close must also make the loop over that buffer end.
    client.lobby.after = [&](const Received&) { client.transport.Close(); };
    auto both = Frame(1, kMsg, Pattern(10, 1));
    const auto second = Frame(1, kMsg, Pattern(10, 2));
    both.insert(both.end(), second.begin(), second.end());
    SendAll(raw, both);
    ASSERT_TRUE(PumpUntil([&] { return !client.lobby.got.empty(); }, [&] { client.Pump(); }));
    PumpIdle([&] { client.Pump(); });
    EXPECT_EQ(client.lobby.got.size(), 1u);
    EXPECT_FALSE(client.transport.IsConnected());
    osCloseSocket(raw);

    // A host whose handler stops the server, and one whose handler sends to
    // every client while the sender's own connection is broken.
    HostSide host;
    ASSERT_TRUE(host.Start());
    osSocket a = RawConnect(host.server.GetPort());
    host.AcceptOne();
    osSocket b = RawConnect(host.server.GetPort());
    const int32_t idB = host.AcceptOne();
    // On kMsg the sender's socket is reset and the host sends to all, so Send removes the very
    // connection whose frame is being delivered. The disconnect event then enters this handler
    // again from inside Send and matches neither branch. The kOther record goes out to clients
    // only, so it does not trigger the Stop branch.
    host.lobby.after = [&](const Received& r) {
        if (r.id == kMsg) {
            osResetSocket(b);
            b = osInvalidSocket;
            host.server.Send(1, kOther, nullptr, 0, 0);
        } else if (r.id == kOther) {
            host.server.Stop();
        }
    };
    SendAll(b, Frame(0, kMsg, Pattern(10, 1)));
    ASSERT_TRUE(PumpUntil([&] { return !host.lobby.Of(dcMsgDisconnectMessage).empty(); }, [&] { host.Pump(); }));
    EXPECT_EQ(host.lobby.Of(dcMsgDisconnectMessage)[0].extra, idB);
    // Only b is gone; the client that connected before it was not touched by the nested removal.
    EXPECT_EQ(host.server.ConnectionCount(), 1);
    // An empty record is enough to reach the second branch, which stops the server while it is
    // still delivering this frame.
    SendAll(a, Frame(0, kOther, {}));
    ASSERT_TRUE(PumpUntil([&] { return !host.lobby.Of(kOther).empty(); }, [&] { host.Pump(); }));
    EXPECT_FALSE(host.server.IsRunning());
    EXPECT_EQ(host.server.ConnectionCount(), 0);
    // Stop reports nothing.
    EXPECT_EQ(host.lobby.Of(dcMsgDisconnectMessage).size(), 1u);
    osCloseSocket(a);
}

// Failures to resolve, connect or listen are ordinary results here, told by a false return, and
// the object stays usable: the same client connects successfully further down.
TEST(NetTransport, ConnectAndStartFailuresComeBackAsFalse)
{
    ClientSide client;
    EXPECT_FALSE(client.transport.Connect("", 1));
    {
        // A port nobody listens on: refused at once.
        RawListener closed;
        int32_t port = closed.port;
        osCloseSocket(closed.socket);
        closed.socket = osInvalidSocket;
        // The port was free a moment ago and its listener has been closed, so this tests a refused
        // connection and not a wrong address.
        EXPECT_FALSE(client.transport.Connect("127.0.0.1", port));
    }
    EXPECT_FALSE(client.transport.IsConnected());
    EXPECT_EQ(client.transport.GetSocket(), osInvalidSocket);

    dcSocketServer server;
    EXPECT_FALSE(server.Start("not an address", 0, false));
    EXPECT_FALSE(server.IsRunning());
    // The same port twice on one address: the second listen socket fails.
    ASSERT_TRUE(server.Start("127.0.0.1", 0, false));
    dcSocketServer second;
    // Port 0 lets the system choose a free port, so the real number has to be asked from the first
    // server.
    EXPECT_FALSE(second.Start("127.0.0.1", server.GetPort(), false));
    EXPECT_FALSE(second.IsRunning());

    // The loopback name resolves, as the host's own client uses it.
    HostSide host;
    ASSERT_TRUE(host.Start());
    ASSERT_TRUE(client.transport.Connect("localhost", host.server.GetPort()));
    EXPECT_NE(host.AcceptOne(), 0);
    // A name that does not resolve changes nothing.
    EXPECT_FALSE(client.transport.Connect("", host.server.GetPort()));
    EXPECT_TRUE(client.transport.IsConnected());
}

// Ids a peer must never reach: the transport's events, the scene's own
// messages, and messages whose payload holds pointers of this process.
std::vector<int32_t> ForgedIds()
{
    // Message ids are hashes of names, so a peer can work out any of them. The last name is one
    // that is not registered as a network record, which shows that unknown ids are refused as well
    // as the program's own.
    return {dcMsgConnectMessage,      dcMsgDisconnectMessage,         dcMsgServerMessage,
            dcMsgSceneAdd,            dcMsgSceneDel,                  dcHashName("dcSerializeLoad"),
            dcHashName("dcContact"),  dcHashName("dcCollisionCull"),  dcHashName("dcPhysicsForce"),
            dcHashName("dcNetTestNeverAccepted")};
}

// A frame whose payload is an int32 (a client id) padded with bytes that
// would read as pointers.
std::vector<uint8_t> Forged(int32_t target, int32_t messageId, int32_t value)
{
    // The payload has the size of the struct that a handler of dcServerMessage would look for, so
    // a check of the size alone would let it through. The first four bytes then become the given
    // value.
    std::vector<uint8_t> payload(sizeof(dcServerInfo), 0xAB);
    dcNetWriteInt(payload.data(), value);
    return Frame(target, messageId, payload);
}

// Messages inside the program and records from the network reach the same receivers by the same
// kind of id. What a peer sends is therefore checked against the accepted records before it is
// delivered.
TEST(NetTransport, HostDeliversOnlyRecordsAClientMaySend)
{
    HostSide host;
    ASSERT_TRUE(host.Start());
    ASSERT_TRUE(host.scene.Add(&host.entityA));
    osSocket raw = RawConnect(host.server.GetPort());
    const int32_t id = host.AcceptOne();
    ASSERT_NE(id, 0);
    auto pump = [&] { host.Pump(); };
    ASSERT_EQ(host.lobby.got.size(), 1u) << "the connect event of the transport";
    const size_t entityBefore = host.entityA.got.size(); // its own "dcSceneAdd"

    fixtures::LogCapture log;
    // Each forged id twice, to the host's default receiver and to an entity,
    // then a record that may travel, which must still arrive after them.
    const std::vector<int32_t> forged = ForgedIds();
    std::vector<uint8_t> joined;
    for (int32_t messageId : forged) {
        for (int32_t target : {dcNetHostReceiver, host.entityA.GetInstanceId()}) {
            // The value names a client id 100 above the real one, so a forged connect or
            // disconnect could not be mistaken for the true event.
            const auto f = Forged(target, messageId, id + 100);
            joined.insert(joined.end(), f.begin(), f.end());
        }
    }
    const auto good = Frame(host.entityA.GetInstanceId(), kMsg, Pattern(8, 1));
    joined.insert(joined.end(), good.begin(), good.end());
    SendAll(raw, joined);
    // The valid record was written last. Its arrival means the host has already dealt with all the
    // forged ones, and the counts below are final.
    ASSERT_TRUE(PumpUntil([&] { return host.entityA.Of(kMsg).size() == 1; }, pump));

    EXPECT_EQ(host.entityA.got.size(), entityBefore + 1) << "only the record that may travel";
    EXPECT_EQ(host.entityA.Of(kMsg)[0].extra, id);
    EXPECT_EQ(host.lobby.got.size(), 1u) << "no forged connect or disconnect";
    // Ten ids, each to two receivers, make 20 dropped records. The count goes on after the log has
    // gone quiet.
    EXPECT_EQ(host.scene.GetDroppedRecords(), static_cast<int32_t>(2 * forged.size()));
    EXPECT_EQ(host.server.ConnectionCount(), 1) << "a dropped record does not end the connection";

    // The first drops are logged, each naming the id and the sender; then
    // the log stays quiet however many follow.
    char first[160];
    std::snprintf(first, sizeof(first), "dcServerScene: Dropped record %d from client %d: not a network message",
                  forged[0], id);
    EXPECT_TRUE(log.Contains(first));
    int32_t dropLines = 0;
    // Only lines that begin with the drop message are counted, so other output during the test
    // does not change the result.
    for (const std::string& line : log.Lines())
        dropLines += line.rfind("dcServerScene: Dropped record ", 0) == 0 ? 1 : 0;
    EXPECT_EQ(dropLines, dcNetDropLog::kLoggedDrops);
    // The last line logged says itself that no more will follow, so a reader of the log does not
    // take the silence for the end of the drops.
    EXPECT_NE(log.Lines().back().find("(further drops are not logged)"), std::string::npos);

    // Losing the real connection is still told, by the transport.
    osCloseSocket(raw);
    ASSERT_TRUE(PumpUntil([&] { return host.lobby.Of(dcMsgDisconnectMessage).size() == 1; }, pump));
    EXPECT_EQ(host.lobby.Of(dcMsgDisconnectMessage)[0].extra, id);
    EXPECT_EQ(ReadInt(host.lobby.Of(dcMsgDisconnectMessage)[0].bytes), id);
}

// The same check in the other direction: a client must not take the program's own messages from a
// host either.
TEST(NetTransport, ClientDeliversOnlyRecordsTheHostMaySend)
{
    RawListener listener;
    ClientSide client;
    ASSERT_TRUE(client.scene.Add(&client.entity));
    ASSERT_TRUE(client.Connect(listener.port));
    osSocket raw = osAccept(listener.socket, nullptr);
    ASSERT_NE(raw, osInvalidSocket);
    auto pump = [&] { client.Pump(); };
    const size_t entityBefore = client.entity.got.size(); // its own "dcSceneAdd"

    fixtures::LogCapture log;
    // A forged "dcServerMessage" of the right size would hand the lobby
    // strings made of the peer's bytes.
    std::vector<uint8_t> joined;
    for (int32_t messageId : ForgedIds()) {
        for (int32_t target : {dcNetClientReceiver, client.entity.GetInstanceId()}) {
            const auto f = Forged(target, messageId, 5);
            joined.insert(joined.end(), f.begin(), f.end());
        }
    }
    const auto good = Frame(dcNetClientReceiver, kMsg, Pattern(8, 2));
    joined.insert(joined.end(), good.begin(), good.end());
    SendAll(raw, joined);
    ASSERT_TRUE(PumpUntil([&] { return client.lobby.Of(kMsg).size() == 1; }, pump));
    // The lobby has the valid record and nothing else. A client's scene gets no connect event of
    // its own, so the expected count starts from zero here, unlike on the host.
    EXPECT_EQ(client.lobby.got.size(), 1u);
    EXPECT_EQ(client.entity.got.size(), entityBefore);
    EXPECT_EQ(client.scene.GetDroppedRecords(), static_cast<int32_t>(2 * ForgedIds().size()));
    char first[160];
    std::snprintf(first, sizeof(first), "dcClientScene: Dropped record %d from the host: not a network message",
                  dcMsgConnectMessage);
    EXPECT_TRUE(log.Contains(first));
    EXPECT_TRUE(client.transport.IsConnected());
    osCloseSocket(raw);
}

// Refusal starts at registration: these names cannot be added to the accepted records, so a
// careless call elsewhere cannot open the way for them.
TEST(NetTransport, TheTransportsOwnEventsCannotBeMadeRecords)
{
    fixtures::LogCapture log;
    for (const char* name :
         {"dcConnectMessage", "dcDisconnectMessage", "dcServerMessage", "dcSceneAdd", "dcSceneDel"}) {
        const int32_t messageId = dcHashName(name);
        // One scene is offered a shape without fields and the other a shape with an int field.
        // Both are refused, since the name decides and not the layout.
        EXPECT_FALSE(dcServerScene::AcceptRecord(dcNetRecordShape::Opaque(name)));
        EXPECT_FALSE(dcClientScene::AcceptRecord(dcNetRecordShape(name, 4).Int("value", 0)));
        // A refused registration must leave no trace: the id is still not accepted afterwards.
        EXPECT_FALSE(dcServerScene::AcceptsRecord(messageId));
        EXPECT_FALSE(dcClientScene::AcceptsRecord(messageId));
    }
    char line[128];
    std::snprintf(line, sizeof(line), "dcServerScene: Message %d is the program's own and never a network record",
                  dcMsgConnectMessage);
    EXPECT_TRUE(log.Contains(line));

    // One direction does not open the other.
    const dcNetRecordShape shape = dcNetRecordShape::Opaque("dcNetTestClientToHostOnly");
    const int32_t upOnly = shape.Id();
    EXPECT_TRUE(dcServerScene::AcceptRecord(shape));
    // Registering the same shape again succeeds and changes nothing, so several places may
    // register a record without agreeing on who goes first.
    EXPECT_TRUE(dcServerScene::AcceptRecord(shape));
    EXPECT_TRUE(dcServerScene::AcceptsRecord(upOnly));
    EXPECT_FALSE(dcClientScene::AcceptsRecord(upOnly));
}

} // namespace
