// Pick-ups on the demo road through the world's real collision pass: the
// gift of each kind, a repair that a wreck cannot take (on the host and a
// client alike), the cash only a cab is paid, the respawn on the simulating
// machine and on a client alike, geometries without the cars' bit and the
// real traffic cars, trams and pedestrians that never take one, and the
// repair's voice on each new audio device.
#include "engine/core/dcEngineMessages.h"
#include "engine/files/ResourceFactory.h"
#include "engine/net/dcSocketClient.h"
#include "engine/physics/dcPhysicsGeom.h"
#include "engine/physics/dcPhysicsWorld.h"
#include "engine/runtime/dcEngine.h"
#include "engine/sound/dcSoundLoader.h"
#include "engine/sound/dcSoundVoice.h"
#include "engine/sound/dcVolumeGroup.h"
#include "game/population/dcAmbientPed.h"
#include "game/population/dcPedType.h"
#include "game/population/dcTrafficCar.h"
#include "game/population/dcTramObject.h"
#include "game/vehicles/dcCarNet.h"
#include "game/specials/dcBonus.h"
#include "game/specials/dcGiveSpecial.h"
#include "game/specials/dcVurnSpecials.h"
#include "game/world/dcDynamicObject.h"
#include "game/services/dcFrontEndServices.h"
#include "game/world/dcNodeGraph.h"
#include "tests/engine/sound/SameAddressAudio.h"
#include "tests/game/vehicles/DemoCarKit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

// A cab as the pick-ups know one: the class id of "dcVurn".
class BonusTestCab : public dcCar_S {
    DC_DECLARE_ENTITY(BonusTestCab);

public:
    explicit BonusTestCab(dcCarType* type) : dcCar_S(type) {}
};
DC_DEFINE_ENTITY_AS(BonusTestCab, dcCar_S, "dcVurn")

namespace {

constexpr float kBonusStep = 1.0f / 75.0f;

class PickUps : public gametest::DemoCityTest {
protected:
    void SetUp() override
    {
        DemoCityTest::SetUp();
        if (HasFatalFailure())
            return;
        dcInstallSpecials();
        dcFatScale = 0.0f;
    }
    void TearDown() override
    {
        for (dcCar* c : cars)
            c->Destroy();
        for (auto& b : bonuses)
            if (b->GetScene())
                b->GetScene()->Remove(b.get());
        bonuses.clear();
        stands.clear();
        dcFatScale = 0.0f;
        if (client) {
            game->SetClient(nullptr, nullptr);
            client.reset();
        }
        DemoCityTest::TearDown();
    }

    // A pick-up of the letter on a prop where the car's chassis box is.
    dcBonus* Place(char letter, dcCar* car) { return Place(letter, car->GetChassisGeometry()->GetPosition()); }
    // A pick-up of the letter on a prop at the point.
    dcBonus* Place(char letter, const dcVector3& at)
    {
        stands.push_back(std::make_unique<dcDynamicObject>());
        dcDynamicObject* stand = stands.back().get();
        stand->Place(at, dcQuaternionIdentity);
        bonuses.emplace_back(dcCreateBonus(letter, stand));
        dcBonus* bonus = bonuses.back().get();
        EXPECT_TRUE(Scene()->Add(bonus));
        return bonus;
    }
    template <typename Car = dcCar_S>
    Car* CarAt(int32_t node)
    {
        auto* c = new Car(demo);
        // Round the road's nodes when a table asks for more.
        const int32_t count = dcGetRoadGraph().Count();
        EXPECT_TRUE(c->SpawnAt(0, Road(node % count), dcQuaternionIdentity, dcVector3Zero));
        cars.push_back(c);
        return c;
    }
    // One world step: updates, then the collision pass and the physics.
    void Step(int32_t steps = 1)
    {
        dcPhysicsWorld& physics = World().GetPhysicsWorld();
        for (int32_t i = 0; i < steps; ++i) {
            float dt = kBonusStep;
            Scene()->Broadcast(dcMsgUpdate, &dt, sizeof(dt), 0);
            physics.BeginStep();
            physics.Collide();
            physics.Step(kBonusStep);
        }
    }

