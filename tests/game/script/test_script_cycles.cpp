// Scripts whose nodes hand a message round for ever, one for every way a node
// passes a message to another, read from their dumps and run as a script
// load runs them (roots fired, then a world step): each ends at the one bound
// with one log line, and the next message starts afresh.
#include "engine/core/dcEngineMessages.h"
#include "game/script/dcRelayTriggers.h"
#include "game/script/dcScriptDepth.h"
#include "game/script/dcStateTriggers.h"
#include "tests/game/script/ScriptTestKit.h"
#include "tools/fixtures/LogCapture.h"
#include "tools/fixtures/ScriptDumpWriter.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

using scripttest::FireLog;
using scripttest::OwningScene;
using scripttest::Probe;
using scripttest::S;

class ScriptCycles : public scripttest::ScriptTest {
protected:
    // Reads the dump into the scene as a script load does; its roots.
    std::vector<int32_t> Load(dcScene& into, const std::string& bytes)
    {
        EXPECT_TRUE(dir.Write("Scripts\\Cycle.dcScript", bytes));
        dcSerializeReader reader;
        reader.SetScene(&into);
        dcTriggerFactory::RegisterAll(reader);
        std::vector<int32_t> roots;
        EXPECT_TRUE(reader.ReadDump(S("Scripts\\Cycle.dcScript"), roots));
        return roots;
    }
};

TEST_F(ScriptCycles, EveryWayRoundEndsAtTheBoundWithOneLogLine)
{
    const std::map<std::string, std::string> expected = {
        {"random_self", "dcTrigger: firing nests deeper than 256, the rest of it is dropped"},
        {"random_pair", "dcTrigger: firing nests deeper than 256, the rest of it is dropped"},
        {"relay_pair", "dcTrigger: firing nests deeper than 256, the rest of it is dropped"},
        {"relay_random", "dcTrigger: firing nests deeper than 256, the rest of it is dropped"},
        {"counter_self", "dcTrigger: firing nests deeper than 256, the rest of it is dropped"},
        {"sound_self", "dcTrigger: firing nests deeper than 256, the rest of it is dropped"},
        {"reset_self", "dcTrigger: a reset nests deeper than 256, the rest of it is dropped"},
        {"query_self", "dcTrigger: a target query nests deeper than 256, the rest of it is dropped"},
        {"query_pair", "dcTrigger: a target query nests deeper than 256, the rest of it is dropped"},
        {"volume_self", "dcTrigger: a volume report nests deeper than 256, the rest of it is dropped"},
        {"volume_pair", "dcTrigger: a volume report nests deeper than 256, the rest of it is dropped"},
        {"parent_self", "dcTrigger: a parent query nests deeper than 256, the rest of it is dropped"},
        {"parent_pair", "dcTrigger: a parent query nests deeper than 256, the rest of it is dropped"},
        {"fan_out", "dcTrigger: firing hands on more than 100000 messages, the rest of it is dropped"},
    };
    const std::vector<fixtures::CycleDump> cycles = fixtures::CycleDumps();
    ASSERT_EQ(cycles.size(), expected.size());
    for (const fixtures::CycleDump& cycle : cycles) {
        SCOPED_TRACE(cycle.name);
        ASSERT_EQ(expected.count(cycle.name), 1u);
        OwningScene cycleScene;
        const std::vector<int32_t> roots = Load(cycleScene, cycle.bytes);
        ASSERT_FALSE(roots.empty());

        fixtures::LogCapture log(1);
        for (int32_t id : roots)
            scripttest::FireNode(cycleScene.Find(id));
        float dt = 1.0f / 75.0f;
        cycleScene.Broadcast(dcMsgUpdate, &dt, sizeof(dt), 0);
        ASSERT_EQ(log.Lines().size(), 1u);
        EXPECT_EQ(log.Lines()[0], expected.at(cycle.name));
        EXPECT_FALSE(dcScriptDepth::Cut());

        // The next firing starts afresh.
        log.Clear();
        FireLog fired;
        auto* start = scripttest::AddTo(&cycleScene, new dcStartTrigger);
        start->targets = {scripttest::AddTo(&cycleScene, new Probe(&fired, "p"))->GetInstanceId()};
        scripttest::FireNode(start);
        EXPECT_EQ(fired.Names(), "p");
        EXPECT_TRUE(log.Lines().empty());
    }
}

// Every root of a dump is a message of its own, each with the allowance of
// one message; together they share the allowance of the load, so forty roots
// that each fan out without end cost four messages' worth. Sixteen cuts are
// logged one by one, the rest in one line when the next batch begins.
TEST_F(ScriptCycles, RootsThatEachRunAwayShareTheAllowanceOfTheLoad)
{
    fixtures::DumpFile dump;
    std::vector<int32_t> chain;
    for (int32_t i = 0; i < 20; ++i)
        chain.push_back(dump.Add("dcDummyTrigger"));
    for (size_t i = 0; i + 1 < chain.size(); ++i)
        dump.Rec(chain[i]).Base({chain[i + 1], chain[i + 1]});
    dump.Rec(chain.back()).Base({});
    dump.roots.assign(40, chain[0]);
    const std::vector<int32_t> roots = Load(scene, dump.Bytes());
    ASSERT_EQ(roots.size(), 40u);

    fixtures::LogCapture log(1);
    for (int32_t id : roots)
        scripttest::FireNode(scene.Find(id));
    const int32_t perMessage = dcScriptDepth::kMaxBatchHandOns / dcScriptDepth::kMaxHandOns;
    ASSERT_EQ(log.Lines().size(), static_cast<size_t>(dcScriptDepth::kLoggedCuts));
    for (int32_t i = 0; i < dcScriptDepth::kLoggedCuts; ++i)
        EXPECT_EQ(log.Lines()[static_cast<size_t>(i)],
                  i < perMessage
                      ? "dcTrigger: firing hands on more than 100000 messages, the rest of it is dropped"
                      : "dcTrigger: firing comes after more than 400000 script messages in this frame, the rest of "
                        "it is dropped")
            << i;
    log.Clear();
    dcScriptDepth::NewBatch();
    EXPECT_EQ(log.Lines(), std::vector<std::string>{"dcTrigger: 24 more script messages were cut"});

    // A new batch has the whole allowance again.
    log.Clear();
    scripttest::FireNode(scene.Find(roots[0]));
    EXPECT_EQ(log.Lines(),
              std::vector<std::string>{"dcTrigger: firing hands on more than 100000 messages, the rest of it is dropped"});
}

// The dump the loader chokes on first: 55 bytes, one root, a random node
// whose one target is itself.
TEST_F(ScriptCycles, TheSelfTargetingRandomDumpIsOneNodeNamingItself)
{
    const std::string bytes = fixtures::SelfTargetingRandomDump();
    EXPECT_EQ(bytes.size(), 55u);
    const std::vector<int32_t> roots = Load(scene, bytes);
    ASSERT_EQ(roots.size(), 1u);
    auto* random = scene.Get<dcRandomTrigger>(roots[0]);
    ASSERT_NE(random, nullptr);
    EXPECT_EQ(random->pickCount, 1);
    EXPECT_EQ(random->targets, std::vector<int32_t>{roots[0]});
    EXPECT_EQ(scene.Count(), 1);
}

} // namespace
