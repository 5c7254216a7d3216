// A fare's ride in the demo city, headless: placed on a pavement node on
// the far side of a standing cab it walks round the cab to the door and
// gets in within 5 units of it; a cab rolling faster than 10 km/h is waved
// down instead; a cab that carries a passenger is ignored; at the drop
// point the passenger pays when the cab is slower than 30 units per second,
// the cab's cash rises by the payment, and the ex-passenger walks on.
#include "engine/files/dcFileSystem.h"
#include "engine/render/dcMesh.h"
#include "game/modes/dcVurnGame.h"
#include "game/world/dcPedGraph.h"
#include "tests/game/modes/CabKit.h"
#include "tools/dcmkdata/DemoCab.h"
#include "tools/dcmkdata/DemoCityLayout.h"
#include "tools/dcmkdata/DemoCityPlan.h"
#include "tools/dcmkdata/DemoHud.h"
#include "tools/dcmkdata/DemoPeds.h"
#include "tools/fixtures/DcskWriter.h"
#include "engine/render/dcSkeleton.h"

#include <cmath>

namespace {

class CabRide : public cabtest::CabCity {
protected:
    void SetUp() override
    {
        CabCity::SetUp();
        if (HasFatalFailure())
            return;
        cab = AddCab({300.0f, 0.0f, 20.0f});
        Step(75);
    }
    // The pavement node beside the cab on the side away from its door.
    dcPedNode* FarNode()
    {
        const bool doorNorth = DoorOf(cab).z > 20.0f;
        dcPedGraph& graph = dcGetPedGraph();
        dcPedNode* node = graph.Node(graph.FindNearestNode({300.0f, 0.0f, doorNorth ? -60.0f : 60.0f}, false));
        EXPECT_NE(node, nullptr);
        return node;
    }
    dcVurnPed* PlacedFare(dcPedType* type = nullptr)
    {
        dcVurnPed* fare = AddFare(type);
        dcPedNode* node = FarNode();
        fare->PlaceAsFare(node, dropPoints[0].get());
        fare->SetFootPoint(node->position);
        return fare;
    }
    // The point in the cab's frame (x across, z along).
    dcVector3 InCab(const dcVector3& p) const
    {
        dcVector3 at;
        cab->GetPosition(at);
        const dcMatrix r = dcQuatToMatrix(cab->GetRotation());
        const dcVector3 d = p - at;
        return {d.x * r(0, 0) + d.y * r(0, 1) + d.z * r(0, 2), 0.0f, d.x * r(2, 0) + d.y * r(2, 1) + d.z * r(2, 2)};
    }
    // Steps until the cab has a passenger; false after the seconds given.
    bool StepUntilBoarded(float seconds, float& nearest)
    {
        const dcVector3 half = cab->GetCarType()->meshBox.halfExtents;
        nearest = 1e9f;
        for (int32_t i = 0; cabtest::CabCity::Seconds(i) < seconds; ++i) {
            if (cab->GetPassenger())
                return true;
            for (auto& fare : fares) {
                if (fare->IsRiding())
                    continue;
                // How far outside the cab's body the walker stays.
                const dcVector3 local = InCab(fare->GetPosition());
                const float outside = std::max(std::fabs(local.x) - std::fabs(half.x),
                                               std::fabs(local.z) - std::fabs(half.z));
                nearest = std::min(nearest, outside);
            }
            Step(1);
        }
        return cab->GetPassenger() != nullptr;
    }

