// Counter, timer, random and key nodes: their conditions, texts, countdown,
// random picks under a fixed seed and inputs from an injected device.
#include "engine/core/dcEngineMessages.h"
#include "engine/input/dcInputDevice.h"
#include "game/script/dcPointTriggers.h"
#include "game/script/dcRelayTriggers.h"
#include "game/script/dcStateTriggers.h"
#include "tests/game/script/ScriptTestKit.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

namespace {

using scripttest::FireLog;
using scripttest::OwningScene;
using scripttest::Probe;
using scripttest::Str;

// Hands the node its trigger message directly, with the sender's id as the whole payload. The
// payload is a local, so it is valid only while the call runs.
void Fire(dcEntity* e, int32_t sender = 0)
{
    e->HandleMessage(dcMsgTriggerMessage, &sender, sizeof(sender), 0);
}

// The request goes in holding "unchanged", so a node that accepts the message but has no text for
// that index shows up as that word instead of as an empty string.
std::string Text(dcEntity* e, int32_t which)
{
    dcTriggerTextRequest request{dcString::FromChars("unchanged"), which};
    EXPECT_TRUE(e->HandleMessage(dcMsgTriggerText, &request, sizeof(request), 0));
    return Str(request.text);
}

// Fires the counter n times; returns the firings (1-based) that passed.
std::vector<int32_t> FireTimes(dcCountTrigger& counter, FireLog& log, int32_t n)
{
    std::vector<int32_t> passed;
    for (int32_t i = 1; i <= n; ++i) {
        // A firing counts as passed when the log has grown, so the counter must already have a
        // probe on this same log among its targets.
        const size_t before = log.fired.size();
        Fire(&counter);
        if (log.fired.size() > before)
            passed.push_back(i);
    }
    return passed;
}

// Each row fires a fresh counter six times. Starting at 0 the compared counts are 0 to 5, so limit
// 3 in mode 0 passes at firing 4, where the count is 3. Starting at 1 with limit -2 in mode 6 they
// are 1 to 6, and the even ones pass at firings 2, 4 and 6.
TEST(Counter, ModesTable)
{
    struct Case {
        int32_t start, limit, mode;
        std::vector<int32_t> passed; // of six firings
    };
    const Case cases[] = {
        {0, 3, 0, {4}},             // counts 0..5 compared before each increment
        {0, 3, 1, {1, 2, 3, 5, 6}},
        {0, 3, 2, {1, 2, 3}},
        {0, 3, 3, {5, 6}},
        {0, 3, 4, {1, 2, 3, 4}},
        {0, 2, 5, {3, 4, 5, 6}},
        {0, 2, 6, {1, 3, 5}},
        {1, -2, 6, {2, 4, 6}},
        {0, 0, 6, {}},              // limit 0 never passes
        {5, -1, 6, {1, 2, 3, 4, 5, 6}},
        {0, 3, 7, {}},              // other modes never pass
        {0, 3, -1, {}},
    };
    for (const Case& c : cases) {
        OwningScene scene;
        FireLog log;
        auto* counter = new dcCountTrigger;
        scene.Add(counter);
        counter->startValue = c.start;
        // The start value only reaches the count through a reset, and none is sent here, so the
        // count is set by hand as well.
        counter->count = c.start;
        counter->limit = c.limit;
        counter->mode = c.mode;
        auto* probe = new Probe(&log, "p");
        scene.Add(probe);
        counter->targets = {probe->GetInstanceId()};
        EXPECT_EQ(FireTimes(*counter, log, 6), c.passed) << "mode " << c.mode << " limit " << c.limit;
    }
}

// INT_MIN % -1 overflows and anything % 0 is undefined in C++, and either can stop the process, so
// mode 6 has to answer both without dividing. The last two lines are ordinary remainders: INT_MIN
// is even, and 7 % INT_MIN leaves 7.
TEST(Counter, ModeSixNeverTraps)
{
    EXPECT_TRUE(dcCountTrigger::Passes(6, INT_MIN, -1));
    EXPECT_FALSE(dcCountTrigger::Passes(6, INT_MIN, 0));
    EXPECT_TRUE(dcCountTrigger::Passes(6, INT_MIN, 2));
    EXPECT_FALSE(dcCountTrigger::Passes(6, 7, INT_MIN));
}

TEST(Counter, TextsResetAndTheDisabledCount)
{
    OwningScene scene;
    auto* counter = new dcCountTrigger;
    scene.Add(counter);
    counter->limit = 2;
    counter->mode = 5;
    // The counter has no targets, yet every firing still counts, whether or not the condition
    // passes. After five the count is 5 against limit 2, which gives the texts 5, 2 - 5 = -3 and
    // 5/2. Index 3 has no text, so the request keeps its filler.
    for (int32_t i = 0; i < 5; ++i)
        Fire(counter);
    EXPECT_EQ(Text(counter, 0), "5");
    EXPECT_EQ(Text(counter, 1), "-3");
    EXPECT_EQ(Text(counter, 2), "5/2");
    EXPECT_EQ(Text(counter, 3), "unchanged");
    // A disabled counter does not count: this sixth firing leaves 5, not 6.
    counter->enabled = false;
    Fire(counter);
    EXPECT_EQ(counter->count, 5);
    // A start value of 1 tells a reset that restores it from one that merely clears the count. The
    // counter is still disabled here, so a reset has to work in that state too.
    counter->startValue = 1;
    uint8_t byte = 0;
    counter->HandleMessage(dcMsgTriggerReset, &byte, 1, 0);
    EXPECT_EQ(counter->count, 1);
}

// Updates are 0.5 long, so a duration of 2.0 is used up at the fourth. Zero and negative durations
// have nothing to count down and are seen as fired after the first update. Both 0.5 and 2.0 are
// exact in binary, so no rounding can move the firing to a neighbouring update.
TEST(Timer, CountsDownFiresOnceAndStopsOnReset)
{
    struct Case {
        float duration;
        int32_t firesAtUpdate; // 0: never within ten updates
        bool resetAfterTwo;
    };
    const Case cases[] = {{2.0f, 4, false}, {0.0f, 1, false}, {-3.0f, 1, false}, {2.0f, 0, true}};
    for (const Case& c : cases) {
        OwningScene scene;
        FireLog log;
        auto* timer = new dcTimeTrigger;
        scene.Add(timer);
        auto* probe = new Probe(&log, "p");
        scene.Add(probe);
        timer->targets = {probe->GetInstanceId()};
        timer->duration = c.duration;
        float dt = 0.5f;
        timer->HandleMessage(dcMsgUpdate, &dt, sizeof(dt), 0); // idle: nothing
        Fire(timer, 9);
        int32_t firedAt = 0;
        for (int32_t update = 1; update <= 10; ++update) {
            // The reset lands with 1.0 of the 2.0 used. Eight updates follow, 4.0 in all, so a
            // reset that restarted or only paused the countdown would still lead to a firing and
            // fail the row.
            if (c.resetAfterTwo && update == 3) {
                uint8_t byte = 0;
                timer->HandleMessage(dcMsgTriggerReset, &byte, 1, 0);
            }
            timer->HandleMessage(dcMsgUpdate, &dt, sizeof(dt), 0);
            // Three updates make 1.5 gone and 0.5 left of 2.0. The texts are the time gone, the
            // time left and both gone and total, with two decimals.
            if (c.duration == 2.0f && update == 3 && !c.resetAfterTwo) {
                EXPECT_EQ(Text(timer, 0), "1.50");
                EXPECT_EQ(Text(timer, 1), "0.50");
                EXPECT_EQ(Text(timer, 2), "1.50/2.00");
            }
            if (!log.fired.empty() && firedAt == 0)
                firedAt = update;
        }
        EXPECT_EQ(firedAt, c.firesAtUpdate) << c.duration;
        // After a firing at update 4 six more updates run, 3.0 in all, which is long enough for a
        // timer that armed itself again to fire a second time.
        EXPECT_LE(log.fired.size(), 1u);
        if (!log.fired.empty()) {
            EXPECT_EQ(log.fired[0].second, timer->GetInstanceId()); // fires as itself
        }
    }
}

// The pick count is an upper limit on distinct targets. With b disabled and 4444 absent, picking 2
// must give both a and c under every seed, so neither of the unusable ids may use up a pick.
// Picking 5 gives the same two, and zero or negative counts pick nothing.
TEST(Random, PicksEnabledTargetsUnderAFixedSeed)
{
    struct Case {
        int32_t pick;
        const char* disabled; // names of disabled targets
        std::set<std::string> fired;
    };
    const Case cases[] = {
        {2, "b", {"a", "c"}},
        {5, "b", {"a", "c"}},
        {0, "", {}},
        {-1, "", {}},
        {3, "abc", {}},
    };
    for (unsigned seed : {1u, 7u, 12345u}) {
        for (const Case& c : cases) {
            // rand() is shared by the whole process, so it is seeded again for each case to keep a
            // row from depending on the draws of the rows before it.
            std::srand(seed);
            OwningScene scene;
            FireLog log;
            auto* random = new dcRandomTrigger;
            scene.Add(random);
            random->pickCount = c.pick;
            for (const char* n : {"a", "b", "c"}) {
                auto* p = new Probe(&log, n);
                scene.Add(p);
                // A substring search is enough because the probe names are single letters: "abc"
                // disables all three.
                p->enabled = std::string(c.disabled).find(n) == std::string::npos;
                random->targets.push_back(p->GetInstanceId());
            }
            random->targets.push_back(4444); // not in the scene
            Fire(random, 31);
            std::set<std::string> fired;
            for (const auto& [name, sender] : log.fired) {
                fired.insert(name);
                EXPECT_EQ(sender, 31); // the first sender goes on
            }
            EXPECT_EQ(fired, c.fired) << "pick " << c.pick << " seed " << seed;
            // The set hides repeats, so the log's own length is compared too: a target picked
            // twice would make it longer.
            EXPECT_EQ(log.fired.size(), c.fired.size());
        }
    }
}

// Each pick is the i-th of the candidates left, in list order, with i the
// C library's rand() modulo how many are left, for firings and for target
// queries alike; long lists are picked from without moving their rest.
TEST(Random, PicksTheIthOfThoseLeftInListOrder)
{
    for (int32_t n : {1, 2, 7, 300}) {
        for (unsigned seed : {3u, 99u}) {
            SCOPED_TRACE(std::to_string(n) + " targets, seed " + std::to_string(seed));
            OwningScene scene;
            FireLog log;
            auto* random = new dcRandomTrigger;
            scene.Add(random);
            // Asking for as many picks as there are targets yields a full permutation, so every
            // draw down to the last candidate is compared.
            random->pickCount = n;
            // A second node with the same pick count answers the query, while the first one fires.
            // Their lists are built in step, so position i means the probe named i in one and
            // point i in the other.
            auto* answering = new dcRandomTrigger;
            scene.Add(answering);
            answering->pickCount = n;
            std::vector<std::string> names;
            std::vector<int32_t> points;
            for (int32_t i = 0; i < n; ++i) {
                names.push_back(std::to_string(i));
                auto* p = new Probe(&log, names.back());
                scene.Add(p);
                random->targets.push_back(p->GetInstanceId());
                auto* point = new dcTriggerTarget;
                scene.Add(point);
                points.push_back(point->GetInstanceId());
            }
            answering->targets = points;
            std::srand(seed);
            Fire(random, 8);
            // The firing, the query and the model below each start from the same seed. One draw
            // too many or too few in either path would shift all later picks.
            std::srand(seed);
            std::vector<int32_t> answer;
            EXPECT_TRUE(dcTrigger::QueryTargets(&scene, answering->GetInstanceId(), answer));

            std::srand(seed);
            // The plain model: draw an index, take that entry, close the gap. With 0, 1, 2 left
            // and a draw of 4, 4 % 3 = 1 takes entry 1 and leaves 0, 2. Erasing moves the rest of
            // the list each time, which is slow but keeps the order beyond doubt.
            std::vector<size_t> left(static_cast<size_t>(n));
            for (size_t i = 0; i < left.size(); ++i)
                left[i] = i;
            std::vector<std::string> expectedNames;
            std::vector<int32_t> expectedIds;
            while (!left.empty()) {
                const size_t i = static_cast<size_t>(std::rand()) % left.size();
                expectedNames.push_back(names[left[i]]);
                expectedIds.push_back(points[left[i]]);
                left.erase(left.begin() + static_cast<std::ptrdiff_t>(i));
            }
            std::vector<std::string> fired;
            for (const auto& [name, sender] : log.fired)
                fired.push_back(name);
            EXPECT_EQ(fired, expectedNames);
            EXPECT_EQ(answer, expectedIds);
        }
    }
}

// Keys the test presses and releases.
class InjectedInput : public dcInputDevice {
public:
    void Init(dcWindow*, bool) override {}
    void Update(float) override {}
    // Queries only look in the sets and never use an input up, and Update does nothing, so a key
    // stays pressed, released or down until the test changes the set.
    bool WasReleased(dcInputCode code) override { return released.count(code) != 0; }
    bool IsDown(dcInputCode code) override { return down.count(code) != 0; }
    bool WasPressed(dcInputCode code) override { return pressed.count(code) != 0; }
    bool Repeat(dcInputCode, float, float) override { return false; }
    bool IsHeldFor(dcInputCode, float) override { return false; }
    dcString GetName(dcInputCode) override { return dcString::MakeEmpty(); }
    void PushTextTarget(dcTextTarget*) override {}
    void RemoveTextTarget(dcTextTarget*) override {}
    // The pointers returned here and below refer to members, so they are good only as long as this
    // device lives.
    const dcMouseMovement* GetMouseMovement() override { return &mouse; }
    const dcCursorPos* GetCursor() override { return &cursor; }
    void SetCursor(const dcCursorPos&) override {}
    int32_t JoystickCount() override { return 0; }
    const dcJoystickAxes* GetJoystickAxes(int32_t) override { return &axes; }

