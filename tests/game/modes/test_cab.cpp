// The player's cab in the demo city: the water line for a driven cab and a
// driverless one, the splash into the canal, the fade and the way back to
// the road (or, with no road at all, to where it last stood), the camera
// while it sinks, the look-ahead sphere, the street name from the touched
// triangles, the cash of the pick-up and drop-off messages, a cab going
// away under its passenger; and the drop point's arrival sphere.
#include "engine/physics/dcPhysicsMessages.h"
#include "engine/physics/dcPhysicsTriMesh.h"
#include "game/world/dcNodeGraph.h"
#include "game/world/dcWorldCollision.h"
#include "tests/game/modes/CabKit.h"
#include "tools/dcmkdata/DemoCab.h"
#include "tools/dcmkdata/DemoCityPlan.h"
#include "tools/fixtures/DcmWriter.h"

#include <climits>
#include <cmath>
#include <string>

namespace {

using gametest::S;

// A point over the demo canal, west of the bridge.
// Over the canal's open water between Main Street's bridge and Market
// Street's.
constexpr dcVector3 kOverCanal = {kDemoCanalX, 5.0f,
                                  0.5f * (kDemoGrid[3] + kDemoStreetHalf + kDemoPavement - kDemoStreetHalf -
                                          kDemoAvenuePavement)};

dcVector3 Flat(dcVector3 v)
{
    v.y = 0.0f;
    return v;
}

class Cab : public cabtest::CabCity {
protected:
    void SetUp() override
    {
        CabCity::SetUp();
        if (HasFatalFailure())
            return;
        cab = AddCab({200.0f, 0.0f, 20.0f});
        Step(75);
    }
    dcVector3 Where() const
    {
        dcVector3 at;
        cab->GetPosition(at);
        return at;
    }
    // The index of the static object of that road name, -1 for none.
    int32_t StaticNamed(const char* name)
    {
        for (size_t i = 0; i < World().StaticObjects().size(); ++i)
            if (std::string(World().StaticObjects()[i].name.c_str()) == name)
                return static_cast<int32_t>(i);
        return -1;
    }
    // A world triangle of the static object.
    int32_t TriangleOf(int32_t owner)
    {
        dcArray<dcPhysicsTriangle>& triangles = World().GetCollision().Triangles();
        for (int32_t t = 0; t < triangles.Count(); ++t)
            if (triangles[t].unused == owner)
                return t;
        return -1;
    }
    void Touch(int32_t triangle)
    {
        dcTriangleContactMessage m = {cab->GetChassisGeometry(), &World().GetCollision(), triangle, 1};
        cab->HandleMessage(dcMsgTriangleContact, &m, sizeof(m), 0);
        EXPECT_EQ(m.accept, 1) << "the cab refuses no triangle";
    }

