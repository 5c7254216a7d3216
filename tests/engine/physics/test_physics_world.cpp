// The collision pass and the step: messages to owners, contact filtering,
// body choice, materials, sleep, repair and force reports.
#include "engine/core/dcEntity.h"
#include "engine/physics/dcCollisionHandler.h"
#include "engine/physics/dcPhysicsBody.h"
#include "engine/physics/dcPhysicsJoint.h"
#include "engine/physics/dcPhysicsMessages.h"
#include "engine/physics/dcPhysicsShapes.h"
#include "engine/physics/dcPhysicsSpace.h"
#include "engine/physics/dcPhysicsWorld.h"
#include "tools/fixtures/LogCapture.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <functional>
#include <memory>
#include <vector>

namespace {

// At 75 steps a second, 75 steps are one second and Run(150) is two. Gravity of 275 adds about
// 3.67 units per second to a falling body in one step.
constexpr float kDt = 1.0f / 75.0f;

// Receives every physics message; a test hooks the ones it answers.
class Owner : public dcEntity {
    DC_DECLARE_ENTITY(Owner);

public:
    // Registers a handler for each of the five messages the tests watch. The handlers for cull,
    // contact and force count the message first and run the hook afterwards, so the counters also
    // cover messages that no hook answers.
    Owner()
    {
        DC_MESSAGE(dcMsgCollisionCull, OnCull);
        DC_MESSAGE(dcMsgGeometryCollision, OnGeometryCollision);
        DC_MESSAGE(dcMsgContactType, OnContactType);
        DC_MESSAGE(dcMsgContact, OnContact);
        DC_MESSAGE(dcMsgPhysicsForce, OnForce);
    }

    // An empty hook leaves the message's reply as it arrived. The handlers test each one before
    // the call because calling an empty std::function throws.
    std::function<void(dcCollisionCullMessage&)> cull;
    std::function<void(dcContactMessage&)> contact;
    std::function<void(dcPhysicsForceMessage&)> force;
    // The answer given to every contact type question. With 1 the receiver's own body is kept out
    // of the contact; 0 asks for an ordinary one.
    int32_t contactType = 0;
    int32_t culls = 0;
    int32_t geometryCollisions = 0;
    int32_t contacts = 0;
    int32_t forces = 0;

private:
    void OnCull(dcCollisionCullMessage* m)
    {
        ++culls;
        if (cull)
            cull(*m);
    }
    void OnGeometryCollision(dcGeometryCollisionMessage*) { ++geometryCollisions; }
    // Writes the answer even when it is 0, and keeps no count, so tests judge this question by how
    // the bodies move.
    void OnContactType(dcContactTypeMessage* m) { m->answer = contactType; }
    void OnContact(dcContactMessage* m)
    {
        ++contacts;
        if (contact)
            contact(*m);
    }
    void OnForce(dcPhysicsForceMessage* m)
    {
        ++forces;
        if (force)
            force(*m);
    }
};
DC_DEFINE_ENTITY(Owner, dcEntity)

// A geometry, optionally riding a body, optionally owned.
struct Thing {
    // Members are destroyed in reverse order, so the body goes before the geometry it carries. The
    // body stays null for static things such as the ground.
    std::unique_ptr<dcPhysicsGeom> geom;
    std::unique_ptr<dcPhysicsBody> body;
    Owner owner;

    // Needs a body: it must not be called on what Ground() returns, which has only a geometry.
    dcVector3 Position() const { return body->GetPosition(); }
};

class PhysicsWorld : public ::testing::Test {
protected:
    // The space has to exist before the helpers below add geometries to the world. Tests that want
    // motion without falling set gravity back to zero themselves.
    PhysicsWorld()
    {
        world.SetGravity({0.0f, -275.0f, 0.0f});
        world.CreateQuadTreeSpace({0.0f, 0.0f, 0.0f}, {4000.0f, 4000.0f, 4000.0f}, 5);
    }

    // A static box whose top face is at y = 0.
    Thing& Ground(float halfWidth = 50.0f)
    {
        // No owner is attached here, so the ground's messages go unheard until a test calls
        // SetOwner with the thing's own owner.
        auto t = std::make_unique<Thing>();
        t->geom = std::make_unique<dcPhysicsBox>(dcVector3{halfWidth, 1.0f, halfWidth});
        t->geom->SetPosition({0.0f, -1.0f, 0.0f});
        t->geom->AddToWorld(&world);
        things.push_back(std::move(t));
        // The reference outlives later additions: when the vector grows it moves the unique_ptrs,
        // not the things they point to.
        return *things.back();
    }

    // Takes over the geometry and gives it a new, enabled body. The position is set through the
    // body once the two are joined, so it is the body's position that places the geometry. Pass
    // owned as false for crowds whose messages no test reads.
    Thing& Dynamic(std::unique_ptr<dcPhysicsGeom> geom, const dcVector3& position, bool owned = true)
    {
        auto t = std::make_unique<Thing>();
        t->geom = std::move(geom);
        t->body = std::make_unique<dcPhysicsBody>(&world);
        t->body->SetGeom(t->geom.get());
        t->body->SetPosition(position);
        t->body->Enable();
        if (owned)
            t->geom->SetOwner(&t->owner);
        t->geom->AddToWorld(&world);
        things.push_back(std::move(t));
        return *things.back();
    }

    Thing& Sphere(const dcVector3& position, float radius = 1.0f)
    {
        return Dynamic(std::make_unique<dcPhysicsSphere>(radius), position);
    }

    Thing& Box(const dcVector3& position, float half = 1.0f)
    {
        return Dynamic(std::make_unique<dcPhysicsBox>(dcVector3{half, half, half}), position);
    }

    // One round is BeginStep, Collide, Step, in that order: the contacts Collide makes are what
    // the following Step solves. Tests that call world.Step alone run no collision pass at all.
    void Run(int32_t steps)
    {
        for (int32_t i = 0; i < steps; ++i) {
            world.BeginStep();
            world.Collide();
            world.Step(kDt);
        }
    }

