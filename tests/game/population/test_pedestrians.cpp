// The population on a circle of pavement nodes around the player's car,
// the walking of one pedestrian on small graphs, its contact rule, and the
// fear of the wandering and standing kinds.
#include "engine/core/dcEngineMessages.h"
#include "engine/physics/dcPhysicsShapes.h"
#include "engine/physics/dcPhysicsWorld.h"
#include "game/population/dcAmbientPed.h"
#include "game/population/dcPedestrians.h"
#include "game/vehicles/dcCar.h"
#include "game/services/dcDamageMessage.h"
#include "game/particles/dcDecal.h"
#include "game/world/dcWorldLoadState.h"
#include "game/world/dcWorldMessages.h"
#include "tests/game/population/PedKit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

namespace pedtest {
DC_DEFINE_ENTITY(TestCar, dcEntity)
}

namespace {

using pedtest::PedTest;

// Most of these tests call Step on the manager by hand without adding it to the scene, so one call
// is one step of the population and nothing else moves it. The graph and the car are in place
// before a test makes its manager.
class Population : public PedTest {
protected:
    void SetUp() override
    {
        PedTest::SetUp();
        WriteTypes();
        CircleGraph(240, 1750.0f);
        AddCar({0.0f, 0.0f, 0.0f});
    }
    // A manager that a test put in the scene leaves it before being deleted. A test whose manager
    // is already gone sets peds to null, which skips both steps here. The base teardown comes last
    // because Scene() is still needed above it.
    void TearDown() override
    {
        if (peds && peds->GetScene())
            Scene()->Remove(peds);
        delete peds;
        PedTest::TearDown();
    }
    // The fixture keeps one manager at a time and owns it. A second call overwrites the pointer,
    // so a test that wants another manager deletes the first one before calling again, as the
    // density loop does.
    dcPedestrians* Make(float density)
    {
        peds = new dcPedestrians;
        peds->density = density;
        return peds;
    }
    // Being on the active list and being in the scene are separate facts, so this counts the
    // second by asking each active pedestrian for its scene. The comparison adds 1 or 0.
    int32_t InScene() const
    {
        int32_t n = 0;
        for (dcAmbientPed* p : peds->Active())
            n += p->GetScene() != nullptr;
        return n;
    }
    dcPedestrians* peds = nullptr;
};

// The expected count is the smaller of the step number and the density's share of the pool of 64.
// At step 10 both non-zero densities have 10 out; at step 40 the full density has 40 while the
// half density has stopped at 32. Running to step 80 also checks that the count holds for 17 steps
// once all 64 are out.
TEST_F(Population, DensityLetsOutItsShareOneMorePerStep)
{
    struct Case {
        float density;
        int32_t most;
    } cases[] = {{1.0f, 64}, {0.5f, 32}, {0.0f, 0}};
    for (const Case& c : cases) {
        // Reseeding for each case gives whatever draws from rand the same sequence, so the cases
        // differ in density only.
        std::srand(7);
        Make(c.density);
        // The whole pool exists from the start, even at density 0: density limits how many go out,
        // not how many are made.
        ASSERT_EQ(peds->Idle().size(), 64u);
        for (int32_t step = 1; step <= 80; ++step) {
            peds->Step();
            ASSERT_EQ(static_cast<int32_t>(peds->Active().size()), std::min(step, c.most))
                << "density " << c.density << " step " << step;
        }
        EXPECT_EQ(InScene(), c.most);
        delete peds;
        peds = nullptr;
    }
}

TEST_F(Population, WithoutACarOnlyPedestriansInViewStayOut)
{
    Make(1.0f);
    for (int32_t i = 0; i < 10; ++i)
        peds->Step();
    ASSERT_EQ(peds->Active().size(), 10u);
    // The fourth of ten has others both before and after it on the list. Finding it at index 0
    // after the next step shows that those in front of it were taken off.
    dcAmbientPed* seen = peds->Active()[3];
    // The flag is set by hand because no visibility test runs here; a pedestrian otherwise gets it
    // when it answers dcMsgVisTest.
    seen->visible = 1;
    // The step changes the active list, so the ten are copied first and each can still be checked
    // afterwards.
    std::vector<dcAmbientPed*> before(peds->Active().begin(), peds->Active().end());
    game->Players().clear();
    // With no ring any node would do for one put out in the same step.
    dcGetPedGraph().Resize(0);
    peds->Step();
    for (dcAmbientPed* p : before)
        EXPECT_EQ(p->GetScene() != nullptr, p == seen) << "every other one goes back on the next step";
    EXPECT_EQ(peds->Active()[0], seen) << "one in view is never taken back";
    seen->visible = 0;
    peds->Step();
    EXPECT_EQ(seen->GetScene(), nullptr) << "it goes once out of view";
}

TEST_F(Population, StandingPointsFollowTheirLevelFilterAndTheCamera)
{
    auto& hookers = World().GetLoadState().hookers;
    hookers.clear();
    // Level -1 stands for any level. With the manager on level 0, the first point passes the
    // filter and the second, bound to level 5, does not, although both lie at the same distance
    // ahead in z.
    for (int32_t level : {-1, 5}) {
        auto pair = std::make_unique<dcPedSpawnPair>();
        pair->a.position = {0.0f, 0.0f, 30.0f};
        pair->b.position = {10.0f, 0.0f, 30.0f};
        pair->level = level;
        hookers.push_back(std::move(pair));
    }
    // Density 0 keeps the wandering kind in, so a pedestrian that appears here can only belong to
    // a standing point.
    Make(0.0f);
    peds->SortTypesByKind();
    peds->level = 0;
    peds->Step();
    dcSmartPed* any = peds->StandingAt(hookers[0].get());
    ASSERT_TRUE(any) << "a point for any level near the camera gets its pedestrian";
    EXPECT_EQ(any->GetState(), dcSmartPed::kShow);
    EXPECT_EQ(any->GetClassName(), gametest::S("dcHookerPed"));
    EXPECT_EQ(peds->StandingAt(hookers[1].get()), nullptr) << "level 5's point stays empty on level 0";

    // Far from the camera and out of view it goes back to the pool, and is
    // reused when the camera comes back.
    camera.SetPosition({5000.0f, 0.0f, 0.0f});
    camera.Update();
    peds->Step();
    EXPECT_EQ(peds->StandingAt(hookers[0].get()), nullptr);
    // Going back to the pool takes the pedestrian out of the scene but does not destroy it. The
    // pointer therefore stays good and can be compared again once the camera has returned.
    EXPECT_EQ(any->GetScene(), nullptr);
    camera.SetPosition({0.0f, 0.0f, 10.0f});
    camera.Update();
    peds->Step();
    EXPECT_EQ(peds->StandingAt(hookers[0].get()), any);
    // The points live in the world's load state and not in the fixture, so the test empties the
    // list itself.
    hookers.clear();
}

TEST_F(Population, AfterAGameResetNoneOfItsPedestriansIsInTheScene)
{
    auto& hookers = World().GetLoadState().hookers;
    auto pair = std::make_unique<dcPedSpawnPair>();
    pair->a.position = {0.0f, 0.0f, 30.0f};
    hookers.push_back(std::move(pair));
    Make(1.0f);
    peds->SortTypesByKind();
    // Here the manager joins the scene, unlike in the tests above, because the reset reaches it as
    // a broadcast to the scene's entities.
    ASSERT_TRUE(Scene()->Add(peds));
    for (int32_t i = 0; i < 20; ++i)
        peds->Step();
    ASSERT_EQ(peds->Active().size(), 20u);
    // Twenty steps at one per step give 20 wanderers, and the standing point adds one more, so the
    // reset has 21 pedestrians to get rid of.
    std::vector<dcSmartPed*> out(peds->Active().begin(), peds->Active().end());
    out.push_back(peds->StandingAt(hookers[0].get()));
    ASSERT_TRUE(out.back());

    Scene()->Broadcast(dcMsgGameReset, nullptr, 0, 0);
    // Entities that destroyed themselves during the broadcast are only disposed of here, so the
    // search for leftovers has to come after this call.
    Scene()->FlushDeletions();
    peds = nullptr; // it destroyed itself and its pedestrians
    std::map<uint32_t, dcEntity*> left;
    int32_t pedsLeft = 0;
    // The search goes by id because the pointers collected before the reset can no longer be
    // followed. The cast to dcSmartPed catches the wandering and the standing kind alike.
    for (int32_t id = 1; id < 200; ++id)
        if (dcEntity* e = Scene()->Find(id))
            pedsLeft += dynamic_cast<dcSmartPed*>(e) != nullptr;
    EXPECT_EQ(pedsLeft, 0);
    hookers.clear();
}

// One pedestrian on a hand-made graph.
class Walking : public PedTest {
protected:
    void SetUp() override
    {
        PedTest::SetUp();
        WriteTypes();
        ped = new dcAmbientPed(dcPedTypes()[1].get());
    }
    void TearDown() override
    {
        delete ped;
        PedTest::TearDown();
    }
    // Puts the pedestrian on the segment and walks it for the time.
    void Walk(dcPedNode* from, dcPedNode* to, float seconds)
    {
        // Both nodes are set before the pedestrian enters the scene, so it has its segment when it
        // is added.
        ped->fromNode = from;
        ped->toNode = to;
        // A pedestrian already in the scene is not added again. A failed ASSERT here leaves only
        // this helper, not the test that called it.
        if (!ped->GetScene()) {
            ASSERT_TRUE(Scene()->Add(ped));
        }
        ped->SetState(dcSmartPed::kWalk);
        // A time of 0 runs no step at all, which tests use to set up a walker and then step it
        // themselves. Eight seconds make about 160 steps of 0.05.
        for (float t = 0.0f; t < seconds; t += 0.05f)
            ped->Step(0.05f);
    }
    dcAmbientPed* ped = nullptr;
};

TEST_F(Walking, ANodeWhoseOnlyLinkLeadsBackTurnsIt)
{
    dcPedGraph& g = dcGetPedGraph();
    g.Resize(2);
    g.Node(0)->position = {0.0f, 0.0f, 0.0f};
    g.Node(1)->position = {100.0f, 0.0f, 0.0f};
    // Link joins the two nodes both ways, so node 1 has exactly one way on, back to node 0.
    // AddLink(0, 1) in the next test gives node 1 no link of its own.
    g.Node(0)->Link(g.Node(1));
    Walk(g.Node(0), g.Node(1), 0.0f);
    // The loop stops as soon as the target node changes, before the walker can get back to node 0
    // and turn again. The limit of 400 steps is 20 seconds of walking.
    for (int32_t i = 0; i < 400 && ped->toNode == g.Node(1); ++i)
        ped->Step(0.05f);
    EXPECT_EQ(ped->GetState(), dcSmartPed::kWalk);
    EXPECT_EQ(ped->fromNode, g.Node(1));
    EXPECT_EQ(ped->toNode, g.Node(0)) << "it turned back at the end";
}

TEST_F(Walking, ANodeWithoutLinksMakesItIdleUnlessHeld)
{
    dcPedGraph& g = dcGetPedGraph();
    g.Resize(2);
    g.Node(0)->position = {0.0f, 0.0f, 0.0f};
    g.Node(1)->position = {60.0f, 0.0f, 0.0f};
    g.AddLink(0, 1);
    for (uint8_t hold : {uint8_t(1), uint8_t(0)}) {
        ped->hold = hold;
        // The same pedestrian serves both cases. Taking it out of the scene makes Walk add it
        // again, so the second case enters afresh instead of going on from the end of the first.
        if (ped->GetScene())
            Scene()->Remove(ped);
        Walk(g.Node(0), g.Node(1), 8.0f);
        EXPECT_EQ(ped->GetState(), hold ? dcSmartPed::kWalk : dcSmartPed::kIdle) << "hold " << int(hold);
        const dcVector3 p = ped->GetPosition();
        // The street is 60 long, so being within 30 of node 1 rules out a pedestrian that went
        // idle, or kept walking, near its start.
        EXPECT_LT((p - g.Node(1)->position).LengthSq(), 30.0f * 30.0f) << "it reached the end";
    }
}

TEST_F(Walking, ContactsWithTheSameNormalAndOffsetCountOnce)
{
    dcPhysicsSphere ground(1.0f);
    ground.SetCategoryBits(0x1);
    dcVector3 at = {0.0f, 0.0f, 0.0f};
    dcVector3 up = {0.0f, 1.0f, 0.0f};
    float depth = 0.5f;
    // The offset is the contact point measured along the normal. With the normal straight up, the
    // three points give 0, 0.5 and 5: the second lies within 1.0 of the first and merges with it,
    // the third does not.
    ped->OnContact(ped->GetBox(), &ground, at, up, depth);
    dcVector3 near = {0.0f, 0.5f, 0.0f}; // offset 0.5 apart: within 1.0
    float deeper = 2.0f;
    ped->OnContact(ped->GetBox(), &ground, near, up, deeper);
    ASSERT_EQ(ped->GetContacts().size(), 1u);
    // The merged contact carries the 2.0 of the second report, not the 0.5 of the first.
    EXPECT_FLOAT_EQ(ped->GetContacts()[0].depth, 2.0f);
    EXPECT_TRUE(ped->gravity) << "a contact starts the gravity mode";
    dcVector3 far = {0.0f, 5.0f, 0.0f};
    ped->OnContact(ped->GetBox(), &ground, far, up, depth);
    EXPECT_EQ(ped->GetContacts().size(), 2u) << "another offset is another contact";

    // Other geometry: a ray, a cab's sphere (0x10) or a pedestrian's own
    // kind (0x1000 only) is ignored.
    dcPhysicsSphere other(1.0f);
    // The first value carries the ground bit 0x1 as well, which shows that 0x10 rules a geometry
    // out even then.
    for (uint32_t bits : {0x10u | 0x1u, 0x1000u, 0x4u}) {
        other.SetCategoryBits(bits);
        // This normal differs from the upward one of the stored contacts, so an accepted report
        // would raise the count to 3 and could not hide as a merge.
        dcVector3 n = {1.0f, 0.0f, 0.0f};
        ped->OnContact(ped->GetBox(), &other, far, n, depth);
        EXPECT_EQ(ped->GetContacts().size(), 2u) << std::hex << bits;
    }
}

TEST_F(Walking, OnASteepSurfaceItKeepsFallingFaster)
{
    dcPhysicsSphere ground(1.0f);
    ground.SetCategoryBits(0x1);
    struct Case {
        float normalY;
        bool reset;
    } cases[] = {{0.5f, false}, {0.9f, true}};
    for (const Case& c : cases) {
        ped->StartFalling();
        ped->fallingVelocity = 100.0f;
        for (int32_t i = 0; i < 3; ++i) {
            // Points 10 apart keep each contact a new one: the offsets are 0, 5 and 10 on the
            // steep surface and 0, 9 and 18 on the flatter one, all more than 1.0 apart.
            dcVector3 at = {0.0f, static_cast<float>(i) * 10.0f, 0.0f};
            // The x part completes a unit normal: a y of 0.5 needs about 0.866, and 0.9 needs
            // about 0.436.
            dcVector3 n = dcVec3Normalize({std::sqrt(1.0f - c.normalY * c.normalY), c.normalY, 0.0f});
            float depth = 0.1f;
            ped->OnContact(ped->GetBox(), &ground, at, n, depth);
            ped->fallingVelocity += 27.5f; // what a step of gravity adds
        }
        // On the flatter surface each contact sets the speed to 10, so only the last addition
        // remains and the result is 37.5. On the steep one no contact touches it, and 100 plus
        // three additions gives 182.5.
        if (c.reset)
            EXPECT_FLOAT_EQ(ped->fallingVelocity, 10.0f + 27.5f) << "reset on every new contact";
        else
            EXPECT_FLOAT_EQ(ped->fallingVelocity, 100.0f + 3 * 27.5f) << "keeps falling faster";
        ped->ClearPath();
    }
}

// A cab's look-ahead sphere held beside a pedestrian.
class Fear : public Walking {
protected:
    void SetUp() override
    {
        Walking::SetUp();
        // The space a loaded world makes, which the collision pass walks.
        const dcBox& box = World().GetWorldBox();
        World().GetPhysicsWorld().CreateQuadTreeSpace(box.centre, box.halfExtents, 4);
        sphere = std::make_unique<dcPhysicsSphere>(20.0f);
        // The bits 0x6010 include 0x2000, the look-ahead bit that separates this sphere from the
        // 0x4010 case in the last test. The collide bits name 0x1000, the pedestrian's own kind.
        sphere->SetCategoryBits(0x6010);
        sphere->SetCollideBits(0x1000);
    }
    void TearDown() override
    {
        // Some tests never add the sphere to the world, so it is taken out only if it is in one.
        // This happens before the base teardown, while the physics world is still there.
        if (sphere->GetWorld())
            sphere->RemoveFromWorld(sphere->GetWorld());
        sphere.reset();
        Walking::TearDown();
    }
    // A straight street of nodes 50 apart along x and a far node ring.
    void Street(bool farNodes)
    {
        dcPedGraph& g = dcGetPedGraph();
        // With far nodes the graph has 11: three on the street and eight at x 500, with z from 300
        // to 1000. The far ones have no links, so no walk along the street leads to them.
        g.Resize(farNodes ? 3 + 8 : 3);
        for (int32_t i = 0; i < 3; ++i)
            g.Node(i)->position = {50.0f * static_cast<float>(i), 0.0f, 0.0f};
        g.Node(0)->Link(g.Node(1));
        g.Node(1)->Link(g.Node(2));
        for (int32_t i = 3; i < g.Count(); ++i)
            g.Node(i)->position = {500.0f, 0.0f, 100.0f * static_cast<float>(i)};
    }
    // The sphere sits 10 up and 10 to the side, about 14.1 from the pedestrian's position and so
    // well inside its radius of 20. Each call moves it along with the walker, but it joins the
    // world only once.
    void Beside()
    {
        dcVector3 at = ped->GetPosition();
        at.z += 10.0f;
        at.y += 10.0f;
        sphere->SetPosition(at);
        if (!sphere->GetWorld())
            sphere->AddToWorld(&World().GetPhysicsWorld());
    }
    // One world step: the collision pass (which asks the box about the
    // sphere), the physics step (its time is what fear grows by next), the
    // pedestrian.
    void StepWorld(float dt)
    {
        dcPhysicsWorld& physics = World().GetPhysicsWorld();
        physics.BeginStep();
        physics.Collide();
        physics.Step(dt);
        ped->Step(dt);
    }
    std::unique_ptr<dcPhysicsSphere> sphere;
};

TEST_F(Fear, ASphereBesideAWalkerMakesItRunWithinASecondNeverAtOnce)
{
    Street(true);
    for (int32_t trial = 0; trial < 5; ++trial) {
        // Five different seeds try several random starts, since the time limit has to hold for
        // each of them and not for one lucky draw.
        std::srand(100 + trial);
        if (ped->GetScene())
            Scene()->Remove(ped);
        Walk(dcGetPedGraph().Node(0), dcGetPedGraph().Node(1), 0.0f);
        // Fear starts below zero and grows by the step time while the sphere touches, so the
        // starting value decides how long the walker takes to react.
        ASSERT_LT(ped->fear, 0.0f);
        Beside();
        StepWorld(0.05f);
        EXPECT_EQ(ped->GetState(), dcSmartPed::kWalk) << "never at once";
        // The first world step has already run, so the clock starts at 0.05. That is also why the
        // limit is 1.05: one second of growth after that step.
        float t = 0.05f;
        while (ped->GetState() == dcSmartPed::kWalk && t < 2.0f) {
            Beside();
            StepWorld(0.05f);
            t += 0.05f;
        }
        EXPECT_EQ(ped->GetState(), dcSmartPed::kRun);
        EXPECT_LE(t, 1.05f) << "within about a second";
    }
}

TEST_F(Fear, AfterItsTwentySixthFlightItCowers)
{
    Street(true);
    Walk(dcGetPedGraph().Node(0), dcGetPedGraph().Node(1), 0.0f);
    Beside();
    // A fear above zero skips the waiting time, so the walker can react to the very first touch.
    ped->fear = 0.5f;
    int32_t steps = 0;
    while (ped->GetState() != dcSmartPed::kCower && steps < 5000) {
        // Keep the path toward the car so that every touch is a new flight.
        ped->toNode = dcGetPedGraph().Node(2);
        // A flight leaves the pedestrian in another state, so it is put back to walking before
        // each touch. No time passes in this loop: the collision is reported directly, without a
        // world step.
        ped->SetState(dcSmartPed::kWalk);
        ped->OnGeometryCollision(ped->GetBox(), sphere.get());
        ++steps;
    }
    EXPECT_EQ(ped->GetState(), dcSmartPed::kCower);
    EXPECT_EQ(ped->fleeCount, 26);
}

TEST_F(Fear, WithNoFarNodeAStanderCowersAndAWandererTurnsBack)
{
    Street(false);
    dcPedGraph& g = dcGetPedGraph();
    struct Case {
        bool standing;
        int32_t state;
    } cases[] = {{true, dcSmartPed::kCower}, {false, dcSmartPed::kRun}};
    for (const Case& c : cases) {
        dcAmbientPed* who = ped;
        std::unique_ptr<dcHookerPed> stander;
        // The standing kind needs an object of its own, which is held outside this block so that
        // it lives until the checks at the end of the pass. The wandering case uses the fixture's
        // pedestrian.
        if (c.standing) {
            stander = std::make_unique<dcHookerPed>(dcPedTypes()[0].get());
            who = stander.get();
        }
        who->fromNode = g.Node(0);
        who->toNode = g.Node(1);
        // Halfway between node 0 and node 1 neither end is closer, and the sphere is put level
        // with this point, 10 to the side.
        who->SetFootPoint({25.0f, 0.0f, 0.0f});
        who->SetState(dcSmartPed::kWalk);
        who->fear = 0.5f;
        dcPhysicsSphere s(5.0f);
        s.SetCategoryBits(0x6010);
        s.SetPosition({25.0f, 0.0f, 10.0f});
        who->OnGeometryCollision(who->GetBox(), &s);
        EXPECT_EQ(who->GetState(), c.state) << (c.standing ? "standing" : "wandering");
        if (!c.standing) {
            EXPECT_EQ(who->fromNode, g.Node(1));
            EXPECT_EQ(who->toNode, g.Node(0)) << "it runs back the way it came";
        }
    }
}

TEST_F(Fear, WithoutAToNodeCarsAndHitsLeaveThePathAlone)
{
    Street(true);
    ped->fromNode = dcGetPedGraph().Node(0);
    ped->toNode = nullptr;
    ped->SetState(dcSmartPed::kIdle);
    ped->cowers = 0;
    dcPhysicsSphere s(5.0f);
    s.SetCategoryBits(0x6010);
    // Fifty seeds give the random choices in these reactions many chances to take a different
    // branch. The target node is cleared on each pass because the hit may have set one.
    for (int32_t i = 0; i < 50; ++i) {
        std::srand(i);
        ped->toNode = nullptr;
        ped->fear = 0.5f;
        ped->OnGeometryCollision(ped->GetBox(), &s);
        EXPECT_EQ(ped->fromNode, dcGetPedGraph().Node(0));
        EXPECT_EQ(ped->toNode, nullptr) << "a car does not frighten it";
        dcDamageMessage hit{nullptr, nullptr, 10.0f, dcDamageMessage::kBullet, 0};
        ped->HandleMessage(dcMsgDamage, &hit, 1, 0);
        EXPECT_EQ(ped->fromNode, dcGetPedGraph().Node(0)) << "a hit never swaps in a missing node";
        EXPECT_NE(ped->toNode, ped->fromNode);
    }
}

// A car's blow with its contact: the living pedestrian takes it exactly as
// the plain hit (the wandering kind's own fear included), the dead one not
// at all; either way the pedestrian answers it, so no plain hit follows.
TEST_F(Fear, AHitWithItsContactIsAPlainHitToTheLivingOnly)
{
    Street(true);
    dcPedGraph& g = dcGetPedGraph();
    struct Outcome {
        int32_t state;
        dcPedNode* to;
    };
    auto hit = [&](bool extended, float health) {
        if (ped->GetScene())
            Scene()->Remove(ped);
        ped->cowers = 0;
        Walk(g.Node(0), g.Node(1), 0.0f);
        ped->health = health;
        // Seeding comes after the walk is set up and right before the message, so both forms of
        // the hit draw the same random numbers and their outcomes can be compared exactly.
        std::srand(7);
        dcDamageMessage plain{nullptr, nullptr, 10.0f, dcDamageMessage::kImpact, 0};
        // The extended message wraps the plain one and adds a contact position and a direction, so
        // the damage itself is identical in both forms.
        dcExtDamageMessage ext{plain, ped->GetPosition(), {1.0f, 0.0f, 0.0f}};
        const bool answered = extended ? ped->HandleMessage(dcMsgExtDamage, &ext, sizeof(ext), 0)
                                       : ped->HandleMessage(dcMsgDamage, &plain, sizeof(plain), 0);
        EXPECT_TRUE(answered) << (extended ? "extended" : "plain");
        EXPECT_FLOAT_EQ(ped->health, health);
        return Outcome{ped->GetState(), ped->toNode};
    };
    const Outcome plain = hit(false, dcSmartPed::kMaxHealth);
    const Outcome extended = hit(true, dcSmartPed::kMaxHealth);
    EXPECT_NE(plain.state, dcSmartPed::kWalk) << "the hit frightens it";
    EXPECT_EQ(extended.state, plain.state);
    EXPECT_EQ(extended.to, plain.to);
    // With health 0 the message is still answered, but the state and the target node stay as Walk
    // left them.
    const Outcome dead = hit(true, 0.0f);
    EXPECT_EQ(dead.state, dcSmartPed::kWalk);
    EXPECT_EQ(dead.to, g.Node(1));
}

TEST_F(Fear, DamageNeverKills)
{
    Street(true);
    Walk(dcGetPedGraph().Node(0), dcGetPedGraph().Node(1), 0.0f);
    const float before = ped->health;
    // The hits add up to 100000 damage, and health must still equal the value from before the
    // first one.
    for (int32_t i = 0; i < 100; ++i) {
        dcDamageMessage hit{nullptr, nullptr, 1000.0f, dcDamageMessage::kExplosion, 3};
        ped->HandleMessage(dcMsgDamage, &hit, 1, 0);
    }
    EXPECT_FLOAT_EQ(ped->health, before);
    EXPECT_GT(ped->health, 0.0f);
}

} // namespace

