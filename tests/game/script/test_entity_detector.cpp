// The entity detector: reports at the first update, silence for entities
// that vanish, following its target, going with it, and the queries it
// answers.
#include "engine/core/dcEngineMessages.h"
#include "engine/physics/dcPhysicsShapes.h"
#include "game/script/dcEntityDetector.h"
#include "game/script/dcEntityQuery.h"
#include "game/layer/dcGameLayer.h"
#include "tests/game/script/ScriptTestKit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

using scripttest::OwningScene;

// A ball in the world: answers its geometry and its place.
class Ball : public dcEntity {
    DC_DECLARE_ENTITY(Ball);

public:
    Ball(const dcVector3& at, float radius) : sphere(radius)
    {
        // Both handlers answer by writing through the pointer in the message, so whoever asks
        // needs only the ball's id and not its class.
        DC_MESSAGE(dcMsgGetGeometry, OnGeometry);
        DC_MESSAGE(dcMsgOrientation, OnOrientation);
        sphere.SetPosition(at);
    }
    void MoveTo(const dcVector3& at) { sphere.SetPosition(at); }

    // OnGeometry hands out the address of this member, so an answer is good only while the ball
    // lives.
    dcPhysicsSphere sphere;
    dcQuaternion orientation = dcQuaternionIdentity;

private:
    void OnGeometry(dcPhysicsGeom** out) { *out = &sphere; }
    // The place is read from the sphere itself, so one MoveTo changes the geometry answer and the
    // orientation answer together.
    void OnOrientation(dcOrientationReply* r)
    {
        r->position = sphere.GetPosition();
        r->orientation = orientation;
    }
};

DC_DEFINE_ENTITY(Ball, dcEntity)

// Hears what its detectors report.
class Listener : public dcEntity {
    DC_DECLARE_ENTITY(Listener);

public:
    Listener()
    {
        DC_MESSAGE(dcMsgVolumeEnter, OnEnter);
        DC_MESSAGE(dcMsgVolumeLeave, OnLeave);
    }
    // Reports are kept in order of arrival as kind, carrier id, entity id. An enter for entity 5
    // from a detector without a target reads "enter 0 5", so a single comparison checks content
    // and order.
    std::vector<std::string> heard;

private:
    void OnEnter(dcVolumeMessage* m) { heard.push_back("enter " + std::to_string(m->carrier) + " " + std::to_string(m->entity)); }
    void OnLeave(dcVolumeMessage* m) { heard.push_back("leave " + std::to_string(m->carrier) + " " + std::to_string(m->entity)); }
};

DC_DEFINE_ENTITY(Listener, dcEntity)

struct Rig {
    OwningScene scene;
    // Handed to the scene in the constructor; the rig keeps the pointer only to read what was
    // heard and never deletes it.
    Listener* listener = new Listener;
    Rig() { scene.Add(listener); }

    template <typename T>
    int32_t Add(T* e)
    {
        scene.Add(e);
        return e->GetInstanceId();
    }
    dcEntityDetector* Detector(int32_t target, const dcVector3& offset, float radius, bool withTarget,
                               const std::vector<int32_t>& watched)
    {
        auto* d = new dcEntityDetector(target, offset, radius, withTarget, watched);
        // Reports go to this id, so it has to be set before the first update or the listener would
        // hear nothing.
        d->owner = listener->GetInstanceId();
        scene.Add(d);
        return d;
    }
    void Update()
    {
        // One step of 1/75 s, broadcast to the whole scene. The detector compares and reports in
        // answer to it, so moving a ball has no effect on the listener until the next call.
        float dt = 1.0f / 75.0f;
        scene.Broadcast(dcMsgUpdate, &dt, sizeof(dt), 0);
    }
};

TEST(EntityDetector, FirstUpdateReportsEveryWatchedEntityThenOnlyChanges)
{
    Rig rig;
    // With a detector radius of 5 at the origin, this ball spans x 0 to 2 and lies inside, while
    // the other one's nearest point is 49 away.
    auto* inside = new Ball({1.0f, 0.0f, 0.0f}, 1.0f);
    auto* outside = new Ball({50.0f, 0.0f, 0.0f}, 1.0f);
    const int32_t in = rig.Add(inside);
    const int32_t out = rig.Add(outside);
    auto* d = rig.Detector(0, {0.0f, 0.0f, 0.0f}, 5.0f, false, {in, out});
    rig.Update();
    // The first update also sends a leave for a ball that was never inside, so the listener learns
    // the starting state of both. The order is that of the watched list.
    EXPECT_EQ(rig.listener->heard,
              (std::vector<std::string>{"enter 0 " + std::to_string(in), "leave 0 " + std::to_string(out)}));
    rig.listener->heard.clear();
    rig.Update();
    EXPECT_TRUE(rig.listener->heard.empty());
    // The balls swap sides: this one now spans x 2 to 4, and the other's nearest point is 39 away.
    // The leave still comes first, because the order follows the watched list and not the kind of
    // report.
    outside->MoveTo({3.0f, 0.0f, 0.0f});
    inside->MoveTo({-40.0f, 0.0f, 0.0f});
    rig.Update();
    EXPECT_EQ(rig.listener->heard,
              (std::vector<std::string>{"leave 0 " + std::to_string(in), "enter 0 " + std::to_string(out)}));
    // Without a target the sphere stays at its offset.
    EXPECT_FLOAT_EQ(d->GetSphere().GetPosition().x, 0.0f);
}

