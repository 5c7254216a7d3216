// Script points, volumes and events: where a point stands (riding on a
// parent, or cut loose from a parent chain that loops), the detectors a
// volume places, what it forwards, and what the enter and kill events
// report and when they fire.
#include "engine/core/dcScene.h"
#include "game/script/dcEntityDetector.h"
#include "game/script/dcPointTriggers.h"
#include "tests/game/script/ScriptTestKit.h"
#include "tools/fixtures/LogCapture.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using scripttest::Answerer;
using scripttest::FireLog;
using scripttest::Mortal;
using scripttest::OwningScene;
using scripttest::Probe;

template <typename T>
T* Add(OwningScene& scene, T* e)
{
    return scripttest::AddTo(&scene, e);
}

void Fire(dcEntity* e, int32_t sender)
{
    scripttest::FireNode(e, sender);
}

TEST(ScriptPoint, StandsOnItsParentTurnedWithIt)
{
    OwningScene scene;
    auto* point = Add(scene, new dcTriggerTarget);
    point->position = {10.0f, 0.0f, 0.0f};

    // No parent: its own position, the caller's orientation.
    dcOrientationReply r;
    r.orientation = {0.0f, 0.5f, 0.0f, 0.8660254f};
    point->HandleMessage(dcMsgOrientation, &r, sizeof(r), 0);
    EXPECT_FLOAT_EQ(r.position.x, 10.0f);
    EXPECT_FLOAT_EQ(r.orientation.y, 0.5f);

    // A parent at (100, 0, 50) turned 90 degrees about y: the point is 10
    // units along the parent's turned x axis (world -z in this convention).
    auto* parent = Add(scene, new Mortal);
    parent->position = {100.0f, 0.0f, 50.0f};
    const float h = std::sqrt(0.5f);
    parent->orientation = {0.0f, h, 0.0f, h};
    point->parent = parent->GetInstanceId();
    dcOrientationReply ridden;
    point->HandleMessage(dcMsgOrientation, &ridden, sizeof(ridden), 0);
    const dcVector3 axis = dcVec3TransformNormal({1.0f, 0.0f, 0.0f}, dcQuatToMatrix(parent->orientation));
    EXPECT_NEAR(ridden.position.x, 100.0f + 10.0f * axis.x, 1e-4f);
    EXPECT_NEAR(ridden.position.z, 50.0f + 10.0f * axis.z, 1e-4f);
    EXPECT_NEAR(std::fabs(axis.z), 1.0f, 1e-5f) << "turned a quarter about y";

    // Its target answer: the same place, no geometry, both floats 1.
    dcTargetInfo t;
    point->HandleMessage(dcMsgTargetMessage, &t, sizeof(t), 0);
    EXPECT_EQ(t.geometry, nullptr);
    EXPECT_NEAR(t.position.x, ridden.position.x, 1e-4f);
    EXPECT_FLOAT_EQ(t.a, 1.0f);
    EXPECT_FLOAT_EQ(t.b, 1.0f);

    // It answers itself.
    std::vector<int32_t> ids = {7};
    point->HandleMessage(dcMsgGetTriggerTarget, &ids, 1, 0);
    EXPECT_EQ(ids, (std::vector<int32_t>{7, point->GetInstanceId()}));
}

// Points that name each other as parents would ask each other for ever: the
// chain is cut at the cap and the point asked answers as absolute.
TEST(ScriptPoint, AParentChainThatLoopsAnswersAsAbsolute)
{
    fixtures::LogCapture log(1);
    OwningScene scene;
    auto* a = Add(scene, new dcTriggerTarget);
    auto* b = Add(scene, new dcTriggerTarget);
    a->position = {1.0f, 2.0f, 3.0f};
    b->position = {5.0f, 0.0f, 0.0f};
    a->parent = b->GetInstanceId();
    b->parent = a->GetInstanceId();
    for (int32_t round = 0; round < 2; ++round) {
        dcOrientationReply r;
        a->HandleMessage(dcMsgOrientation, &r, sizeof(r), 0);
        EXPECT_FLOAT_EQ(r.position.x, 1.0f);
        EXPECT_FLOAT_EQ(r.position.y, 2.0f);
        EXPECT_FLOAT_EQ(r.position.z, 3.0f);
        dcTargetInfo t;
        b->HandleMessage(dcMsgTargetMessage, &t, sizeof(t), 0);
        EXPECT_FLOAT_EQ(t.position.x, 5.0f);
    }
    EXPECT_FALSE(log.Lines().empty());
    // A sound chain afterwards is not taken for a loop.
    a->parent = 0;
    dcOrientationReply r;
    b->HandleMessage(dcMsgOrientation, &r, sizeof(r), 0);
    EXPECT_FLOAT_EQ(r.position.x, 6.0f);
}

