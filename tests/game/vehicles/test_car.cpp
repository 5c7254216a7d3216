// The car entity: the model it builds in the demo city and how it settles
// there, the health of its type, the controls of a wrecked car, its camera
// answers, placing on free and occupied spots (and with no road node at
// all), the listeners told of its death, and its voices.
#include "engine/core/dcEngineMessages.h"
#include "engine/files/dcPackageFileSystem.h"
#include "engine/physics/dcPhysicsBody.h"
#include "engine/physics/dcPhysicsJoint.h"
#include "engine/physics/dcPhysicsShapes.h"
#include "engine/physics/dcPhysicsSpace.h"
#include "engine/physics/dcPhysicsWorld.h"
#include "engine/runtime/dcEngine.h"
#include "engine/sound/DS8Audio.h"
#include "engine/sound/dcSoundVoice.h"
#include "engine/sound/dcVolumeGroup.h"
#include "game/services/dcFrontEndServices.h"
#include "os/osSound.h"
#include "game/script/dcScriptMessages.h"
#include "game/vehicles/dcCar.h"
#include "game/vehicles/dcDriver.h"
#include "game/services/dcDamageMessage.h"
#include "game/world/dcNodeGraph.h"
#include "tests/game/vehicles/DemoCarKit.h"
#include "tests/engine/sound/SameAddressAudio.h"
#include "tests/game/world/WorldFileKit.h"
#include "tools/dcmkdata/DemoData.h"
#include "tools/fixtures/LogCapture.h"
#include "tools/fixtures/TxcWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

using gametest::S;

// The game makes the networked forms; the tests use the base with a type.
class TestCar : public dcCar {
public:
    // Setup runs in the constructor, so a car has its health and crash voices before any SpawnAt;
    // the tests below read both from cars that were never spawned.
    explicit TestCar(dcCarType* type) { Setup(type); }
};

// Writes down what it is told of deaths.
class Mourner : public dcEntity {
    DC_DECLARE_ENTITY(Mourner);

public:
    // The journal is borrowed and has to outlive the entity. Several mourners may share one, and
    // then the order of its entries is the order in which they were told.
    Mourner(std::vector<std::string>* journal, const char* tag) : journal(journal), tag(tag)
    {
        DC_MESSAGE(dcMsgEntityKilled, OnKilled);
    }
    std::vector<std::string>* journal;
    const char* tag;

private:
    void OnKilled(dcEntityKilledMessage* m)
    {
        // One entry is the tag, the killer's id and the victim's id with single spaces: tag "b",
        // killer 12 and victim 7 give "b 12 7".
        journal->push_back(std::string(tag) + " " + std::to_string(m->killer) + " " + std::to_string(m->victim));
    }
};
DC_DEFINE_ENTITY(Mourner, dcEntity)

// How far above a free spot the chassis is put.
float Lift(const dcCarType& type)
{
    // Worked out from wheel 0 alone, with absolute values so that offsets below the origin still
    // add height: a wheel at y -10, a box centre at y 5 and a radius of 8 give 23.
    return std::fabs(type.wheelPos[0].y) + std::fabs(type.collisionBox.centre.y) + type.wheelRadius[0];
}

// Moves the physics only. No dcMsgUpdate is sent, so the car's own update does not run here; 75
// steps make one second.
void StepWorld(dcWorld& world, int32_t steps)
{
    dcPhysicsWorld& physics = world.GetPhysicsWorld();
    for (int32_t i = 0; i < steps; ++i) {
        physics.BeginStep();
        physics.Collide();
        physics.Step(1.0f / 75.0f);
    }
}

using CarInTheCity = gametest::DemoCityTest;