    // Declared before the things, so it is destroyed after them and their bodies never outlive the
    // world they were made in.
    dcPhysicsWorld world;
    std::vector<std::unique_ptr<Thing>> things;
};

TEST_F(PhysicsWorld, SphereComesToRestOnBoxSleepsAndIsWokenByAPush)
{
    Ground();
    Thing& ball = Sphere({0.0f, 3.0f, 0.0f});
    // Adds the flag to those already set, where other tests replace the whole set.
    ball.body->SetFlags(ball.body->GetFlags() | dcPhysicsBody::kAutoDisable);

    int32_t steps = 0;
    // Steps one at a time to find out when sleep comes. The limit of 300 steps, four seconds, ends
    // the loop if the ball never settles, and the assertion after it then reports the failure.
    while (ball.body->IsEnabled() && steps < 300) {
        Run(1);
        ++steps;
    }
    ASSERT_FALSE(ball.body->IsEnabled()) << "still awake after " << steps << " steps";
    EXPECT_GT(steps, 75); // at least the second of rest
    EXPECT_NEAR(ball.Position().y, 1.0f, 0.1f);
    const dcVector3 rest = ball.Position();

    // Asleep, it stays put.
    Run(20);
    EXPECT_FALSE(ball.body->IsEnabled());
    EXPECT_NEAR(ball.Position().x, rest.x, 1e-4f);

    // Another ball rolling into it wakes it and pushes it along.
    Thing& pusher = Sphere({-6.0f, 1.0f, 0.0f});
    // The gap between the two surfaces is 6 - 2 = 4 units and the pusher covers 120 / 75 = 1.6 a
    // step, so they meet at about the third step and most of the 20 are left for the push.
    pusher.body->SetLinearVel({120.0f, 0.0f, 0.0f});
    Run(20);
    EXPECT_TRUE(ball.body->IsEnabled());
    EXPECT_GT(ball.Position().x, rest.x + 1.0f);
}

TEST_F(PhysicsWorld, AutoDisableNeedsMoreThanOneSecondOfRestAndRestartsOnMovement)
{
    // Without gravity the ball's speed is just what the test sets, so the rest threshold can be
    // tried from both sides.
    world.SetGravity({0.0f, 0.0f, 0.0f});
    Thing& ball = Sphere({0.0f, 100.0f, 0.0f});
    ball.body->SetFlags(dcPhysicsBody::kAutoDisable);
    const float dt = 0.125f; // exact in binary: eight steps are exactly 1 s

    for (int i = 0; i < 8; ++i)
        world.Step(dt);
    // Exactly one second of rest is not enough: the idle time has to exceed 1.0, which is why the
    // ball is still awake after eight steps of 0.125.
    EXPECT_TRUE(ball.body->IsEnabled());
    EXPECT_FLOAT_EQ(ball.body->GetIdleTime(), 1.0f);

    // One step above sqrt(50) units per second starts the count again.
    ball.body->SetLinearVel({7.2f, 0.0f, 0.0f});
    // Rest is judged by squared speed against 50: 7.2 gives 51.84 and counts as movement, while
    // the 7.0 set next gives 49 and counts as rest.
    world.Step(dt);
    EXPECT_EQ(ball.body->GetIdleTime(), 0.0f);
    ball.body->SetLinearVel({7.0f, 0.0f, 0.0f}); // below: resting
    for (int i = 0; i < 8; ++i)
        world.Step(dt);
    EXPECT_TRUE(ball.body->IsEnabled());
    // The ninth step of rest takes the idle time from 1.0 to 1.125, past the limit. Falling asleep
    // also sets it back to zero, so a woken body starts a full count again.
    world.Step(dt);
    EXPECT_FALSE(ball.body->IsEnabled());
    EXPECT_EQ(ball.body->GetIdleTime(), 0.0f);
}

// One row of the parameterized test: which of the two refusals the ball's owner makes, and where
// the ball should end up.
struct OwnerAnswer {
    const char* name;
    bool clearCull;
    bool dropContacts;
    bool restsOnGround;
};

class OwnerAnswers : public PhysicsWorld, public ::testing::WithParamInterface<OwnerAnswer> {};

TEST_P(OwnerAnswers, DecideWhetherTheSphereRestsOrFallsThrough)
{
    const OwnerAnswer& p = GetParam();
    Ground();
    Thing& ball = Sphere({0.0f, 1.5f, 0.0f});
    // The two refusals act at different stages. A cleared cull ends the pair before the geometry
    // collision and contact messages are sent; refusing contacts lets both be sent and merely
    // leaves no joint behind.
    if (p.clearCull)
        ball.owner.cull = [](dcCollisionCullMessage& m) { m.collide = 0; };
    if (p.dropContacts)
        ball.owner.contact = [](dcContactMessage& m) { m.accept = 0; };
    // Unsupported, the ball falls about 40 units in 40 steps (275 / 75² × 820), far beyond the -5
    // tested below, so resting and falling through cannot be confused.
    Run(40);
    EXPECT_GT(ball.owner.culls, 0);
    if (p.clearCull) {
        EXPECT_EQ(ball.owner.contacts, 0);
        EXPECT_EQ(ball.owner.geometryCollisions, 0);
    } else {
        EXPECT_GT(ball.owner.contacts, 0);
        EXPECT_GT(ball.owner.geometryCollisions, 0);
    }
    if (p.restsOnGround)
        EXPECT_NEAR(ball.Position().y, 1.0f, 0.1f);
    else
        EXPECT_LT(ball.Position().y, -5.0f);
}

// The row's name becomes part of the test's name, so it has to be unique and made of letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(Physics, OwnerAnswers,
                         ::testing::Values(OwnerAnswer{"Accepts", false, false, true},
                                           OwnerAnswer{"ClearsCull", true, false, false},
                                           OwnerAnswer{"DropsContacts", false, true, false}),
                         [](const ::testing::TestParamInfo<OwnerAnswer>& info) { return info.param.name; });

// The hook refuses the second of four contacts. With goOn left at 1 the other three still become
// joints; with goOn at 0 the call ends there and just the first contact, accepted earlier, is
// kept.
TEST_F(PhysicsWorld, ContactReplyDropsOneContactOrEveryLaterOne)
{
    struct Case {
        uint8_t goOn;
        int32_t joints;
    };
    for (const Case& c : {Case{1, 3}, Case{0, 1}}) {
        // A world of its own for each case, so that the statistics and used joints of one case
        // cannot leak into the next.
        dcPhysicsWorld w;
        w.CreateQuadTreeSpace({0, 0, 0}, {100, 100, 100}, 3);
        dcPhysicsBox ground({10.0f, 1.0f, 10.0f});
        ground.SetPosition({0.0f, -1.0f, 0.0f});
        ground.AddToWorld(&w);
        dcPhysicsBox box({1.0f, 1.0f, 1.0f});
        dcPhysicsBody body(&w);
        body.SetGeom(&box);
        // At half extent 1 the bottom face lies at -0.05, sunk 0.05 into the ground, which is
        // enough for a contact at each of the four corners without any stepping.
        body.SetPosition({0.0f, 0.95f, 0.0f});
        body.Enable();
        Owner owner;
        box.SetOwner(&owner);
        box.AddToWorld(&w);
        int32_t seen = 0;
        owner.contact = [&](dcContactMessage& m) {
            if (++seen == 2) {
                m.accept = 0;
                m.goOn = c.goOn;
            }
        };
        w.Collide();
        // A resting box touches at four corners; go on cleared ends the call.
        EXPECT_EQ(w.GetStats().contacts, c.goOn ? 4 : 2);
        EXPECT_EQ(w.GetUsedContactJoints(), c.joints) << "go on " << int(c.goOn);
        EXPECT_EQ(seen, c.goOn ? 4 : 2);
        w.Step(kDt);
    }
}