    dcVurn_S* cab = nullptr;
};

TEST_F(CabRide, WalksRoundTheStandingCabToItsDoorAndGetsIn)
{
    dcVurnPed* fare = PlacedFare();
    ASSERT_NE(fare->GetScene(), nullptr);
    EXPECT_GT(fare->fare, 0.0f);
    EXPECT_GT(fare->timeLimit, 0.0f);
    EXPECT_EQ(fare->mood, 0.5f);
    const float startEdge = EdgeDistance(fare, cab);
    ASSERT_LT(startEdge, 100.0f) << "placed within reach of the cab";

    Step(1);
    EXPECT_NE(fare->GetCurrentPathPoint(), nullptr) << "a door approach is under way";
    bool boarded = false;
    for (int32_t i = 0; i < 30 * 75 && !boarded; ++i) {
        Step(1);
        boarded = cab->GetPassenger() != nullptr;
    }
    ASSERT_TRUE(boarded);
    EXPECT_EQ(fare->GetCab(), cab);
    // Where it stood when it got in: no riding step has seated it yet.
    EXPECT_LE(std::fabs(EdgeDistance(fare, cab)), 5.0f) << "it gets in within 5 units of the door";
    EXPECT_EQ(dropPoints[0]->GetScene(), Scene()) << "its destination shows";
    EXPECT_FALSE(fare->GetBox()->IsEnabled());
}

TEST_F(CabRide, WalksRoundRatherThanThroughTheCab)
{
    PlacedFare();
    float nearest = 0.0f;
    ASSERT_TRUE(StepUntilBoarded(30.0f, nearest));
    EXPECT_GT(nearest, 0.0f) << "never inside the cab's body";
}

// Riding, the passenger sits on the cab's back seat: in the pose its
// get-in clip leaves it in, its hips within the cab's body and the top of
// its head under the cab's roof, above the windows' sill. So does every
// kind of person the level makes fares of.
TEST_F(CabRide, ARidingPassengerSitsWithinTheCabsBody)
{
    const std::vector<dcPedType*> types = dcVurnGame::FareTypes();
    ASSERT_GE(types.size(), 2u);
    for (dcPedType* type : types) {
        SCOPED_TRACE(type->name.c_str());
        RemoveFaresAndCabs();
        cab = AddCab({300.0f, 0.0f, 20.0f});
        Step(75);
        dcVurnPed* fare = PlacedFare(type);
        float nearest = 0.0f;
        ASSERT_TRUE(StepUntilBoarded(30.0f, nearest));
        dcSkeleton* skeleton = fare->GetSkeleton();
        ASSERT_NE(skeleton, nullptr);
        auto bone = [&](const char* name) {
            for (int32_t i = 0; i < skeleton->GetBoneCount(); ++i)
                if (skeleton->GetBone(i).name == gametest::S(name))
                    return i;
            return -1;
        };
        const int32_t head = bone("Head");
        const int32_t hips = bone("Hips");
        ASSERT_GE(head, 0);
        ASSERT_GE(hips, 0);
        const dcBox box = cab->GetCarType()->meshBox;
        // After a second of riding, and still after twenty: the sitting pose
        // is held for the whole ride.
        for (const int32_t seconds : {1, 19}) {
            SCOPED_TRACE(seconds);
            // The figure drawn each step.
            for (int32_t i = 0; i < 75 * seconds; ++i) {
                Step(1);
                skeleton->Update(cabtest::kDt);
            }
            ASSERT_TRUE(fare->IsRiding());
            // The head bone's joint in the placed model, a head's height
            // above it its top; the city draws the model 1.4 times its size,
            // its origin 14 above the feet.
            const fixtures::WalkerJoint& joint = fixtures::WalkerJoints()[5];
            ASSERT_STREQ(joint.name, "Head");
            const dcVector3 rest = {joint.joint[0] * kDemoWalkerScale + kDemoWalkerLift[0],
                                    (joint.joint[1] + 0.2f) * kDemoWalkerScale + kDemoWalkerLift[1],
                                    joint.joint[2] * kDemoWalkerScale + kDemoWalkerLift[2]};
            const dcVector3 posed = dcVec3TransformCoord(rest, skeleton->GetBoneMatrix(head));
            dcVector3 cabAt;
            cab->GetPosition(cabAt);
            const float top = fare->GetPosition().y + 14.0f + 1.4f * posed.y;
            // The box's top is the roof sign's, 1.5 over the roof; the roof's
            // panel is 0.4 thick over the glass.
            const float roof = cabAt.y + box.centre.y + box.halfExtents.y - 1.5f;
            EXPECT_LT(top, roof - 0.4f) << "its head under the roof";
            EXPECT_GT(top, cabAt.y + box.centre.y) << "seen through the windows";
            // Its seat: the hips bone's joint where the city draws the figure.
            const fixtures::WalkerJoint& hipJoint = fixtures::WalkerJoints()[1];
            ASSERT_STREQ(hipJoint.name, "Hips");
            const dcVector3 hipRest = {hipJoint.joint[0] * kDemoWalkerScale + kDemoWalkerLift[0],
                                       hipJoint.joint[1] * kDemoWalkerScale + kDemoWalkerLift[1],
                                       hipJoint.joint[2] * kDemoWalkerScale + kDemoWalkerLift[2]};
            const dcVector3 hipPosed = dcVec3TransformCoord(hipRest, skeleton->GetBoneMatrix(hips));
            const dcVector3 seat = InCab(fare->GetModelOrigin() +
                                         dcVec3TransformNormal(hipPosed * 1.4f, dcQuatToMatrix(fare->GetRotation())));
            EXPECT_LT(std::fabs(seat.x - box.centre.x), box.halfExtents.x - 2.0f) << seat.x;
            EXPECT_LT(std::fabs(seat.z - box.centre.z), box.halfExtents.z - 2.0f) << seat.z;
        }
    }
}

// A waiting fare's currency symbol spins clear above its head, where a
// driver sees both the figure and the coin.
TEST_F(CabRide, AWaitingFaresCoinSpinsAboveItsHead)
{
    dcVurnPed* fare = PlacedFare();
    dcVector3 centre;
    dcVector3 half;
    fare->GetBox()->GetBounds(centre, half);
    const float head = centre.y + half.y;
    EXPECT_GT(head - fare->GetPosition().y, 15.0f) << "a person's height";
    dcMesh coin(gametest::S("Models\\Currency.DCM"));
    const float bottom = fare->GetPosition().y + dcVurnPed::kCurrencyLift + coin.GetCentre().y - coin.GetHalfExtents().y;
    EXPECT_GT(bottom, head + 1.0f);
}

TEST_F(CabRide, ACabFasterThanTenKilometresAnHourIsWavedDown)
{
    const struct {
        float kmh;
        bool approaches;
    } cases[] = {{0.0f, true}, {9.99f, true}, {11.0f, false}, {40.0f, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kmh);
        fares.clear();
        dcVurnPed* fare = PlacedFare();
        float dt = cabtest::kDt;
        for (int32_t i = 0; i < 10; ++i) {
            // Rolling along, but held in place: only the speed counts.
            cab->SetVelocity({-c.kmh * cabtest::kKmh, 0.0f, 0.0f});
            fare->HandleMessage(dcMsgUpdate, &dt, sizeof(dt), 0);
        }
        EXPECT_EQ(fare->GetCurrentPathPoint() != nullptr, c.approaches);
        EXPECT_EQ(fare->GetState(), c.approaches ? dcSmartPed::kWalk : dcSmartPed::kIdle);
        if (!c.approaches) {
            // It turns to face the cab's player.
            dcVector3 at;
            cab->GetPosition(at);
            dcVector3 look = at - fare->GetPosition();
            look.y = 0.0f;
            const dcMatrix r = dcQuatToMatrix(fare->GetRotation());
            const dcVector3 right = {r(0, 0), r(0, 1), r(0, 2)};
            EXPECT_NEAR(dcVec3Dot(right, dcVec3Normalize(look)), 0.0f, 0.01f) << "faces it squarely";
        }
    }
    cab->SetVelocity(dcVector3Zero);
}

TEST_F(CabRide, RidesToTheDropPointAndPaysWhenTheCabIsSlowThere)
{
    dcVurnPed* fare = PlacedFare();
    float nearest = 0.0f;
    ASSERT_TRUE(StepUntilBoarded(30.0f, nearest));

    // A second fare ignores the cab while it carries the first.
    dcVurnPed* other = PlacedFare();
    Step(75);
    EXPECT_EQ(other->GetCurrentPathPoint(), nullptr);
    EXPECT_FALSE(other->IsRiding());
    EXPECT_EQ(cab->GetPassenger(), fare);
    other->ReleaseFare();
    EXPECT_EQ(other->GetScene(), nullptr);

    // At the drop point, too fast: it rides on; then slow enough: it pays.
    cab->MoveTo(dropPoints[0]->GetPosition() + dcVector3{0.0f, 10.0f, 0.0f});
    float dt = cabtest::kDt;
    for (float speed : {31.0f, 30.0f}) {
        cab->SetVelocity({speed, 0.0f, 0.0f});
        fare->HandleMessage(dcMsgUpdate, &dt, sizeof(dt), 0);
        EXPECT_TRUE(fare->IsRiding()) << speed;
    }
    EXPECT_TRUE(dropPoints[0]->Contains(fare->GetPosition()));
    cab->SetVelocity({29.0f, 0.0f, 0.0f});
    fare->HandleMessage(dcMsgUpdate, &dt, sizeof(dt), 0);
    ASSERT_FALSE(fare->IsRiding());
    const int32_t paid = dcVurnPed::Payment(fare->mood, fare->fare, true);
    EXPECT_GT(paid, 0);
    EXPECT_EQ(cab->cash, paid) << "the cash rises by the payment";
    EXPECT_EQ(cab->GetPassenger(), nullptr);
    EXPECT_EQ(fare->GetDestination(), nullptr);
    EXPECT_EQ(dropPoints[0]->GetScene(), nullptr);
    EXPECT_TRUE(fare->GetBox()->IsEnabled());

    // A second later the ex-passenger walks on to the nearest pavement node.
    cab->SetVelocity(dcVector3Zero);
    for (int32_t i = 0; i < 80; ++i)
        fare->HandleMessage(dcMsgUpdate, &dt, sizeof(dt), 0);
    EXPECT_EQ(fare->GetState(), dcSmartPed::kWalk);
    EXPECT_NE(fare->toNode, nullptr);
}

} // namespace