TEST_F(CarInTheCity, BuildsItsModelAndSettles)
{
    EXPECT_STREQ(demo->fileName.c_str(), "DEMO");
    auto* car = new TestCar(demo);
    // TestCar declares no entity class of its own, so it still answers with the class id of dcCar.
    EXPECT_EQ(car->GetClassId(), dcHashName("dcCar"));
    EXPECT_FLOAT_EQ(car->health, 1000.0f);
    const dcVector3 start = Road(0);
    ASSERT_TRUE(car->SpawnAt(0, start, dcQuaternionIdentity, dcVector3Zero));

    ASSERT_NE(car->GetChassisGeometry(), nullptr);
    EXPECT_EQ(car->GetChassisGeometry()->GetCategoryBits(), 0x204u);
    EXPECT_EQ(car->GetChassisGeometry()->GetCollideBits(), 7u);
    EXPECT_EQ(car->GetChassisGeometry()->GetBody(), car->GetChassis());
    EXPECT_EQ(car->GetSpace()->GetCategoryBits(), 0x204u);
    // One chassis box and four wheel spheres.
    EXPECT_EQ(car->GetSpace()->GetCount(), 5);
    // A static_cast checks nothing, so this holds only as long as the chassis geometry is a box.
    const auto* box = static_cast<dcPhysicsBox*>(car->GetChassisGeometry());
    EXPECT_NEAR(box->GetHalfExtents().y, demo->collisionBox.halfExtents.y, 1e-4f);
    EXPECT_NEAR(car->GetChassis()->GetMass(), demo->mass, 1e-3f);
    for (int32_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(car->GetWheelSphere(i)->GetCategoryBits(), 0u);
        EXPECT_EQ(car->GetWheelSphere(i)->GetCollideBits(), 1u);
        EXPECT_NEAR(car->GetWheelSphere(i)->GetRadius(), demo->wheelRadius[i], 1e-4f);
        EXPECT_NEAR(car->GetWheelBody(i)->GetMass(), 50.0f, 1e-3f);
        EXPECT_EQ(car->GetWheelJoint(i)->GetBodyA(), car->GetChassis());
        EXPECT_EQ(car->GetWheelJoint(i)->GetBodyB(), car->GetWheelBody(i));
        EXPECT_TRUE(car->GetWheelJoint(i)->IsActive());
        EXPECT_TRUE(car->GetWheelBody(i)->IsEnabled());
    }
    EXPECT_TRUE(car->GetChassis()->IsEnabled());
    // Placed on a free spot: lifted by the lift height, wheels around it.
    const float lift = Lift(*demo);
    EXPECT_NEAR(car->GetPosition().y, start.y + lift, 1e-3f);
    // With the identity rotation the wheel's offset in the type can be added to the start as it
    // is; a turned car would need it rotated first.
    EXPECT_NEAR(car->GetWheelBody(2)->GetPosition().z, start.z + demo->wheelPos[2].z, 1e-3f);

    // Both start far outside any height the car can reach, so the first sample taken replaces
    // them.
    float low = 1e9f, high = -1e9f;
    // 300 steps are 4 s. The first 149 are left for the drop onto the wheels; steps 150 to 300
    // give the 151 samples whose spread must stay under one unit.
    for (int32_t step = 1; step <= 300; ++step) {
        StepWorld(World(), 1);
        const float y = car->GetPosition().y;
        // This has to stop the test before the sampling: std::min and std::max called in this
        // argument order keep the old value when y is NaN, so a car lost to NaN would leave low
        // and high untouched.
        ASSERT_TRUE(std::isfinite(y)) << step;
        if (step >= 150) {
            low = std::min(low, y);
            high = std::max(high, y);
        }
    }
    EXPECT_LT(high - low, 1.0f);
    // On its wheels above the road, not through it.
    EXPECT_GT(low, start.y);
    EXPECT_LT(high, start.y + lift + 5.0f);
    car->Destroy();
}

