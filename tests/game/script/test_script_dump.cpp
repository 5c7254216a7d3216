// Script dumps: the reader against bytes written by the fixture writer, the
// game's writer against the same bytes (every class, both versions, cycles
// and shared nodes), the factory, and damaged dumps.
#include "game/script/dcActionTriggers.h"
#include "game/script/dcPointTriggers.h"
#include "game/script/dcRelayTriggers.h"
#include "game/script/dcScreenTriggers.h"
#include "game/script/dcStateTriggers.h"
#include "tests/game/script/ScriptTestKit.h"
#include "tools/fixtures/ByteWriter.h"
#include "tools/fixtures/LogCapture.h"
#include "tools/fixtures/ScriptDumpWriter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace {

using scripttest::S;
using scripttest::Str;
using fixtures::DumpFile;
using fixtures::kNoNode;

// Checks script dumps from both sides: the fixture writer builds bytes, Read turns them into nodes
// in the test's scene and hands back the ids of the roots, and Write turns such a scene into bytes
// again. A node's record stands in the stream where the node is first referred to, and a later
// reference is its handle alone, so cycles and shared nodes survive the trip. A none reference
// comes back as id 0. Damaged input must stop the reader with its clean flag false, while nodes
// made before the damage may stay in the scene. Tests that read several dumps call scene.Clear()
// between them, since their node counts are meant for one dump.
class ScriptDump : public scripttest::ScriptTest {};

// Pins the smallest layout. 3 bytes of magic and three ints of header make 15, the root count ends
// at 19, and the one record adds handle, class id, 16 opaque bytes and a target count: 19 + 4 + 4
// + 16 + 4 = 47.
TEST_F(ScriptDump, TheMinimalDumpIsOneStartNodeWithoutTargets)
{
    const std::string bytes = fixtures::MinimalStartDump();
    ASSERT_EQ(bytes.size(), 47u);
    // Starts as the opposite of the expected result, so a Read that left the flag untouched would
    // fail the test.
    bool clean = false;
    const std::vector<int32_t> roots = Read(bytes, &clean);
    EXPECT_TRUE(clean);
    ASSERT_EQ(roots.size(), 1u);
    auto* start = scene.Get<dcStartTrigger>(roots[0]);
    ASSERT_NE(start, nullptr);
    EXPECT_TRUE(start->targets.empty());
    EXPECT_TRUE(start->enabled);
    EXPECT_EQ(scene.Count(), 1);
}

// The reader finds a creator by class id, so the id must equal the hash of the class name and no
// two classes may share one.
TEST_F(ScriptDump, TheFactoryHasEveryClassOnceUnderItsNameHash)
{
    const auto& list = dcTriggerFactory::List();
    ASSERT_EQ(list.size(), 28u);
    const dcTriggerCreator* first = list[0];
    // Building again must neither append nor replace: the size stays 28 and the first creator is
    // still the same object.
    dcTriggerFactory::Build();
    EXPECT_EQ(dcTriggerFactory::List().size(), 28u);
    EXPECT_EQ(dcTriggerFactory::List()[0], first);
    std::set<int32_t> ids;
    for (const dcTriggerCreator* c : list) {
        dcEntity* e = c->Create();
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(c->GetClassId(), dcHashName(e->GetClassName().c_str())) << e->GetClassName().c_str();
        EXPECT_EQ(e->GetClassId(), c->GetClassId());
        // Collected in a set, so two classes with the same id would leave fewer than 28 entries at
        // the end.
        ids.insert(c->GetClassId());
        // These nodes are never added to a scene, so the test itself has to delete them.
        delete e;
    }
    EXPECT_EQ(ids.size(), 28u);
    // Three positions are pinned, so the order of the list matters here and not just its contents;
    // a class inserted before one of them shifts the index.
    EXPECT_EQ(list[0]->GetClassId(), dcHashName("dcCreateAIDriver"));
    EXPECT_EQ(list[21]->GetClassId(), dcHashName("dcStartTrigger"));
    EXPECT_EQ(list[27]->GetClassId(), dcHashName("dcTriggerTarget"));
}

