// The traffic car on a road graph in a real physics world, moved by the
// world's steps: driving and stopping at a lamp's node, braking for what its
// sensor meets ahead (through a real collision pass), wearing down and
// exploding, smoke and fire only while seen, the truck that takes nothing,
// and the node counts given back where they were taken.
#include "engine/physics/dcPhysicsBody.h"
#include "engine/physics/dcPhysicsShapes.h"
#include "game/services/dcDamageMessage.h"
#include "engine/runtime/dcEngine.h"
#include "game/services/dcFrontEndServices.h"
#include "game/particles/dcParticle.h"
#include "tests/game/population/TrafficKit.h"
#include "tools/fixtures/WavWriter.h"
#include "engine/sound/DS8Audio.h"
#include "engine/sound/dcSoundLoader.h"
#include "engine/files/ResourceFactory.h"
#include "os/osSound.h"
#include "engine/sound/dcSoundVoice.h"
#include "engine/sound/dcVolumeGroup.h"
#include "tests/engine/sound/SameAddressAudio.h"

#include <gtest/gtest.h>
#include <ode/ode.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

using traffictest::kStep;
using traffictest::ServiceCounts;

class TrafficCar : public traffictest::TrafficTest {};

float Distance(const dcVector3& a, const dcVector3& b)
{
    return std::sqrt((a - b).LengthSq());
}

TEST_F(TrafficCar, StopsAtAStoppedNodeAndGoesOnTheFirstStepAfterItClears)
{
    LoadTypes();
    Road({{0, 0, 0}, {0, 0, 600}, {0, 0, 1200}});
    Node(1)->stop = 1;
    dcTrafficCar_S* car = PlaceCar("CABA", 0);
    ASSERT_EQ(car->state, dcTrafficCar::kDriving);
    ASSERT_EQ(car->nextNode, Node(1));
    EXPECT_FLOAT_EQ(car->speed, dcTrafficCar::kCruiseSpeed) << "enters the world at cruise speed";
    // 600 units at 125 a second, then the braking: 10 s is plenty.
    Steps(750);
    EXPECT_EQ(car->currentNode, Node(1));
    EXPECT_EQ(car->nextNode, nullptr) << "a stopped node gives no next node";
    EXPECT_LT(car->speed, 0.1f);
    EXPECT_LT(Distance(car->GetPosition(), Node(1)->position), 60.0f) << "halts near the lamp's node";
    const dcVector3 halted = car->GetPosition();
    Steps(75);
    EXPECT_LT(Distance(car->GetPosition(), halted), 1.0f) << "waits while the lamp is red";

    Node(1)->stop = 0;
    Steps(1);
    EXPECT_EQ(car->nextNode, Node(2)) << "goes on at the first step after the flag clears";
    Steps(150);
    EXPECT_GT(car->GetPosition().z, halted.z + 100.0f);
    EXPECT_GT(car->speed, 50.0f);
}

// Something the sensor meets makes the car brake for a second only when it
// lies within 45 degrees of its heading.
TEST_F(TrafficCar, TheSensorBrakesForWhatIsAheadNotBesideOrBehind)
{
    LoadTypes();
    Road({{0, 0, 0}, {0, 0, 2000}});
    dcTrafficCar_S* car = PlaceCar("CABA", 0);
    const struct {
        const char* where;
        dcVector3 offset;
        bool brakes;
    } cases[] = {
        {"ahead", {0, 5, 80}, true},
        {"ahead and aside", {8, 5, 100}, true},
        {"beside", {12, 5, 0}, false},
        {"behind", {0, 5, -80}, false},
        {"behind and aside", {8, 5, -100}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.where);
        const dcVector3 at = car->GetPosition();
        dcPhysicsBox other({5.0f, 5.0f, 5.0f});
        other.SetCategoryBits(0x200);
        other.SetCollideBits(0);
        other.SetPosition(at + c.offset);
        other.AddToWorld(&World().GetPhysicsWorld());
        car->brakeTimer = -1.0f;
        dcPhysicsWorld& physics = World().GetPhysicsWorld();
        physics.BeginStep();
        physics.Collide();
        EXPECT_EQ(car->brakeTimer == 1.0f, c.brakes) << car->brakeTimer;
        physics.Step(kStep);
        other.RemoveFromWorld(&World().GetPhysicsWorld());
    }
}