// The physics is never stepped here, so each position read is the one SpawnAt chose and no fall
// has to be allowed for.
TEST_F(CarInTheCity, PlaceKeepsAFreeSpotAndMovesOffAnOccupiedOne)
{
    auto* first = new TestCar(demo);
    const dcVector3 spot = {Road(0).x + 300.0f, Road(0).y + 200.0f, Road(0).z + 300.0f};
    // A unit quaternion in x, y, z, w order (0.36 + 0.64 = 1), a turn of about 74 degrees around
    // y, so a spawn that dropped the rotation would show.
    const dcQuaternion turn = {0.0f, 0.6f, 0.0f, 0.8f};
    ASSERT_TRUE(first->SpawnAt(0, spot, turn, dcVector3Zero));
    const dcQuaternion kept = first->GetRotation();
    EXPECT_NEAR(kept.y, 0.6f, 1e-4f);
    EXPECT_NEAR(kept.w, 0.8f, 1e-4f);

    // A second car asked for the same spot goes 10 units above a road node,
    // facing away from one of its neighbours.
    auto* second = new TestCar(demo);
    ASSERT_TRUE(second->SpawnAt(0, spot, dcQuaternionIdentity, dcVector3Zero));
    const float lift = Lift(*demo);
    const dcVector3 at = second->GetPosition();
    const dcNodeGraph& roads = dcGetRoadGraph();
    const dcGraphNode* node = nullptr;
    // The node is looked up by x and z only, since the car stands above it; the height is checked
    // on its own afterwards.
    for (const dcGraphNode& n : roads.Nodes())
        if (std::fabs(n.position.x - at.x) < 1e-3f && std::fabs(n.position.z - at.z) < 1e-3f)
            node = &n;
    ASSERT_NE(node, nullptr);
    EXPECT_NEAR(at.y, node->position.y + 10.0f + lift, 1e-3f);
    // The car's own +z axis in the world. The loop compares it with the direction from each linked
    // node to this one; one match is enough, and 0.999 allows about 2.6 degrees.
    const dcVector3 forward = dcVec3TransformNormal({0, 0, 1}, dcQuatToMatrix(second->GetRotation()));
    bool facesANeighbour = false;
    for (const dcGraphNode* link : node->links) {
        const dcVector3 away = dcVec3Normalize(dcVec3Sub(node->position, link->position));
        facesANeighbour = facesANeighbour || dcVec3Dot(forward, away) > 0.999f;
    }
    EXPECT_TRUE(facesANeighbour);

    // A wreck does not hold a spot.
    first->health = 0.0f;
    // The first car is still in the scene at the spot and only its health has changed, so the
    // outcome for the third car turns on that alone.
    auto* third = new TestCar(demo);
    ASSERT_TRUE(third->SpawnAt(0, spot, turn, dcVector3Zero));
    EXPECT_NEAR(third->GetPosition().x, spot.x, 1e-3f);
    for (dcCar* car : {static_cast<dcCar*>(first), static_cast<dcCar*>(second), static_cast<dcCar*>(third)})
        car->Destroy();
}

TEST_F(CarInTheCity, WithNoRoadNodeTheCarStaysAtTheRequestedSpotLifted)
{
    // The first car takes the spot, which forces the second to look for a road node.
    auto* first = new TestCar(demo);
    const dcVector3 spot = {Road(0).x, Road(0).y + 100.0f, Road(0).z};
    ASSERT_TRUE(first->SpawnAt(0, spot, dcQuaternionIdentity, dcVector3Zero));
    // The graph is shared by the whole process, so its nodes are copied for putting back. Their
    // links are pointers to other nodes, so the restored nodes must sit at their old addresses;
    // clear() keeps the vector's storage for them.
    std::vector<dcGraphNode> saved = dcGetRoadGraph().Nodes();
    dcGetRoadGraph().Nodes().clear();
    // Started after the first spawn, so the exact comparison below sees only what the second car
    // logs.
    fixtures::LogCapture log(0);
    auto* second = new TestCar(demo);
    ASSERT_TRUE(second->SpawnAt(0, spot, dcQuaternionIdentity, dcVector3Zero));
    EXPECT_EQ(log.Lines(), std::vector<std::string>{"No Node for Place"});
    const float lift = Lift(*demo);
    EXPECT_NEAR(second->GetPosition().x, spot.x, 1e-3f);
    // Only the lift is added here; the 10 extra units belong to a move onto a road node.
    EXPECT_NEAR(second->GetPosition().y, spot.y + lift, 1e-3f);
    dcGetRoadGraph().Nodes() = saved;
    first->Destroy();
    second->Destroy();
}

