// The six car specials on a simulating car of the demo city: their trigger
// rules through the car's input record, their effect and end through the
// car's own step, the free list they go back to, and a locked special that
// keeps its place.
#include "engine/core/dcEngineMessages.h"
#include "engine/core/dcScene.h"
#include "engine/physics/dcPhysicsBody.h"
#include "engine/physics/dcPhysicsWorld.h"
#include "engine/files/ResourceFactory.h"
#include "engine/render/dcMeshData.h"
#include "engine/runtime/dcEngine.h"
#include "engine/sound/dcSoundLoader.h"
#include "engine/sound/dcSoundVoice.h"
#include "engine/sound/dcVolumeGroup.h"
#include "game/vehicles/dcCarHorn.h"
#include "game/vehicles/dcCarNet.h"
#include "game/specials/dcGiveSpecial.h"
#include "game/specials/dcVurnSpecials.h"
#include "game/services/dcFrontEndServices.h"
#include "game/world/dcWorldMessages.h"
#include "tests/engine/sound/SameAddressAudio.h"
#include "tests/game/vehicles/DemoCarKit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

namespace {

constexpr float kSpecialStep = 1.0f / 75.0f;

class Specials : public gametest::DemoCityTest {
protected:
    void SetUp() override
    {
        DemoCityTest::SetUp();
        if (HasFatalFailure())
            return;
        dcInstallSpecials();
        dcFatScale = 0.0f;
        car = Spawn(0);
    }
    void TearDown() override
    {
        for (dcCar_S* c : cars)
            c->Destroy();
        dcFatScale = 0.0f;
        DemoCityTest::TearDown();
    }

    dcCar_S* Spawn(int32_t node)
    {
        auto* c = new dcCar_S(demo);
        EXPECT_TRUE(c->SpawnAt(0, Road(node), dcQuaternionIdentity, dcVector3Zero));
        cars.push_back(c);
        return c;
    }
    int32_t NewId() { return static_cast<int32_t>(Scene()->NextId()); }

    // The fire button pressed in one input record, then held off.
    static void Fire(dcCar_S& c)
    {
        dcCarInputRecord input;
        input.fireHeld = input.firePressed = 1;
        c.HandleMessage(dcMsgCarInput, &input, sizeof(input), 0);
        dcCarInputRecord released;
        c.HandleMessage(dcMsgCarInput, &released, sizeof(released), 0);
    }
    // The car's step alone (no physics), as the world's update sends it.
    static void Update(dcCar& c, int32_t steps = 1)
    {
        for (int32_t i = 0; i < steps; ++i) {
            float dt = kSpecialStep;
            c.HandleMessage(dcMsgUpdate, &dt, sizeof(dt), 0);
        }
    }
    // Whole world steps: the car's update, then the physics.
    void Step(int32_t steps)
    {
        dcPhysicsWorld& physics = World().GetPhysicsWorld();
        for (int32_t i = 0; i < steps; ++i) {
            for (dcCar_S* c : cars)
                Update(*c);
            physics.BeginStep();
            physics.Collide();
            physics.Step(kSpecialStep);
        }
    }
    template <typename T>
    static bool Pooled(T* special)
    {
        const auto& free = dcSpecialPool<T>::Free();
        return std::find(free.begin(), free.end(), special) != free.end();
    }