    std::vector<std::unique_ptr<dcDynamicObject>> stands;
    std::vector<std::unique_ptr<dcBonus>> bonuses;
    std::vector<dcCar*> cars;
    std::unique_ptr<dcSocketClient> client;
};

TEST_F(PickUps, EachKindGivesItsGiftAndHidesForItsTime)
{
    struct Case {
        char letter;
        const char* gift;
        float respawn;
    };
    const Case cases[] = {{'A', "repair", 20.0f}, {'B', "dcVurnGravity", 20.0f}, {'D', "dcVurnBrake", 20.0f},
                          {'E', "dcVurnJump", 20.0f}, {'F', "boost", 20.0f},      {'I', "dcVurnFat", 20.0f},
                          {'J', "dcVurnRocket", 20.0f}, {'Z', "dcVurnRock", 20.0f}, {'C', "cash", 60.0f}};
    int32_t node = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(1, c.letter));
        dcCar_S* car = CarAt(node);
        car->health = 10.0f;
        dcBonus* bonus = Place(c.letter, car);
        node += 2;
        Step();
        EXPECT_EQ(bonus->gifts, 1);
        EXPECT_FLOAT_EQ(bonus->respawnTimer, -c.respawn);
        EXPECT_TRUE(bonus->GetStand()->IsHidden());
        EXPECT_FALSE(bonus->IsEnabled());
        const std::string gift = c.gift;
        if (gift == "repair") {
            EXPECT_EQ(car->health, car->maxHealth);
        } else if (gift == "boost") {
            EXPECT_FLOAT_EQ(car->GetBoost()->amount, 0.25f);
        } else if (gift == "cash") {
            // Not a cab: no purse, nothing paid.
            EXPECT_EQ(car->Cash(), 0);
        } else {
            ASSERT_NE(car->special, nullptr);
            EXPECT_EQ(car->special->GetClassId(), dcHashName(c.gift));
            // Fat, gravity and rock start at once; the others wait for fire.
            const bool starts = gift == "dcVurnGravity" || gift == "dcVurnFat" || gift == "dcVurnRock";
            EXPECT_EQ(static_cast<dcCarSpecialImpl*>(car->special)->active, starts);
            car->SetSpecial(nullptr);
        }
        car->health = 10.0f;
        bonus->GetStand()->SetHidden(false);
        bonus->GetScene()->Remove(bonus);
    }
}

TEST_F(PickUps, CashPaysACab)
{
    auto* cab = CarAt<BonusTestCab>(0);
    cab->Cash() = 20;
    dcBonus* bonus = Place('C', cab);
    Step();
    EXPECT_EQ(cab->Cash(), 120);
    EXPECT_FLOAT_EQ(bonus->respawnTimer, -60.0f);
}

TEST_F(PickUps, AWreckAtARepairGetsNothingAndThePickUpReturnsAtOnce)
{
    dcCar_S* car = CarAt(0);
    car->Kill(nullptr);
    dcBonus* bonus = Place('A', car);
    Step();
    EXPECT_EQ(car->health, 0.0f);
    EXPECT_EQ(bonus->gifts, 0);
    // Touched and hidden in the pass, shown again in the next update.
    EXPECT_TRUE(bonus->GetStand()->IsHidden());
    float dt = kBonusStep;
    bonus->HandleMessage(dcMsgUpdate, &dt, sizeof(dt), 0);
    EXPECT_FALSE(bonus->GetStand()->IsHidden());
    EXPECT_TRUE(bonus->IsEnabled());
}

// Host and client agree on a wreck at a repair: hidden by the touch, shown
// again at the next update on both, with nothing given and no time set.
TEST_F(PickUps, AWreckAtARepairShowsItAgainAtOnceOnTheHostAndOnAClientAlike)
{
    for (bool onClient : {false, true}) {
        SCOPED_TRACE(onClient ? "client" : "simulating");
        if (onClient) {
            client = std::make_unique<dcSocketClient>();
            game->SetClient(client.get(), nullptr);
        }
        dcCar_S* car = CarAt(onClient ? 4 : 0);
        car->Kill(nullptr);
        dcBonus* bonus = Place('A', car);
        Step();
        EXPECT_EQ(bonus->gifts, 0);
        EXPECT_EQ(car->health, 0.0f);
        EXPECT_GE(bonus->respawnTimer, 0.0f) << "no time to wait";
        EXPECT_TRUE(bonus->GetStand()->IsHidden()) << "touched";
        float dt = kBonusStep;
        bonus->HandleMessage(dcMsgUpdate, &dt, sizeof(dt), 0);
        EXPECT_FALSE(bonus->GetStand()->IsHidden());
        EXPECT_TRUE(bonus->IsEnabled());
        bonus->GetScene()->Remove(bonus);
    }
}