TEST_F(CarInTheCity, KillTellsTheListenersStillInTheSceneInOrder)
{
    std::vector<std::string> journal;
    auto* car = new TestCar(demo);
    auto* killer = new TestCar(demo);
    ASSERT_TRUE(car->SpawnAt(0, Road(0), dcQuaternionIdentity, dcVector3Zero));
    ASSERT_TRUE(killer->SpawnAt(0, Road(1), dcQuaternionIdentity, dcVector3Zero));
    // These entities live on the stack, so each has to be taken out of the scene before the test
    // returns.
    Mourner a(&journal, "a"), b(&journal, "b"), gone(&journal, "gone");
    ASSERT_TRUE(Scene()->Add(&b));
    ASSERT_TRUE(Scene()->Add(&a));
    ASSERT_TRUE(Scene()->Add(&gone));
    // Registered as b, gone, a, which is neither the order of construction nor the order of
    // joining the scene, so the journal can be held against the listener list.
    for (dcEntity* e : {static_cast<dcEntity*>(&b), static_cast<dcEntity*>(&gone), static_cast<dcEntity*>(&a)}) {
        int32_t id = e->GetInstanceId();
        ASSERT_TRUE(car->HandleMessage(dcMsgAddEntityListener, &id, 4, 0));
    }
    // One that was taken off again, one that left the scene.
    int32_t removed = a.GetInstanceId();
    // The id of a is already in the list. The second add makes four entries and the one delete
    // leaves three, so duplicates are kept and a delete takes off a single entry.
    car->HandleMessage(dcMsgAddEntityListener, &removed, 4, 0);
    car->HandleMessage(dcMsgDelEntityListener, &removed, 4, 0);
    const int32_t goneId = gone.GetInstanceId();
    Scene()->Remove(&gone);
    // Leaving the scene does not take an id off the list: gone still stands at index 1, and Kill
    // has to pass over it, as the journal without a "gone" entry shows.
    EXPECT_EQ(car->GetListeners().size(), 3u);
    EXPECT_EQ(car->GetListeners()[1], goneId);

    dcDamageMessage damage = {killer, nullptr, 5.0f, dcDamageMessage::kImpact, 2};
    car->Kill(&damage);
    const std::string victim = std::to_string(car->GetInstanceId());
    EXPECT_EQ(journal, (std::vector<std::string>{"b " + std::to_string(killer->GetInstanceId()) + " " + victim,
                                                 "a " + std::to_string(killer->GetInstanceId()) + " " + victim}));
    EXPECT_FLOAT_EQ(car->health, 0.0f);
    // Without a source the car is its own killer.
    journal.clear();
    // The car already has no health, yet Kill tells the listeners again; front() below needs that
    // second round, because the journal was just emptied.
    car->Kill(nullptr);
    EXPECT_EQ(journal.front(), "b " + victim + " " + victim);
    Scene()->Remove(&a);
    Scene()->Remove(&b);
    car->Destroy();
    killer->Destroy();
}

