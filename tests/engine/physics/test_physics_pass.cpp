// Changes made by game code while a collision pass runs: the library locks
// its spaces then, so deletions, moves, additions and removals take effect
// when the pass ends, and nothing reaches a wrapper deleted meanwhile.
#include "engine/core/dcEntity.h"
#include "engine/physics/dcPhysicsBody.h"
#include "engine/physics/dcPhysicsDeferred.h"
#include "engine/physics/dcPhysicsJoint.h"
#include "engine/physics/dcPhysicsMessages.h"
#include "engine/physics/dcPhysicsShapes.h"
#include "engine/physics/dcPhysicsSpace.h"
#include "engine/physics/dcPhysicsTriMesh.h"
#include "engine/physics/dcPhysicsWorld.h"
#include "tools/fixtures/LogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <set>
#include <vector>

namespace {

constexpr float kDt = 1.0f / 75.0f;

// Notes every geometry any physics message names, and runs a test's action
// on the questions it is asked.
class Recorder : public dcEntity {
    DC_DECLARE_ENTITY(Recorder);

public:
    explicit Recorder(std::vector<const dcPhysicsGeom*>* seen = nullptr) : seen(seen)
    {
        DC_MESSAGE(dcMsgCollisionCull, OnCull);
        DC_MESSAGE(dcMsgGeometryCollision, OnGeometryCollision);
        DC_MESSAGE(dcMsgContactType, OnContactType);
        DC_MESSAGE(dcMsgContact, OnContact);
        DC_MESSAGE(dcMsgPhysicsForce, OnForce);
    }

    std::vector<const dcPhysicsGeom*>* seen;
    std::function<void(dcCollisionCullMessage&)> cull;
    std::function<void(dcContactMessage&)> contact;
    int32_t contacts = 0;

private:
    void Note(const dcPhysicsGeom* a, const dcPhysicsGeom* b)
    {
        if (seen) {
            seen->push_back(a);
            seen->push_back(b);
        }
    }
    void OnCull(dcCollisionCullMessage* m)
    {
        Note(m->geometry, m->other);
        if (cull)
            cull(*m);
    }
    void OnGeometryCollision(dcGeometryCollisionMessage* m) { Note(m->geometry, m->other); }
    void OnContactType(dcContactTypeMessage* m) { Note(m->geometry, m->other); }
    void OnContact(dcContactMessage* m)
    {
        Note(m->geometry, m->other);
        ++contacts;
        if (contact)
            contact(*m); // may delete this recorder's geometry: nothing after it
    }
    void OnForce(dcPhysicsForceMessage*) {}
};
DC_DEFINE_ENTITY(Recorder, dcEntity)

// Takes none of the pass's questions.
class Deaf : public dcEntity {
    DC_DECLARE_ENTITY(Deaf);

public:
    Deaf() = default;
};
DC_DEFINE_ENTITY(Deaf, dcEntity)

// Takes the cull question itself and the contact type only when told to
// (declined, it goes on to the recorder's); the rest as a recorder.
class Choosy : public Recorder {
    DC_DECLARE_ENTITY(Choosy);

public:
    explicit Choosy(std::vector<const dcPhysicsGeom*>* seen) : Recorder(seen)
    {
        DC_MESSAGE(dcMsgCollisionCull, OnOwnCull);
        DC_MESSAGE(dcMsgContactType, OnOwnType);
    }

