// The firing rule and the relay and switch nodes: order with delay nodes,
// lookups during a firing, the depth cap on relay cycles and forwarded
// resets, and what disabled nodes still do.
#include "game/script/dcRelayTriggers.h"
#include "game/script/dcStateTriggers.h"
#include "tests/game/script/ScriptTestKit.h"
#include "tools/fixtures/LogCapture.h"

#include <gtest/gtest.h>

#include <cctype>
#include <map>
#include <string>
#include <vector>

namespace {

using scripttest::DelayProbe;
using scripttest::FireLog;
using scripttest::OwningScene;
using scripttest::Probe;

// Returning the id lets a node be created, added and named as a target in one expression. The
// scene takes the node, and the tests never delete one themselves.
template <typename T>
int32_t Add(OwningScene& scene, T* node)
{
    scene.Add(node);
    return node->GetInstanceId();
}

void Fire(dcEntity* e, int32_t sender)
{
    e->HandleMessage(dcMsgTriggerMessage, &sender, sizeof(sender), 0);
}

// For messages that carry no data of their own: the payload is a single zero byte.
void Send(dcEntity* e, int32_t message)
{
    uint8_t byte = 0;
    e->HandleMessage(message, &byte, 1, 0);
}

TEST(FireTargets, OrderOfSiblingsWithDelayNodes)
{
    struct Case {
        const char* list; // a letter per probe; upper case handles the delay probe
        const char* fired;
    };
    const Case cases[] = {
        {"aDb", "abD"},     // delay nodes go after their siblings
        {"DaEb", "abDE"},   // two delay nodes keep their list order
        {"a0b", "ab"},      // 0 is skipped
        {"aa", "aa"},       // an entity named twice fires twice
        {"D", "D"},
        {"", ""},
    };
    for (const Case& c : cases) {
        OwningScene scene;
        FireLog log;
        std::vector<int32_t> targets;
        // One entity per letter, so a repeated letter in a list puts the same id there twice
        // instead of making a second probe.
        std::map<char, int32_t> made;
        for (const char* p = c.list; *p; ++p) {
            if (*p == '0') {
                targets.push_back(0);
                continue;
            }
            if (!made.count(*p)) {
                const std::string name(1, *p);
                made[*p] = std::isupper(static_cast<unsigned char>(*p)) ? Add(scene, new DelayProbe(&log, name))
                                                                       : Add(scene, new Probe(&log, name));
            }
            targets.push_back(made[*p]);
        }
        // Every list, the empty one included, ends in an id that finds nothing. The firing must
        // pass over it and still return true.
        targets.push_back(999); // no such entity
        EXPECT_TRUE(dcTrigger::FireTargets(&scene, 77, targets));
        EXPECT_EQ(log.Names(), c.fired) << c.list;
        for (const auto& [name, sender] : log.fired)
            EXPECT_EQ(sender, 77);
    }
}

// The delay node stands between a and b in the list, yet its own target d is heard after b: the
// node is held back until its siblings have fired, then relays.
TEST(FireTargets, ARealDelayNodeFiresAfterItsSiblings)
{
    OwningScene scene;
    FireLog log;
    auto* delay = new dcDelayTrigger;
    const int32_t d = Add(scene, delay);
    delay->targets = {Add(scene, new Probe(&log, "d"))};
    const int32_t a = Add(scene, new Probe(&log, "a"));
    const int32_t b = Add(scene, new Probe(&log, "b"));
    dcTrigger::FireTargets(&scene, 3, {a, d, b});
    EXPECT_EQ(log.Names(), "abd");
    EXPECT_EQ(log.fired.back().second, 3); // relayed with the first sender
}

TEST(FireTargets, ANodeDestroyedDuringAFiringIsSkippedByItsLaterLookups)
{
    OwningScene scene;
    FireLog log;
    Probe* a = new Probe(&log, "a");
    Probe* b = new Probe(&log, "b");
    Add(scene, a);
    const int32_t bId = Add(scene, b);
    a->user = &scene;
    // The hook captures nothing, so it gets the scene through user and the id of b through
    // targets[0].
    a->hook = [](Probe* self) {
        // b leaves the scene at once and is deleted later.
        static_cast<OwningScene*>(self->user)->DestroyById(self->targets[0]);
    };
    a->targets = {bId};
    // b is listed twice after a. Targets are looked up when their turn comes, not all at the
    // start, so both later lookups miss it.
    dcTrigger::FireTargets(&scene, 0, {a->GetInstanceId(), bId, bId});
    EXPECT_EQ(log.Names(), "a");
    EXPECT_EQ(scene.Find(bId), nullptr);
    // b is out of the scene but still waiting to be deleted, so its memory is not released in the
    // middle of the firing.
    EXPECT_EQ(scene.PendingCount(), 1);
}

// With no scene there is nowhere to look up the ids, and the call still reports true.
TEST(FireTargets, WithoutASceneFiresNothing)
{
    EXPECT_TRUE(dcTrigger::FireTargets(nullptr, 0, {1, 2, 3}));
}

TEST(RelayCycle, StopsAtTheDepthCapWithOneLogLine)
{
    OwningScene scene;
    FireLog log;
    // x and y fire each other twice over: without the cap this would never
    // end, and with a cap alone it would fan out 2^256 times.
    auto* x = new dcDummyTrigger;
    auto* y = new dcDummyTrigger;
    const int32_t xi = Add(scene, x);
    const int32_t yi = Add(scene, y);
    x->targets = {yi, yi};
    y->targets = {xi, xi};
    fixtures::LogCapture capture(1);
    Fire(x, 5);
    // An ASSERT, because the next line reads the first captured line and must not run without one.
    ASSERT_EQ(capture.Lines().size(), 1u);
    EXPECT_NE(capture.Lines()[0].find("firing nests deeper than 256"), std::string::npos);

    // The next firing starts afresh.
    capture.Clear();
    auto* start = new dcStartTrigger;
    Add(scene, start);
    const int32_t p = Add(scene, new Probe(&log, "p"));
    start->targets = {p};
    // A new firing reaches its probe and logs nothing, which shows that neither the depth nor the
    // stop left by the cycle carries over.
    Fire(start, 5);
    EXPECT_EQ(log.Names(), "p");
    EXPECT_TRUE(capture.Lines().empty());
}

// The node lists itself once, so the resets nest in a single chain without fanning out. Each level
// resets p and then goes one deeper, which makes the number of resets logged equal to the depth
// cap.
TEST(RelayCycle, ForwardedResetsStopAtTheCapToo)
{
    OwningScene scene;
    FireLog log;
    auto* x = new dcDummyTrigger;
    const int32_t xi = Add(scene, x);
    const int32_t p = Add(scene, new Probe(&log, "p"));
    x->targets = {p, xi};
    fixtures::LogCapture capture(1);
    Send(x, dcMsgTriggerReset);
    EXPECT_EQ(capture.Lines().size(), 1u);
    // One reset of p at every level below the cap.
    EXPECT_EQ(log.resets.size(), static_cast<size_t>(dcTrigger::kMaxFireDepth));
}

TEST(Relays, PassOnTheFirstSenderAndHonourTheirSwitch)
{
    struct Case {
        const char* name;
        // A plain function pointer, so each lambda casts its result: a lambda returning the
        // derived pointer type would not convert to it.
        dcTrigger* (*make)();
        bool relaysWhenDisabled;
    };
    const Case cases[] = {
        {"start", [] { return static_cast<dcTrigger*>(new dcStartTrigger); }, true},
        {"end of game", [] { return static_cast<dcTrigger*>(new dcEndGame); }, true},
        {"dummy", [] { return static_cast<dcTrigger*>(new dcDummyTrigger); }, false},
        {"delay", [] { return static_cast<dcTrigger*>(new dcDelayTrigger); }, false},
    };
    for (const Case& c : cases) {
        OwningScene scene;
        FireLog log;
        dcTrigger* node = c.make();
        Add(scene, node);
        // Through a second relay the sender is still the first one.
        auto* chain = new dcStartTrigger;
        const int32_t chainId = Add(scene, chain);
        chain->targets = {Add(scene, new Probe(&log, "p"))};
        node->targets = {chainId};
        Fire(node, 42);
        ASSERT_EQ(log.fired.size(), 1u) << c.name;
        EXPECT_EQ(log.fired[0].second, 42) << c.name;

        log.fired.clear();
        Send(node, dcMsgTriggerDisable);
        // Starts as true so that the false checked below can only have been written by the node:
        // the payload carries the answer back.
        bool on = true;
        EXPECT_TRUE(node->HandleMessage(dcMsgTriggerEnabled, &on, 1, 0));
        EXPECT_FALSE(on);
        Fire(node, 42);
        // The start and end of game nodes relay even when disabled, while the dummy and delay
        // nodes stay silent.
        EXPECT_EQ(log.fired.size(), c.relaysWhenDisabled ? 1u : 0u) << c.name;
        Send(node, dcMsgTriggerEnable);
        EXPECT_TRUE(node->enabled);
    }
}

// The switch of a dummy node stops its firings but not its resets. The 0 and the unknown 555 are
// passed over, and the two probes are reset in list order.
TEST(Relays, ADisabledDummyStillForwardsResets)
{
    OwningScene scene;
    FireLog log;
    auto* dummy = new dcDummyTrigger;
    Add(scene, dummy);
    dummy->targets = {Add(scene, new Probe(&log, "a")), 0, 555, Add(scene, new Probe(&log, "b"))};
    dummy->enabled = false;
    Send(dummy, dcMsgTriggerReset);
    EXPECT_EQ(log.resets, (std::vector<std::string>{"a", "b"}));
    EXPECT_TRUE(log.fired.empty());
}

TEST(Switches, EnableDisableAndResetTheirTargetsWithoutFiring)
{
    OwningScene scene;
    FireLog log;
    auto* counter = new dcCountTrigger;
    const int32_t counterId = Add(scene, counter);
    counter->limit = 100;
    counter->targets = {Add(scene, new Probe(&log, "c"))};
    auto* reset = new dcResetTrigger;
    auto* disable = new dcDisableTrigger;
    auto* enable = new dcEnableTrigger;
    Add(scene, reset);
    const int32_t disableId = Add(scene, disable);
    Add(scene, enable);
    reset->targets = {counterId};
    // The disable node is listed here because it will have switched itself off, and a disabled
    // switch cannot act to bring itself back.
    enable->targets = {counterId, disableId};
    // A disable node among its own targets switches itself off.
    disable->targets = {counterId, disableId};

    Fire(counter, 0);
    Fire(counter, 0);
    EXPECT_EQ(counter->count, 2);
    // The counter's own firings may have reached its probe. Clearing the log makes any later entry
    // the work of a switch, and there must be none.
    log.fired.clear();
    Fire(reset, 0);
    EXPECT_EQ(counter->count, 0);
    EXPECT_TRUE(log.fired.empty());

    // Being switched off does not cut the work short: the counter and the disable node itself are
    // both off afterwards.
    Fire(disable, 0);
    EXPECT_FALSE(counter->enabled);
    EXPECT_FALSE(disable->enabled);
    Fire(enable, 0);
    EXPECT_TRUE(counter->enabled);
    EXPECT_TRUE(disable->enabled);
    // Switched off, a switch does nothing.
    enable->enabled = false;
    disable->enabled = false;
    // The counter was enabled just above, so it would go off here if a disabled switch still
    // acted.
    Fire(disable, 0);
    EXPECT_TRUE(counter->enabled);
    EXPECT_TRUE(log.fired.empty());
}

// The id is taken before the broadcast because the node must not be touched after it. One node
// handles the message, and by the time the broadcast returns it can no longer be found and nothing
// is left waiting for deletion.
TEST(Nodes, DestroyLeavesTheSceneAndIsDeletedByIt)
{
    OwningScene scene;
    auto* node = new dcStartTrigger;
    const int32_t id = Add(scene, node);
    uint8_t byte = 0;
    EXPECT_EQ(scene.Broadcast(dcMsgTriggerDestroy, &byte, 1, 0), 1);
    EXPECT_EQ(scene.Find(id), nullptr);
    EXPECT_EQ(scene.PendingCount(), 0);
}

} // namespace