TEST_F(CarInTheCity, ControlsAndCameraAnswersOfALiveAndAWreckedCar)
{
    auto* car = new TestCar(demo);
    ASSERT_TRUE(car->SpawnAt(0, Road(0), dcQuaternionIdentity, dcVector3Zero));
    // Gears: forward only leaves reverse, reverse only leaves a forward gear.
    EXPECT_EQ(car->gear, 1);
    car->GearForward();
    EXPECT_EQ(car->gear, 1);
    car->GearReverse();
    EXPECT_EQ(car->gear, -1);
    car->GearReverse();
    EXPECT_EQ(car->gear, -1);
    car->GearForward();
    EXPECT_EQ(car->gear, 1);
    // The peak keeps the largest value given: 0.7 followed by 0.2 leaves 0.7.
    car->SetHandbrake(0.7f);
    car->SetHandbrake(0.2f);
    EXPECT_FLOAT_EQ(car->handbrakePeak, 0.7f);
    car->SetSteerInput(0.5f);
    EXPECT_FLOAT_EQ(car->steer, -0.5f);
    car->SetSteerInput(-0.25f);
    EXPECT_FLOAT_EQ(car->steer, 0.25f);

    // Camera slots 0..9 answer; any other mode is not handled.
    struct Case {
        // The mode sent. The same struct serves two loops: for dcMsgCamMode the flag is the
        // expected return value, for the wreck's override it says whether the mode is kept.
        int32_t mode;
        bool handled;
    };
    for (const Case& c : {Case{0, true}, Case{9, true}, Case{10, false}, Case{-1, false}, Case{13, false}}) {
        dcCameraSlot record;
        // The field carries the wanted mode in, and a handled request leaves it as it was.
        record.reserved = c.mode;
        EXPECT_EQ(car->HandleMessage(dcMsgCamMode, &record, sizeof(record), 0), c.handled) << c.mode;
        // The camera table is indexed only for handled modes; -1 would read in front of it.
        if (c.handled) {
            EXPECT_FLOAT_EQ(record.distance, demo->cameras[c.mode].distance);
            EXPECT_EQ(record.reserved, c.mode);
        }
    }
    // The override is answered in place: a live car leaves 4 as it is, while the wreck further
    // down turns 4 into 9 and keeps 13.
    int32_t mode = 4;
    EXPECT_TRUE(car->HandleMessage(dcMsgCamModeOverride, &mode, 4, 0));
    EXPECT_EQ(mode, 4);
    dcCamOrientationMessage where = {2, dcVector3Zero, dcQuaternionIdentity};
    EXPECT_TRUE(car->HandleMessage(dcMsgCamOrientation, &where, sizeof(where), 0));
    EXPECT_NEAR(where.position.x, car->GetPosition().x, 1e-4f);
    dcTargetInfo target;
    EXPECT_TRUE(car->HandleMessage(dcMsgTargetMessage, &target, sizeof(target), 0));
    EXPECT_FLOAT_EQ(target.a, 1000.0f);
    EXPECT_FLOAT_EQ(target.b, 1000.0f);

    car->Kill(nullptr);
    // Read after the kill, so the check holds whatever throttle the kill itself left behind.
    const float before = car->throttle;
    car->SetThrottle(1.0f);
    car->SetSteer(1.0f);
    car->GearReverse();
    EXPECT_FLOAT_EQ(car->throttle, before);
    EXPECT_EQ(car->gear, 1);
    for (const Case& c : {Case{4, false}, Case{13, true}}) {
        mode = c.mode;
        car->HandleMessage(dcMsgCamModeOverride, &mode, 4, 0);
        EXPECT_EQ(mode, c.handled ? 13 : 9);
    }
    // A spawn brings the health back.
    car->Spawn(Road(0), dcQuaternionIdentity, dcVector3Zero);
    EXPECT_FLOAT_EQ(car->health, car->maxHealth);
    car->Destroy();
}

// What the car asks of the folders above it, in the order it asks.
std::vector<std::string>* g_calls = nullptr;

// The service hooks below capture nothing, so they reach the test's list through the global
// pointer; while it is null a call is dropped.
void Note(const std::string& call)
{
    if (g_calls)
        g_calls->push_back(call);
}

// A driver that notes the wreck of its car.
class NotingDriver : public dcDriver {
public:
    void OnCarDestroyed(dcCar&) override { Note("driver told"); }
};