TEST_F(PhysicsWorld, SecondOwnerSeesTheNormalNegatedAndAnUnchangedReplyKeepsIt)
{
    Thing& ground = Ground();
    // Ground() attaches no owner, so this is needed for both sides of the pair to be told of the
    // same contact.
    ground.geom->SetOwner(&ground.owner);
    Thing& ball = Sphere({0.0f, 0.9f, 0.0f});
    std::vector<dcVector3> groundNormals;
    std::vector<dcVector3> ballNormals;
    ground.owner.contact = [&](dcContactMessage& m) {
        // Messages are written from the receiver's side: geometry, owner and body are its own, the
        // "other" fields belong to its partner. The ground therefore sees a null body and the
        // ball's as otherBody.
        EXPECT_EQ(m.geometry, ground.geom.get());
        EXPECT_EQ(m.owner, &ground.owner);
        EXPECT_EQ(m.otherOwner, &ball.owner);
        EXPECT_EQ(m.body, nullptr);
        EXPECT_EQ(m.otherBody, ball.body.get());
        groundNormals.push_back(m.normal);
    };
    ball.owner.contact = [&](dcContactMessage& m) {
        EXPECT_EQ(m.geometry, ball.geom.get());
        EXPECT_EQ(m.body, ball.body.get());
        ballNormals.push_back(m.normal);
    };
    Run(30);
    // Without this check the comparison loop would pass on two empty lists. The equal sizes show
    // that each contact was told to both owners.
    ASSERT_FALSE(ballNormals.empty());
    ASSERT_EQ(groundNormals.size(), ballNormals.size());
    for (size_t i = 0; i < ballNormals.size(); ++i) {
        EXPECT_NEAR(ballNormals[i].y, 1.0f, 1e-4f) << "the ball is pushed up, out of the ground";
        EXPECT_NEAR(groundNormals[i].y, -1.0f, 1e-4f);
    }
    // Neither hook touches its message, yet the ground's copy came back negated. The ball resting
    // at its radius shows that this was not taken as a request to turn the contact round.
    EXPECT_NEAR(ball.Position().y, 1.0f, 0.1f);
}

TEST_F(PhysicsWorld, ContactTypeOneKeepsTheReceiversBodyOutWhileTheOtherIsPushedAndWoken)
{
    world.SetGravity({0.0f, 0.0f, 0.0f});
    Thing& sleeper = Box({0.0f, 0.0f, 0.0f});
    // Put to sleep so that finding it enabled later proves that the contact woke it.
    sleeper.body->Disable();
    Thing& ghost = Box({-3.0f, 0.0f, 0.0f});
    ghost.body->SetLinearVel({60.0f, 0.0f, 0.0f});
    ghost.owner.contactType = 1;

    // The faces start 1 unit apart and the ghost moves 60 / 75 = 0.8 a step, so after two steps
    // they overlap by 0.6 and the third pass makes the first contacts.
    Run(6);
    EXPECT_GT(ghost.owner.contacts, 0);
    EXPECT_TRUE(sleeper.body->IsEnabled());
    EXPECT_GT(sleeper.body->GetLinearVel().x, 10.0f) << "the other body is pushed";
    EXPECT_NEAR(ghost.body->GetLinearVel().x, 60.0f, 1e-3f) << "the receiver's own body feels nothing";
}

TEST_F(PhysicsWorld, BothAnsweringContactTypeOneCountsAsNeither)
{
    world.SetGravity({0.0f, 0.0f, 0.0f});
    Thing& a = Box({0.0f, 0.0f, 0.0f});
    Thing& b = Box({-3.0f, 0.0f, 0.0f});
    b.body->SetLinearVel({60.0f, 0.0f, 0.0f});
    a.owner.contactType = 1;
    b.owner.contactType = 1;
    Run(6);
    // If each answer took out its receiver's body, neither would be pushed and b would keep its
    // 60. Losing speed shows that the two answers cancel out.
    EXPECT_LT(b.body->GetLinearVel().x, 59.0f) << "an ordinary contact slows it";
}

// Friction and bounce velocity are multiplied; slip, soft ERP, soft CFM and bounce are added. The
// values are chosen so that using the wrong operation would show.
TEST(PhysicsMaterials, CombineAsTheirProductsAndSums)
{
    dcPhysicsMaterial p(1.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.2f, 0.5f);
    dcPhysicsMaterial q(0.5f, 0.5f, 0.0f, 0.0f, 0.0f, 0.0f, 0.3f, 2.0f);
    dcContactSurface s = dcPhysicsCombineMaterials(&p, &q);
    // Friction is 1.0 × 0.5. Bounce is 0.2 + 0.3, and the bounce velocity 0.5 × 2.0 = 1.0, where a
    // sum would have given 2.5.
    EXPECT_FLOAT_EQ(s.mu, 0.5f);
    EXPECT_FLOAT_EQ(s.bounce, 0.5f);
    EXPECT_FLOAT_EQ(s.bounceVelocity, 1.0f);
    EXPECT_EQ(s.mode, dcSurfaceBounce);

    dcPhysicsMaterial slippery(0.2f, 0.3f, 0.1f, 0.2f, 0.3f, 0.4f, 0.0f, 9.0f);
    s = dcPhysicsCombineMaterials(&slippery, &slippery);
    EXPECT_FLOAT_EQ(s.mu, 0.04f);
    EXPECT_FLOAT_EQ(s.mu2, 0.09f);
    EXPECT_FLOAT_EQ(s.slip1, 0.2f);
    EXPECT_FLOAT_EQ(s.slip2, 0.4f);
    EXPECT_FLOAT_EQ(s.softERP, 0.6f);
    EXPECT_FLOAT_EQ(s.softCFM, 0.8f);
    // A mode bit is set just for the terms that came out non-zero. Bounce is missing here because
    // 0 + 0 leaves none, and the product 9 × 9 of the bounce velocities is dropped with it.
    EXPECT_EQ(s.mode, dcSurfaceSlip1 | dcSurfaceSlip2 | dcSurfaceSoftERP | dcSurfaceSoftCFM);
    EXPECT_EQ(s.bounceVelocity, 0.0f) << "no bounce, no bounce velocity";

    // A missing material on either side gives unbounded friction and no mode bits, whatever the
    // other material says.
    s = dcPhysicsCombineMaterials(&p, nullptr);
    EXPECT_EQ(s.mu, FLT_MAX);
    EXPECT_EQ(s.mode, 0u);
    s = dcPhysicsCombineMaterials(nullptr, &q);
    EXPECT_EQ(s.mu, FLT_MAX);
}

TEST_F(PhysicsWorld, TheCombinedSurfaceReachesTheContacts)
{
    // Frictionless materials let a box slide on; without materials friction
    // is unbounded and it stops.
    dcPhysicsMaterial ice(0.0f, 0.0f);
    Thing& ground = Ground();
    ground.geom->SetMaterial(&ice);
    Thing& sliding = Box({-20.0f, 1.0f, 0.0f});
    sliding.geom->SetMaterial(&ice);
    // This box has no material, so its pair with the icy ground falls back to unbounded friction.
    // That is why the sliding box needs the ice set on itself as well as on the ground.
    Thing& sticking = Box({20.0f, 1.0f, 0.0f});
    // Lets both boxes settle on the ground before they are given their speed.
    Run(10);
    sliding.body->SetLinearVel({40.0f, 0.0f, 0.0f});
    sticking.body->SetLinearVel({40.0f, 0.0f, 0.0f});
    // Thirty steps at 40 units per second are 16 units, so the slider goes from -20 to about -4
    // and neither box can reach the ground's edge at 50.
    Run(30);
    EXPECT_NEAR(sliding.body->GetLinearVel().x, 40.0f, 1.0f);
    EXPECT_LT(std::fabs(sticking.body->GetLinearVel().x), 20.0f);
}