    dcVurn_S* cab = nullptr;
};

TEST_F(Cab, StartsEmptyAndAtTheStart)
{
    EXPECT_STREQ(cab->GetClassName().c_str(), "dcVurn_S");
    EXPECT_EQ(cab->GetClassId(), dcHashName("dcVurn"));
    EXPECT_EQ(cab->cash, 0);
    EXPECT_EQ(cab->canalFade, 0.0f);
    EXPECT_EQ(cab->GetPassenger(), nullptr);
    EXPECT_EQ(cab->inWater, 0);
    EXPECT_EQ(cab->GetLookAhead().GetCategoryBits(), 0x6010u);
    EXPECT_EQ(cab->GetLookAhead().GetCollideBits(), 0x1000u);
    EXPECT_EQ(cab->GetLookAhead().GetRadius(), 20.0f);
    // The speed camera and the CASH command reach the cab's own cash.
    cab->Cash() -= 100;
    EXPECT_EQ(cab->cash, -100);
}

TEST_F(Cab, OnlyADrivenCabBelowTheWaterLineIsInTheWater)
{
    const struct {
        float y;
        bool driven;
        bool wet;
    } cases[] = {
        {-10.0f, true, false},
        {-10.01f, true, true},
        {-40.0f, false, false},
        {-40.0f, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "y " << c.y << (c.driven ? " driven" : " driverless"));
        cab->inWater = 0;
        cab->driver = c.driven ? &driver : nullptr;
        cab->MoveTo({200.0f, c.y, 20.0f});
        ASSERT_EQ(Where().y, c.y);
        float dt = cabtest::kDt;
        cab->HandleMessage(dcMsgUpdate, &dt, sizeof(dt), 0);
        EXPECT_EQ(cab->inWater != 0, c.wet);
        EXPECT_EQ((cab->flags & dcCar::kCabFlag) != 0, c.wet) << "the flag word mirrors the water";
    }
}

TEST_F(Cab, SplashesIntoTheCanalFadesOutInThreeSecondsAndStandsOnTheNearestRoad)
{
    dcVurnPed* fare = AddFare();
    fare->AssignFare({200.0f, 0.0f, 80.0f}, dcQuaternionIdentity, dropPoints[0].get(), 1000.0f, 200.0f);
    dcVurnPed* self = fare;
    cab->HandleMessage(dcMsgVurnPedPickup, &self, 4, 0);
    ASSERT_EQ(cab->GetPassenger(), fare);

    cab->MoveTo(kOverCanal);
    int32_t steps = 0;
    float mood = fare->mood;
    while (!cab->inWater && steps < 5 * 75) {
        mood = fare->mood;
        Step(1);
        ++steps;
    }
    ASSERT_TRUE(cab->inWater) << "the canal floor lies below the water line";
    EXPECT_LT(Where().y, -10.0f);
    EXPECT_NEAR(fare->mood / mood, 0.66f, 0.002f) << "the passenger was told";

    int32_t camera = 4;
    cab->HandleMessage(dcMsgCamModeOverride, &camera, 4, 0);
    EXPECT_EQ(camera, 9);
    camera = 13;
    cab->HandleMessage(dcMsgCamModeOverride, &camera, 4, 0);
    EXPECT_EQ(camera, 13);

    Step(3 * 75 - 2);
    EXPECT_TRUE(cab->inWater);
    EXPECT_NEAR(cab->canalFade, 1.0f, 2.5f / 225.0f);
    Step(2);
    EXPECT_FALSE(cab->inWater) << "the fade reaches 1 in 3 s";
    EXPECT_EQ(cab->canalFade, 1.0f);
    dcNodeGraph& roads = dcGetRoadGraph();
    const dcVector3 node =
        roads.Nodes()[static_cast<size_t>(roads.FindNearestNode(kOverCanal, false, false))].position;
    EXPECT_LT((Flat(Where()) - Flat(node)).Length(), 1.0f);
    EXPECT_GT(Where().y, node.y);

    // Dry again, the black lifts at the same pace.
    Step(75);
    EXPECT_NEAR(cab->canalFade, 2.0f / 3.0f, 0.02f);
    EXPECT_FALSE(cab->inWater);
}

TEST_F(Cab, WithoutARoadTheCanalGivesTheCabBackWhereItLastStood)
{
    const dcVector3 stood = Where();
    dcGetRoadGraph().Resize(0);
    cab->MoveTo(kOverCanal);
    Step(2 * 75);
    ASSERT_TRUE(cab->inWater);
    Step(3 * 75);
    EXPECT_FALSE(cab->inWater);
    EXPECT_LT((Flat(Where()) - Flat(stood)).Length(), 1.0f);
    Step(2 * 75);
    EXPECT_FALSE(cab->inWater) << "it does not sink again";
    EXPECT_GT(Where().y, -1.0f);
}

TEST_F(Cab, LookAheadSphereOnlyAboveFiftyUnitsPerSecondOneSecondAhead)
{
    const struct {
        float speed;
        bool on;
    } cases[] = {{0.0f, false}, {50.0f, false}, {50.5f, true}, {120.0f, true}, {49.0f, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.speed);
        cab->SetVelocity({-c.speed, 0.0f, 0.0f});
        const dcVector3 at = Where();
        float dt = cabtest::kDt;
        cab->HandleMessage(dcMsgUpdate, &dt, sizeof(dt), 0);
        EXPECT_EQ(cab->GetLookAhead().IsEnabled(), c.on);
        const dcVector3 ahead = cab->GetLookAhead().GetPosition();
        EXPECT_NEAR(ahead.x, at.x - c.speed, 0.01f);
        EXPECT_NEAR(ahead.z, at.z, 0.01f);
    }
}

TEST_F(Cab, TheStreetNameIsTheLastRoadTouched)
{
    EXPECT_STREQ(cab->streetName.c_str(), "Main Street") << "standing on it";
    // Another street of the city.
    std::string other;
    for (const std::string& name : dcDemoStreetNames())
        if (name != "Main Street" && other.empty())
            other = name;
    const int32_t ground = TriangleOf(StaticNamed(""));
    const int32_t street = TriangleOf(StaticNamed(other.c_str()));
    ASSERT_GE(ground, 0);
    ASSERT_GE(street, 0);
    Touch(street);
    EXPECT_EQ(cab->streetName.c_str(), other);
    Touch(ground);
    EXPECT_EQ(cab->streetName.c_str(), other) << "a nameless object keeps it";
    Touch(-1);
    Touch(1 << 30);
    EXPECT_EQ(cab->streetName.c_str(), other) << "a triangle outside the mesh names nothing";
}

TEST_F(Cab, PickUpAndDropOffMoveCashAndOpenTheDoor)
{
    dcVurnPed* fare = AddFare();
    fare->AssignFare({200.0f, 0.0f, 80.0f}, dcQuaternionIdentity, dropPoints[0].get(), 100.0f, 200.0f);
    dcVurnPed* self = fare;
    cab->HandleMessage(dcMsgVurnPedPickup, &self, 4, 0);
    EXPECT_EQ(cab->GetPassenger(), fare);
    EXPECT_TRUE(cab->doorOpening);
    EXPECT_EQ(dropPoints[0]->GetScene(), Scene()) << "the destination shows while it rides";
    // A second passenger at the door of a full cab stays outside.
    dcVurnPed* second = AddFare();
    second->AssignFare({200.0f, 0.0f, -80.0f}, dcQuaternionIdentity, dropPoints[1].get(), 100.0f, 200.0f);
    self = second;
    cab->HandleMessage(dcMsgVurnPedPickup, &self, 4, 0);
    EXPECT_EQ(cab->GetPassenger(), fare);
    EXPECT_FALSE(second->IsRiding());
    EXPECT_EQ(dropPoints[1]->GetScene(), nullptr);

    // Two drop-offs in one step each add their payment; 0 still opens the door.
    Step(75);
    EXPECT_FALSE(cab->doorOpening);
    for (int32_t payment : {300, 0, 125}) {
        cab->HandleMessage(dcMsgVurnPedDropoff, &payment, 4, 0);
        EXPECT_TRUE(cab->doorOpening) << payment;
    }
    EXPECT_EQ(cab->cash, 425);
    EXPECT_EQ(cab->GetPassenger(), nullptr);
    // The cash is held at its largest rather than wrapping round.
    cab->cash = INT32_MAX - 100;
    int32_t big = 300;
    cab->HandleMessage(dcMsgVurnPedDropoff, &big, 4, 0);
    EXPECT_EQ(cab->cash, INT32_MAX);
    cab->cash = 425;
    // A message without its payload changes nothing.
    cab->HandleMessage(dcMsgVurnPedDropoff, nullptr, 0, 0);
    cab->HandleMessage(dcMsgVurnPedPickup, nullptr, 0, 0);
    EXPECT_EQ(cab->cash, 425);
}

TEST_F(Cab, ACabGoingAwayLeavesItsPassengerStanding)
{
    dcVurnPed* fare = AddFare();
    fare->AssignFare({200.0f, 0.0f, 80.0f}, dcQuaternionIdentity, dropPoints[0].get(), 100.0f, 200.0f);
    dcVurnPed* self = fare;
    cab->HandleMessage(dcMsgVurnPedPickup, &self, 4, 0);
    ASSERT_TRUE(fare->IsRiding());
    cab->Destroy();
    Scene()->FlushDeletions();
    cabs.clear();
    EXPECT_FALSE(fare->IsRiding());
    EXPECT_EQ(fare->GetDestination(), nullptr);
    EXPECT_EQ(dropPoints[0]->GetScene(), nullptr);
    float dt = cabtest::kDt;
    fare->HandleMessage(dcMsgUpdate, &dt, sizeof(dt), 0); // no cab to reach
}

// The drop point's model comes from the test's own folder.
class DropPoint : public gametest::GameTest {
protected:
    void SetUp() override
    {
        GameTest::SetUp();
        gametest::AddFolderOnce(dcResourceFactory(), "Models");
    }
};

TEST_F(DropPoint, ArrivalSphereFromTheModelBoxInThreeDimensions)
{
    fixtures::DcmModel box = fixtures::MakeBoxModel(1.0f);
    for (fixtures::DcmGroup& g : box.groups) {
        const float half[3] = {30.0f, 10.0f, 40.0f};
        for (int32_t i = 0; i < 3; ++i) {
            g.box[i] = 0.0f;
            g.box[3 + i] = half[i];
        }
    }
    ASSERT_TRUE(dir.Write("Models\\Droppoint.DCM", fixtures::WriteDcm(box)));
    dcVurnDropPoint point;
    EXPECT_STREQ(point.GetClassName().c_str(), "dcVurnDropPoint");
    EXPECT_EQ(point.GetPosition().x, 0.0f);
    EXPECT_EQ(point.GetPosition().y, 0.0f);
    EXPECT_EQ(point.GetPosition().z, 0.0f);
    EXPECT_TRUE(point.GetName().IsEmpty());
    point.SetPosition({100.0f, 5.0f, -200.0f});
    const struct {
        dcVector3 offset;
        bool inside;
    } cases[] = {
        {{0.0f, 0.0f, 0.0f}, true},    {{0.0f, 0.0f, 49.9f}, true},  {{0.0f, 0.0f, 50.0f}, false},
        {{30.0f, 0.0f, 39.9f}, true},  {{-40.0f, 0.0f, -30.1f}, false},
        {{0.0f, 49.9f, 0.0f}, true},   {{0.0f, 50.0f, 0.0f}, false}, // measured in 3-D
        {{20.0f, 30.0f, -30.0f}, true}, {{30.0f, 30.0f, -30.0f}, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(point.Contains(point.GetPosition() + c.offset), c.inside)
            << c.offset.x << ", " << c.offset.y << ", " << c.offset.z;

    // A reset takes it out of the scene, as the end of a ride does.
    ASSERT_TRUE(Scene()->Add(&point));
    ResetGame();
    EXPECT_EQ(point.GetScene(), nullptr);
}

TEST_F(DropPoint, WithoutItsModelNothingIsInside)
{
    dcVurnDropPoint point;
    for (const dcVector3& p : {dcVector3{0.0f, 0.0f, 0.0f}, dcVector3{1000.0f, 0.0f, 0.0f}})
        EXPECT_FALSE(point.Contains(p)) << p.x;
}

} // namespace