TEST_F(CarInTheCity, CallsTheServicesOfTheFoldersAboveInOrder)
{
    std::vector<std::string> calls;
    g_calls = &calls;
    dcCarServices& services = dcGetCarServices();
    // The reference is to the shared service table, so the assignments below change it for
    // everyone until this copy is put back.
    const dcCarServices saved = services;
    // Whichever test set up a car before this one in the process.
    dcCar::ForgetSharedShadow();
    services.makeShadow = [] { Note("shadow"); };
    services.addEffects = [](dcCar&) { Note("add effects"); };
    services.removeEffects = [](dcCar&) { Note("remove effects"); };
    // Notes whether the car still had a geometry to name as owner; the expected "explode" means it
    // did at the time of the blast.
    services.explode = [](dcPhysicsGeom* owner, const dcVector3&) { Note(owner ? "explode" : "explode nothing"); };
    services.attachWeapon = [](dcCarWeapon* w, dcCar* car) {
        Note(std::string(car ? "attach " : "detach ") + (w ? "weapon" : "none"));
    };
    // No special is ever given to the car, so an entry from this hook would break the expected
    // list.
    services.attachSpecial = [](dcCarSpecial*, dcCar* car) { Note(car ? "attach special" : "detach special"); };

    auto* car = new TestCar(demo);
    // Never spawned. It is set up only to show that a second car asks for no second shadow.
    auto* other = new TestCar(demo);
    ASSERT_TRUE(car->SpawnAt(0, Road(0), dcQuaternionIdentity, dcVector3Zero));
    // A mere token that is not null: the hooks only test it, and nothing may read a weapon through
    // it.
    auto* weapon = reinterpret_cast<dcCarWeapon*>(&calls);
    car->SetWeapon(weapon);
    // Setting the same weapon again is not skipped: it is detached and attached anew, which gives
    // the second pair of entries.
    car->SetWeapon(weapon);
    NotingDriver driver;
    car->driver = &driver;
    car->Kill(nullptr);
    car->Spawn(Road(0), dcQuaternionIdentity, dcVector3Zero);
    Scene()->Remove(car);
    // The table and g_calls are reset before the cars are deleted, so nothing their destructors
    // ask is noted, and no pointer to the local list outlives it.
    services = saved;
    g_calls = nullptr;
    EXPECT_EQ(calls, (std::vector<std::string>{"shadow", "add effects", "attach weapon", "detach weapon",
                                               "attach weapon", "driver told", "explode", "detach weapon",
                                               "remove effects"}));
    delete car;
    delete other;
}

TEST(CarHealth, AGrummerIsToughLetterCaseCounts)
{
    // The name is matched anywhere in the file name, with case: "BigGrummer" gets 2500, "grummer"
    // and "GRUMMER" the usual 1000.
    for (const auto& [name, health] : {std::pair<const char*, float>{"Grummer", 2500.0f}, {"BigGrummer", 2500.0f},
                                       {"grummer", 1000.0f}, {"GRUMMER", 1000.0f}, {"Cab", 1000.0f}}) {
        dcCarType type;
        type.fileName = S(name);
        // Declared after its type, so the car is destroyed first and never outlives the type it
        // was set up with.
        TestCar car(&type);
        EXPECT_FLOAT_EQ(car.health, health) << name;
        EXPECT_FLOAT_EQ(car.maxHealth, health) << name;
    }
}

} // namespace