namespace {

// The view test: in view the pedestrian lays its shadow, a square of 20
// around the point 12.6 below its model origin; beyond 0.15 of the far
// distance it is not in view and lays none.
TEST_F(Walking, InViewItLaysItsShadowBelowItself)
{
    // The batch is shared static state, so shadows left by an earlier test would upset the counts.
    // It is emptied again at the end for the tests that follow.
    dcDecalBatch::Clear();
    struct Case {
        dcVector3 at;
        bool inView;
    } cases[] = {{{0.0f, 0.0f, 70.0f}, true}, {{0.0f, 0.0f, -50.0f}, true}, {{0.0f, 0.0f, 900.0f}, false}, {{0.0f, 0.0f, -900.0f}, false}};
    int32_t laid = 0;
    for (const Case& c : cases) {
        ped->SetFootPoint(c.at);
        dcVisTestParams params{&camera, 0, 8, 0, 0};
        // Whichever way the camera looks, one of the two near points is in view.
        ped->HandleMessage(dcMsgVisTest, &params, 1, 0);
        EXPECT_EQ(params.visible, ped->visible);
        // A position that is too far must report itself out of view and also leave the number of
        // shadows as it was.
        if (!c.inView) {
            EXPECT_EQ(params.visible, 0) << "too far";
            EXPECT_EQ(dcDecalBatch::Count(), laid);
            continue;
        }
        if (!params.visible)
            continue;
        ++laid;
        ASSERT_EQ(dcDecalBatch::Count(), laid);
        // The shadow just laid is the newest record, so its index is one less than the count.
        const dcEffectVertex* v = dcDecalBatch::Record(laid - 1);
        const dcVector3 o = ped->GetModelOrigin();
        EXPECT_NEAR(v[0].position.x, o.x - 10.0f, 1e-3f);
        EXPECT_NEAR(v[0].position.y, o.y - 12.6f, 1e-3f);
        // Corners 0 and 3 opposite, the order the decal renderer's
        // triangles 0 1 2 and 1 3 2 need.
        EXPECT_NEAR(v[3].position.x, o.x + 10.0f, 1e-3f);
        EXPECT_NEAR(v[3].position.z, o.z + 10.0f, 1e-3f);
        EXPECT_FLOAT_EQ(v[3].u, 1.0f);
        EXPECT_FLOAT_EQ(v[3].v, 1.0f);
        // Corner 2 shares its x with corner 3 and lies on the other side in z. The texture
        // coordinates follow suit: u goes with x and v with z.
        EXPECT_NEAR(v[2].position.x, o.x + 10.0f, 1e-3f);
        EXPECT_NEAR(v[2].position.z, o.z - 10.0f, 1e-3f);
        EXPECT_FLOAT_EQ(v[2].u, 1.0f);
        EXPECT_FLOAT_EQ(v[2].v, 0.0f);
    }
    EXPECT_EQ(laid, 1) << "one of the near points is in view, the other behind the camera";
    dcDecalBatch::Clear();
}

} // namespace