TEST_F(PhysicsWorld, ABodyThrownFarAwayIsPutBackToTheOldestOfItsLastFiftyStates)
{
    world.SetGravity({0.0f, 0.0f, 0.0f});
    Thing& ball = Sphere({0.0f, 0.0f, 0.0f});
    ball.body->SetFlags(dcPhysicsBody::kRepair);
    ball.body->SetLinearVel({1.0f, 0.0f, 0.0f});
    Run(60);
    // The history is bounded: sixty steps leave 51 entries, and older ones have been given up.
    EXPECT_EQ(world.GetHistoryCount(ball.body.get()), 51);

    fixtures::LogCapture log(2);
    // Far enough out for the repair check to count the state as bad, although every number in it
    // is finite.
    ball.body->SetPosition({2000000.0f, 0.0f, 0.0f});
    Run(1);
    // States after steps 11..60 are the last fifty; the oldest is step 11's.
    EXPECT_NEAR(ball.Position().x, 11.0f * kDt, 1e-4f);
    EXPECT_EQ(ball.body->GetLinearVel().x, 0.0f);
    EXPECT_TRUE(log.Contains("Fixing body. Resetting to:"));
    // The log rounds to two decimals: 11 / 75 = 0.1467 is written as 0.15. The body comes back at
    // rest, so the restored position does not drift on within the same step.
    EXPECT_TRUE(log.Contains("Pos = 0.15, 0.00, 0.00"));
    EXPECT_TRUE(log.Contains("Rot = 0.00, 0.00, 0.00"));
}

TEST_F(PhysicsWorld, ANonFiniteVelocityIsRepairedAndNeverReachesTheSolver)
{
    world.SetGravity({0.0f, 0.0f, 0.0f});
    Ground();
    Thing& repaired = Sphere({0.0f, 5.0f, 0.0f});
    repaired.body->SetFlags(dcPhysicsBody::kRepair);
    // Left without the repair flag, to show the other treatment: its speeds are cleared but it is
    // not moved to an earlier state.
    Thing& plain = Sphere({10.0f, 5.0f, 0.0f});
    Thing& fresh = Sphere({20.0f, 5.0f, 0.0f});
    fresh.body->SetFlags(dcPhysicsBody::kRepair);
    // Gives the flagged bodies some good states to go back to. Nothing moves in these steps, so
    // whichever entry is restored holds the starting position.
    Run(5);

    fixtures::LogCapture log(2);
    repaired.body->SetLinearVel({NAN, 0.0f, 0.0f});
    repaired.body->SetAngularVel({INFINITY, 0.0f, 0.0f});
    plain.body->SetLinearVel({0.0f, -INFINITY, 0.0f});
    plain.body->AddForce({NAN, 0.0f, 0.0f});
    fresh.body->SetPosition({3000000.0f, 5.0f, 0.0f});
    // One step would be enough for the repair; the further two show that no lost value lingers in
    // a speed or a force and comes back.
    Run(3);

    EXPECT_TRUE(log.Contains("Fixing body. Resetting to:"));
    EXPECT_NEAR(repaired.Position().y, 5.0f, 1e-3f);
    EXPECT_EQ(repaired.body->GetLinearVel().x, 0.0f);
    EXPECT_EQ(repaired.body->GetAngularVel().x, 0.0f);
    // Without the repair flag the body is only stopped where it is.
    EXPECT_TRUE(log.Contains("dcPhysicsWorld: Stopped a body whose state could not be stepped"));
    EXPECT_EQ(plain.body->GetLinearVel().y, 0.0f);
    EXPECT_NEAR(plain.Position().y, 5.0f, 1e-3f);
    // A repair-flagged body with a history goes back; this one had one too.
    EXPECT_NEAR(fresh.Position().x, 20.0f, 1e-3f);
}