namespace {

using CarSounds = gametest::DemoCarSoundTest;

TEST_F(CarSounds, VoicesOfTheCrashesTheEngineAndTheSharedBulletHits)
{
    auto* car = new TestCar(demo);
    for (int32_t i = 0; i < 6; ++i)
        EXPECT_EQ(car->crashVoices[i].size(), 1u) << i;
    const dcBulletHitVoices& hits = dcGetBulletHitVoices();
    EXPECT_EQ(hits.device, audio);
    for (dcSoundVoice* voice : hits.voices)
        EXPECT_NE(voice, nullptr);
    // A second car shares them.
    auto* other = new TestCar(demo);
    EXPECT_EQ(dcGetBulletHitVoices().voices[0], hits.voices[0]);

    // Crash and bullet-hit voices come with the setup, the running voices only with the spawn.
    EXPECT_EQ(car->idleVoice, nullptr);
    ASSERT_TRUE(car->SpawnAt(0, {0, 50, 0}, dcQuaternionIdentity, dcVector3Zero));
    ASSERT_NE(car->idleVoice, nullptr);
    ASSERT_NE(car->engineVoice, nullptr);
    ASSERT_NE(car->skidVoice, nullptr);
    ASSERT_NE(car->gearVoice, nullptr);
    ASSERT_NE(car->fireVoice, nullptr);
    EXPECT_TRUE(car->idleVoice->IsPlaying());
    EXPECT_TRUE(car->engineVoice->IsPlaying());
    EXPECT_FLOAT_EQ(car->skidVoice->GetVolume(), 0.0f);
    EXPECT_FALSE(car->fireVoice->IsPlaying());
    // A halo per light point: two head, two tail, one reverse light.
    ASSERT_NE(car->haloEmitter, nullptr);
    EXPECT_EQ(car->headHalos.size(), 2u);
    EXPECT_EQ(car->tailHalos.size(), 2u);
    ASSERT_EQ(car->reverseHalos.size(), 1u);
    EXPECT_FLOAT_EQ(car->reverseHalos[0]->quads[0].sizeX, 5.0f);
    EXPECT_FLOAT_EQ(car->reverseHalos[0]->quads[0].offsetY, -2.5f);
    EXPECT_EQ(car->haloEmitter->GetActive().size(), 5u);
    // Leaving the scene lets the voices and the halos go.
    Scene()->Remove(car);
    EXPECT_EQ(car->idleVoice, nullptr);
    EXPECT_TRUE(car->headHalos.empty());
    // All five halos, 2 + 2 + 1, are back with the emitter, which the car still points to after it
    // has left the scene.
    EXPECT_EQ(car->haloEmitter->FreeCount(), 5);
    EXPECT_EQ(car->GetChassis(), nullptr);
    delete car;
    delete other;
}

using soundtest::SameAddressAudio;

// The shared bullet-hit voices go with their device: a car set up on the
// next device (at the same address) hears its hits from that device's
// voices, and without a device a hit plays nothing of the gone one's.
TEST_F(CarSounds, BulletHitVoicesFollowTheDeviceTheyWereMadeOn)
{
    dcGetEngine()->Shutdown(); // the fixture's device goes
    // The device is deleted by now, so the fixture's pointer must not be kept.
    audio = nullptr;
    const struct {
        const char* what;
        bool withDevice;
    } steps[] = {{"first device", true}, {"no device", false}, {"second device at its address", true}};
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        DS8Audio* device = nullptr;
        if (step.withDevice) {
            device = new SameAddressAudio;
            // The test depends on this: with both devices at one address, comparing device
            // pointers cannot tell the old voices from new ones.
            ASSERT_EQ(static_cast<void*>(device), SameAddressAudio::Place());
            dcGetEngine()->Start(nullptr, device, nullptr, S("English"));
        }
        auto* car = new TestCar(demo);
        const dcBulletHitVoices& hits = dcGetBulletHitVoices();
        std::vector<dcSoundVoice*> playing;
        if (device) {
            // Compared before any is used: a stale one would be freed memory.
            for (dcSoundVoice* voice : hits.voices) {
                ASSERT_TRUE(dcGetSoundEffectsGroup()->HasMember(voice)) << "a voice of this device";
                for (const std::vector<dcSoundVoice*>& crash : car->crashVoices)
                    ASSERT_EQ(std::count(crash.begin(), crash.end(), voice), 0) << "not one of the car's own";
            }
            // Reads through the voices only after the asserts above have shown that each belongs
            // to the current device.
            for (dcSoundVoice* voice : hits.voices)
                EXPECT_EQ(voice->Device(), device);
        }
        dcDamageMessage hit{nullptr, nullptr, 10.0f, dcDamageMessage::kBullet, 0};
        // The car was never spawned, yet it takes the hit. Without a device nothing is checked
        // afterwards, so that step tests just that this call gets through.
        car->HandleMessage(dcMsgDamage, &hit, sizeof(hit), 0);
        if (device) {
            for (dcSoundVoice* voice : hits.voices)
                if (voice->IsPlaying())
                    playing.push_back(voice);
            EXPECT_EQ(playing.size(), 1u) << "the hit is heard once";
        }
        // The car goes before its device, because Shutdown deletes the voices the car still points
        // to.
        delete car;
        if (device)
            dcGetEngine()->Shutdown(); // deletes the device and its voices
    }
}

} // namespace