TEST(ScriptVolume, PlacesOneDetectorPerCarrierAtEveryFiring)
{
    OwningScene scene;
    auto* carrierA = Add(scene, new Mortal);
    auto* carrierB = Add(scene, new Mortal);
    auto* sourceA = Add(scene, new Answerer({carrierA->GetInstanceId()}));
    auto* sourceB = Add(scene, new Answerer({99, carrierB->GetInstanceId()}));
    auto* watchedSource = Add(scene, new Answerer({carrierA->GetInstanceId()}));
    auto* sender = Add(scene, new Answerer({carrierB->GetInstanceId()}));
    auto* volume = Add(scene, new dcVolumeTrigger);
    volume->carrierSources = {sourceA->GetInstanceId(), sourceB->GetInstanceId()};
    volume->watchedSources = {watchedSource->GetInstanceId()};
    volume->position = {0.0f, 1.0f, 0.0f};
    volume->radius = 25.0f;

    Fire(volume, sender->GetInstanceId());
    ASSERT_EQ(volume->madeDetectors.size(), 2u);
    auto* first = scene.Get<dcEntityDetector>(volume->madeDetectors[0]);
    auto* second = scene.Get<dcEntityDetector>(volume->madeDetectors[1]);
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->GetTarget(), carrierA->GetInstanceId());
    EXPECT_EQ(second->GetTarget(), carrierB->GetInstanceId()) << "the last id of the answer";
    EXPECT_EQ(first->owner, volume->GetInstanceId());
    // Watching what the watched source and the sender answer, in order.
    ASSERT_EQ(first->GetWatched().size(), 2u);
    EXPECT_EQ(first->GetWatched()[0].id, carrierA->GetInstanceId());
    EXPECT_EQ(first->GetWatched()[1].id, carrierB->GetInstanceId());

    Fire(volume, sender->GetInstanceId());
    std::vector<int32_t> made;
    volume->HandleMessage(dcMsgGetTriggerTarget, &made, 1, 0);
    EXPECT_EQ(made.size(), 4u);
    // A detector that has gone is no longer answered.
    scene.DestroyById(made[0]);
    volume->HandleMessage(dcMsgGetTriggerTarget, &made, 1, 0);
    EXPECT_EQ(made.size(), 3u);
}

TEST(ScriptVolume, WithoutWatchedSourcesWatchesNothingAndAsksNoSender)
{
    OwningScene scene;
    auto* sender = Add(scene, new Answerer({5}));
    auto* volume = Add(scene, new dcVolumeTrigger);
    Fire(volume, sender->GetInstanceId());
    ASSERT_EQ(volume->madeDetectors.size(), 1u);
    auto* detector = scene.Get<dcEntityDetector>(volume->madeDetectors[0]);
    ASSERT_TRUE(detector);
    EXPECT_EQ(detector->GetTarget(), 0);
    EXPECT_TRUE(detector->GetWatched().empty());
    // Disabled (nothing can switch it back here): no more detectors.
    volume->enabled = false;
    Fire(volume, sender->GetInstanceId());
    EXPECT_EQ(volume->madeDetectors.size(), 1u);
}

