// The one check every record from a peer passes before its handler: the
// record's shape (its exact size, finite floats, controls clamped to their
// range, bodies inside the world, ids inside their tables) held by the
// network scenes to frames that came over loopback, and the counted log of
// what was dropped or clamped.
#include "engine/net/dcClientScene.h"
#include "engine/net/dcNetRecordShape.h"
#include "engine/net/dcServerScene.h"
#include "engine/net/dcSocketClient.h"
#include "engine/net/dcSocketServer.h"
#include "test_net_probe.h"
#include "tools/fixtures/LogCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

using namespace nettest;

namespace {

// Builds a record type with many kinds of checked field, registers its shape with the server and
// client scenes, and watches what reaches a Probe entity and what the log says. Two tests send
// framed bytes through a loopback socket; others call DispatchRecord directly or question a shape
// alone. The defaults of Shaped pass the checks, so an outcome comes from what a test changed.
// Accepted shapes and the world box belong to classes, not to a scene object, and so outlast a
// test: ShapedId registers once, and the test that sets the box resets it.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// A record with a field of every kind the checks know (88 bytes).
struct Shaped {
    float position[3] = {10.0f, 2.0f, -30.0f};
    float rotation[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    float velocity[3] = {100.0f, 0.0f, 0.0f};
    float spin[3] = {0.0f, 5.0f, 0.0f};
    float control = 0.5f;
    float ranged = -2.0f;
    float finite = 7.0f;
    int32_t type = 3;
    int32_t gear = 4;
    // Zero passes the instance id check as ShapeOf sets it up, while Damages expects 2 and -7 to
    // be refused.
    int32_t entity = 0;
    int32_t classId = 42;
    int32_t bits = -1;
    uint8_t flags[4] = {1, 0, 0, 0};
};
// 16 floats, 5 ints and 4 bytes make 64 + 20 + 4 = 88, so there is no padding. Padding would be
// bytes without a field, which a shape may not have, and would make the byte comparison of whole
// records unreliable.
static_assert(sizeof(Shaped) == 88, "the test record is 88 bytes");

// The fields follow each other in offset order and cover the record to its last byte. A member
// added to Shaped needs its entry here, or AcceptRecord refuses the shape and the tests lose their
// record.
dcNetRecordShape ShapeOf()
{
    return dcNetRecordShape("dcNetTestShaped", sizeof(Shaped))
        .Position("position", offsetof(Shaped, position))
        .Rotation("rotation", offsetof(Shaped, rotation))
        .Velocity("velocity", offsetof(Shaped, velocity))
        .Spin("spin", offsetof(Shaped, spin))
        .FloatClamp("control", offsetof(Shaped, control), 0.0f, 1.0f)
        .FloatRange("ranged", offsetof(Shaped, ranged), -5.0f, 5.0f)
        .Float("finite", offsetof(Shaped, finite))
        .IntRange("type", offsetof(Shaped, type), -1, 5)
        .IntClamp("gear", offsetof(Shaped, gear), -1, 8)
        .InstanceId("entity", offsetof(Shaped, entity), true)
        .OneOf("class", offsetof(Shaped, classId), {0, 42})
        .Int("bits", offsetof(Shaped, bits))
        .Bytes("flags", offsetof(Shaped, flags), 4);
}

int32_t ShapedId()
{
    // The static's initializer runs on the first call only, so the shape is registered once with
    // both scenes however many tests ask. Tests call this before they start a log capture, which
    // keeps the registration out of the captured lines.
    static const int32_t id = [] {
        const dcNetRecordShape shape = ShapeOf();
        dcServerScene::AcceptRecord(shape);
        dcClientScene::AcceptRecord(shape);
        return shape.Id();
    }();
    return id;
}

std::vector<uint8_t> Bytes(const Shaped& record)
{
    std::vector<uint8_t> out(sizeof(record));
    std::memcpy(out.data(), &record, sizeof(record));
    return out;
}

Shaped Read(const Received& r)
{
    // A payload of another size leaves the defaults of Shaped in place, so a caller has to
    // establish separately that a record arrived.
    Shaped s;
    if (r.bytes.size() == sizeof(s))
        std::memcpy(&s, r.bytes.data(), sizeof(s));
    return s;
}

// One damaged record and the reason its log line gives.
struct Damage {
    const char* name;
    std::function<std::vector<uint8_t>()> payload;
    // The tail of the expected log line, after the record's name and the peer. It must match the
    // wording and number format of the checks exactly.
    const char* why;
};

std::vector<uint8_t> With(const std::function<void(Shaped&)>& change)
{
    // Starting from a sound record leaves the changed field as the sole reason for a refusal.
    Shaped s;
    change(s);
    return Bytes(s);
}

// Fewer than the log's 16 lines, so that each is written.
const std::vector<Damage>& Damages()
{
    // An infinite control is dropped although its field is a clamped one; only finite values are
    // brought into range. The 1e30 entries also test the arithmetic: its square, 1e60, does not
    // fit a float, yet the log must still say 1e+30 and not infinity. There are 15 entries, so
    // there is room for one more before a reason would go unlogged.
    static const std::vector<Damage> damages = {
        {"short", [] { auto b = Bytes(Shaped()); b.pop_back(); return b; }, "87 bytes, not 88"},
        {"long", [] { auto b = Bytes(Shaped()); b.push_back(0); return b; }, "89 bytes, not 88"},
        {"NaN position", [] { return With([](Shaped& s) { s.position[1] = kNaN; }); }, "position is not finite"},
        {"NaN", [] { return With([](Shaped& s) { s.finite = kNaN; }); }, "finite is not finite"},
        {"infinite control", [] { return With([](Shaped& s) { s.control = kInf; }); }, "control is not finite"},
        {"far position", [] { return With([](Shaped& s) { s.position[0] = 1e30f; }); },
         "position (1e+30, 2, -30) outside the world"},
        {"infinite velocity", [] { return With([](Shaped& s) { s.velocity[2] = -kInf; }); },
         "velocity is not finite"},
        {"huge velocity", [] { return With([](Shaped& s) { s.velocity[0] = 1e30f; }); },
         "velocity of 1e+30 beyond the limit 10000"},
        {"huge spin", [] { return With([](Shaped& s) { s.spin[1] = 1e30f; }); },
         "spin of 1e+30 beyond the limit 20000"},
        {"zero rotation", [] { return With([](Shaped& s) { s.rotation[3] = 0.0f; }); },
         "rotation is not a unit quaternion"},
        {"huge ranged", [] { return With([](Shaped& s) { s.ranged = 1e30f; }); }, "ranged 1e+30 outside -5..5"},
        {"type out of range", [] { return With([](Shaped& s) { s.type = 9; }); }, "type 9 outside -1..5"},
        {"reserved id", [] { return With([](Shaped& s) { s.entity = 2; }); }, "entity 2 is no instance id"},
        {"negative id", [] { return With([](Shaped& s) { s.entity = -7; }); }, "entity -7 is no instance id"},
        {"unknown class", [] { return With([](Shaped& s) { s.classId = 41; }); }, "class 41 is none of its 2 values"},
    };
    return damages;
}

// Every damaged record, then a sound one, from a peer in one piece.
std::vector<uint8_t> DamagedThenSound(int32_t target)
{
    std::vector<uint8_t> joined;
    for (const Damage& d : Damages()) {
        const auto f = Frame(target, ShapedId(), d.payload());
        joined.insert(joined.end(), f.begin(), f.end());
    }
    // The sound record goes last because the stream keeps its order: once it has arrived, each
    // damaged one before it has been dealt with, and the callers can stop pumping and count.
    const auto good = Frame(target, ShapedId(), Bytes(Shaped()));
    joined.insert(joined.end(), good.begin(), good.end());
    return joined;
}

TEST(NetRecordCheck, TheHostDropsEachDamagedRecordWithALogLineAndDeliversTheSoundOne)
{
    ShapedId();
    HostSide host;
    ASSERT_TRUE(host.Start());
    ASSERT_TRUE(host.scene.Add(&host.entityA));
    osSocket raw = RawConnect(host.server.GetPort());
    const int32_t client = host.AcceptOne();
    ASSERT_NE(client, 0);

    // The capture starts once the connection stands, so it holds what the records cause and not
    // the lines of connecting.
    fixtures::LogCapture log;
    SendAll(raw, DamagedThenSound(host.entityA.GetInstanceId()));
    ASSERT_TRUE(PumpUntil([&] { return !host.entityA.Of(ShapedId()).empty(); }, [&] { host.Pump(); }));
    ASSERT_EQ(host.entityA.Of(ShapedId()).size(), 1u) << "only the sound record";
    EXPECT_EQ(host.entityA.Of(ShapedId())[0].bytes, Bytes(Shaped()));
    // The handler is told which client sent the record, by the same id that AcceptOne returned.
    EXPECT_EQ(host.entityA.Of(ShapedId())[0].extra, client);
    EXPECT_EQ(host.scene.GetDroppedRecords(), static_cast<int32_t>(Damages().size()));
    // A record is counted either as dropped or as clamped; the infinite control must not turn up
    // here.
    EXPECT_EQ(host.scene.GetClampedRecords(), 0);
    for (const Damage& d : Damages()) {
        SCOPED_TRACE(d.name);
        EXPECT_TRUE(log.Contains("dcServerScene: Dropped \"dcNetTestShaped\" from client " + std::to_string(client) +
                                 ": " + d.why));
    }
    EXPECT_EQ(host.server.ConnectionCount(), 1) << "a dropped record does not end the connection";
    osCloseSocket(raw);
}

TEST(NetRecordCheck, AClientDropsEachDamagedRecordOfTheHost)
{
    ShapedId();
    // The raw listener plays the host, so the test decides each byte the client receives and no
    // server scene can filter the records first.
    RawListener listener;
    ClientSide client;
    ASSERT_TRUE(client.scene.Add(&client.entity));
    ASSERT_TRUE(client.Connect(listener.port));
    osSocket raw = osAccept(listener.socket, nullptr);
    ASSERT_NE(raw, osInvalidSocket);

    fixtures::LogCapture log;
    SendAll(raw, DamagedThenSound(client.entity.GetInstanceId()));
    // Waiting for the sound record, the last one sent, makes the counts below final.
    ASSERT_TRUE(PumpUntil([&] { return !client.entity.Of(ShapedId()).empty(); }, [&] { client.Pump(); }));
    ASSERT_EQ(client.entity.Of(ShapedId()).size(), 1u);
    EXPECT_EQ(client.scene.GetDroppedRecords(), static_cast<int32_t>(Damages().size()));
    for (const Damage& d : Damages()) {
        SCOPED_TRACE(d.name);
        EXPECT_TRUE(log.Contains(std::string("dcClientScene: Dropped \"dcNetTestShaped\" from the host: ") + d.why));
    }
    osCloseSocket(raw);
}

TEST(NetRecordCheck, ControlsBeyondTheirRangeAreClampedAndDelivered)
{
    ShapedId();
    dcServerScene scene;
    Probe entity;
    ASSERT_TRUE(scene.Add(&entity));
    fixtures::LogCapture log;
    struct Case {
        const char* name;
        std::function<void(Shaped&)> change;
        float control;
        int32_t gear;
        const char* why;
    };
    // Each case lists both clamped fields, so the one it leaves alone is checked to keep its
    // default: 0.5 for control, 4 for gear. The last case goes out of range in both and is
    // delivered with both corrected, but its log line names control alone, the earlier field in
    // the shape.
    const Case cases[] = {
        {"huge control", [](Shaped& s) { s.control = 1e30f; }, 1.0f, 4, "control 1e+30 clamped to 1"},
        {"negative control", [](Shaped& s) { s.control = -3.0f; }, 0.0f, 4, "control -3 clamped to 0"},
        {"gear beyond the box", [](Shaped& s) { s.gear = 99; }, 0.5f, 8, "gear 99 clamped to 8"},
        {"both: the first is told", [](Shaped& s) { s.control = 2.0f; s.gear = -50; }, 1.0f, -1,
         "control 2 clamped to 1"},
    };
    int32_t n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Shaped s;
        c.change(s);
        scene.DispatchRecord(entity.GetInstanceId(), ShapedId(), &s, sizeof(s), 5);
        // Counts the cases so far; a clamped record must still be delivered, and exactly once.
        ASSERT_EQ(entity.Of(ShapedId()).size(), static_cast<size_t>(++n));
        const Shaped got = Read(entity.Of(ShapedId()).back());
        EXPECT_EQ(got.control, c.control);
        EXPECT_EQ(got.gear, c.gear);
        EXPECT_TRUE(log.Contains(std::string("dcServerScene: Clamped \"dcNetTestShaped\" from client 5: ") + c.why));
    }
    // The count is of records, not of fields: the four cases clamp five values, since the last one
    // clamps two, and the result is 4.
    EXPECT_EQ(scene.GetClampedRecords(), n);
    EXPECT_EQ(scene.GetDroppedRecords(), 0);
}

TEST(NetRecordCheck, TheLogWritesSixteenLinesThenCountsWithALineAtEachPowerOfTen)
{
    ShapedId();
    dcServerScene scene;
    Probe entity;
    ASSERT_TRUE(scene.Add(&entity));
    fixtures::LogCapture log;
    Shaped s;
    s.finite = kNaN;
    for (int32_t i = 0; i < 1500; ++i) {
        // A check may write into the record it is given, as clamping does, so each pass hands over
        // a fresh copy.
        Shaped copy = s;
        scene.DispatchRecord(entity.GetInstanceId(), ShapedId(), &copy, sizeof(copy), 9);
    }
    // A handler's refusal counts in the same log.
    scene.RefuseRecord(ShapedId(), 9, "not its own");
    // 1500 dispatched records and the one refused by RefuseRecord.
    EXPECT_EQ(scene.GetDroppedRecords(), 1501);
    EXPECT_TRUE(entity.Of(ShapedId()).empty());
    int32_t dropLines = 0;
    // Finding the prefix from position 0 and at position 0 means the line starts with it, which
    // leaves out the running totals.
    for (const std::string& line : log.Lines())
        dropLines += line.rfind("dcServerScene: Dropped ", 0) == 0 ? 1 : 0;
    EXPECT_EQ(dropLines, dcNetDropLog::kLoggedDrops);
    EXPECT_TRUE(log.Contains("dcServerScene: Dropped \"dcNetTestShaped\" from client 9: finite is not finite "
                             "(further drops are not logged)"));
    EXPECT_TRUE(log.Contains("dcServerScene: 100 records from peers dropped or clamped so far"));
    EXPECT_TRUE(log.Contains("dcServerScene: 1000 records from peers dropped or clamped so far"));
    // The 16 drop lines and the totals at 100 and 1000 are the whole log, 18 lines for 1501 drops.
    // The tenth drop has a line of its own already and adds no total.
    EXPECT_EQ(log.Lines().size(), static_cast<size_t>(dcNetDropLog::kLoggedDrops + 2));
}

TEST(NetRecordCheck, AShapeThatLeavesBytesUncheckedIsRefused)
{
    fixtures::LogCapture log;
    struct Case {
        const char* name;
        dcNetRecordShape shape;
        const char* why;
    };
    // Every float takes 4 bytes. In "gap", a ends at 4 and c begins at 8; in "overlap", p fills
    // bytes 0 to 11 and b begins at 4; in "outside", b would run from 6 to 10 in a record of 8.
    const Case cases[] = {
        {"gap", dcNetRecordShape("dcNetTestGap", 12).Float("a", 0).Float("c", 8), "bytes 4 to 7 have no field"},
        {"tail", dcNetRecordShape("dcNetTestTail", 12).Float("a", 0).Float("b", 4), "bytes 8 to 11 have no field"},
        {"overlap", dcNetRecordShape("dcNetTestOverlap", 16).Position("p", 0).Float("b", 4),
         "field b overlaps the one before it"},
        {"outside", dcNetRecordShape("dcNetTestOutside", 8).Float("a", 0).Float("b", 6),
         "field b (4 bytes at 6) lies outside the record"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(dcServerScene::AcceptRecord(c.shape));
        // A refused shape must leave nothing behind under its id.
        EXPECT_FALSE(dcServerScene::AcceptsRecord(c.shape.Id()));
        EXPECT_TRUE(log.Contains("dcServerScene: Record \"" + c.shape.Name() + "\" refused: " + c.why));
    }
    // A record accepted once keeps its shape.
    const dcNetRecordShape first = dcNetRecordShape("dcNetTestTwice", 4).Float("a", 0);
    // Registering an identical shape again succeeds, so several users of a record may each do it.
    // The 8-byte shape of the same name is refused, as it would change the checks under handlers
    // that rely on the first.
    EXPECT_TRUE(dcClientScene::AcceptRecord(first));
    EXPECT_TRUE(dcClientScene::AcceptRecord(first));
    EXPECT_FALSE(dcClientScene::AcceptRecord(dcNetRecordShape("dcNetTestTwice", 8).Float("a", 0).Float("b", 4)));
}

TEST(NetRecordCheck, PositionsAreHeldToTheWorldsBoxWithItsMargin)
{
    ShapedId();
    // A centre and half extents: x runs from 200 to 1800, y from -100 to 100 and z from -1100 to
    // 100, each widened by the margin at both ends.
    const dcBox box = {{1000.0f, 0.0f, -500.0f}, {800.0f, 100.0f, 600.0f}};
    dcNetWorldLimits::SetWorldBox(box);
    const float m = dcNetWorldLimits::kMargin;
    struct Case {
        dcVector3 p;
        bool inside;
    };
    // A point exactly on the widened border is still inside, and one unit beyond it on a single
    // axis is enough to be refused. The origin is 200 short of the box in x, so it passes through
    // the margin alone.
    const Case cases[] = {
        {{1000.0f, 0.0f, -500.0f}, true},
        {{1000.0f + 800.0f + m, -100.0f - m, -500.0f - 600.0f - m}, true},
        {{1000.0f + 800.0f + m + 1.0f, 0.0f, -500.0f}, false},
        {{1000.0f, 100.0f + m + 1.0f, -500.0f}, false},
        {{1000.0f, 0.0f, -500.0f + 600.0f + m + 1.0f}, false},
        {{0.0f, 0.0f, 0.0f}, true},
    };
    dcServerScene scene;
    Probe entity;
    ASSERT_TRUE(scene.Add(&entity));
    size_t delivered = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.p.x << ", " << c.p.y << ", " << c.p.z);
        EXPECT_EQ(dcNetWorldLimits::Inside(c.p), c.inside);
        Shaped s;
        s.position[0] = c.p.x;
        s.position[1] = c.p.y;
        s.position[2] = c.p.z;
        scene.DispatchRecord(entity.GetInstanceId(), ShapedId(), &s, sizeof(s), 5);
        delivered += c.inside ? 1 : 0;
        // The total grows for points inside and stands still for the others, so a dropped record
        // shows as an unchanged size.
        EXPECT_EQ(entity.Of(ShapedId()).size(), delivered);
    }
    // A box that is not finite leaves the wide default.
    dcNetWorldLimits::SetWorldBox({{kNaN, 0.0f, 0.0f}, {1.0f, 1.0f, 1.0f}});
    // The default extent must come back although a valid box was set before; the 800 of that box
    // is not kept.
    EXPECT_EQ(dcNetWorldLimits::Bounds().halfExtents.x, dcNetWorldLimits::kDefaultHalfExtent);
    // The limits are shared by the whole process, and positions in other tests would otherwise be
    // held to what this one left.
    dcNetWorldLimits::Reset();
}

} // namespace