TEST_F(TrafficCar, WearsBelowAQuarterAndExplodesAtNothing)
{
    LoadTypes();
    ServiceCounts::Get().Install();
    Road({{0, 0, 0}, {0, 0, 2000}});
    dcTrafficCar_S* car = PlaceCar("CABA", 0);

    // Above a quarter nothing wears.
    car->health = 0.3f * car->maxHealth;
    Steps(10);
    EXPECT_FLOAT_EQ(car->health, 0.3f * car->maxHealth);

    // Below: 10 x dt a step before the car's damage factor.
    const float before = 0.2f * car->maxHealth;
    car->health = before;
    Steps(1);
    EXPECT_NEAR(car->health, before - dcScaleDamage(10.0f * kStep, dcDamageMessage::kImpact, kDamageTargetCar),
                1e-4f);
    EXPECT_TRUE(car->GetBody()->IsEnabled()) << "the wear is a hit: the body is free";
    EXPECT_EQ(car->state, dcTrafficCar::kHitBadly);

    car->health = 0.005f;
    Steps(1);
    EXPECT_EQ(car->health, 0.0f);
    EXPECT_EQ(car->state, dcTrafficCar::kDestroyed);
    EXPECT_EQ(ServiceCounts::Get().explosions, 1);
    EXPECT_EQ(ServiceCounts::Get().explodedOwner, car->GetChassis());
    // Nothing more once destroyed.
    EXPECT_FALSE(dcSendDamage(car, {nullptr, nullptr, 100.0f, dcDamageMessage::kBullet, 0}) &&
                 car->health != 0.0f);
    Steps(10);
    EXPECT_EQ(ServiceCounts::Get().explosions, 1);
}

// A truck is a type whose file name starts with "TRUCK", in either case.
TEST_F(TrafficCar, ATruckIsATypeWhoseNameStartsWithTruckInEitherCase)
{
    const struct {
        const char* name;
        bool truck;
    } cases[] = {{"TRUCKX", true}, {"Truck2", true}, {"truck", true}, {"tRuCkS", true}, {"TRUC", false},
                 {"XTRUCK", false}, {"TRUCE", false}, {"CABA", false}, {"", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::unique_ptr<dcCarType> type = dcCarType::Make(gametest::S(c.name));
        ASSERT_TRUE(type);
        const dcTrafficCar_S car(type.get());
        EXPECT_EQ(car.IsTruck(), c.truck);
    }
}

TEST_F(TrafficCar, AHitSetsItsStateByWhatIsLeftAndATruckTakesNothing)
{
    LoadTypes();
    ServiceCounts::Get().Install();
    Road({{0, 0, 0}, {0, 0, 2000}, {0, 0, 4000}});
    const struct {
        const char* type;
        float amount;
        float health;
        int32_t state;
        bool loose;
    } cases[] = {
        // Each blow is an eighth after the factor.
        {"CABA", 800.0f, 400.0f, dcTrafficCar::kHit, true},
        {"CABA", 1600.0f, 300.0f, dcTrafficCar::kHit, true},
        {"CABA", 2400.0f, 200.0f, dcTrafficCar::kHitBadly, true},
        {"CABA", 8000.0f, 0.0f, dcTrafficCar::kDestroyed, true},
        {"TRUCKX", 8000.0f, 500.0f, dcTrafficCar::kDriving, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.type) + " " + std::to_string(c.amount));
        dcTrafficCar_S* car = PlaceCar(c.type, 0);
        dcSendDamage(car, {nullptr, nullptr, c.amount, dcDamageMessage::kImpact, 2});
        EXPECT_FLOAT_EQ(car->health, c.health);
        EXPECT_EQ(car->state, c.state);
        EXPECT_EQ(car->GetBody()->IsEnabled(), c.loose);
        car->Leave();
    }
    EXPECT_EQ(ServiceCounts::Get().explosions, 1);
}