TEST_F(PickUps, RespawnAfterTwentySecondsOnTheHostAndOnAClientAlike)
{
    for (bool onClient : {false, true}) {
        SCOPED_TRACE(onClient ? "client" : "simulating");
        if (onClient) {
            client = std::make_unique<dcSocketClient>();
            game->SetClient(client.get(), nullptr);
        }
        dcCar_S* car = CarAt(onClient ? 4 : 0);
        dcBonus* bonus = Place('F', car);
        Step();
        // A client's car gets no gift of its own.
        EXPECT_FLOAT_EQ(car->GetBoost()->amount, onClient ? 0.0f : 0.25f);
        EXPECT_TRUE(bonus->GetStand()->IsHidden());
        car->MoveTo(Road(8 % dcGetRoadGraph().Count()) + dcVector3{0.0f, 0.0f, onClient ? 40.0f : 0.0f});
        float dt = 19.9f;
        bonus->HandleMessage(dcMsgUpdate, &dt, sizeof(dt), 0);
        EXPECT_TRUE(bonus->GetStand()->IsHidden());
        dt = 0.15f;
        bonus->HandleMessage(dcMsgUpdate, &dt, sizeof(dt), 0);
        EXPECT_FALSE(bonus->GetStand()->IsHidden());
        EXPECT_TRUE(bonus->IsEnabled());
    }
}

TEST_F(PickUps, OnlyGeometriesWithTheCarsBitTakeAPickUp)
{
    struct Case {
        const char* what;
        uint32_t category;
        bool takes;
    };
    const Case cases[] = {{"car", 0x204, true}, {"traffic car or tram", 0x804, false}, {"pedestrian", 0x1004, false}};
    int32_t node = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        dcCar_S* car = CarAt(node);
        car->GetChassisGeometry()->SetCategoryBits(c.category);
        dcBonus* bonus = Place('F', car);
        node += 3;
        Step(3);
        EXPECT_EQ(bonus->gifts, c.takes ? 1 : 0);
        EXPECT_EQ(bonus->GetStand()->IsHidden(), c.takes);
        car->GetChassisGeometry()->SetCategoryBits(0x204);
        bonus->GetScene()->Remove(bonus);
    }
}

// A real traffic car, tram and pedestrian, each made as the game makes
// them and standing in a pick-up through the world's collision passes,
// never takes it; a player's car standing in one beside them does.
TEST_F(PickUps, TrafficCarsTramsAndPedestriansNeverTakeOne)
{
    ASSERT_FALSE(dcTrafficCarTypes().empty());
    ASSERT_GT(dcGetRailGraph().Count(), 0);
    dcLoadPedTypes();
    ASSERT_FALSE(dcPedTypes().empty());
    struct Freed {
        ~Freed() { dcFreePedTypes(); }
    } freed;
    auto traffic = std::make_unique<dcTrafficCar_S>(dcTrafficCarTypes().front().get());
    traffic->Place(dcGetRoadGraph().Node(6 % dcGetRoadGraph().Count()), 1, static_cast<int32_t>(Scene()->NextId()));
    auto tram = std::make_unique<dcTramObject_S>(0);
    ASSERT_TRUE(tram->HasModel());
    tram->Place(dcGetRailGraph().Node(0), 1, static_cast<int32_t>(Scene()->NextId()));
    auto* walker = new dcAmbientPed(dcPedTypes().front().get());
    ASSERT_TRUE(Scene()->Add(walker));
    walker->SetFootPoint(Road(9 % dcGetRoadGraph().Count()) + dcVector3{0.0f, 0.0f, 30.0f});
    dcCar_S* car = CarAt(0);
    const struct {
        const char* what;
        dcPhysicsGeom* geometry;
        bool takes;
    } cases[] = {{"traffic car", traffic->chassisGeom.get(), false},
                 {"tram", tram->chassisGeom.get(), false},
                 {"pedestrian", walker->GetBox(), false},
                 {"player's car", car->GetChassisGeometry(), true}};
    std::vector<dcBonus*> placed;
    for (const auto& c : cases) {
        ASSERT_NE(c.geometry, nullptr) << c.what;
        const dcVector3 apart = c.geometry->GetPosition() - car->GetPosition();
        if (!c.takes) {
            // (The car's geometries hang in its own space.)
            ASSERT_NE(c.geometry->GetWorld(), nullptr) << c.what << " in the world";
            ASSERT_GT(apart.Length(), 80.0f) << c.what << " stands well away from the player's car";
        }
        placed.push_back(Place('F', c.geometry->GetPosition()));
    }
    // Three passes: each stands where it was put for all of them.
    dcPhysicsWorld& physics = World().GetPhysicsWorld();
    for (int32_t i = 0; i < 3; ++i) {
        physics.BeginStep();
        physics.Collide();
        physics.Step(kBonusStep);
    }
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].what);
        EXPECT_EQ(placed[i]->gifts, cases[i].takes ? 1 : 0);
        EXPECT_EQ(placed[i]->GetStand()->IsHidden(), cases[i].takes);
        EXPECT_EQ(placed[i]->IsEnabled(), !cases[i].takes);
    }
    EXPECT_FLOAT_EQ(car->GetBoost()->amount, 0.25f);
    for (dcBonus* bonus : placed)
        bonus->GetScene()->Remove(bonus);
    walker->Destroy();
    Scene()->FlushDeletions();
}