    dcCar_S* car = nullptr;
    std::vector<dcCar_S*> cars;
};

TEST_F(Specials, ABrakeBelowTwentyKmhEndsInItsFirstUpdateAndWaitsForTheFireKey)
{
    dcVurnBrake* brake = dcGiveSpecialBrake(car, NewId());
    ASSERT_NE(brake, nullptr);
    EXPECT_EQ(car->special, brake);
    EXPECT_EQ(brake->GetScene(), Scene());
    // Given, it waits for the fire button.
    Update(*car, 3);
    EXPECT_FALSE(brake->active);
    EXPECT_EQ(car->special, brake);
    Fire(*car);
    EXPECT_TRUE(brake->active);
    Update(*car);
    EXPECT_EQ(car->special, nullptr);
    EXPECT_EQ(brake->GetScene(), nullptr);
    EXPECT_TRUE(Pooled(brake));
    // Taken again from the front of the list: the same object, fresh.
    dcVurnBrake* again = dcGiveSpecialBrake(car, NewId());
    EXPECT_EQ(again, brake);
    EXPECT_FALSE(Pooled(brake));
    EXPECT_FALSE(again->active);
}

TEST_F(Specials, AFastCarsBrakeStopsItAndEnds)
{
    car->SetVelocity({0.0f, 0.0f, -200.0f}); // 72 km/h
    dcVurnBrake* brake = dcGiveSpecialBrake(car, NewId());
    ASSERT_NE(brake, nullptr);
    Fire(*car);
    Update(*car);
    ASSERT_EQ(car->special, brake);
    EXPECT_LT(std::fabs(car->GetChassis()->GetLinearVel().z), 200.0f * 0.9f);
    Update(*car, 40);
    EXPECT_EQ(car->special, nullptr);
}

TEST_F(Specials, TwoFatsShareTheOneScaleAndTheFirstToEndSetsItToZero)
{
    dcCar_S* other = Spawn(1);
    dcVurnFat* first = dcGiveSpecialFat(car, NewId());
    ASSERT_NE(first, nullptr);
    first->Start();
    Update(*car, 37); // about half a second
    EXPECT_NEAR(dcFatScale, first->elapsed / 3.0f, 1e-5f);
    dcVurnFat* second = dcGiveSpecialFat(other, NewId());
    ASSERT_NE(second, nullptr);
    second->Start();
    for (int32_t i = 0; i < 75 * 10; ++i) {
        Update(*car);
        Update(*other);
    }
    EXPECT_NEAR(dcFatScale, 1.0f / 3.0f, 1e-5f);
    // The first runs out while the second still runs.
    while (car->special)
        Update(*car);
    EXPECT_EQ(dcFatScale, 0.0f);
    EXPECT_EQ(other->special, second);
    EXPECT_TRUE(Pooled(first));
}

TEST_F(Specials, AJumpPressedDuringItsPushCostsNothingAndTheThirdEndsIt)
{
    dcVurnJump* jump = dcGiveSpecialJump(car, NewId());
    ASSERT_NE(jump, nullptr);
    EXPECT_EQ(jump->charges, 3);
    for (int32_t n = 1; n <= 3; ++n) {
        SCOPED_TRACE(n);
        Fire(*car);
        EXPECT_EQ(jump->charges, 3 - n);
        EXPECT_FLOAT_EQ(jump->jumpTime, 1.0f);
        Update(*car, 5);
        EXPECT_EQ(car->downforceScale, 0.0f);
        // Pressed during the 0.2 s push: ignored.
        Fire(*car);
        EXPECT_EQ(jump->charges, 3 - n);
        Update(*car, 11);
        EXPECT_LE(jump->jumpTime, 0.0f);
        if (n < 3) {
            Update(*car);
            EXPECT_EQ(car->special, jump);
            EXPECT_EQ(car->downforceScale, 1.0f);
        }
    }
    Update(*car);
    EXPECT_EQ(car->special, nullptr);
    EXPECT_EQ(car->downforceScale, 1.0f);
    EXPECT_TRUE(Pooled(jump));
}

TEST_F(Specials, ARocketWithOneChargeFiresOnThePressAndLeavesInTheNextUpdate)
{
    dcVurnRocket* rocket = dcGiveSpecialRocket(car, NewId());
    ASSERT_NE(rocket, nullptr);
    EXPECT_EQ(rocket->charges, 10);
    rocket->charges = 1;
    const int32_t before = rocket->launches;
    Fire(*car);
    EXPECT_EQ(rocket->launches, before + 1);
    EXPECT_EQ(rocket->charges, 0);
    EXPECT_EQ(car->special, rocket);
    Update(*car);
    EXPECT_EQ(car->special, nullptr);
    EXPECT_TRUE(Pooled(rocket));
    // Given again: ten charges, not the spent run's.
    EXPECT_EQ(dcGiveSpecialRocket(car, NewId())->charges, 10);
}

TEST_F(Specials, ARockAttachedButNotStartedLeavesTheCarFreeAndDrawsNoShovel)
{
    dcVurnRock* rock = dcGiveSpecialRock(car, NewId());
    ASSERT_NE(rock, nullptr);
    dcRenderParams params{nullptr, 2, dcPassBit(2)};
    const int32_t before = rock->draws;
    Update(*car, 5);
    rock->HandleMessage(dcMsgRender, &params, sizeof(params), 0);
    EXPECT_EQ(car->flags & dcCar::kFrozen, 0u);
    EXPECT_EQ(rock->draws, before);
    // Started, the car stands fast behind the shovel.
    rock->Start();
    Update(*car);
    rock->HandleMessage(dcMsgRender, &params, sizeof(params), 0);
    EXPECT_NE(car->flags & dcCar::kFrozen, 0u);
    EXPECT_EQ(rock->draws, before + 1);
    // Taken off, the car is free again.
    car->SetSpecial(nullptr);
    EXPECT_EQ(car->flags & dcCar::kFrozen, 0u);
}

// The free list outlives games and their devices: a special back from it in
// a game on a new device draws with that device's mesh, none of the old's.
class SpecialOnDevices : public gametest::DemoCityTest {
protected:
    SpecialOnDevices() : DemoCityTest(true) {}
    void TearDown() override
    {
        dcMeshData::SetVideo(nullptr);
        DemoCityTest::TearDown();
    }
    // The last game and its device gone, the demo city loaded in a new game
    // on a new device.
    void NextGame()
    {
        dcMeshData::SetVideo(nullptr);
        DemoCityTest::TearDown();
        DemoCityTest::SetUp();
    }
    // In each of two games a car is given the special (in the second, the
    // first game's object, back from the free list), started when `start`,
    // and drawn in every pass.
    template <typename T>
    void DrawInTwoGames(T* (*give)(dcCar*, int32_t), bool start)
    {
        dcInstallSpecials();
        const T* first = nullptr;
        for (int32_t game = 0; game < 2; ++game) {
            SCOPED_TRACE(game == 0 ? "first game" : "next game");
            if (game > 0) {
                ASSERT_NO_FATAL_FAILURE(NextGame());
            }
            if (IsSkipped())
                return;
            dcMeshData::SetVideo(video.get());
            auto* car = new dcCar_S(demo);
            ASSERT_TRUE(car->SpawnAt(0, Road(0), dcQuaternionIdentity, dcVector3Zero));
            // Round the free list to the first game's object.
            T* special = give(car, static_cast<int32_t>(Scene()->NextId()));
            for (size_t i = 0; first && special != first && i <= dcSpecialPool<T>::Free().size(); ++i) {
                car->SetSpecial(nullptr);
                special = give(car, static_cast<int32_t>(Scene()->NextId()));
            }
            ASSERT_NE(special, nullptr);
            if (first) {
                ASSERT_EQ(special, first) << "the first game's, from the pool";
            }
            first = special;
            if (start)
                special->Start();
            video->BeginScene();
            const int32_t calls = video->stats.drawCalls;
            const int32_t draws = special->draws;
            for (int32_t pass = 1; pass < 32; ++pass) {
                dcRenderParams params{nullptr, pass, dcPassBit(pass)};
                special->HandleMessage(dcMsgRender, &params, sizeof(params), 0);
            }
            EXPECT_GT(special->draws, draws) << "asked to draw";
            EXPECT_GT(video->stats.drawCalls, calls) << "it drew on this device";
            video->EndScene();
            car->SetSpecial(nullptr);
            car->Destroy();
            Scene()->FlushDeletions();
        }
    }
};

class RocketOnDevices : public SpecialOnDevices {};
class RockOnDevices : public SpecialOnDevices {};

TEST_F(RocketOnDevices, ARocketBackFromThePoolDrawsWithTheNewDevicesMesh)
{
    DrawInTwoGames<dcVurnRocket>(dcGiveSpecialRocket, false);
}

// The shovel of a started rock, likewise.
TEST_F(RockOnDevices, ARockBackFromThePoolDrawsWithTheNewDevicesShovel)
{
    DrawInTwoGames<dcVurnRock>(dcGiveSpecialRock, true);
}

// The free lists outlive audio devices as well: each special back from its
// list on the next device, made at the freed one's address, plays a voice
// of that device of its own, never a freed one nor a car's that took a
// freed one's place.
TEST_F(Specials, EachSpecialBackFromItsListOnTheNextDevicePlaysAVoiceOfItsOwn)
{
    struct Kind {
        const char* name;
        std::function<dcVurnSpecial*(dcCar*, int32_t)> give;
        std::function<size_t()> waiting;
    };
    const Kind kinds[] = {
        {"brake", dcGiveSpecialBrake, [] { return dcSpecialPool<dcVurnBrake>::Free().size(); }},
        {"fat", dcGiveSpecialFat, [] { return dcSpecialPool<dcVurnFat>::Free().size(); }},
        {"gravity", dcGiveSpecialGravity, [] { return dcSpecialPool<dcVurnGravity>::Free().size(); }},
        {"jump", dcGiveSpecialJump, [] { return dcSpecialPool<dcVurnJump>::Free().size(); }},
        {"rock", dcGiveSpecialRock, [] { return dcSpecialPool<dcVurnRock>::Free().size(); }},
        {"rocket", dcGiveSpecialRocket, [] { return dcSpecialPool<dcVurnRocket>::Free().size(); }},
    };
    gametest::AddFolderOnce(dcSoundFactory(), "Audio");
    static const bool loaders = (dcRegisterSoundLoaders(dcSoundFactory()), true);
    (void)loaders;
    dcVurnSpecial* first[std::size(kinds)] = {};
    for (const char* device : {"first device", "next device at its address"}) {
        SCOPED_TRACE(device);
        auto* audio = new soundtest::SameAddressAudio;
        ASSERT_EQ(static_cast<void*>(audio), soundtest::SameAddressAudio::Place());
        dcGetEngine()->Start(nullptr, audio, nullptr, gametest::S("English"));
        struct Stop {
            ~Stop() { dcGetEngine()->Shutdown(); } // deletes the device and its voices
        } stop;
        // Its voices and others may well take the places of the last device's.
        dcCar_S* c = Spawn(1);
        std::vector<dcSoundVoice*> carVoices = gametest::CarVoices(*c);
        for (dcSoundVoice* other : soundtest::MakeVoices(*audio, *dcGetSoundEffectsGroup()))
            carVoices.push_back(other);
        for (size_t k = 0; k < std::size(kinds); ++k) {
            SCOPED_TRACE(kinds[k].name);
            dcVurnSpecial* special = kinds[k].give(c, NewId());
            for (size_t i = 0; first[k] && special != first[k] && i <= kinds[k].waiting(); ++i) {
                c->SetSpecial(nullptr);
                special = kinds[k].give(c, NewId());
            }
            ASSERT_NE(special, nullptr);
            if (first[k]) {
                ASSERT_EQ(special, first[k]) << "the last device's, from the list";
            }
            first[k] = special;
            // Looked at before it is used: a stale one would be freed memory.
            dcSoundVoice* voice = special->sound;
            ASSERT_NE(voice, nullptr);
            ASSERT_TRUE(dcGetSoundEffectsGroup()->HasMember(voice)) << "a voice there is";
            ASSERT_EQ(std::count(carVoices.begin(), carVoices.end(), voice), 0) << "not one of the others'";
            EXPECT_EQ(voice->Device(), audio);
            special->Start();
            EXPECT_TRUE(voice->IsPlaying());
            c->SetSpecial(nullptr);
            EXPECT_FALSE(voice->IsPlaying()) << "stopped as it goes back";
        }
        c->Destroy();
        Scene()->FlushDeletions();
        cars.erase(std::find(cars.begin(), cars.end(), c));
    }
}

TEST_F(Specials, GravityPressesTheCarDownInTheAir)
{
    // Two cars dropped from high above the road, one with gravity.
    auto fall = [this](bool gravity) {
        dcCar_S* c = Spawn(2);
        c->MoveTo(Road(2) + dcVector3{0.0f, 400.0f, 0.0f});
        c->SetRotation({0.2f, 0.0f, 0.0f, 0.98f});
        if (gravity) {
            dcVurnGravity* g = dcGiveSpecialGravity(c, NewId());
            EXPECT_NE(g, nullptr);
            if (g)
                g->Start();
        }
        const float y0 = c->GetPosition().y;
        for (int32_t i = 0; i < 20; ++i) {
            Update(*c);
            World().GetPhysicsWorld().BeginStep();
            World().GetPhysicsWorld().Collide();
            World().GetPhysicsWorld().Step(kSpecialStep);
        }
        const float drop = y0 - c->GetPosition().y;
        if (gravity) {
            EXPECT_EQ(c->slipScale, 0.0f);
            EXPECT_EQ(c->downforceGate, 0.0f);
            c->SetSpecial(nullptr);
            EXPECT_EQ(c->slipScale, 1.0f);
            EXPECT_EQ(c->downforceGate, 1.0f);
        }
        c->Destroy();
        cars.erase(std::find(cars.begin(), cars.end(), c));
        return drop;
    };
    const float plain = fall(false);
    const float pressed = fall(true);
    EXPECT_GT(pressed, plain * 1.05f);
}

TEST_F(Specials, ALockedSpecialStaysAndARefusedOneGoesBackUnstarted)
{
    dcVurnRocket* rocket = dcGiveSpecialRocket(car, NewId());
    ASSERT_NE(rocket, nullptr);
    rocket->locked = true;
    const int32_t id = NewId();
    dcVurnFat* fat = dcGiveSpecialFat(car, id);
    EXPECT_EQ(fat, nullptr);
    EXPECT_EQ(car->special, rocket);
    EXPECT_EQ(Scene()->Find(id), nullptr);
    EXPECT_FALSE(dcSpecialPool<dcVurnFat>::Free().empty());
    dcVurnFat* back = dcSpecialPool<dcVurnFat>::Free().back();
    EXPECT_FALSE(back->active);
    EXPECT_EQ(back->GetScene(), nullptr);
    // None is always allowed, locked or not.
    car->SetSpecial(nullptr);
    EXPECT_EQ(car->special, nullptr);
}

TEST(SpecialGiving, WithoutACarNothingIsTaken)
{
    // One waiting on the list, so that a taken one would show.
    if (dcSpecialPool<dcVurnJump>::Free().empty())
        dcSpecialPool<dcVurnJump>::Give(new dcVurnJump);
    const size_t before = dcSpecialPool<dcVurnJump>::Free().size();
    EXPECT_EQ(dcGiveSpecialJump(nullptr, 7), nullptr);
    EXPECT_EQ(dcSpecialPool<dcVurnJump>::Free().size(), before);
}

} // namespace
