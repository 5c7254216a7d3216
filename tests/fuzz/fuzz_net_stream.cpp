// The network record stream: the input as the bytes a connection brings,
// framed by two socket streams, one taking it whole and one in pieces of
// changing sizes (1, 5, 7, 12, ... bytes, as reads may cut it). Both must
// hand out the same frames with the same verdict, whatever the cuts; each
// frame is dispatched as the transports do, to a client scene and to a
// host scene with entities under ids 3 and 4 and default receivers, which
// see a record with a shape only once it passes that shape's checks.
#include "engine/net/dcClientScene.h"
#include "engine/net/dcNetHeader.h"
#include "engine/net/dcNetRecordShape.h"
#include "engine/net/dcServerScene.h"
#include "engine/net/dcSocketStream.h"
#include "tests/fuzz/FuzzKit.h"
#include "tests/fuzz/FuzzRecorder.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

struct Delivered {
    dcNetHeader header;
    uint32_t sum;
};

struct Sink {
    std::vector<Delivered> frames;
    dcClientScene* client = nullptr;
    dcServerScene* host = nullptr;
};

void OnFrame(void* context, const dcNetHeader& header, uint8_t* payload, int32_t size)
{
    auto* sink = static_cast<Sink*>(context);
    if (size != header.length - dcNetHeader::kSize || size < 0)
        std::abort();
    uint32_t sum = 0;
    for (int32_t i = 0; i < size; ++i)
        sum = sum * 31 + payload[i];
    sink->frames.push_back({header, sum});
    // Frames from a peer take the transports' own path, which lets through
    // only the record ids the program accepts from peers.
    if (sink->client)
        sink->client->DispatchRecord(header.target, header.messageId, payload, size);
    if (sink->host)
        sink->host->DispatchRecord(header.target, header.messageId, payload, size, 5);
}

// A record with a field of every kind the checks know (88 bytes).
dcNetRecordShape Shaped()
{
    return dcNetRecordShape("dcFuzzShapedRecord", 88)
        .Position("position", 0)
        .Rotation("rotation", 12)
        .Velocity("velocity", 28)
        .Spin("spin", 40)
        .FloatClamp("control", 52, 0.0f, 1.0f)
        .FloatRange("ranged", 56, -5.0f, 5.0f)
        .Float("finite", 60)
        .IntRange("type", 64, -1, 5)
        .IntClamp("gear", 68, -1, 8)
        .InstanceId("entity", 72, true)
        .OneOf("class", 76, {0, 42})
        .Int("bits", 80)
        .Bytes("flags", 84, 4);
}

// What a handler sees of the shaped record passes its checks untouched.
class ShapedReceiver : public fuzzkit::Recorder {
public:
    bool HandleMessage(int32_t id, void* payload, int32_t size, int32_t extra) override
    {
        static const dcNetRecordShape shape = Shaped();
        if (id == shape.Id() && shape.Check(payload, size, nullptr) != dcNetRecordShape::Verdict::Pass)
            std::abort();
        return Recorder::HandleMessage(id, payload, size, extra);
    }
};

bool Same(const Delivered& a, const Delivered& b)
{
    return a.header.target == b.header.target && a.header.messageId == b.header.messageId &&
           a.header.length == b.header.length && a.sum == b.sum;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzkit::Init();
    // The seeds' records, as a subsystem would accept its own.
    static const bool accepted = [] {
        for (const dcNetRecordShape& shape : {dcNetRecordShape::Opaque("dcFuzzAnyRecord"),
                                              dcNetRecordShape::Opaque("dcFuzzOtherRecord"), Shaped()}) {
            dcClientScene::AcceptRecord(shape);
            dcServerScene::AcceptRecord(shape);
        }
        return true;
    }();
    (void)accepted;
    // Larger inputs only repeat what the buffer's wrap-around already shows.
    const int32_t count = size > (1u << 20) ? (1 << 20) : static_cast<int32_t>(size);

    dcClientScene client;
    dcServerScene host;
    ShapedReceiver clientDefault, hostDefault, client3, client4, host3;
    client.SetDefaultReceiver(&clientDefault);
    host.SetDefaultReceiver(&hostDefault);
    client.Add(&client3);
    client.Add(&client4);
    host.Add(&host3);

    Sink whole;
    whole.client = &client;
    whole.host = &host;
    dcSocketStream a;
    const dcSocketStream::PassResult wholeResult = a.Deliver(data, count, &OnFrame, &whole);

    Sink cut;
    dcSocketStream b;
    static const int32_t kPieces[] = {1, 5, 7, 12, 3, 4096, 65536, 11};
    dcSocketStream::PassResult cutResult = dcSocketStream::PassResult::Alive;
    for (int32_t at = 0, i = 0; at < count && cutResult == dcSocketStream::PassResult::Alive; ++i) {
        const int32_t piece = kPieces[i % 8] < count - at ? kPieces[i % 8] : count - at;
        cutResult = b.Deliver(data + at, piece, &OnFrame, &cut);
        at += piece;
    }

    if (wholeResult != cutResult || whole.frames.size() != cut.frames.size())
        std::abort();
    // A stream that stays good keeps the same partial frame either way.
    if (wholeResult == dcSocketStream::PassResult::Alive && a.FillCount() != b.FillCount())
        std::abort();
    for (size_t i = 0; i < whole.frames.size(); ++i)
        if (!Same(whole.frames[i], cut.frames[i]))
            std::abort();
    return 0;
}