// In a game the sphere joins the game's physics world, outside its normal
// pass, and the world's narrow phase answers.
TEST(EntityDetector, InAGameTheSphereJoinsThePhysicsWorld)
{
    // Made before the detector so that there is a physics world to join. The rig still uses a
    // scene of its own, so the sphere finds that world without being in the layer's scene.
    dcGameLayer layer(nullptr);
    Rig rig;
    auto* inside = new Ball({0.0f, 1.0f, 0.0f}, 1.0f);
    auto* outside = new Ball({0.0f, 30.0f, 0.0f}, 1.0f);
    const int32_t in = rig.Add(inside);
    const int32_t out = rig.Add(outside);
    auto* d = rig.Detector(0, {0.0f, 0.0f, 0.0f}, 5.0f, false, {in, out});
    EXPECT_EQ(d->GetSphere().GetWorld(), &layer.GetWorld().GetPhysicsWorld());
    rig.Update();
    EXPECT_EQ(rig.listener->heard,
              (std::vector<std::string>{"enter 0 " + std::to_string(in), "leave 0 " + std::to_string(out)}));
    rig.scene.Clear(); // before the world goes
}

TEST(EntityDetector, AWatchedEntityDestroyedInsideSendsNoLeave)
{
    Rig rig;
    auto* ball = new Ball({0.0f, 0.0f, 0.0f}, 1.0f);
    const int32_t id = rig.Add(ball);
    auto* d = rig.Detector(0, {0.0f, 0.0f, 0.0f}, 5.0f, false, {id});
    rig.Update();
    ASSERT_EQ(rig.listener->heard.size(), 1u);
    // The ball is destroyed while it counts as inside. The next update finds its id gone and drops
    // it from the watched list, and the enter stays the only report.
    rig.scene.DestroyById(id);
    rig.scene.FlushDeletions();
    rig.Update();
    EXPECT_EQ(rig.listener->heard.size(), 1u);
    EXPECT_TRUE(d->GetWatched().empty());
}

TEST(EntityDetector, FollowsItsTargetAndGoesWithItWhenAsked)
{
    for (bool withTarget : {true, false}) {
        Rig rig;
        auto* carrier = new Ball({100.0f, 0.0f, 0.0f}, 1.0f);
        // Turned 90 degrees about y: the offset's x becomes -z.
        carrier->orientation = {0.0f, std::sqrt(0.5f), 0.0f, std::sqrt(0.5f)};
        const int32_t carrierId = rig.Add(carrier);
        // The offset is in the carrier's frame. A quarter turn moves its 10 units from x to z, so
        // the sphere's x stays at the carrier's 100. The empty watched list shows that following
        // does not depend on watching anything.
        auto* d = rig.Detector(carrierId, {10.0f, 0.0f, 0.0f}, 2.0f, withTarget, {});
        const int32_t detectorId = d->GetInstanceId();
        rig.Update();
        const dcVector3 p = d->GetSphere().GetPosition();
        EXPECT_NEAR(p.x, 100.0f, 1e-4f);
        EXPECT_NEAR(std::fabs(p.z), 10.0f, 1e-4f);
        rig.scene.DestroyById(carrierId);
        rig.scene.FlushDeletions();
        rig.Update();
        // One line covers both rounds: the detector must be gone when it was to go with its
        // target, and still be found when it was not.
        EXPECT_EQ(rig.scene.Find(detectorId) == nullptr, withTarget);
        // After the other round the detector has left the scene, so d may be used only in here.
        if (!withTarget) {
            // Losing the target resets the id to 0, but the sphere does not fall back to its bare
            // offset, which would put x at 10.
            EXPECT_EQ(d->GetTarget(), 0);
            rig.Update();
            EXPECT_NEAR(d->GetSphere().GetPosition().x, 100.0f, 1e-4f); // stays where it was
        }
    }
}

TEST(EntityDetector, AnswersTheQueries)
{
    Rig rig;
    auto* d = rig.Detector(0, {3.0f, 4.0f, 5.0f}, 2.0f, false, {});
    const int32_t id = d->GetInstanceId();
    // No update has run yet, so the answers below show that the sphere is at its offset from the
    // start. The orientation is filled in first to show that the detector leaves it alone.
    dcOrientationReply where;
    where.orientation = {0.1f, 0.2f, 0.3f, 0.9f};
    ASSERT_TRUE(dcSendOrientationQuery(&rig.scene, id, &where));
    EXPECT_FLOAT_EQ(where.position.y, 4.0f);
    EXPECT_FLOAT_EQ(where.orientation.z, 0.3f); // the sender's own quaternion
    dcTargetInfo info;
    // Set to a value other than 0, so that the zero checked below can only come from the answer.
    info.a = info.b = 7.0f;
    ASSERT_TRUE(dcSendTargetQuery(&rig.scene, id, &info));
    EXPECT_EQ(info.geometry, &d->GetSphere());
    EXPECT_FLOAT_EQ(info.position.z, 5.0f);
    EXPECT_FLOAT_EQ(info.a, 0.0f);
    dcPhysicsGeom* geom = nullptr;
    ASSERT_TRUE(dcSendGeometryQuery(&rig.scene, id, &geom));
    EXPECT_EQ(geom, &d->GetSphere());
    EXPECT_FLOAT_EQ(d->GetSphere().GetRadius(), 2.0f);
    EXPECT_EQ(d->GetSphere().GetCategoryBits(), 0x10u);
    EXPECT_FALSE(d->GetSphere().IsEnabled());

    // Unanswered: id 0, no scene, a free id, an entity that does not handle it.
    EXPECT_FALSE(dcSendOrientationQuery(&rig.scene, 0, &where));
    EXPECT_FALSE(dcSendOrientationQuery(nullptr, id, &where));
    EXPECT_FALSE(dcSendGeometryQuery(&rig.scene, 9999, &geom));
    EXPECT_FALSE(dcSendTargetQuery(&rig.scene, rig.listener->GetInstanceId(), &info));
}

} // namespace