    int32_t culls = 0;
    int32_t typesTaken = 0;
    int32_t typesDeclined = 0;
    bool takeTypes = false;

private:
    void OnOwnCull(dcCollisionCullMessage*) { ++culls; }
    dcHandled OnOwnType(dcContactTypeMessage*)
    {
        if (!takeTypes) {
            ++typesDeclined;
            return dcHandled::No;
        }
        ++typesTaken;
        return dcHandled::Yes;
    }
};
DC_DEFINE_ENTITY(Choosy, Recorder)

struct Ball {
    std::unique_ptr<dcPhysicsSphere> geom;
    std::unique_ptr<dcPhysicsBody> body;
};

// A unit box resting on the ground, enabled: four contacts with it.
struct RestingBox {
    RestingBox(dcPhysicsWorld& world, dcEntity* owner) : body(&world)
    {
        body.SetGeom(&geom);
        body.SetPosition({0.0f, 0.95f, 0.0f});
        body.Enable();
        geom.SetOwner(owner);
        geom.AddToWorld(&world);
    }

    dcPhysicsBox geom{dcVector3{1.0f, 1.0f, 1.0f}};
    dcPhysicsBody body;
};

class PhysicsPass : public ::testing::Test {
protected:
    PhysicsPass() : groundOwner(&seen)
    {
        world.SetGravity({0.0f, -275.0f, 0.0f});
        world.CreateQuadTreeSpace({0.0f, 0.0f, 0.0f}, {1000.0f, 1000.0f, 1000.0f}, 4);
        ground.SetPosition({0.0f, -1.0f, 0.0f});
        ground.SetOwner(&groundOwner);
        ground.AddToWorld(&world);
    }

    Ball& AddBall(const dcVector3& position, Recorder* owner = nullptr)
    {
        balls.push_back(std::make_unique<Ball>());
        Ball& b = *balls.back();
        b.geom = std::make_unique<dcPhysicsSphere>(1.0f);
        b.body = std::make_unique<dcPhysicsBody>(&world);
        b.body->SetGeom(b.geom.get());
        b.body->SetPosition(position);
        b.body->Enable();
        b.geom->SetOwner(owner);
        b.geom->AddToWorld(&world);
        return b;
    }

