// A wrecked demo car in the demo city, with the game layer's effects: it
// blows up through the car's explosion hook (at its chassis, 5 to 200 units,
// a random explosion sound heard there), and the blast pushes and damages
// the car beside it through the world's own fixed steps.
#include "engine/physics/dcPhysicsWorld.h"
#include "game/effects/dcGameEffectsSet.h"
#include "game/vehicles/dcCar.h"
#include "game/weapons/dcDebris.h"
#include "game/weapons/dcExplosion.h"
#include "game/services/dcDamageMessage.h"
#include "game/services/dcFrontEndServices.h"
#include "tests/game/vehicles/DemoCarKit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using gametest::S;

class CarExplosion : public gametest::DemoCityTest {
protected:
    void SetUp() override
    {
        dcExplosion::Shutdown();
        dcDebris::Shutdown();
        dcSetGameEffectsMaker(dcMakeGameEffects);
        DemoCityTest::SetUp();
        if (HasFatalFailure())
            return;
        audio = gametest::StartHeardAudio();
    }
    void TearDown() override
    {
        for (dcCar* c : cars)
            c->Destroy();
        if (Scene())
            Scene()->FlushDeletions();
        DemoCityTest::TearDown();
        dcSetGameEffectsMaker(nullptr);
        if (audio)
            dcGetEngine()->Shutdown(); // deletes the device
    }

    dcCar_S* Spawn(const dcVector3& at)
    {
        auto* car = new dcCar_S(demo);
        if (!car->SpawnAt(0, at, dcQuaternionIdentity, dcVector3Zero)) {
            delete car;
            return nullptr;
        }
        cars.push_back(car);
        return car;
    }

    // Frames of the world's fixed step, as the game layer runs it.
    void Run(int32_t steps)
    {
        for (int32_t i = 0; i < steps; ++i)
            World().Update(nullptr, 1.0f / 75.0f);
    }

    gametest::HeardAudio* audio = nullptr;
    std::vector<dcCar*> cars;
};

TEST_F(CarExplosion, AWreckedDemoCarBlowsUpAndPushesTheCarBesideIt)
{
    // On Main Street, 60 units apart along it.
    const dcVector3 street = Road(1);
    dcCar_S* wreck = Spawn(street + dcVector3{0.0f, 20.0f, 0.0f});
    dcCar_S* beside = Spawn(street + dcVector3{60.0f, 20.0f, 0.0f});
    ASSERT_TRUE(wreck && beside);
    Run(150); // settled on their wheels
    ASSERT_EQ(beside->health, beside->maxHealth) << "nothing has hurt it yet";
    ASSERT_TRUE(dcExplosion::Active().empty());

    const dcDamageMessage blow = {nullptr, nullptr, 1.0e6f, dcDamageMessage::kImpact, dcDamageMessage::kCauseWorld};
    const dcVector3 at = wreck->GetPosition();
    ASSERT_TRUE(dcSendDamage(wreck, blow));
    ASSERT_EQ(wreck->health, 0.0f);
    ASSERT_EQ(dcExplosion::Active().size(), 1u);
    dcExplosion* e = dcExplosion::Active()[0];
    EXPECT_EQ(e->GetOwnerGeometry(), wreck->GetChassisGeometry());
    const dcVector3 p = e->GetPosition();
    EXPECT_TRUE(p.x == at.x && p.y == at.y && p.z == at.z);
    EXPECT_FLOAT_EQ(e->GetStartRadius(), 5.0f);
    EXPECT_FLOAT_EQ(e->GetEndRadius(), 200.0f);
    EXPECT_FLOAT_EQ(e->GetGrowth(), 50000.0f);
    EXPECT_FLOAT_EQ(e->GetDamageFactor(), 1.0f);
    EXPECT_TRUE(e->IsTouching());
    // The demo's explosion sounds, one of them heard at the wreck.
    ASSERT_EQ(audio->heard.size(), 1u);
    const gametest::HeardAudio::Heard& heard = audio->heard[0];
    EXPECT_TRUE(heard.name == "EXPLOSION1.WAV" || heard.name == "EXPLOSION2.WAV") << heard.name;
    EXPECT_TRUE(heard.position.x == at.x && heard.position.y == at.y && heard.position.z == at.z);
    EXPECT_EQ(dcDebris::LiveCount(), 1) << "and a shower of the demo's pieces";

    // Within about 0.8 s it has reached the car beside it, pushed it away
    // and damaged it, and ended.
    const dcVector3 before = beside->GetPosition();
    Run(61);
    EXPECT_TRUE(dcExplosion::Active().empty());
    EXPECT_LT(beside->health, beside->maxHealth);
    const dcVector3 away = beside->GetPosition() - before;
    const dcVector3 out = before - at;
    EXPECT_GT(away.x * out.x + away.z * out.z, 0.0f) << "pushed away from the wreck";
}

} // namespace