// Read what the fixture wrote, write it again with the game's writer: the
// same bytes mean every field of every class came through, in both layouts,
// with the same handles for the cycle and the shared nodes.
TEST_F(ScriptDump, EveryClassReadsAndWritesBackTheSameBytesInBothVersions)
{
    for (int32_t version : {2, 1}) {
        // Drops the nodes of the previous version, otherwise the second pass would count 56
        // instead of 28.
        scene.Clear();
        const std::string bytes = fixtures::MakeEveryClassDump(version).Bytes();
        bool clean = false;
        const std::vector<int32_t> roots = Read(bytes, &clean);
        EXPECT_TRUE(clean);
        ASSERT_EQ(roots.size(), 3u);
        // The middle root is a none reference: it keeps its place in the list as 0, so the point
        // stays at index 2.
        EXPECT_EQ(roots[1], 0);
        EXPECT_EQ(scene.Count(), 28) << version;
        std::set<int32_t> classes;
        for (const auto& [id, e] : scene.Entities())
            classes.insert(e->GetClassId());
        // 28 nodes of 28 different classes means one node for each class.
        EXPECT_EQ(classes.size(), 28u);
        const std::string again = Write(roots, version);
        // The sizes are compared first so that a missing or extra field shows up as a number of
        // bytes; the comparison below only says equal or not.
        EXPECT_EQ(again.size(), bytes.size()) << version;
        EXPECT_TRUE(again == bytes) << "version " << version;
    }
}

TEST_F(ScriptDump, FieldsCycleAndSharedNodesComeThrough)
{
    const std::vector<int32_t> roots = Read(fixtures::MakeEveryClassDump(2).Bytes());
    auto* start = scene.Get<dcStartTrigger>(roots[0]);
    ASSERT_NE(start, nullptr);
    // The first and the last of the 16 opaque bytes, which shows that the block is neither shifted
    // nor cut short.
    EXPECT_EQ(start->opaque[0], 0xA0);
    EXPECT_EQ(start->opaque[15], 0xAF);
    ASSERT_EQ(start->targets.size(), 25u);
    EXPECT_EQ(start->targets.back(), 0); // a none reference leaves 0

    // dummy -> [delay, start], delay -> [dummy]: a cycle through the root.
    auto* dummy = scene.Get<dcDummyTrigger>(start->targets[0]);
    ASSERT_NE(dummy, nullptr);
    ASSERT_EQ(dummy->targets.size(), 2u);
    EXPECT_EQ(dummy->targets[1], roots[0]);
    auto* delay = scene.Get<dcDelayTrigger>(dummy->targets[0]);
    ASSERT_NE(delay, nullptr);
    EXPECT_EQ(delay->targets, std::vector<int32_t>{start->targets[0]});

    // The point is one entity wherever it is named.
    auto* point = scene.Get<dcTriggerTarget>(roots[2]);
    ASSERT_NE(point, nullptr);
    EXPECT_EQ(start->targets[5], roots[2]);
    EXPECT_FLOAT_EQ(point->position.x, 10.0f);
    // The parent is held as an instance id, so it has to be looked up in the scene like a target.
    auto* car = scene.Get<dcCreateCar>(point->parent);
    ASSERT_NE(car, nullptr);
    EXPECT_EQ(Str(car->carType), "Demo");
    EXPECT_FLOAT_EQ(car->orientation.y, 0.7071068f);
    auto* ai = scene.Get<dcCreateAIDriver>(car->targets[0]);
    ASSERT_NE(ai, nullptr);
    // A second cycle, through a field other than the target list: the car targets the driver and
    // the driver names the car as its source.
    EXPECT_EQ(ai->carSource, point->parent);
    // The none reference keeps its slot as 0 instead of being dropped, so the positions of the
    // other points do not move.
    EXPECT_EQ(ai->routePoints, (std::vector<int32_t>{roots[2], 0}));
    EXPECT_TRUE(ai->keptFlags[0] && !ai->keptFlags[1] && ai->keptFlags[2]);
    EXPECT_EQ(Str(ai->keptText), "route");

    auto* count = scene.Get<dcCountTrigger>(start->targets[1]);
    ASSERT_NE(count, nullptr);
    EXPECT_EQ(count->startValue, 3);
    EXPECT_EQ(count->count, 3); // loading sets the count to the start value
    EXPECT_EQ(count->limit, 7);
    EXPECT_EQ(count->mode, 6);
    auto* key = scene.Get<dcKeyTrigger>(start->targets[4]);
    ASSERT_NE(key, nullptr);
    EXPECT_EQ(key->keyMode, 1);
    EXPECT_EQ(key->codes, (std::vector<int32_t>{35, 57, 255}));
    auto* volume = scene.Get<dcVolumeTrigger>(start->targets[6]);
    ASSERT_NE(volume, nullptr);
    EXPECT_FLOAT_EQ(volume->radius, 42.0f);
    EXPECT_FALSE(volume->removeWithCarrier);
    EXPECT_EQ(volume->keptValue, 9);
    EXPECT_EQ(volume->carrierSources, std::vector<int32_t>{roots[2]});
    EXPECT_EQ(volume->leaveListeners.size(), 2u);
    auto* human = scene.Get<dcCreateHumanDriver>(start->targets[9]);
    ASSERT_NE(human, nullptr);
    // The source must resolve to a node of the right class; a nonzero id alone would not show
    // that.
    EXPECT_NE(scene.Get<dcCreatePed>(human->figureSource), nullptr);
    auto* image = scene.Get<dcScreenImage>(start->targets[13]);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->screenAnchor, 36);
    EXPECT_FLOAT_EQ(image->time, 6.0f); // idle after loading
    EXPECT_EQ(Str(image->shaderName), "");
}