    dcPhysicsWorld world;
    std::vector<const dcPhysicsGeom*> seen;
    Recorder groundOwner;
    dcPhysicsBox ground{dcVector3{50.0f, 1.0f, 50.0f}};
    std::vector<std::unique_ptr<Ball>> balls;
};

TEST_F(PhysicsPass, AGeometryDeletedByAHandlerIsNotReachedByLaterPairs)
{
    for (int i = 0; i < 4; ++i)
        AddBall({-15.0f + 10.0f * static_cast<float>(i), 0.9f, 0.0f});
    std::set<const dcPhysicsGeom*> deleted;
    size_t seenAtDeletion = 0;
    int32_t spaceCountInHandler = -1;
    // At the first pair, the ground's owner deletes every other ball.
    groundOwner.cull = [&](dcCollisionCullMessage& m) {
        if (!deleted.empty())
            return;
        for (auto& b : balls) {
            if (b->geom.get() == m.other)
                continue;
            deleted.insert(b->geom.get());
            b->body.reset();
            b->geom.reset();
        }
        spaceCountInHandler = world.GetMainSpace()->GetCount();
        seenAtDeletion = seen.size();
    };
    world.Collide();
    ASSERT_EQ(deleted.size(), 3u);
    EXPECT_EQ(spaceCountInHandler, 5) << "taken out of the space only after the pass";
    EXPECT_EQ(world.GetMainSpace()->GetCount(), 2);
    for (size_t i = seenAtDeletion; i < seen.size(); ++i)
        EXPECT_EQ(deleted.count(seen[i]), 0u) << "a message named a deleted geometry";
    EXPECT_EQ(world.GetStats().narrowCalls, 1);
    EXPECT_EQ(world.GetUsedContactJoints(), 1) << "the surviving ball's contact only";
    EXPECT_EQ(world.GetBodyCount(), 1);
    world.Step(kDt);
}

TEST_F(PhysicsPass, AGeometryDeletedByItsOwnContactHandlerEndsItsOwnContactsOnly)
{
    Recorder doomedOwner(&seen);
    Recorder otherOwner(&seen);
    Ball& doomed = AddBall({0.0f, 0.9f, 0.0f}, &doomedOwner);
    AddBall({10.0f, 0.9f, 0.0f}, &otherOwner);
    const dcPhysicsGeom* doomedGeom = doomed.geom.get();
    size_t seenAtDeletion = 0;
    doomedOwner.contact = [&](dcContactMessage&) {
        seenAtDeletion = seen.size();
        doomed.body.reset();
        doomed.geom.reset();
    };
    world.Collide();
    EXPECT_EQ(doomedOwner.contacts, 1);
    EXPECT_EQ(otherOwner.contacts, 1);
    for (size_t i = seenAtDeletion; i < seen.size(); ++i)
        EXPECT_NE(seen[i], doomedGeom);
    EXPECT_EQ(world.GetUsedContactJoints(), 1);
    EXPECT_EQ(world.GetMainSpace()->GetCount(), 2);
    world.Step(kDt);
}

TEST_F(PhysicsPass, ABodyDeletedDuringThePassTakesNoPartInLaterContacts)
{
    Recorder owner(&seen);
    Ball& a = AddBall({0.0f, 0.9f, 0.0f}, &owner);
    Ball& b = AddBall({10.0f, 0.9f, 0.0f});
    bool done = false;
    groundOwner.cull = [&](dcCollisionCullMessage&) {
        if (done)
            return;
        done = true;
        a.body.reset();
        b.body.reset();
    };
    world.Collide();
    EXPECT_EQ(world.GetUsedContactJoints(), 0) << "the geometries lost their bodies";
    EXPECT_EQ(a.geom->GetBody(), nullptr);
    EXPECT_EQ(world.GetBodyCount(), 0);
    world.Step(kDt);
    EXPECT_EQ(b.geom->GetBody(), nullptr);
}

TEST_F(PhysicsPass, AGeometryGivenToABodyAndDeletedInThePassLeavesTheBody)
{
    AddBall({0.0f, 0.9f, 0.0f});
    dcPhysicsBody spare(&world);
    auto* rider = new dcPhysicsSphere(1.0f);
    rider->AddToWorld(&world);
    bool done = false;
    groundOwner.cull = [&](dcCollisionCullMessage&) {
        if (done)
            return;
        done = true;
        // The attachment waits for the end of the pass; the deletion must
        // not leave the body naming the geometry.
        spare.SetGeom(rider);
        delete rider;
    };
    world.Collide();
    ASSERT_TRUE(done);
    EXPECT_EQ(spare.GetGeom(), nullptr);
    world.Step(kDt);
}

TEST_F(PhysicsPass, MovesAdditionsAndRemovalsWaitForTheEndOfThePass)
{
    Recorder owner(&seen);
    Ball& mover = AddBall({0.0f, 0.9f, 0.0f}, &owner);
    dcPhysicsBox wall({1.0f, 1.0f, 1.0f});
    wall.AddToWorld(&world);
    wall.SetPosition({100.0f, 0.0f, 0.0f});
    dcPhysicsSphere late(2.0f);
    dcPhysicsSphere bounced(1.0f);
    bounced.AddToWorld(&world);
    dcPhysicsBody spareBody(&world);
    spareBody.SetPosition({0.0f, 0.0f, -40.0f});
    dcPhysicsSphere rider(1.0f);
    rider.AddToWorld(&world);
    dcPhysicsSpace group;
    group.AddToWorld(&world);
    dcPhysicsSphere member(1.0f);
    dcPhysicsTriMesh mesh;
    mesh.Vertices().Add({0.0f, 0.0f, 0.0f});
    mesh.Vertices().Add({1.0f, 0.0f, 0.0f});
    mesh.Vertices().Add({0.0f, 0.0f, 1.0f});
    mesh.Triangles().Add({{0, 2, 1}, 0});
    mesh.AddToWorld(&world);
    bool done = false;
    bool buildResult = true;
    fixtures::LogCapture log(1);
    owner.cull = [&](dcCollisionCullMessage&) {
        if (done)
            return;
        done = true;
        // Each of these stops the process if it reaches the library now.
        wall.SetPosition({200.0f, 0.0f, 0.0f});
        wall.SetRotation({0.0f, 0.7071068f, 0.0f, 0.7071068f});
        wall.SetHalfExtents({2.0f, 2.0f, 2.0f});
        wall.SetCategoryBits(5);
        wall.SetCollideBits(6);
        mover.body->SetPosition({0.0f, 30.0f, 0.0f});
        mover.body->SetQuaternion({0.0f, 0.0f, 0.7071068f, 0.7071068f});
        mover.geom->SetRadius(1.5f);
        late.AddToWorld(&world);
        bounced.RemoveFromWorld(&world);
        bounced.AddToWorld(&world);
        spareBody.SetGeom(&rider);
        group.Add(&member);
        buildResult = mesh.Build();
        EXPECT_EQ(world.GetMainSpace()->GetCount(), 7);
        EXPECT_NEAR(wall.GetPosition().x, 100.0f, 1e-5f);
    };
    world.Collide();
    EXPECT_TRUE(done);
    EXPECT_FALSE(buildResult);
    EXPECT_TRUE(log.Contains("dcPhysicsTriMesh: Cannot build a mesh during a collision pass"));
    EXPECT_NEAR(wall.GetPosition().x, 200.0f, 1e-5f);
    EXPECT_NEAR(wall.GetHalfExtents().x, 2.0f, 1e-5f);
    EXPECT_NEAR(wall.GetRotation().y, 0.7071068f, 1e-5f);
    EXPECT_EQ(wall.GetCategoryBits(), 5u);
    EXPECT_EQ(wall.GetCollideBits(), 6u);
    EXPECT_EQ(rider.GetBody(), &spareBody);
    EXPECT_NEAR(rider.GetPosition().z, -40.0f, 1e-5f);
    EXPECT_NEAR(mover.body->GetPosition().y, 30.0f, 1e-5f);
    EXPECT_NEAR(mover.body->GetQuaternion().z, 0.7071068f, 1e-5f);
    EXPECT_NEAR(mover.geom->GetRadius(), 1.5f, 1e-6f);
    EXPECT_TRUE(world.GetMainSpace()->Contains(&late));
    EXPECT_FALSE(world.GetMainSpace()->Contains(&bounced)) << "a removal is applied after an addition";
    EXPECT_TRUE(group.Contains(&member));
    EXPECT_EQ(world.GetMainSpace()->GetCount(), 7);
    world.Step(kDt);
}

// Requests made during a pass for one geometry combine into one entry, which
// adds, then removes, then destroys, whatever order they came in.
TEST_F(PhysicsPass, AdditionsAndRemovalsInAPassCombinePerGeometry)
{
    struct Case {
        const char* name;
        bool before;          // in the main space when the pass starts
        const char* requests; // A add, R remove, in order
        bool after;
    };
    const Case cases[] = {
        {"remove then add", true, "RA", false},
        {"add then remove", false, "AR", false},
        {"remove, add, remove, add", true, "RARA", false},
        {"add twice", false, "AA", true},
        {"remove only", true, "R", false},
        {"add only", false, "A", true},
        {"add to one already in", true, "A", true},
    };
    constexpr int32_t kCases = static_cast<int32_t>(sizeof(cases) / sizeof(cases[0]));
    AddBall({0.0f, 0.9f, 0.0f});
    std::vector<std::unique_ptr<dcPhysicsSphere>> geoms;
    for (int32_t i = 0; i < kCases; ++i) {
        geoms.push_back(std::make_unique<dcPhysicsSphere>(1.0f));
        geoms.back()->SetPosition({-200.0f, 0.0f, 10.0f * static_cast<float>(i)});
        if (cases[i].before)
            geoms.back()->AddToWorld(&world);
    }
    auto* doomed = new dcPhysicsSphere(1.0f);
    doomed->SetPosition({-300.0f, 0.0f, 0.0f});
    doomed->AddToWorld(&world);
    const int32_t countBefore = world.GetMainSpace()->GetCount();
    int32_t queued = -1;
    bool done = false;
    groundOwner.cull = [&](dcCollisionCullMessage&) {
        if (done)
            return;
        done = true;
        const int32_t pendingBefore = dcPhysicsDeferred::Pending();
        for (int32_t i = 0; i < kCases; ++i) {
            for (const char* r = cases[i].requests; *r; ++r) {
                if (*r == 'A')
                    geoms[i]->AddToWorld(&world);
                else
                    geoms[i]->RemoveFromWorld(&world);
            }
        }
        queued = dcPhysicsDeferred::Pending() - pendingBefore;
        // Taken out, moved and deleted within the pass: the move queued
        // after its entry must not reach it once it is destroyed.
        doomed->RemoveFromWorld(&world);
        doomed->SetPosition({-300.0f, 5.0f, 0.0f});
        delete doomed;
        EXPECT_EQ(world.GetMainSpace()->GetCount(), countBefore) << "nothing changes during the pass";
    };
    world.Collide();
    ASSERT_TRUE(done);
    EXPECT_EQ(queued, kCases) << "one entry per geometry";
    EXPECT_EQ(dcPhysicsDeferred::Pending(), 0);
    int32_t expected = countBefore - 1;
    for (int32_t i = 0; i < kCases; ++i) {
        EXPECT_EQ(world.GetMainSpace()->Contains(geoms[i].get()), cases[i].after) << cases[i].name;
        expected += static_cast<int32_t>(cases[i].after) - static_cast<int32_t>(cases[i].before);
    }
    EXPECT_EQ(world.GetMainSpace()->GetCount(), expected);
    world.Step(kDt);
}

// Every contact of a pair after the first starts from the surface the one
// before it ended with: a friction direction a receiver gives one contact
// carries on until a receiver gives another.
TEST_F(PhysicsPass, LaterContactsOfAPairStartFromThePreviousSurface)
{
    Recorder owner(&seen);
    dcPhysicsMaterial rubber(1.0f, 1.0f);
    rubber.bounce = 0.25f;
    rubber.bounceVelocity = 2.0f;
    dcPhysicsMaterial tarmac(0.5f, 0.5f);
    RestingBox box(world, &owner);
    box.geom.SetMaterial(&rubber);
    ground.SetMaterial(&tarmac);
    const dcVector3 across = {0.0f, 0.0f, 1.0f};
    const dcVector3 along = {1.0f, 0.0f, 0.0f};
    int32_t index = 0;
    owner.contact = [&](dcContactMessage& m) {
        if (index == 1)
            m.frictionDirection = across;
        else if (index == 3)
            m.frictionDirection = along;
        ++index;
    };
    for (int pass = 0; pass < 2; ++pass) {
        index = 0;
        world.BeginStep();
        world.Collide();
        ASSERT_EQ(world.GetUsedContactJoints(), 4) << "pass " << pass;
        struct Expect {
            bool hasDirection;
            dcVector3 direction;
        };
        const Expect expect[4] = {{false, {}}, {true, across}, {true, across}, {true, along}};
        for (int32_t i = 0; i < 4; ++i) {
            const dcPhysicsContactJoint* joint = world.GetContactJoint(i);
            const dcContactSurface& s = joint->GetSurface();
            EXPECT_NEAR(s.mu, 0.5f, 1e-6f) << "contact " << i;
            EXPECT_NEAR(s.bounce, 0.25f, 1e-6f) << "contact " << i;
            EXPECT_EQ(s.mode & dcSurfaceBounce, dcSurfaceBounce) << "contact " << i;
            EXPECT_EQ((s.mode & dcSurfaceFrictionDirection) != 0, expect[i].hasDirection) << "contact " << i;
            if (expect[i].hasDirection) {
                const dcVector3& f = joint->GetFrictionDirection();
                EXPECT_NEAR(f.x, expect[i].direction.x, 1e-6f) << "contact " << i;
                EXPECT_NEAR(f.z, expect[i].direction.z, 1e-6f) << "contact " << i;
            }
        }
        // The next pass starts afresh: the first contact has no direction.
        world.Step(kDt);
        box.body.SetPosition({0.0f, 0.95f, 0.0f});
        box.body.SetLinearVel({0.0f, 0.0f, 0.0f});
        box.body.SetAngularVel({0.0f, 0.0f, 0.0f});
        box.body.SetQuaternion({0.0f, 0.0f, 0.0f, 1.0f});
    }
}

TEST_F(PhysicsPass, ACollisionStartedFromAHandlerLeavesTheOuterCallIntact)
{
    Recorder owner(&seen);
    RestingBox box(world, &owner);
    dcPhysicsSphere probe(3.0f);
    probe.SetFlags(dcPhysicsGeom::kQuiet | dcPhysicsGeom::kHearsAll);
    probe.SetPosition({0.0f, 0.0f, 0.0f});
    int32_t inner = 0;
    owner.contact = [&](dcContactMessage&) { inner += world.CollideWith(&probe); };
    world.Collide();
    EXPECT_EQ(owner.contacts, 4);
    EXPECT_GT(inner, 0);
    EXPECT_EQ(world.GetStats().contacts, 4 + inner);
    // Quiet probes touching no body make no joint: all four are the box's.
    EXPECT_EQ(world.GetUsedContactJoints(), 4);
    world.Step(kDt);
}

TEST_F(PhysicsPass, StepTimesTheLibraryWouldStopOnAreRefused)
{
    Ball& ball = AddBall({0.0f, 10.0f, 0.0f});
    fixtures::LogCapture log(2);
    world.Step(0.0f);
    world.Step(-1.0f);
    world.Step(NAN);
    EXPECT_NEAR(ball.body->GetPosition().y, 10.0f, 1e-6f);
    EXPECT_TRUE(log.Contains("dcPhysicsWorld: Refused step time -1"));
    world.Step(kDt);
    EXPECT_LT(ball.body->GetPosition().y, 10.0f);
}

TEST(PhysicsLibrary, ManyWorldsComeAndGo)
{
    for (int i = 0; i < 20; ++i) {
        dcPhysicsWorld a;
        dcPhysicsWorld b;
        a.CreateQuadTreeSpace({0, 0, 0}, {10, 10, 10}, 2);
        dcPhysicsSphere s(1.0f);
        s.AddToWorld(&a);
        dcPhysicsBody body(&b);
        body.Enable();
        b.Step(kDt);
        a.Collide();
    }
    SUCCEED();
}

} // namespace