TEST_F(PhysicsWorld, OnlySpeedsAndForcesBeyondTheSolversLimitStopABody)
{
    // Finite values on either side of the limit (1e12): those beyond stop
    // the body, those below it step as they are.
    struct Case {
        const char* name;
        dcVector3 linear;
        dcVector3 angular;
        dcVector3 force;
        bool stopped;
    };
    // The limit applies to each component, not to the length of the vector. In the last row three
    // speeds of 7e11 have a length of about 1.21e12, beyond 1e12, and the body must still be let
    // through.
    const Case cases[] = {
        {"fast below the limit", {6e11f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, false},
        {"linear beyond", {0.0f, 2e12f, 0.0f}, {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, true},
        {"angular beyond", {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, -2e12f}, {0.0f, 0.0f, 0.0f}, true},
        {"force beyond", {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, {3e12f, 0.0f, 0.0f}, true},
        {"each below, all together", {7e11f, 7e11f, 7e11f}, {0.0f, 0.0f, 0.0f}, {7e11f, 7e11f, 0.0f}, false},
    };
    world.SetGravity({0.0f, 0.0f, 0.0f});
    // Raised by 100 for each case, since the balls of earlier cases stay in the world.
    float z = 0.0f;
    for (const Case& c : cases) {
        // Apart, so that no two balls meet.
        Thing& ball = Sphere({0.0f, 0.0f, z += 100.0f});
        ball.body->SetLinearVel(c.linear);
        ball.body->SetAngularVel(c.angular);
        ball.body->AddForce(c.force);
        // A new capture for each case, so that a line logged for one ball cannot answer for the
        // next.
        fixtures::LogCapture log(2);
        Run(1);
        EXPECT_EQ(log.Contains("dcPhysicsWorld: Stopped a body whose state could not be stepped"), c.stopped)
            << c.name;
        // A stopped body must have lost both its linear and its angular speed. One let through is
        // compared with "at least", because in the last row the force adds to its speed during the
        // step.
        if (c.stopped)
            EXPECT_EQ(ball.body->GetLinearVel().Length() + ball.body->GetAngularVel().Length(), 0.0f) << c.name;
        else
            EXPECT_GE(ball.body->GetLinearVel().x, c.linear.x) << c.name;
        // The world is shared by all the cases, so this one's huge speed is taken away and the
        // ball put to sleep before the next Run.
        ball.body->SetLinearVel(dcVector3Zero);
        ball.body->SetAngularVel(dcVector3Zero);
        ball.body->Disable();
    }
}

TEST_F(PhysicsWorld, ASleepingBodyGivenAStateTheSolverCannotTakeIsStoppedBeforeTheStep)
{
    // The check after the solver passes over bodies asleep through the
    // step, and the one before it reads again only the sleeping bodies that
    // something was set on since: every way of setting a speed or a force
    // must be seen, or the first step that woke the body would take it.
    struct Case {
        const char* name;
        // Applies one bad value through one setter. The rows go through the different ways of
        // setting a speed, force or torque, so a new setter on the body deserves a row here.
        std::function<void(dcPhysicsBody&)> give;
    };
    const dcVector3 beyond = {0.0f, 0.0f, 3e12f};
    const dcVector3 at = {0.0f, 0.0f, 0.0f};
    const Case cases[] = {
        {"lost speed", [](dcPhysicsBody& b) { b.SetLinearVel({NAN, 0.0f, 0.0f}); }},
        {"lost turn speed", [](dcPhysicsBody& b) { b.SetAngularVel({0.0f, INFINITY, 0.0f}); }},
        {"speed beyond the limit", [](dcPhysicsBody& b) { b.SetLinearVel({0.0f, 0.0f, -3e12f}); }},
        {"turn speed beyond the limit", [](dcPhysicsBody& b) { b.SetAngularVel({2e12f, 0.0f, 0.0f}); }},
        {"force beyond the limit", [&](dcPhysicsBody& b) { b.AddForce(beyond); }},
        {"forces adding up beyond the limit",
         [](dcPhysicsBody& b) {
             // Each force is below the limit of 1e12 but together they make 1.2e12, so the check
             // has to look at the accumulated force and not at the single arguments.
             b.AddForce({6e11f, 0.0f, 0.0f});
             b.AddForce({6e11f, 0.0f, 0.0f});
         }},
        {"relative force", [&](dcPhysicsBody& b) { b.AddRelForce(beyond); }},
        {"force at a point", [&](dcPhysicsBody& b) { b.AddForceAtPos(beyond, at); }},
        {"relative force at a point", [&](dcPhysicsBody& b) { b.AddRelForceAtPos(beyond, at); }},
        {"torque", [&](dcPhysicsBody& b) { b.AddTorque(beyond); }},
        {"relative torque", [&](dcPhysicsBody& b) { b.AddRelTorque(beyond); }},
    };
    world.SetGravity({0.0f, -10.0f, 0.0f});
    float z = 0.0f;
    for (const Case& c : cases) {
        Thing& ball = Sphere({0.0f, 5.0f, z += 100.0f});
        // Two steps awake and then two asleep, so that the body has been through the check in both
        // states before anything is set on it.
        Run(2);
        ball.body->Disable();
        Run(2);
        // Good values first, which leave the body as the check passed it.
        ball.body->SetLinearVel({1.0f, 0.0f, 0.0f});
        ball.body->SetPosition(ball.Position());
        // Disabled again after the setters, here and after the bad value below, so that the step
        // finds a sleeping body whatever the setters did to its state.
        ball.body->Disable();
        Run(1);
        // Clears the good speed, leaving the value given next as the sole thing the check can
        // object to.
        ball.body->SetLinearVel(dcVector3Zero);
        c.give(*ball.body);
        ball.body->Disable();
        fixtures::LogCapture log(2);
        Run(3);
        EXPECT_TRUE(log.Contains("dcPhysicsWorld: Stopped a body whose state could not be stepped")) << c.name;
        const dcVector3 p = ball.Position();
        EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z)) << c.name;
        EXPECT_EQ(ball.body->GetLinearVel().Length() + ball.body->GetAngularVel().Length(), 0.0f) << c.name;
        // Asleep, it stays where it fell to.
        EXPECT_NEAR(p.z, z, 1e-3f) << c.name;
        // Woken, it steps on with nothing left over.
        ball.body->Enable();
        // The bad value must be gone, not merely skipped during sleep: anything left in a force or
        // speed would enter the position in this first step awake.
        Run(1);
        EXPECT_TRUE(std::isfinite(ball.Position().y)) << c.name;
        ball.body->Disable();
    }
}

TEST_F(PhysicsWorld, ABadStateWithoutHistoryIsLeftAsItIs)
{
    world.SetGravity({0.0f, 0.0f, 0.0f});
    Thing& ball = Sphere({2000000.0f, 0.0f, 0.0f});
    ball.body->SetFlags(dcPhysicsBody::kRepair);
    fixtures::LogCapture log(2);
    Run(2);
    // A bad state is never recorded. This ball starts out of range, so its history stays empty and
    // the repair has nothing to put back.
    EXPECT_EQ(world.GetHistoryCount(ball.body.get()), 0);
    EXPECT_NEAR(ball.Position().x, 2000000.0f, 1.0f);
    EXPECT_FALSE(log.Contains("Fixing body. Resetting to:"));
}

TEST_F(PhysicsWorld, ForceReportsHoldARestingUnitBoxAgainstGravity)
{
    Ground();
    Thing& box = Box({0.0f, 1.0f, 0.0f});
    // The holding force expected below is mass times gravity, so the figure of 275 depends on this
    // mass being exactly 1.
    ASSERT_FLOAT_EQ(box.body->GetMass(), 1.0f);
    dcVector3 sum = dcVector3Zero;
    int32_t reports = 0;
    box.owner.force = [&](dcPhysicsForceMessage& m) {
        EXPECT_EQ(m.record->GetBodyA(), box.body.get());
        // The ground has no body, so the record's second body is null and force1 is the force on
        // the box.
        EXPECT_EQ(m.record->GetBodyB(), nullptr);
        EXPECT_FLOAT_EQ(m.dt, kDt);
        EXPECT_GE(m.force1.y, 0.0f) << "a contact only pushes";
        sum += m.force1;
        ++reports;
    };
    Run(60);
    // The box rocks on its corners (the world's stiff error reduction and
    // three solver iterations), so the holding force shows as the mean over
    // a stretch of steps: mass times gravity.
    sum = dcVector3Zero;
    // The hook captures these by reference, so clearing them discards the 60 settling steps and
    // the mean covers the 150 that follow.
    reports = 0;
    const int32_t steps = 150;
    Run(steps);
    EXPECT_GE(reports, 2 * steps);
    EXPECT_NEAR(box.Position().y, 1.0f, 0.05f);
    // Mass 1 times gravity 275, within two percent or 5.5 units. The sum over all contacts and
    // steps is divided by steps, not by reports, since several contacts share the load in one
    // step.
    EXPECT_NEAR(sum.y / steps, 275.0f, 275.0f * 0.02f);
    EXPECT_NEAR(sum.x / steps, 0.0f, 5.0f);
    EXPECT_NEAR(sum.z / steps, 0.0f, 5.0f);
}

// A handler-based listener hears the same forces through its receiver.
class ForceCounter : public dcCollisionHandler, public dcPhysicsJointForce {
public:
    // The flag tells the pass to ask this handler for a force listener; a handler is asked just
    // the questions whose bits it sets.
    ForceCounter() : dcCollisionHandler(kForceListener) {}
    // One object is both the handler and the listener, so it has to live until the step has
    // reported the forces.
    dcPhysicsJointForce* GetForceListener(dcPhysicsGeom*, dcPhysicsGeom*) override { return this; }
    void OnForce(dcPhysicsContactJoint* record, float, dcVector3& force1, dcVector3&, dcVector3&, dcVector3&) override
    {
        EXPECT_NE(record, nullptr);
        sum += force1;
        ++calls;
    }
    dcVector3 sum = dcVector3Zero;
    int32_t calls = 0;
};

TEST_F(PhysicsWorld, AHandlersForceListenerHearsTheContactForces)
{
    Ground();
    Thing& box = Box({0.0f, 1.0f, 0.0f});
    ForceCounter counter;
    box.geom->SetCollisionHandler(&counter);
    Run(60);
    // Dynamic() did attach an owner to this box, so the zero comes from the handler taking its
    // place and not from a missing owner.
    EXPECT_EQ(box.owner.forces, 0) << "a geometry with a handler never messages its owner";
    counter.sum = dcVector3Zero;
    counter.calls = 0;
    Run(150);
    // Two reports a step over 150 steps, the same lower bound as in the owner's test.
    EXPECT_GE(counter.calls, 300);
    EXPECT_NEAR(counter.sum.y / 150, 275.0f, 275.0f * 0.02f);
}

TEST(PhysicsJointForce, ItsReceiverIsAnEntityThatHandlesTheForceMessage)
{
    ForceCounter counter;
    dcEntity* receiver = counter.GetReceiver();
    EXPECT_STREQ(receiver->GetClassName().c_str(), "dcPhysicsJointForceImpl");
    EXPECT_EQ(receiver->GetClassId(), dcHashName("dcPhysicsJointForceImpl"));
    EXPECT_TRUE(receiver->HandlesMessage(dcMsgPhysicsForce));
    EXPECT_EQ(dcMsgPhysicsForce, dcHashName("dcPhysicsForce"));
    dcPhysicsContactJoint record;
    // The first vector is force1, which is what the counter sums; its y of 2 is checked after the
    // call.
    dcPhysicsForceMessage m = {&record, kDt, {1.0f, 2.0f, 3.0f}, {}, {}, {}};
    EXPECT_TRUE(receiver->HandleMessage(dcMsgPhysicsForce, &m, sizeof(m), 0));
    EXPECT_EQ(counter.calls, 1);
    EXPECT_FLOAT_EQ(counter.sum.y, 2.0f);
    // A short payload (say a stray network record) is not read past its end.
    uint8_t stray[4] = {};
    // The size is passed beside the pointer and must be compared with the message's before
    // anything is read. Four bytes are fewer than a dcPhysicsForceMessage holds, and a null
    // payload of size 0 must be turned away too.
    receiver->HandleMessage(dcMsgPhysicsForce, stray, sizeof(stray), 0);
    receiver->HandleMessage(dcMsgPhysicsForce, nullptr, 0, 0);
    EXPECT_EQ(counter.calls, 1);
}

TEST_F(PhysicsWorld, AListenerDeletedBeforeTheReportHearsNothing)
{
    Ground();
    Thing& box = Box({0.0f, 1.0f, 0.0f});
    auto counter = std::make_unique<ForceCounter>();
    box.geom->SetCollisionHandler(counter.get());
    // Collides without stepping: the contact records now wait for the step to report to the
    // listener, and that is the moment at which it is deleted.
    world.Collide();
    ASSERT_GT(world.GetUsedContactJoints(), 0);
    box.geom->SetCollisionHandler(nullptr);
    counter.reset();
    world.Step(kDt); // would report to freed memory
    SUCCEED();
}

// Answers the pass's questions as a test sets them.
class Answers : public dcCollisionHandler {
public:
    // The flags select which of the answers below the pass asks for; an answer whose bit is unset
    // has no effect, however it is set.
    explicit Answers(uint32_t flags) : dcCollisionHandler(flags) {}
    // Beware of the senses: true from Cull or OnGeometryCollision drops the pair, while true from
    // OnContact keeps the contact.
    bool Cull(dcPhysicsGeom*, dcPhysicsGeom*) override { return cull; }
    bool OnGeometryCollision(dcPhysicsGeom*, dcPhysicsGeom*) override { return abandon; }
    bool OnContact(dcPhysicsGeom*, dcPhysicsGeom*, dcVector3&, dcVector3& normal, float& depth) override
    {
        ++contacts;
        if (flipNormal)
            normal = -normal;
        // Depth is a reference, so the pass goes on with this zero. The four joints expected of
        // the plain handler show that a contact of no depth still gets its joint.
        depth = 0.0f;
        return keep;
    }
    int32_t GetContactType(dcPhysicsGeom*, dcPhysicsGeom*) override { return type; }

    bool cull = false;
    bool abandon = false;
    bool keep = true;
    bool flipNormal = false;
    int32_t type = 0;
    int32_t contacts = 0;
};

TEST_F(PhysicsWorld, HandlerAnswersSteerThePairAndTheOwnerHearsNothing)
{
    Ground();
    Thing& box = Box({0.0f, 0.95f, 0.0f});
    // Runs one pass and step under the given handler and returns the number of joints. The box is
    // put back afterwards so that the next handler meets the same four corner contacts.
    auto joints = [&](Answers& answers) {
        box.geom->SetCollisionHandler(&answers);
        world.Collide();
        // Read before the step, which empties the used joints.
        const int32_t used = world.GetUsedContactJoints();
        world.Step(kDt);
        box.body->SetPosition({0.0f, 0.95f, 0.0f});
        box.body->SetLinearVel(dcVector3Zero);
        box.body->SetQuaternion(dcQuaternionIdentity);
        return used;
    };
    Answers plain(dcCollisionHandler::kCull | dcCollisionHandler::kGeometryCollision | dcCollisionHandler::kContact);
    EXPECT_EQ(joints(plain), 4);
    EXPECT_EQ(plain.contacts, 4);
    Answers culls(dcCollisionHandler::kCull);
    culls.cull = true;
    EXPECT_EQ(joints(culls), 0);
    Answers abandons(dcCollisionHandler::kGeometryCollision);
    abandons.abandon = true;
    EXPECT_EQ(joints(abandons), 0);
    Answers drops(dcCollisionHandler::kContact);
    drops.keep = false;
    EXPECT_EQ(joints(drops), 0);
    // Refusing a contact does not end the pair: all four are still offered, unlike an owner's
    // reply with goOn cleared.
    EXPECT_EQ(drops.contacts, 4);
    // Type 1 keeps the box's own body out: with a static ground nothing is left.
    Answers ghost(dcCollisionHandler::kContactType);
    ghost.type = 1;
    EXPECT_EQ(joints(ghost), 0);
    // Without the bit the handler's answer is not asked.
    Answers unasked(0);
    unasked.cull = true;
    unasked.type = 1;
    EXPECT_EQ(joints(unasked), 4);
    // Covers all the handlers above at once: while any of them was set, the box's owner was asked
    // nothing.
    EXPECT_EQ(box.owner.culls + box.owner.contacts + box.owner.geometryCollisions, 0);
}

TEST_F(PhysicsWorld, AHandlerCanTurnTheContactAround)
{
    // A normal flipped by the handler pulls the box down into the ground.
    Ground();
    Thing& box = Box({0.0f, 1.0f, 0.0f});
    Answers flips(dcCollisionHandler::kContact);
    flips.flipNormal = true;
    box.geom->SetCollisionHandler(&flips);
    // With its normal left alone the contact would hold the box near y = 1. Turned round it no
    // longer carries the box, whose centre sinks below the ground's top face.
    Run(10);
    EXPECT_LT(box.Position().y, 0.0f);
}

TEST_F(PhysicsWorld, GeometriesCollideWithTheWorldAndWithEachOther)
{
    Ground();
    dcPhysicsSphere probe(1.0f);
    probe.SetPosition({0.0f, 0.5f, 0.0f});
    probe.AddToWorld(&world);
    EXPECT_EQ(probe.CollideWithWorld(), 0) << "two geometries without bodies are not paired";
    // These two flags make a probe: it meets geometries without a body on either side, which the
    // plain sphere one line earlier did not.
    probe.SetFlags(dcPhysicsGeom::kQuiet | dcPhysicsGeom::kHearsAll);
    EXPECT_GT(probe.CollideWithWorld(), 0) << "a probe meets the ground";
    EXPECT_EQ(world.GetUsedContactJoints(), 0) << "but no body takes part";
    EXPECT_TRUE(probe.CollideWith(things[0]->geom.get()));
    dcPhysicsSphere far(1.0f);
    far.SetPosition({0.0f, 50.0f, 0.0f});
    EXPECT_FALSE(probe.CollideWith(&far));
    // A geometry paired with itself is refused, although it would overlap completely.
    EXPECT_FALSE(probe.CollideWith(&probe));
    dcPhysicsSphere loose(1.0f);
    // Never added to a world, so there is nothing to collide with and the answer is 0.
    EXPECT_EQ(loose.CollideWithWorld(), 0);
}

TEST_F(PhysicsWorld, ARecordForgetsABodyDeletedBeforeTheReport)
{
    Ground();
    Thing& box = Box({0.0f, 0.95f, 0.0f});
    int32_t reports = 0;
    box.owner.force = [&](dcPhysicsForceMessage& m) {
        EXPECT_EQ(m.record->GetBodyA(), nullptr);
        EXPECT_EQ(m.record->GetBodyB(), nullptr);
        ++reports;
    };
    world.Collide();
    ASSERT_EQ(world.GetUsedContactJoints(), 4);
    // Shows that the record did name the body, so that the null seen in the report can come just
    // from its deletion.
    EXPECT_EQ(world.GetContactJoint(0)->GetBodyA(), box.body.get());
    box.body.reset();
    world.Step(kDt);
    // The four contacts are still reported, one each, to the geometry's owner: deleting the body
    // clears its name from the records but does not withdraw them.
    EXPECT_EQ(reports, 4);
}

struct FilterCase {
    const char* name;
    uint32_t flagsA;
    bool bodyA;
    uint32_t flagsB;
    bool bodyB;
    bool passes;
};

class PairFilter : public ::testing::TestWithParam<FilterCase> {};

TEST_P(PairFilter, DecidesWhetherOwnersAreAsked)
{
    const FilterCase& p = GetParam();
    dcPhysicsWorld w;
    w.CreateQuadTreeSpace({0, 0, 0}, {100, 100, 100}, 3);
    dcPhysicsSphere a(1.0f);
    dcPhysicsSphere b(1.0f);
    a.SetFlags(p.flagsA);
    b.SetFlags(p.flagsB);
    // Both bodies always exist, but a geometry gets one just where the row says so; an unattached
    // body plays no part in the filter.
    dcPhysicsBody bodyA(&w);
    dcPhysicsBody bodyB(&w);
    if (p.bodyA) {
        bodyA.SetGeom(&a);
        bodyA.Enable();
    }
    if (p.bodyB) {
        bodyB.SetGeom(&b);
        bodyB.Enable();
    }
    a.SetPosition({0.0f, 0.0f, 0.0f});
    b.SetPosition({1.0f, 0.0f, 0.0f});
    Owner ownerA;
    Owner ownerB;
    a.SetOwner(&ownerA);
    b.SetOwner(&ownerB);
    a.AddToWorld(&w);
    b.AddToWorld(&w);
    w.Collide();
    // The spheres are 1 apart with radii of 1, so the space offers the pair in every row. What
    // differs is whether the filter then lets it through.
    EXPECT_EQ(w.GetStats().pairs, 1);
    // A passing pair asks the cull question twice in all, even when a geometry is quiet: quietness
    // silences later messages, not this one.
    EXPECT_EQ(ownerA.culls + ownerB.culls, p.passes ? 2 : 0);
    EXPECT_EQ(w.GetStats().narrowCalls, p.passes ? 1 : 0);
}

constexpr uint32_t kQ = dcPhysicsGeom::kQuiet;
constexpr uint32_t kH = dcPhysicsGeom::kHearsAll;

// Read together, the rows say that two plain geometries need a body between them and a probe needs
// none. Two quiet ones are kept apart even with bodies, unless both also hear all.
INSTANTIATE_TEST_SUITE_P(Physics, PairFilter,
                         ::testing::Values(FilterCase{"NoBodies", 0, false, 0, false, false},
                                           FilterCase{"OneAwakeBody", 0, true, 0, false, true},
                                           FilterCase{"ProbeHearsAPlainGeometry", kQ | kH, false, 0, false, true},
                                           FilterCase{"PlainGeometryAndProbe", 0, false, kQ | kH, false, true},
                                           FilterCase{"ProbeIgnoresQuiet", kQ | kH, false, kQ, false, false},
                                           FilterCase{"TwoProbes", kQ | kH, false, kQ | kH, false, true},
                                           FilterCase{"TwoQuietWithBodies", kQ, true, kQ, true, false},
                                           FilterCase{"QuietWithBody", kQ, true, 0, false, true}),
                         [](const ::testing::TestParamInfo<FilterCase>& info) { return info.param.name; });

TEST_F(PhysicsWorld, AQuietGeometryIsNotToldAndMovesOnlyItsOwnBody)
{
    world.SetGravity({0.0f, 0.0f, 0.0f});
    Thing& wall = Box({0.0f, 0.0f, 0.0f});
    // Asleep from the start, so that still being asleep at the end shows the quiet probe did not
    // wake it.
    wall.body->Disable();
    Thing& probe = Box({-3.0f, 0.0f, 0.0f});
    probe.geom->SetFlags(dcPhysicsGeom::kQuiet);
    probe.body->SetLinearVel({60.0f, 0.0f, 0.0f});
    Run(6);
    EXPECT_EQ(wall.owner.contacts, 0) << "the other geometry is not told";
    EXPECT_GT(probe.owner.contacts, 0);
    EXPECT_FALSE(wall.body->IsEnabled());
    EXPECT_EQ(wall.body->GetLinearVel().x, 0.0f);
    EXPECT_LT(probe.body->GetLinearVel().x, 59.0f) << "the quiet geometry's own body is stopped";
}

TEST_F(PhysicsWorld, FrozenAndImmovableBodiesAreNotPushed)
{
    world.SetGravity({0.0f, 0.0f, 0.0f});
    Thing& frozen = Box({0.0f, 0.0f, 0.0f});
    frozen.body->SetFrozen();
    // The second pair sits 20 units above the first, so the two collisions cannot disturb each
    // other.
    Thing& immovable = Box({0.0f, 20.0f, 0.0f});
    immovable.body->SetImmovable();
    Thing& hitsFrozen = Box({-3.0f, 0.0f, 0.0f});
    Thing& hitsImmovable = Box({-3.0f, 20.0f, 0.0f});
    hitsFrozen.body->SetLinearVel({60.0f, 0.0f, 0.0f});
    hitsImmovable.body->SetLinearVel({60.0f, 0.0f, 0.0f});
    Run(10);
    EXPECT_EQ(frozen.body->GetLinearVel().x, 0.0f);
    EXPECT_EQ(immovable.body->GetLinearVel().x, 0.0f);
    EXPECT_LT(hitsFrozen.body->GetLinearVel().x, 30.0f);
    EXPECT_LT(hitsImmovable.body->GetLinearVel().x, 30.0f);
}

TEST_F(PhysicsWorld, SplitContactsMakeTwoOneSidedJoints)
{
    world.SetGravity({0.0f, 0.0f, 0.0f});
    Thing& a = Sphere({0.0f, 0.0f, 0.0f});
    Thing& b = Sphere({1.9f, 0.0f, 0.0f});
    // With both bodies split, the one contact (centres 1.9 apart, radii summing to 2) becomes two
    // joints. Each holds a different body as its first and none as its second, as if that body had
    // met something static.
    a.body->SetSplit(1);
    b.body->SetSplit(1);
    world.Collide();
    ASSERT_EQ(world.GetStats().jointContacts, 1);
    ASSERT_EQ(world.GetUsedContactJoints(), 2);
    EXPECT_EQ(world.GetContactJoint(0)->GetBodyB(), nullptr);
    EXPECT_EQ(world.GetContactJoint(1)->GetBodyB(), nullptr);
    EXPECT_NE(world.GetContactJoint(0)->GetBodyA(), world.GetContactJoint(1)->GetBodyA());
    world.Step(kDt);
    // The step uses the joints up, so counts of them have to be taken between Collide and Step.
    EXPECT_EQ(world.GetUsedContactJoints(), 0);
}

TEST_F(PhysicsWorld, ContactsBeyondTheRecordsMakeNoJoint)
{
    Ground(200.0f);
    // 300 resting boxes touch at four corners each: 1,200 contacts.
    for (int i = 0; i < 300; ++i)
        Dynamic(std::make_unique<dcPhysicsBox>(dcVector3{1.0f, 1.0f, 1.0f}),
                {-150.0f + 10.0f * static_cast<float>(i % 30), 0.95f, -50.0f + 10.0f * static_cast<float>(i / 30)},
                false);
    // The boxes stand 10 apart in ten rows of 30, so none touches another and all of them lie
    // within the ground's half width of 200.
    world.Collide();
    // The statistics count the contacts that asked for a joint, including those beyond the limit;
    // the used joints stop at kMaxContacts.
    EXPECT_EQ(world.GetStats().jointContacts, 1200);
    EXPECT_EQ(world.GetUsedContactJoints(), dcPhysicsWorld::kMaxContacts);
    world.Step(kDt);
}

TEST_F(PhysicsWorld, CategoryBitsThatDoNotMeetKeepAPairApart)
{
    Ground();
    Thing& ball = Sphere({0.0f, 0.9f, 0.0f});
    ball.geom->SetCategoryBits(2);
    ball.geom->SetCollideBits(2);
    things[0]->geom->SetCategoryBits(1);
    things[0]->geom->SetCollideBits(1);
    EXPECT_EQ(ball.geom->GetCategoryBits(), 2u);
    world.Collide();
    EXPECT_EQ(world.GetUsedContactJoints(), 0);
    EXPECT_EQ(ball.owner.contacts, 0);
    // One direction is enough: the ground's collide bits 3 now include the ball's category 2,
    // while the ball's collide bits 2 still miss the ground's category 1.
    things[0]->geom->SetCollideBits(3);
    world.Collide();
    EXPECT_GT(world.GetUsedContactJoints(), 0);
}

TEST_F(PhysicsWorld, StepListenersAreToldInOrderAndLeaveWhenDeleted)
{
    struct Listener : dcPhysicsStepListener {
        std::vector<int>* log;
        int id;
        // Additions are logged as 100 + id and removals as 200 + id, so a single list shows the
        // order of everything that happened.
        void OnAdd(dcPhysicsWorld*) override { log->push_back(100 + id); }
        void OnRemove(dcPhysicsWorld*) override { log->push_back(200 + id); }
        void OnStep(dcPhysicsWorld* w, float dt) override
        {
            // The world's last step time must already be set when the listeners are told.
            EXPECT_EQ(w->GetLastStepTime(), dt);
            log->push_back(id);
        }
    };
    std::vector<int> log;
    Listener first;
    first.log = &log;
    first.id = 1;
    auto second = std::make_unique<Listener>();
    second->log = &log;
    second->id = 2;
    world.AddStepListener(&first);
    world.AddStepListener(second.get());
    EXPECT_EQ(first.GetWorld(), &world);
    world.Step(kDt);
    // Deleted without being removed first, so its destruction must take it off the world's list.
    // No 202 is expected: by the time the base class is destroyed, a virtual call no longer
    // reaches this struct's OnRemove.
    second.reset();
    world.Step(kDt);
    world.RemoveStepListener(&first);
    EXPECT_EQ(first.GetWorld(), nullptr);
    world.Step(kDt);
    // Two additions, a step telling both, a step telling the first alone, then its removal. The
    // last step adds nothing.
    EXPECT_EQ(log, (std::vector<int>{101, 102, 1, 2, 1, 201}));
}

// Pooled effects end themselves (and others) inside their own step, and a
// pool may hand an ended one straight back out. The walk over the listeners
// goes on: whoever left is not told again, whoever came in (again, at the
// same address) waits for the next step, and nobody is told twice.
TEST_F(PhysicsWorld, StepListenersLeavingAndComingDuringTheStepKeepTheWalkWhole)
{
    struct Listener : dcPhysicsStepListener {
        std::vector<int>* log = nullptr;
        int id = 0;
        std::function<void(Listener&)> onStep;
        void OnStep(dcPhysicsWorld*, float) override
        {
            // Logged before the hook runs, and nothing follows the hook, because it may delete
            // this listener.
            log->push_back(id);
            if (onStep)
                onStep(*this);
        }
    };
    std::vector<int> log;
    std::vector<std::unique_ptr<Listener>> l;
    for (int i = 0; i < 7; ++i) {
        l.push_back(std::make_unique<Listener>());
        l.back()->log = &log;
        l.back()->id = i;
    }
    Listener late;
    late.log = &log;
    late.id = 100;
    // 0 leaves in its own step and brings the late one in.
    l[0]->onStep = [&](Listener& self) {
        world.RemoveStepListener(&self);
        world.AddStepListener(&late);
    };
    // 1 ends 2 (not yet told) and takes 3 (not yet told) out and back in,
    // as a pool does that hands an ended effect out again.
    l[1]->onStep = [&](Listener&) {
        world.RemoveStepListener(l[2].get());
        world.RemoveStepListener(l[3].get());
        world.AddStepListener(l[3].get());
    };
    // 4 goes out and straight back in within its own step.
    l[4]->onStep = [&](Listener& self) {
        world.RemoveStepListener(&self);
        world.AddStepListener(&self);
    };
    // 5 is deleted in its own step; 6 after it must still be told.
    l[5]->onStep = [&](Listener&) { l[5].reset(); };
    for (auto& listener : l)
        world.AddStepListener(listener.get());

    world.Step(kDt);
    // 0, 1, 4, 5 and 6 are told. 2 left before its turn; 3 left and came back, so it waits like
    // the late one; 4 was told before it rejoined and is not told twice.
    EXPECT_EQ(log, (std::vector<int>{0, 1, 4, 5, 6}));
    EXPECT_EQ(l[0]->GetWorld(), nullptr);
    EXPECT_EQ(l[2]->GetWorld(), nullptr);
    EXPECT_EQ(l[3]->GetWorld(), &world);
    EXPECT_EQ(late.GetWorld(), &world);

    // The next step tells those still in, in the order they (re)joined.
    log.clear();
    // Cleared so that the second step does not repeat the removals and additions and simply shows
    // the order of the list.
    l[1]->onStep = nullptr;
    l[4]->onStep = nullptr;
    world.Step(kDt);
    // 1 and 6 never left and keep their places. Behind them come the late one, 3 and 4, in the
    // order the hooks of 0, 1 and 4 added them.
    EXPECT_EQ(log, (std::vector<int>{1, 6, 100, 3, 4}));
    EXPECT_EQ(world.GetStats().stepListeners, 5);
}

} // namespace