// Below half a car smokes, below a quarter it burns, a hundred particles a
// second, only while it passed its last visibility test.
// The engine and the fire each hold a voice of the sound effects; both go
// with the car, however it ends.
TEST_F(TrafficCar, ItsEngineAndFireVoicesGoWithIt)
{
    const std::string wav = fixtures::MakeWav16(std::vector<int16_t>(2205, 1000), 1, 22050);
    ASSERT_TRUE(dir.Write("Audio\\Traffic\\Engine.WAV", wav));
    ASSERT_TRUE(dir.Write("Audio\\Fire.WAV", wav));
    gametest::AddFolderOnce(dcSoundFactory(), "Audio");
    static const bool loaders = (dcRegisterSoundLoaders(dcSoundFactory()), true);
    (void)loaders;
    auto* audio = new DS8Audio(new osManualSoundOutput);
    dcGetEngine()->Start(nullptr, audio, nullptr, gametest::S("English"));
    struct Stop {
        ~Stop() { dcGetEngine()->Shutdown(); } // deletes the device
    } stop;
    LoadTypes();
    Road({{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 100.0f}});
    dcTrafficCar_S* car = PlaceCar("CABA", 0);
    dcSoundVoice* voices[] = {car->engineVoice, car->fireVoice};
    for (dcSoundVoice* voice : voices)
        ASSERT_TRUE(dcSoundEffectAlive(audio, voice));
    cars.erase(std::find(cars.begin(), cars.end(), car));
    delete car;
    for (dcSoundVoice* voice : voices)
        EXPECT_FALSE(dcSoundEffectAlive(audio, voice));
}

// The horns every traffic car shares belong to the device they were made
// on: a car set up on the next device, made at the freed one's address,
// hears that device's horns, never freed ones nor its own engine's voice
// that took a freed one's place.
TEST_F(TrafficCar, TheSharedHornsFollowTheDeviceTheyWereMadeOn)
{
    const std::string wav = fixtures::MakeWav16(std::vector<int16_t>(2205, 1000), 1, 22050);
    for (const char* name : {"Engine", "Horn1", "Horn2"})
        ASSERT_TRUE(dir.Write(std::string("Audio\\Traffic\\") + name + ".WAV", wav));
    ASSERT_TRUE(dir.Write("Audio\\Fire.WAV", wav));
    gametest::AddFolderOnce(dcSoundFactory(), "Audio");
    static const bool loaders = (dcRegisterSoundLoaders(dcSoundFactory()), true);
    (void)loaders;
    LoadTypes();
    Road({{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 3000.0f}});
    for (const char* device : {"first device", "next device at its address"}) {
        SCOPED_TRACE(device);
        auto* audio = new soundtest::SameAddressAudio;
        ASSERT_EQ(static_cast<void*>(audio), soundtest::SameAddressAudio::Place());
        dcGetEngine()->Start(nullptr, audio, nullptr, gametest::S("English"));
        struct Stop {
            ~Stop() { dcGetEngine()->Shutdown(); } // deletes the device and its voices
        } stop;
        dcTrafficCar_S* car = PlaceCar("CABA", 0);
        const dcTrafficCar::Horns& horns = dcTrafficCar::SharedHorns();
        ASSERT_EQ(horns.voices.size(), 2u);
        // Looked at before any is used: a stale one would be freed memory.
        for (dcSoundVoice* horn : horns.voices) {
            ASSERT_TRUE(dcGetSoundEffectsGroup()->HasMember(horn)) << "a voice there is";
            ASSERT_NE(horn, car->engineVoice) << "not the car's own";
            ASSERT_NE(horn, car->fireVoice) << "not the car's own";
            EXPECT_EQ(horn->Device(), audio);
        }
        // One step in a hundred sounds a horn.
        int32_t steps = 0;
        auto sounding = [&] {
            return std::any_of(horns.voices.begin(), horns.voices.end(), [](dcSoundVoice* h) { return h->IsPlaying(); });
        };
        while (!sounding() && steps < 3000) {
            Steps(1);
            ++steps;
        }
        EXPECT_TRUE(sounding()) << "no horn in " << steps << " steps";
        // The car and its voices go with their device.
        cars.erase(std::find(cars.begin(), cars.end(), car));
        delete car;
    }
}