// A geometry without a body keeps the rotation it answered until it is
// turned: each way of turning it must show at the next question.
TEST_F(PhysicsPass, AGeometryWithoutABodyAnswersTheRotationItWasLastGiven)
{
    AddBall({0.0f, 0.9f, 0.0f});
    dcPhysicsBox box({1.0f, 1.0f, 1.0f});
    box.SetPosition({30.0f, 0.0f, 0.0f});
    box.AddToWorld(&world);
    const auto expectTurn = [&](const dcQuaternion& q, const char* when) {
        const dcQuaternion r = box.GetRotation();
        const float sign = r.w * q.w < 0.0f ? -1.0f : 1.0f;
        EXPECT_NEAR(r.x * sign, q.x, 1e-5f) << when;
        EXPECT_NEAR(r.y * sign, q.y, 1e-5f) << when;
        EXPECT_NEAR(r.z * sign, q.z, 1e-5f) << when;
        EXPECT_NEAR(r.w * sign, q.w, 1e-5f) << when;
    };
    const float h = 0.7071068f;
    box.SetRotation({0.0f, h, 0.0f, h});
    expectTurn({0.0f, h, 0.0f, h}, "turned");
    box.SetRotation({h, 0.0f, 0.0f, h});
    expectTurn({h, 0.0f, 0.0f, h}, "turned again");

    // Turned during a pass: the turn waits for the pass's end, and the old
    // rotation asked meanwhile must not outlast it.
    bool done = false;
    groundOwner.cull = [&](dcCollisionCullMessage&) {
        if (done)
            return;
        done = true;
        box.SetRotation({0.0f, 0.0f, h, h});
        expectTurn({h, 0.0f, 0.0f, h}, "in the pass");
    };
    world.Collide();
    ASSERT_TRUE(done);
    expectTurn({0.0f, 0.0f, h, h}, "after the pass");

    // On a body it turns with the body, and keeps the body's last rotation
    // when it leaves.
    dcPhysicsBody body(&world);
    body.SetPosition({30.0f, 0.0f, 0.0f});
    body.SetQuaternion({0.0f, h, 0.0f, h});
    body.SetGeom(&box);
    expectTurn({0.0f, h, 0.0f, h}, "on the body");
    body.SetQuaternion({0.0f, 0.0f, 0.0f, 1.0f});
    expectTurn({0.0f, 0.0f, 0.0f, 1.0f}, "with the body turned");
    body.SetGeom(nullptr);
    expectTurn({0.0f, 0.0f, 0.0f, 1.0f}, "off the body");
    box.SetRotation({h, 0.0f, 0.0f, h});
    expectTurn({h, 0.0f, 0.0f, h}, "turned off the body");
}