// Both versions keep the same target positions, so indexes 9 and 13 name the same classes as in
// version 2. What version 1 does not store must be left at its default, while the texture name,
// which it does store, must still arrive: a reader that took the tail anyway would run into the
// bytes of the next record.
TEST_F(ScriptDump, VersionOneLeavesOutTheFigureSourceAndThePictureTail)
{
    const std::vector<int32_t> roots = Read(fixtures::MakeEveryClassDump(1).Bytes());
    auto* start = scene.Get<dcStartTrigger>(roots[0]);
    ASSERT_NE(start, nullptr);
    auto* human = scene.Get<dcCreateHumanDriver>(start->targets[9]);
    ASSERT_NE(human, nullptr);
    EXPECT_EQ(human->figureSource, 0);
    auto* image = scene.Get<dcScreenImage>(start->targets[13]);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->screenAnchor, dcScreenImage::kCentred);
    EXPECT_FLOAT_EQ(image->offsetX, 0.0f);
    EXPECT_EQ(Str(image->textureName), "Logo.DCT");
}

// Dumps that yield no node at all. Having no roots or one none root is valid and silent; a wrong
// kind is reported by name, whereas a file too short for its header or with the wrong magic is
// refused without a line.
TEST_F(ScriptDump, EmptyNoneAndForeignDumps)
{
    struct Case {
        const char* name;
        std::string bytes;
        size_t roots;
        const char* line; // a level-0 or error line expected, or null
    };
    DumpFile none;
    none.roots = {kNoNode};
    DumpFile empty;
    DumpFile world;
    world.kind = 4;
    const std::string every = fixtures::MakeEveryClassDump(2).Bytes();
    const Case cases[] = {
        {"no roots", empty.Bytes(), 0, nullptr},
        {"a none root", none.Bytes(), 1, nullptr},
        {"another kind", world.Bytes(), 0, "Scripts\\Test.dcScript is not a serialisation dump"},
        {"short", every.substr(0, 9), 0, nullptr},
        {"no magic", "XC2" + every.substr(3), 0, nullptr},
    };
    for (const Case& c : cases) {
        scene.Clear();
        fixtures::LogCapture capture(1);
        const std::vector<int32_t> roots = Read(c.bytes);
        EXPECT_EQ(roots.size(), c.roots) << c.name;
        for (int32_t id : roots)
            EXPECT_EQ(id, 0) << c.name;
        EXPECT_EQ(scene.Count(), 0) << c.name;
        // Cases without an expected line must log nothing, so a new message on a silent path fails
        // here.
        if (c.line)
            EXPECT_TRUE(capture.Contains(c.line)) << c.name;
        else
            EXPECT_TRUE(capture.Lines().empty()) << c.name;
    }
}