// The repairs' one voice belongs to the engine's device: on the next
// device, made at the freed one's address, a repair plays a voice of that
// device, never a freed one nor a car's that took a freed one's place.
TEST_F(PickUps, ARepairOnTheNextDeviceAtTheFreedOnesAddressPlaysThatDevicesVoice)
{
    gametest::AddFolderOnce(dcSoundFactory(), "Audio");
    static const bool loaders = (dcRegisterSoundLoaders(dcSoundFactory()), true);
    (void)loaders;
    for (const char* device : {"first device", "next device at its address"}) {
        SCOPED_TRACE(device);
        auto* audio = new soundtest::SameAddressAudio;
        ASSERT_EQ(static_cast<void*>(audio), soundtest::SameAddressAudio::Place());
        dcGetEngine()->Start(nullptr, audio, nullptr, gametest::S("English"));
        struct Stop {
            ~Stop() { dcGetEngine()->Shutdown(); } // deletes the device and its voices
        } stop;
        // Its voices and others may well take the places of the last device's.
        dcCar_S* car = CarAt(0);
        std::vector<dcSoundVoice*> carVoices = gametest::CarVoices(*car);
        for (dcSoundVoice* other : soundtest::MakeVoices(*audio, *dcGetSoundEffectsGroup()))
            carVoices.push_back(other);
        car->health = 10.0f;
        car->driver = car; // a driver hears the repair
        dcBonus* bonus = Place('A', car);
        Step();
        ASSERT_EQ(bonus->gifts, 1);
        // Looked at before it is used: a stale one would be freed memory.
        dcSoundVoice* voice = dcRepairVoice();
        ASSERT_NE(voice, nullptr);
        ASSERT_TRUE(dcGetSoundEffectsGroup()->HasMember(voice)) << "a voice there is";
        ASSERT_EQ(std::count(carVoices.begin(), carVoices.end(), voice), 0) << "not one of the others'";
        EXPECT_EQ(voice->Device(), audio);
        EXPECT_TRUE(voice->IsPlaying()) << "the repair played it";
        car->driver = nullptr;
        bonus->GetScene()->Remove(bonus);
        // The car and its voices go with their device.
        car->Destroy();
        Scene()->FlushDeletions();
        cars.erase(std::find(cars.begin(), cars.end(), car));
    }
}

TEST_F(PickUps, AShownPickUpSpinsAtFourRadiansASecond)
{
    dcBonus* bonus = Place('F', CarAt(10));
    cars.back()->MoveTo(Road(12 % dcGetRoadGraph().Count()));
    float dt = 0.25f;
    bonus->HandleMessage(dcMsgUpdate, &dt, sizeof(dt), 0);
    const dcQuaternion q = bonus->GetStand()->GetRotation();
    // A quarter second: one radian about the vertical.
    EXPECT_NEAR(2.0f * std::atan2(std::fabs(q.y), q.w), 1.0f, 1e-4f);
}

} // namespace