namespace {

// The demo data carries what the cab and its fares need.
TEST_F(CabRide, TheDemoDataHoldsTheCabsFiles)
{
    const dcVurnDropPoint& station = *dropPoints[0];
    EXPECT_STREQ(station.GetName().c_str(), "Central Station");
    EXPECT_STREQ(dropPoints[1]->GetName().c_str(), "Harbour");
    // Each a drive from the start, in the open: nothing built, no tree and
    // no water within 100 units, so a cab pulls up on it from any side.
    // (Every fare reaching each of them in time is the delivery tests'.)
    for (const auto& point : dropPoints) {
        const dcVector3 at = point->GetPosition();
        EXPECT_GE((at - dcVector3{kDemoSpawn[0], kDemoSpawn[1], kDemoSpawn[2]}).Length(), 800.0f);
        for (float dx = -100.0f; dx <= 100.0f; dx += 10.0f) {
            for (float dz = -100.0f; dz <= 100.0f; dz += 10.0f) {
                if (dx * dx + dz * dz > 100.0f * 100.0f)
                    continue;
                const uint32_t c = dcDemoCityTopColour(at.x + dx, at.z + dz);
                EXPECT_TRUE(c != 0u && c != kDemoRoofColour && c != kDemoWaterColour && c != kDemoTreeColour)
                    << point->GetName().c_str() << " at " << dx << ", " << dz;
            }
        }
    }
    ASSERT_NE(station.GetModel(), nullptr);
    const dcVector3 half = station.GetModel()->GetHalfExtents();
    EXPECT_NEAR(half.x, kDemoDropPointRadius, 0.5f) << "the ring's box";
    EXPECT_NEAR(half.z, kDemoDropPointRadius, 0.5f);
    // A fare pays within the box's corner of the middle.
    const float corner = kDemoDropPointRadius * std::sqrt(2.0f);
    EXPECT_TRUE(station.Contains(station.GetPosition() + dcVector3{corner - 2.0f, 0.0f, 0.0f}));
    EXPECT_FALSE(station.Contains(station.GetPosition() + dcVector3{corner + 3.0f, 0.0f, 0.0f}));

    dcVurnPed* fare = AddFare();
    for (int32_t list = 0; list < dcVurnPed::kVoiceLists; ++list)
        EXPECT_EQ(fare->GetVoiceList(list).size(), 1u) << list;
    for (const char* file : {"Models\\Currency.DCM", "Pedestrians\\Walker\\get_in.DCA",
                             "Pedestrians\\Walker\\get_out.DCA", "Pedestrians\\Walker\\Wave.DCA",
                             "Pedestrians\\Walker\\Gracht1.WAV", "Audio\\Driver1.WAV", "Audio\\Plons.wav",
                             "Vehicles\\DEMO\\Door.wav"})
        EXPECT_TRUE(dcFileExists(gametest::S(file))) << file;
}

} // namespace

