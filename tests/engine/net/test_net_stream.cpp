// The framing of a connection fed without a socket: the same bytes cut
// anywhere give the same frames, a bad length stops the stream, and a
// handler that closes the stream stops the delivery.
#include "engine/net/dcSocketStream.h"
#include "test_net_probe.h"

#include <gtest/gtest.h>

using namespace nettest;

namespace {

// Feeds byte sequences to a dcSocketStream through Deliver and compares the frames its callback
// receives with those that were joined together. Collect stores each header and payload in a Got,
// which Deliver passes through as an untyped context, so a test can examine them after the call.
// The result of Deliver tells whether the stream goes on, met a bad frame or was stopped by the
// handler.
struct Got {
    std::vector<dcNetHeader> headers;
    std::vector<std::vector<uint8_t>> payloads;
    // When set, Collect closes this stream from within the delivery, on each frame it receives.
    dcSocketStream* closeOnFirst = nullptr;
};

void Collect(void* context, const dcNetHeader& header, uint8_t* payload, int32_t size)
{
    // The frame is stored before the stream is closed, so the one that triggers the close is still
    // counted.
    auto* got = static_cast<Got*>(context);
    got->headers.push_back(header);
    got->payloads.emplace_back(payload, payload + size);
    if (got->closeOnFirst)
        got->closeOnFirst->Close();
}

std::vector<uint8_t> Join(std::initializer_list<std::vector<uint8_t>> parts)
{
    std::vector<uint8_t> out;
    for (const std::vector<uint8_t>& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

} // namespace

TEST(NetStream, FramesDoNotDependOnWhereReadsCutTheBytes)
{
    const std::vector<uint8_t> bytes =
        Join({Frame(3, 10, Pattern(20, 1)), Frame(1, 11, {}), Frame(4, 12, Pattern(300, 9)),
              Frame(5, 13, Pattern(dcNetHeader::kMaxPayload, 4))});
    const int32_t total = static_cast<int32_t>(bytes.size());
    // Sizes of 1, 5 and 7 cut through the 12-byte header, 12 ends exactly behind the first one,
    // and 13 takes one payload byte along. The last size delivers all frames at once.
    for (int32_t piece : {1, 5, 7, 12, 13, 4096, 65536, total}) {
        SCOPED_TRACE(piece);
        dcSocketStream stream;
        Got got;
        for (int32_t at = 0; at < total; at += piece) {
            // The last piece is whatever remains, so no read goes past the end of the bytes.
            const int32_t n = piece < total - at ? piece : total - at;
            ASSERT_EQ(stream.Deliver(bytes.data() + at, n, &Collect, &got), dcSocketStream::PassResult::Alive);
        }
        ASSERT_EQ(got.headers.size(), 4u);
        EXPECT_EQ(got.headers[0].target, 3);
        EXPECT_EQ(got.payloads[0], Pattern(20, 1));
        EXPECT_EQ(got.headers[1].messageId, 11);
        EXPECT_TRUE(got.payloads[1].empty());
        EXPECT_EQ(got.payloads[2], Pattern(300, 9));
        EXPECT_EQ(got.payloads[3], Pattern(dcNetHeader::kMaxPayload, 4));
        // Nothing may stay buffered after the last frame.
        EXPECT_EQ(stream.FillCount(), 0);
    }
}

TEST(NetStream, BadLengthStopsAfterTheFramesBeforeIt)
{
    std::vector<uint8_t> bad = Frame(3, 1, {});
    // The length is the third int of the header, at byte 8. A value of 11 is one less than the
    // header itself, so no frame can have it.
    dcNetWriteInt(bad.data() + 8, 11);
    const std::vector<uint8_t> bytes = Join({Frame(3, 10, Pattern(8, 2)), bad, Frame(4, 12, {})});
    dcSocketStream stream;
    Got got;
    EXPECT_EQ(stream.Deliver(bytes.data(), static_cast<int32_t>(bytes.size()), &Collect, &got),
              dcSocketStream::PassResult::BadFrame);
    // With a bad length the start of the next frame is unknown, so the sound frame behind it is
    // not delivered either.
    ASSERT_EQ(got.headers.size(), 1u);
    EXPECT_EQ(got.headers[0].messageId, 10);
}

TEST(NetStream, HandlerThatClosesTheStreamStopsTheDelivery)
{
    // Both frames arrive in a single Deliver call, so the second is already at hand when the
    // handler closes the stream and must still be held back.
    const std::vector<uint8_t> bytes = Join({Frame(3, 10, {}), Frame(3, 11, {})});
    dcSocketStream stream;
    Got got;
    got.closeOnFirst = &stream;
    EXPECT_EQ(stream.Deliver(bytes.data(), static_cast<int32_t>(bytes.size()), &Collect, &got),
              dcSocketStream::PassResult::Stopped);
    EXPECT_EQ(got.headers.size(), 1u);
    EXPECT_EQ(stream.FillCount(), 0);
}

// A record of an odd size (the one-byte start, end and special records)
// leaves the next one at an odd place in the stream; every handler still
// gets its payload where its floats and ints may be read in place, with the
// bytes that came.
TEST(NetStream, EveryPayloadIsHandedOverAlignedForItsFields)
{
    struct Aligned {
        std::vector<uintptr_t> addresses;
        std::vector<std::vector<uint8_t>> payloads;
    };
    auto collect = [](void* context, const dcNetHeader&, uint8_t* payload, int32_t size) {
        auto* got = static_cast<Aligned*>(context);
        // The address is noted during the call, because the copy made below has an alignment of
        // its own.
        got->addresses.push_back(reinterpret_cast<uintptr_t>(payload));
        got->payloads.emplace_back(payload, payload + size);
    };
    // With 12-byte headers the payloads begin at bytes 12, 25, 349, 364 and 404 of the stream. 25
    // and 349 are not multiples of 4, so handing out pointers straight into these bytes could
    // misalign the second and third.
    const std::vector<uint8_t> bytes = Join({Frame(3, 10, Pattern(1, 1)), Frame(3, 11, Pattern(312, 2)),
                                             Frame(3, 12, Pattern(3, 3)), Frame(3, 13, Pattern(28, 4)),
                                             Frame(3, 14, Pattern(8, 5))});
    dcSocketStream stream;
    Aligned got;
    ASSERT_EQ(stream.Deliver(bytes.data(), static_cast<int32_t>(bytes.size()), collect, &got),
              dcSocketStream::PassResult::Alive);
    ASSERT_EQ(got.addresses.size(), 5u);
    for (size_t i = 0; i < got.addresses.size(); ++i)
        EXPECT_EQ(got.addresses[i] % alignof(float), 0u) << i;
    EXPECT_EQ(got.payloads[1], Pattern(312, 2));
    EXPECT_EQ(got.payloads[3], Pattern(28, 4));
    EXPECT_EQ(got.payloads[4], Pattern(8, 5));
}