TEST_F(TrafficCar, SmokesAndBurnsOnlyWhileSeen)
{
    LoadTypes();
    Road({{0, 0, 0}, {0, 0, 2000}});
    const struct {
        float share;
        bool visible;
        int32_t smoke;
        int32_t fire;
    } cases[] = {
        {0.6f, true, 0, 0},
        {0.4f, true, 100, 0},
        {0.4f, false, 0, 0},
        {0.3f, true, 100, 0},
        {0.2f, true, 0, 100},
        {0.2f, false, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.share) + (c.visible ? " seen" : " unseen"));
        ServiceCounts::Get().Install();
        dcTrafficCar_S* car = PlaceCar("CABA", 0);
        car->health = c.share * car->maxHealth;
        car->visible = c.visible ? 1 : 0;
        Steps(75);
        EXPECT_NEAR(ServiceCounts::Get().smoke, c.smoke, 2);
        EXPECT_NEAR(ServiceCounts::Get().fire, c.fire, 2);
        car->Leave();
    }
}

// Takes the damage records and keeps them.
class BlowTarget : public dcEntity {
    DC_DECLARE_ENTITY(BlowTarget);

public:
    BlowTarget()
    {
        DC_MESSAGE(dcMsgDamage, OnDamage);
        DC_MESSAGE(dcMsgExtDamage, OnExtDamage);
    }
    void OnDamage(dcDamageMessage* d) { plain.push_back(*d); }
    void OnExtDamage(dcExtDamageMessage* d) { extended.push_back(*d); }
    std::vector<dcDamageMessage> plain;
    std::vector<dcExtDamageMessage> extended;
};
DC_DEFINE_ENTITY(BlowTarget, dcEntity)

// What a driving car runs into, through the world's collision pass and
// step: a body is told the blow of the contact's force, with the car as its
// source; a thing without a body the blow of the car's speed, with the
// contact.
TEST_F(TrafficCar, ABlowForWhatItRunsInto)
{
    LoadTypes();
    Road({{0, 0, 0}, {0, 0, 3000}});
    for (const bool withBody : {true, false}) {
        SCOPED_TRACE(withBody ? "a body" : "no body");
        dcTrafficCar_S* car = PlaceCar("CABA", 0);
        BlowTarget target;
        const dcVector3 at = car->GetPosition() + dcVector3{0.0f, 7.0f, 28.0f};
        std::unique_ptr<dcPhysicsBox> still;
        if (withBody) {
            rig->DropBox(at, 0x200, &target);
        } else {
            still = std::make_unique<dcPhysicsBox>(dcVector3{5.0f, 5.0f, 5.0f});
            still->SetCategoryBits(0x200);
            still->SetCollideBits(0);
            still->SetOwner(&target);
            still->SetPosition(at);
            still->AddToWorld(&World().GetPhysicsWorld());
        }
        Steps(5);
        if (withBody) {
            ASSERT_FALSE(target.plain.empty());
            EXPECT_EQ(target.plain[0].source, car);
            EXPECT_EQ(target.plain[0].cause, dcDamageMessage::kCauseTrafficCollision);
            EXPECT_EQ(target.plain[0].damageClass, dcDamageMessage::kImpact);
        } else {
            ASSERT_FALSE(target.extended.empty());
            EXPECT_EQ(target.extended[0].damage.source, nullptr);
            // The car's speed (above 100, braking for the thing ahead) over a step, x 25.
            EXPECT_GT(target.extended[0].damage.amount, 100.0f * kStep * 25.0f);
            EXPECT_LE(target.extended[0].damage.amount, dcTrafficCar::kCruiseSpeed * kStep * 25.0f + 1e-3f);
            EXPECT_EQ(target.extended[0].damage.cause, dcDamageMessage::kCauseTrafficCollision);
            still->RemoveFromWorld(&World().GetPhysicsWorld());
        }
        car->Leave();
        rig->boxes.clear();
        rig->geometries.clear();
    }
}