    std::set<dcInputCode> pressed, released, down;
    dcMouseMovement mouse{};
    dcCursorPos cursor{};
    dcJoystickAxes axes{};
};

// Mode 0 reads presses, 1 releases and 2 keys held down; 3 matches nothing even with all three
// set. The node listens to two codes and each row supplies at most one of them, so a single
// matching code is enough.
TEST(Key, FiresOnceWhenArmedByTheMatchingInput)
{
    constexpr dcInputCode kH = 35, kSpace = 57;
    struct Case {
        int32_t mode;
        std::set<dcInputCode> pressed, released, down;
        bool fires;
    };
    const Case cases[] = {
        {0, {kH}, {}, {}, true},
        {0, {}, {kH}, {kH}, false},
        {1, {}, {kSpace}, {}, true},
        {1, {kSpace}, {}, {}, false},
        {2, {}, {}, {kH}, true},
        {3, {kH}, {kH}, {kH}, false},
    };
    // The input device is global and each case installs one that lives on the stack. The earlier
    // device must be put back after the loop, so the checks inside are EXPECTs, which do not leave
    // the test early.
    dcInputDevice* previous = dcGetInputDevice();
    for (const Case& c : cases) {
        InjectedInput input;
        dcSetInputDevice(&input);
        OwningScene scene;
        FireLog log;
        auto* key = new dcKeyTrigger;
        scene.Add(key);
        key->keyMode = c.mode;
        key->codes = {kH, kSpace};
        auto* probe = new Probe(&log, "p");
        scene.Add(probe);
        key->targets = {probe->GetInstanceId()};
        input.pressed = c.pressed;
        input.released = c.released;
        input.down = c.down;

        key->HandleMessage(dcMsgUserInput, nullptr, 0, 0); // not armed yet
        EXPECT_TRUE(log.fired.empty());
        Fire(key);
        Fire(key); // armed twice is armed once
        key->enabled = false; // disabling does not disarm
        // The input still matches on all three messages. The first one fires and disarms the node,
        // so the other two do nothing; a row that does not match leaves it armed.
        for (int32_t i = 0; i < 3; ++i)
            key->HandleMessage(dcMsgUserInput, nullptr, 0, 0);
        EXPECT_EQ(log.fired.size(), c.fires ? 1u : 0u) << "mode " << c.mode;
        EXPECT_EQ(key->armed, !c.fires);
        if (c.fires) {
            // The node was armed with sender 0 but fires under its own id, as the timer does.
            EXPECT_EQ(log.fired[0].second, key->GetInstanceId());
        }
    }
    dcSetInputDevice(previous);
}

} // namespace