namespace {

TEST(NetRecordCheck, ATextFieldEndsInsideItselfAndATextRecordHasABound)
{
    const dcNetRecordShape shape = dcNetRecordShape("dcNetTestNamed", 12).Int("id", 0).Text("name", 4, 8);
    EXPECT_TRUE(shape.IsComplete(nullptr));
    const struct {
        std::string name;
        dcNetRecordShape::Verdict verdict;
        std::string kept;
    } fields[] = {
        {std::string("abc\0\0\0\0\0", 8), dcNetRecordShape::Verdict::Pass, "abc"},
        {std::string("abcdefg\0", 8), dcNetRecordShape::Verdict::Pass, "abcdefg"},
        {std::string("\0bcdefgh", 8), dcNetRecordShape::Verdict::Pass, ""},
        {"abcdefgh", dcNetRecordShape::Verdict::Clamped, "abcdefg"},
    };
    for (const auto& f : fields) {
        SCOPED_TRACE(f.kept);
        uint8_t record[12] = {7, 0, 0, 0};
        std::memcpy(record + 4, f.name.data(), 8);
        std::string why;
        EXPECT_EQ(shape.Check(record, sizeof(record), &why), f.verdict) << why;
        // Reads up to the first zero, which the check guarantees to lie inside the field. For
        // "abcdefgh" it wrote that zero over the h, in the record itself.
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(record + 4)), f.kept);
        EXPECT_EQ(record[0], 7) << "the other fields are left alone";
    }

    const dcNetRecordShape text = dcNetRecordShape::TextOf("dcNetTestText", 16);
    EXPECT_TRUE(text.IsComplete(nullptr));
    EXPECT_FALSE(text.IsOpaque());
    // 16 characters and the terminator, so even the size of 17 stays within the array.
    char bytes[17] = "0123456789abcdef";
    // A text record has no fixed size: 0 to 16 bytes pass and 17 is dropped, not cut short. The
    // first element names the pair type, and the others take it from there.
    for (const auto& [size, verdict] : {std::pair<int32_t, dcNetRecordShape::Verdict>{0, dcNetRecordShape::Verdict::Pass},
                                        {5, dcNetRecordShape::Verdict::Pass},
                                        {16, dcNetRecordShape::Verdict::Pass},
                                        {17, dcNetRecordShape::Verdict::Dropped},
                                        {-1, dcNetRecordShape::Verdict::Dropped}}) {
        SCOPED_TRACE(size);
        EXPECT_EQ(text.Check(bytes, size, nullptr), verdict);
    }
    // The same text record again is harmless; another bound is another shape.
    EXPECT_TRUE(dcClientScene::AcceptRecord(text));
    EXPECT_TRUE(dcClientScene::AcceptRecord(dcNetRecordShape::TextOf("dcNetTestText", 16)));
    EXPECT_FALSE(dcClientScene::AcceptRecord(dcNetRecordShape::TextOf("dcNetTestText", 32)));
}

} // namespace