// Still on its lane: not hit, not hurt, its body left to the lane.
void ExpectDrivingWhole(const dcTrafficCar_S* car)
{
    EXPECT_EQ(car->state, dcTrafficCar::kDriving);
    EXPECT_FLOAT_EQ(car->health, car->maxHealth);
    EXPECT_FALSE(car->GetBody()->IsEnabled());
}

// A car driving close behind another touches it with its sensor only:
// neither is hit by that.
TEST_F(TrafficCar, CarsInALineDoNotKnockEachOtherLoose)
{
    LoadTypes();
    Road({{0, 0, 0}, {0, 0, 80}, {0, 0, 3000}});
    dcTrafficCar_S* front = PlaceCar("CABA", 1);
    dcTrafficCar_S* behind = PlaceCar("CABA", 0);
    Steps(75);
    for (dcTrafficCar_S* car : {front, behind})
        ExpectDrivingWhole(car);
    EXPECT_GT(behind->brakeTimer, -1.0f) << "the one behind braked for the one ahead";
}

// Two driving cars side by side whose boxes overlap (as where lanes merge
// or a car comes out through its red): both are moved along their lanes, so
// their contacts carry no force and the blows they report do nothing. A
// blow of nothing must not stop a car for good, or the lanes behind the
// pair stand still for as long as the player stays near.
TEST_F(TrafficCar, ABlowOfNothingLeavesACarDriving)
{
    LoadTypes();
    Road({{0, 0, 0}, {0, 0, 3000}, {12, 0, 0}, {12, 0, 3000}});
    dcTrafficCar_S* left = PlaceCar("CABA", 0);
    dcTrafficCar_S* right = PlaceCar("CABA", 2);
    Steps(75);
    for (dcTrafficCar_S* car : {left, right}) {
        ExpectDrivingWhole(car);
        EXPECT_GT(car->GetPosition().z, 100.0f) << "a second of driving on";
    }
    // Told straight: nothing, whatever the class.
    dcSendDamage(left, {nullptr, nullptr, 0.0f, dcDamageMessage::kImpact, dcDamageMessage::kCauseTrafficCollision});
    dcSendDamage(left, {nullptr, nullptr, 0.0f, dcDamageMessage::kExplosion, 0});
    EXPECT_EQ(left->state, dcTrafficCar::kDriving);
    EXPECT_FALSE(left->GetBody()->IsEnabled());
}

// The library's own numbers of a car's boxes and body: its place, its
// rotation matrices and its quaternion, as doubles.
std::vector<double> LibraryState(const dcTrafficCar& car)
{
    std::vector<double> state;
    auto add = [&](const double* v, int32_t n) { state.insert(state.end(), v, v + n); };
    for (const dcPhysicsGeom* g : {static_cast<const dcPhysicsGeom*>(car.GetChassis()),
                                   static_cast<const dcPhysicsGeom*>(car.GetSensor())}) {
        add(dGeomGetPosition(g->GetODEGeom()), 3);
        add(dGeomGetRotation(g->GetODEGeom()), 12);
    }
    add(dBodyGetPosition(car.GetBody()->GetODEBody()), 3);
    add(dBodyGetQuaternion(car.GetBody()->GetODEBody()), 4);
    return state;
}