namespace {

// The world's collision pass, once loading has made the main space, asks
// the pedestrian's box about a look-ahead sphere that touches it: its fear
// grows by the step time. A sphere out of reach or without the look-ahead
// bit leaves it alone.
TEST_F(Fear, TheCollisionPassAsksTheBoxAboutATouchingLookAheadSphere)
{
    Street(true);
    dcPhysicsWorld& physics = World().GetPhysicsWorld();
    ASSERT_NE(physics.CreateQuadTreeSpace({0.0f, 0.0f, 0.0f}, {1000.0f, 1000.0f, 1000.0f}, 4), nullptr);
    // The first offset puts the sphere about 14.1 away, within its radius of 20. The second moves
    // it 200 to the side, out of reach. The third returns to the first place but lacks 0x2000, so
    // only the category can make the difference.
    struct Case {
        dcVector3 offset;
        uint32_t category;
        bool feared;
    } cases[] = {{{0.0f, 10.0f, 10.0f}, 0x6010, true},
                 {{0.0f, 10.0f, 200.0f}, 0x6010, false},
                 {{0.0f, 10.0f, 10.0f}, 0x4010, false}};
    for (const Case& c : cases) {
        Walk(dcGetPedGraph().Node(0), dcGetPedGraph().Node(1), 0.0f);
        sphere->SetCategoryBits(c.category);
        sphere->SetPosition(ped->GetPosition() + c.offset);
        if (!sphere->GetWorld())
            sphere->AddToWorld(&physics);
        // The physics step comes before the pass because fear grows by the time of the last step.
        // The pedestrian itself is not stepped, so any change in its fear comes from Collide.
        physics.Step(0.05f);
        const float before = ped->fear;
        physics.Collide();
        EXPECT_FLOAT_EQ(ped->fear, c.feared ? before + 0.05f : before) << c.offset.z << " " << c.category;
    }
}

} // namespace