// An unknown class ends the reading: the nodes made before it stay, and no
// later byte is taken for a record.
TEST_F(ScriptDump, AClassWithoutACreatorEndsTheDump)
{
    DumpFile f;
    const int32_t a = f.Add("dcStartTrigger");
    const int32_t b = f.Add("dcNoSuchTrigger");
    const int32_t c = f.Add("dcDummyTrigger");
    f.Rec(a).Base({b, c});
    f.Rec(b).Int(1).Int(1).Base({});
    f.Rec(c).Base({});
    f.roots = {a};
    fixtures::LogCapture capture(1);
    bool clean = true;
    // Read on, the unknown record's bytes would make handle 1 (the start
    // node) its second target.
    const std::vector<int32_t> roots = Read(f.Bytes(), &clean);
    EXPECT_FALSE(clean);
    EXPECT_TRUE(capture.Contains("Unknown ClassID while reading Scripts\\Test.dcScript"));
    // One line for the whole dump: the reader must not go on and complain about the bytes that
    // follow.
    EXPECT_EQ(capture.Lines().size(), 1u);
    ASSERT_EQ(roots.size(), 1u);
    auto* start = scene.Get<dcStartTrigger>(roots[0]);
    ASSERT_NE(start, nullptr);
    // The target list had its length of 2 before the unknown class was met, so both slots exist
    // and hold 0. The dummy node stands after the unknown one in the stream and is never made,
    // hence a single node in the scene.
    EXPECT_EQ(start->targets, (std::vector<int32_t>{0, 0}));
    EXPECT_EQ(scene.Count(), 1);
}

TEST_F(ScriptDump, DamagedCountsAndCutDumpsStopWithALogLine)
{
    const std::string every = fixtures::MakeEveryClassDump(2).Bytes();
    // Takes the string by value, so the shared dump stays intact for the next case. The copy goes
    // through memcpy because the offsets, 15 and 43, are not aligned for an int.
    auto patch = [](std::string b, size_t at, int32_t v) {
        std::memcpy(&b[at], &v, 4);
        return b;
    };
    struct Case {
        const char* name;
        std::string bytes;
        int32_t atMost; // nodes that may have been made
    };
    // Offset 15 is the root count, right after the header. The first record starts at 19 with
    // handle and class id, its opaque bytes run from 27 to 42, and its target count is at 43. A
    // bad root count therefore allows no node, a bad target count at most the first one, and a cut
    // at 30 ends inside the opaque bytes.
    const Case cases[] = {
        {"huge root count", patch(every, 15, 0x7FFFFFFF), 0},
        {"negative target count", patch(every, 43, -3), 1},
        {"huge target count", patch(every, 43, 1 << 28), 1},
        {"cut in half", every.substr(0, every.size() / 2), 27},
        {"cut by one byte", every.substr(0, every.size() - 1), 28},
        {"cut inside the first record", every.substr(0, 30), 1},
    };
    for (const Case& c : cases) {
        scene.Clear();
        fixtures::LogCapture capture(1);
        bool clean = true;
        Read(c.bytes, &clean);
        EXPECT_FALSE(clean) << c.name;
        // Exactly one line: a reader leaving several nested records after the damage must not
        // report it again at each level.
        EXPECT_EQ(capture.Lines().size(), 1u) << c.name;
        EXPECT_LE(scene.Count(), c.atMost) << c.name;
    }
}

// The length prefix claims 2^30 characters where four follow. The reader must check it against the
// file before using it; the car already exists by then, so it remains a root with an empty type.
TEST_F(ScriptDump, AStringLongerThanTheFileStopsTheDump)
{
    DumpFile f;
    const int32_t car = f.Add("dcCreateCar");
    f.Rec(car).Int(1 << 30).Raw("Demo").Base({});
    f.roots = {car};
    fixtures::LogCapture capture(1);
    bool clean = true;
    const std::vector<int32_t> roots = Read(f.Bytes(), &clean);
    EXPECT_FALSE(clean);
    ASSERT_EQ(roots.size(), 1u);
    auto* made = scene.Get<dcCreateCar>(roots[0]);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->carType.Length(), 0);
    EXPECT_EQ(capture.Lines().size(), 1u);
}