// Each question of the pass reaches the owner the geometry has at the time,
// at the class that takes it: none when no class does, the derived class's
// handler before the base's, the base's when the derived one declines.
TEST_F(PhysicsPass, TheQuestionsReachTheGeometrysOwnerOfTheMomentAtTheClassThatTakesThem)
{
    // Steps of no time: the ball stays in the ground, asked at every pass.
    Ball& ball = AddBall({0.0f, 0.9f, 0.0f});
    const auto countOf = [](const std::vector<const dcPhysicsGeom*>& v, const dcPhysicsGeom* g) {
        return std::count(v.begin(), v.end(), g);
    };
    Deaf deaf;
    ball.geom->SetOwner(&deaf);
    world.Collide();
    world.Step(0.0f);

    std::vector<const dcPhysicsGeom*> firstSeen;
    Recorder first(&firstSeen);
    ball.geom->SetOwner(&first);
    world.Collide();
    world.Step(0.0f);
    EXPECT_GT(first.contacts, 0);
    EXPECT_GT(countOf(firstSeen, ball.geom.get()), 0);

    std::vector<const dcPhysicsGeom*> choosySeen;
    Choosy choosy(&choosySeen);
    ball.geom->SetOwner(&choosy);
    const int32_t firstContacts = first.contacts;
    const size_t firstNotes = firstSeen.size();
    world.Collide();
    world.Step(0.0f);
    EXPECT_EQ(first.contacts, firstContacts);
    EXPECT_EQ(firstSeen.size(), firstNotes);
    EXPECT_GT(choosy.culls, 0);
    EXPECT_GT(choosy.contacts, 0);
    EXPECT_GT(choosy.typesDeclined, 0);
    EXPECT_EQ(choosy.typesTaken, 0);
    // The recorder's own handlers noted the declined types and the contacts,
    // but not the culls its derived class took.
    const size_t declinedNotes = choosySeen.size();
    EXPECT_GT(declinedNotes, 0u);

    choosy.takeTypes = true;
    const int32_t culls = choosy.culls;
    world.Collide();
    world.Step(0.0f);
    EXPECT_GT(choosy.typesTaken, 0);
    EXPECT_GT(choosy.culls, culls);
}