TEST(ScriptVolume, ADisabledVolumeStillForwardsWhatItsDetectorsReport)
{
    OwningScene scene;
    FireLog log;
    auto* enter = Add(scene, new dcEnterEvent);
    auto* leave = Add(scene, new dcLeaveEvent);
    auto* onEnter = Add(scene, new Probe(&log, "E"));
    auto* onLeave = Add(scene, new Probe(&log, "L"));
    enter->targets = {onEnter->GetInstanceId()};
    leave->targets = {onLeave->GetInstanceId()};
    auto* volume = Add(scene, new dcVolumeTrigger);
    volume->enterListeners = {enter->GetInstanceId(), 12345};
    volume->leaveListeners = {leave->GetInstanceId()};
    volume->enabled = false;
    dcVolumeMessage in = {0, 42};
    volume->HandleMessage(dcMsgVolumeEnter, &in, sizeof(in), 0);
    dcVolumeMessage out = {0, 42};
    volume->HandleMessage(dcMsgVolumeLeave, &out, sizeof(out), 0);
    EXPECT_EQ(log.Names(), "EL");
}

TEST(ScriptEvents, EnterEventReportsTheCarrierOrTheEntityThatEnteredLast)
{
    OwningScene scene;
    FireLog log;
    auto* probe = Add(scene, new Probe(&log, "P"));
    const struct {
        int32_t mode;
        int32_t answer;
    } cases[] = {{0, 3}, {1, 21}, {2, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        auto* event = Add(scene, new dcEnterEvent);
        event->reportMode = c.mode;
        event->targets = {probe->GetInstanceId()};
        std::vector<int32_t> ids;
        EXPECT_TRUE(event->HandleMessage(dcMsgGetTriggerTarget, &ids, 1, 0));
        EXPECT_TRUE(ids.empty()) << "nothing before a report";
        for (int32_t entity : {20, 21}) {
            dcVolumeMessage m = {3, entity};
            event->HandleMessage(dcMsgVolumeEnter, &m, sizeof(m), 0);
        }
        event->HandleMessage(dcMsgGetTriggerTarget, &ids, 1, 0);
        EXPECT_EQ(ids, c.answer ? std::vector<int32_t>{c.answer} : std::vector<int32_t>{});
        // A leave report means nothing to an enter event.
        EXPECT_FALSE(event->HandlesMessage(dcMsgVolumeLeave));
        EXPECT_FALSE(event->HandlesMessage(dcMsgTriggerMessage));
    }
    EXPECT_EQ(log.fired.size(), 6u);
}

// Three cars, each made by a maker that answers only its newest: the kill
// event listens on each in turn.
TEST(ScriptEvents, KillEventFiresAtEveryKillOrOnceAllAreDead)
{
    const struct {
        int32_t fireMode;
        int32_t reportMode;
        std::vector<size_t> firedAfterKill;
    } cases[] = {{0, 0, {1, 2, 3}}, {1, 0, {0, 0, 1}}, {1, 1, {0, 0, 1}}, {2, 0, {0, 0, 0}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "fire mode " << c.fireMode << ", report mode " << c.reportMode);
        OwningScene scene;
        FireLog log;
        auto* probe = Add(scene, new Probe(&log, "P"));
        auto* event = Add(scene, new dcEntityKilledEvent);
        event->fireMode = c.fireMode;
        event->reportMode = c.reportMode;
        event->targets = {probe->GetInstanceId()};
        auto* maker = Add(scene, new Answerer);
        std::vector<Mortal*> cars;
        for (int32_t i = 0; i < 3; ++i) {
            cars.push_back(Add(scene, new Mortal));
            maker->ids.push_back(cars.back()->GetInstanceId());
            Fire(event, maker->GetInstanceId());
        }
        EXPECT_EQ(event->watched.size(), 3u);
        EXPECT_TRUE(log.fired.empty()) << "listening fires nothing";
        for (size_t i = 0; i < cars.size(); ++i) {
            EXPECT_EQ(cars[i]->listeners, std::vector<int32_t>{event->GetInstanceId()});
            cars[i]->Kill(77);
            EXPECT_EQ(log.fired.size(), c.firedAfterKill[i]) << "after kill " << i;
        }
        std::vector<int32_t> ids;
        event->HandleMessage(dcMsgGetTriggerTarget, &ids, 1, 0);
        EXPECT_EQ(ids, std::vector<int32_t>{c.reportMode == 1 ? 77 : cars.back()->GetInstanceId()});
    }
}

} // namespace