// Each node of the chain is the single target of the one before, so reading it nests one level per
// node. A chain of exactly kMaxNesting must load in full; one node more must stop the read before
// the stack is at risk.
TEST_F(ScriptDump, NestingIsBounded)
{
    for (int32_t depth : {dcSerializeReader::kMaxNesting, dcSerializeReader::kMaxNesting + 1}) {
        scene.Clear();
        DumpFile f;
        int32_t previous = kNoNode;
        for (int32_t i = 0; i < depth; ++i) {
            const int32_t n = f.Add("dcDummyTrigger");
            // A node's record is filled in one turn late, because its target has to be added
            // first; the last node gets its empty list after the loop.
            if (previous != kNoNode)
                f.Rec(previous).Base({n});
            previous = n;
        }
        f.Rec(previous).Base({});
        f.roots = {0};
        fixtures::LogCapture capture(1);
        bool clean = false;
        Read(f.Bytes(), &clean);
        const bool fits = depth <= dcSerializeReader::kMaxNesting;
        EXPECT_EQ(clean, fits) << depth;
        // At one level too many only the deepest node is missing: the kMaxNesting nodes above it
        // were already made and stay.
        EXPECT_EQ(scene.Count(), fits ? depth : dcSerializeReader::kMaxNesting) << depth;
        EXPECT_EQ(capture.Lines().size(), fits ? 0u : 1u) << depth;
    }
}

// Our writer numbers handles 1, 2, 3... in the order it writes them; a
// foreign one may skip numbers, go back, or use any int. Each handle binds the
// node it introduced, and a later reference by it names that node.
TEST_F(ScriptDump, HandlesOfAnyNumberingBindTheirNodes)
{
    struct Case {
        const char* name;
        int32_t first;
        int32_t second;
    };
    // The large pair rules out a table indexed by handle, and the negative one rules out taking
    // the sign as a marker. Going from 9 back to 3 rules out treating a handle as new only when it
    // is higher than the last.
    const Case cases[] = {
        {"in order", 1, 2},
        {"from zero", 0, 1},
        {"skipping and going back", 9, 3},
        {"past the dump's size", 0x7FFFFFF0, 1000000},
        {"negative", -7, 5},
    };
    const int32_t dummy = dcDummyTrigger::s_classInfo.id;
    const std::string opaque(16, '\x5A');
    for (const Case& c : cases) {
        scene.Clear();
        // Roots: A (targets B, new, and B again; B targets A) and B again.
        fixtures::ByteWriter w;
        // The magic, three header ints, then a root count of 2.
        w.Text("DC2").Int(0).Int(5).Int(2).Int(2);
        // A's record: handle, class id, 16 opaque bytes and a count of 2. Its first target follows
        // inline as the whole record of B, whose own target is A's handle, met while A is still
        // being read. A handle must thus be bound before the node's targets are read.
        w.Int(c.first).Int(dummy).Text(opaque).Int(2);
        w.Int(c.second).Int(dummy).Text(opaque).Int(1).Int(c.first);
        // A's second target, now a bare handle since B is already known; the line after it is the
        // second root, written the same way.
        w.Int(c.second);
        w.Int(c.second);
        fixtures::LogCapture capture(1);
        bool clean = false;
        const std::vector<int32_t> roots = Read(w.Bytes(), &clean);
        EXPECT_TRUE(clean) << c.name;
        EXPECT_TRUE(capture.Lines().empty()) << c.name;
        ASSERT_EQ(roots.size(), 2u) << c.name;
        EXPECT_EQ(scene.Count(), 2) << c.name;
        auto* a = scene.Get<dcDummyTrigger>(roots[0]);
        auto* b = scene.Get<dcDummyTrigger>(roots[1]);
        ASSERT_TRUE(a && b && a != b) << c.name;
        EXPECT_EQ(a->targets, (std::vector<int32_t>{roots[1], roots[1]})) << c.name;
        EXPECT_EQ(b->targets, (std::vector<int32_t>{roots[0]})) << c.name;
    }
}

// Nothing in the scene has the id 12345, so the writer has no node to write for it. It must put a
// none reference in that place instead of skipping it, which keeps the target count in step with
// what follows.
TEST_F(ScriptDump, AReferenceToAnIdNoLongerInTheSceneIsWrittenAsNone)
{
    auto* a = new dcStartTrigger;
    scene.Add(a);
    a->targets = {12345};
    const std::string bytes = Write({a->GetInstanceId()}, 2);
    scene.Clear();
    const std::vector<int32_t> roots = Read(bytes);
    auto* back = scene.Get<dcStartTrigger>(roots.at(0));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->targets, std::vector<int32_t>{0});
}

} // namespace