namespace {

// A cab that runs a waiting fare into a building's wall, at a glancing
// angle, does not push it into the building: it would stand there hidden
// while the arrow and its map dot led the player to a bare wall.
class FareAtAWall : public cabtest::CabCity {};

TEST_F(FareAtAWall, ACabShovingAFareIntoAWallLeavesItOutside)
{
    const democity::Layout& layout = democity::TheLayout();
    int32_t cases = 0;
    for (size_t j : {size_t(22), size_t(38)}) {
        // Along the street east of the junction, the first wall south of
        // its pavement.
        const float x = layout.junctions[j].at.x + 250.0f;
        float wall = layout.junctions[j].at.z;
        while (wall < layout.junctions[j].at.z + 300.0f && dcDemoCityTopColour(x, wall) != kDemoRoofColour)
            wall += 1.0f;
        ASSERT_EQ(dcDemoCityTopColour(x, wall), kDemoRoofColour) << "junction " << j;
        for (float gap : {6.0f, 12.0f})
            for (int32_t degrees : {10, 20, 35})
                for (float kmh : {20.0f, 30.0f, 40.0f}) {
                    SCOPED_TRACE(testing::Message() << "junction " << j << " gap " << gap << " angle " << degrees
                                                    << " km/h " << kmh);
                    ++cases;
                    const dcVector3 at = {x, kDemoKerbHeight, wall - gap};
                    dcPedNode a, b;
                    a.position = at;
                    b.position = at + dcVector3{1.0f, 0.0f, 0.0f};
                    a.Link(&b);
                    dcVurnPed* fare = AddFare();
                    fare->PlaceAsFare(&a, dropPoints[0].get());
                    fare->SetFootPoint(at);
                    const float angle = static_cast<float>(degrees) * 3.14159265f / 180.0f;
                    const dcVector3 towards = {std::cos(angle), 0.0f, std::sin(angle)};
                    dcVector3 start = at - towards * 80.0f;
                    start.y = 3.0f;
                    dcVurn_S* cab = AddCab(start, towards);
                    cab->SetVelocity(towards * (kmh * cabtest::kKmh));
                    int32_t inside = 0;
                    float deepest = 0.0f;
                    for (int32_t s = 0; s < 75 * 4 && !fare->IsRiding(); ++s) {
                        Step(1);
                        const dcVector3 p = fare->GetPosition();
                        // Walking round a cab that stands at the wall may
                        // take it through the wall, as a walker's way may;
                        // pushed, it must not end up in there.
                        if (fare->gravity && dcDemoCityTopColour(p.x, p.z) == kDemoRoofColour) {
                            ++inside;
                            deepest = std::max(deepest, p.z - wall);
                        }
                    }
                    // A glancing blow may leave the feet a step past the
                    // wall's line for a moment, never inside the building.
                    EXPECT_LE(inside, 10);
                    EXPECT_LT(deepest, 3.0f);
                    RemoveFaresAndCabs();
                }
    }
    EXPECT_EQ(cases, 36);
}

} // namespace