// One placement leaves the boxes and the body as a move and then a turn
// leave them, to the bit; a place the library refuses takes the same turn.
TEST_F(TrafficCar, APlacementIsAMoveThenATurn)
{
    LoadTypes();
    Road({{0, 0, 0}, {0, 0, 600}});
    dcTrafficCar_S* twoCalls = PlaceCar("CABA", 0);
    dcTrafficCar_S* oneCall = PlaceCar("CABA", 0);
    ASSERT_NE(twoCalls->GetType()->collisionBox.centre.y, 0.0f) << "the chassis centre lies off the reference point";
    const float inf = INFINITY;
    const struct {
        dcVector3 position;
        dcQuaternion rotation;
    } moves[] = {
        {{1.5f, 0.25f, 3.0f}, {0.0f, 0.0998334f, 0.0f, 0.9950042f}},
        {{-1234.567f, 8.9f, 4321.01f}, {0.1f, 0.7f, -0.2f, 0.68f}},
        {{0.1f, 0.2f, 0.3f}, {-0.3f, 0.1f, 0.9f, -0.2f}},
        {{99999.9f, -3.3f, 0.001f}, {0.0f, 0.0f, 0.0f, 1.0f}},
        {{7.0f, 7.0f, 7.0f}, {0.0f, 0.3826834f, 0.0f, 0.9238795f}},
        {{inf, 0.0f, 0.0f}, {0.0f, 0.7071068f, 0.0f, 0.7071068f}},
        {{5.0f, 6.0f, 7.0f}, {0.5f, 0.5f, 0.5f, 0.5f}},
    };
    for (const auto& m : moves) {
        twoCalls->SetPosition(m.position);
        twoCalls->SetRotation(m.rotation);
        oneCall->SetPlacement(m.position, m.rotation);
        EXPECT_EQ(LibraryState(*oneCall), LibraryState(*twoCalls))
            << "to " << m.position.x << " " << m.position.y << " " << m.position.z;
    }
}

// The count a car adds to the node it enters by goes back to that node when
// it leaves, however far it drove.
TEST_F(TrafficCar, GivesTheNodesCountBackWhereItTookIt)
{
    LoadTypes();
    Road({{0, 0, 0}, {0, 0, 100}, {0, 0, 200}, {0, 0, 2000}});
    dcTrafficCar_S* car = PlaceCar("CABA", 0);
    EXPECT_EQ(Node(0)->occupancy, 1);
    Steps(150);
    ASSERT_NE(car->currentNode, Node(0)) << "drove on";
    car->Leave();
    for (int32_t i = 0; i < 4; ++i)
        EXPECT_EQ(Node(i)->occupancy, 0) << "node " << i;
    EXPECT_FALSE(car->IsActive());
    EXPECT_EQ(car->GetScene(), nullptr);
}

} // namespace

// The turns a car keeps are given again only for the very same arguments:
// a run of arguments that repeat, change by one bit, flip a zero's sign or
// hold a NaN gives, call by call, the bits the functions give themselves.
TEST(FleetTurns, KeptTurnsAreTheFunctionsOwnBitForBit)
{
    const float nan = std::nanf("");
    const dcVector3 headings[] = {{0.0f, 0.0f, 1.0f},  {0.0f, 0.0f, 1.0f},  {-0.0f, 0.0f, 1.0f},
                                  {0.0f, 0.0f, 1.0f},  {0.6f, 0.0f, 0.8f},  {0.6f, 0.0f, std::nextafter(0.8f, 1.0f)},
                                  {0.6f, 0.0f, 0.8f},  {nan, 0.0f, 1.0f},   {nan, 0.0f, 1.0f},
                                  {0.0f, 0.0f, -1.0f}, {0.0f, 0.0f, -1.0f}, {0.6f, 0.0f, 0.8f}};
    dcFleetCar::DriveMemo memo;
    dcQuaternion rotation = dcQuaternionIdentity;
    for (const dcVector3& heading : headings) {
        const dcQuaternion look = memo.look(dcFleetCar::LookRotation, heading);
        const dcQuaternion lookAgain = dcFleetCar::LookRotation(heading);
        ASSERT_EQ(0, std::memcmp(&look, &lookAgain, sizeof(look)));
        const dcVector3 ahead = memo.ahead(dcFleetCar::Forward, rotation);
        const dcVector3 aheadAgain = dcFleetCar::Forward(rotation);
        ASSERT_EQ(0, std::memcmp(&ahead, &aheadAgain, sizeof(ahead)));
        const float t = 2.0f / 75.0f;
        const dcQuaternion turned = memo.turn(dcQuaternionSlerp, rotation, look, t);
        const dcQuaternion turnedAgain = dcQuaternionSlerp(rotation, lookAgain, t);
        ASSERT_EQ(0, std::memcmp(&turned, &turnedAgain, sizeof(turned)));
        // Half the time the car holds its turn, as a standing car does.
        if (heading.x != 0.0f)
            rotation = turned;
    }
}
