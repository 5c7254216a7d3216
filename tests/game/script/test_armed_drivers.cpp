// A computer driver's maker whose text names a weapon arms the car it
// drives, through the hooks the game installs before a script loads: the six
// names in any case each give their weapon with one log line, other text
// gives nothing and says nothing, a client's maker arms nothing (its car
// learns the host's weapon from the host's record), and the demo's "AI"
// script in the demo city gives one car rockets and the other the chain
// gun, and both fire at each other.
#include "engine/core/dcScene.h"
#include "game/modes/dcGame.h"
#include "game/modes/dcGameScript.h"
#include "game/script/dcActionTriggers.h"
#include "game/script/dcScriptHooks.h"
#include "game/script/dcScriptMessages.h"
#include "game/vehicles/dcAIDriver.h"
#include "game/weapons/dcCarMiniGun.h"
#include "game/weapons/dcCarRocket.h"
#include "game/weapons/dcRocketProjectile.h"
#include "tests/game/GameTestKit.h"
#include "tests/game/script/ScriptTestKit.h"
#include "tests/game/weapons/WeaponKit.h"
#include "tools/fixtures/LogCapture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using gametest::S;

class ArmedDrivers : public gametest::WeaponCityTest {
protected:
    void SetUp() override
    {
        WeaponCityTest::SetUp();
        if (HasFatalFailure())
            return;
        game->SetGame(&mode);
        dcAddLoadScriptCommand(*game);
        dcInstallScriptHooks();
    }
    void TearDown() override
    {
        dcRocketProjectile::ReleaseAll();
        if (game) {
            // The nodes go, the car makers taking their cars' drivers,
            // players and cars; cars left without a driver go by hand.
            uint8_t byte = 0;
            Scene()->Broadcast(dcMsgTriggerDestroy, &byte, 1, 0);
            Scene()->FlushDeletions();
            std::vector<int32_t> left;
            for (const auto& [id, e] : Scene()->Entities())
                if (dynamic_cast<dcCar*>(e))
                    left.push_back(id);
            for (int32_t id : left)
                Scene()->DestroyById(id);
            Scene()->FlushDeletions();
            Scene()->FlushDeletions();
            game->SetGame(nullptr);
        }
        WeaponCityTest::TearDown();
    }

    // A car maker for a demo car at the place, firing a driver maker with
    // the text; both in the scene.
    dcCreateAIDriver* Makers(dcScene* scene, const dcVector3& at, const char* text, dcCreateCar** carMaker)
    {
        auto* driverMaker = scripttest::AddTo(scene, new dcCreateAIDriver);
        driverMaker->keptText = S(text);
        auto* maker = scripttest::AddTo(scene, new dcCreateCar);
        maker->carType = S("Demo");
        maker->position = at;
        maker->targets = {driverMaker->GetInstanceId()};
        *carMaker = maker;
        return driverMaker;
    }
    dcCar* Made(dcEntity* maker)
    {
        std::vector<int32_t> ids;
        maker->HandleMessage(dcMsgGetTriggerTarget, &ids, 1, 0);
        return ids.empty() ? nullptr : dynamic_cast<dcCar*>(Scene()->Find(ids.back()));
    }
    static std::vector<std::string> Carrying(const fixtures::LogCapture& log)
    {
        std::vector<std::string> out;
        for (const std::string& line : log.Lines())
            if (line.find("carries") != std::string::npos)
                out.push_back(line);
        return out;
    }

    dcGame mode;
};

TEST_F(ArmedDrivers, TheDriverMakersTextArmsTheDrivenCarWithTheWeaponItNamesInAnyCase)
{
    const struct {
        const char* text;
        int32_t code; // -1: no weapon
        const char* name;
    } cases[] = {
        {"Flamer", dcCarWeapon::kFlamer, "Flamer"},
        {"grenade", dcCarWeapon::kGrenade, "Grenade"},
        {"MINIGUN", dcCarWeapon::kMiniGun, "MiniGun"},
        {"mIsSiLe", dcCarWeapon::kMissile, "Missile"},
        {"Rocket", dcCarWeapon::kRocket, "Rocket"},
        {"airStrike", dcCarWeapon::kAirStrike, "AirStrike"},
        {"", -1, nullptr},
        {"Rockets", -1, nullptr},
        {"Mini Gun", -1, nullptr},
        {"Chase the red car", -1, nullptr},
    };
    float x = 0.0f;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        dcCreateCar* carMaker = nullptr;
        dcCreateAIDriver* driverMaker = Makers(Scene(), Road(0) + dcVector3{x, 5.0f, 0.0f}, c.text, &carMaker);
        x += 40.0f;
        fixtures::LogCapture info(3);
        scripttest::FireNode(carMaker);
        dcCar* car = Made(driverMaker);
        ASSERT_NE(car, nullptr);
        ASSERT_TRUE(dynamic_cast<dcAIDriver*>(car->driver)) << "driven by the computer";
        if (c.code < 0) {
            EXPECT_EQ(car->weapon, nullptr);
            EXPECT_TRUE(Carrying(info).empty());
            continue;
        }
        ASSERT_NE(car->weapon, nullptr);
        EXPECT_EQ(car->weapon->GetTypeCode(), c.code);
        EXPECT_EQ(car->weapon->GetCar(), car);
        EXPECT_EQ(car->weapon->GetScene(), Scene()) << "registered for its records";
        EXPECT_EQ(Carrying(info),
                  std::vector<std::string>{"Car " + std::to_string(car->GetInstanceId()) + " carries the " + c.name});
    }
}

TEST_F(ArmedDrivers, AClientsDriverMakerArmsNothingAndItsCarLearnsTheHostsWeaponFromItsRecord)
{
    gametest::NetKit net;
    ASSERT_TRUE(net.Start(*game));
    dcCar_S* hostCar = MakeCar({0.0f, 400.0f, 0.0f});
    hostCar->SetFrozen(true);
    auto* clientCar = new dcCar_C(demo);
    ASSERT_TRUE(net.client.Insert(clientCar, hostCar->GetInstanceId()));
    clientCar->AddToScene(&net.clientPhysics);
    clientCar->MoveTo(hostCar->GetPosition());
    clientCar->SetFrozen(true);

    // The client's maker: a driver, but no weapon and nothing sent.
    auto* source = scripttest::AddTo<dcEntity>(&net.client, new scripttest::Answerer({clientCar->GetInstanceId()}));
    auto* clientMaker = scripttest::AddTo(&net.client, new dcCreateAIDriver);
    clientMaker->carSource = source->GetInstanceId();
    clientMaker->keptText = S("Rocket");
    fixtures::LogCapture info(3);
    scripttest::FireNode(clientMaker);
    auto* clientDriver = dynamic_cast<dcAIDriver*>(clientCar->driver);
    ASSERT_NE(clientDriver, nullptr);
    EXPECT_EQ(clientCar->weapon, nullptr);
    EXPECT_TRUE(Carrying(info).empty());
    nettest::PumpIdle([&] { net.Pump(); });
    EXPECT_EQ(hostCar->weapon, nullptr);
    EXPECT_EQ(clientCar->weapon, nullptr);

    // The host's maker for the host's car: the client's mirror gets the
    // launcher through the host's weapon record.
    auto* hostSource = scripttest::AddTo<dcEntity>(Scene(), new scripttest::Answerer({hostCar->GetInstanceId()}));
    auto* hostMaker = scripttest::AddTo(Scene(), new dcCreateAIDriver);
    hostMaker->carSource = hostSource->GetInstanceId();
    hostMaker->keptText = S("rocket");
    scripttest::FireNode(hostMaker);
    ASSERT_NE(hostCar->weapon, nullptr);
    EXPECT_EQ(hostCar->weapon->GetTypeCode(), dcCarWeapon::kRocket);
    EXPECT_TRUE(net.PumpUntil([&] { return clientCar->weapon != nullptr; }));
    if (clientCar->weapon) {
        EXPECT_EQ(clientCar->weapon->GetTypeCode(), dcCarWeapon::kRocket);
    }
    EXPECT_EQ(Carrying(info).size(), 1u) << "the host's line only";

    // The client's driver, released from the mirror so that its player
    // does not take the car, goes with its player; then the client's nodes
    // and the mirror (its weapon is the pool's).
    clientDriver->AssignCar(nullptr);
    clientDriver->Destroy();
    clientMaker->Destroy();
    source->Destroy();
    net.client.FlushDeletions();
    net.client.FlushDeletions();
    delete clientCar;
    net.Stop();
}

TEST_F(ArmedDrivers, TheDemoAIScriptGivesOneCarRocketsAndTheOtherTheChainGunAndBothFire)
{
    fixtures::LogCapture info(3);
    ASSERT_TRUE(game->ExecuteCommand(S("LOADSCRIPT"), S("AI")));
    dcCar* west = nullptr;
    dcCar* east = nullptr;
    for (const auto& [id, e] : Scene()->Entities())
        if (auto* car = dynamic_cast<dcCar*>(e); car && dynamic_cast<dcAIDriver*>(car->driver))
            (car->GetPosition().x < 0.0f ? west : east) = car;
    ASSERT_TRUE(west && east);
    auto* launcher = dynamic_cast<dcCarRocket*>(west->weapon);
    auto* gun = dynamic_cast<dcCarMiniGun*>(east->weapon);
    ASSERT_NE(launcher, nullptr) << "the west car's rockets";
    ASSERT_NE(gun, nullptr) << "the east car's chain gun";
    EXPECT_EQ(Carrying(info).size(), 2u);

    // Frames of 20 ms until each has fired at the other, up to a simulated
    // minute.
    const int32_t rockets = launcher->RocketsLeft();
    gametest::EngineFrames frames;
    int32_t frame = 0;
    for (; frame < 3000; ++frame) {
        if (launcher->RocketsLeft() < rockets && gun->bulletsFired > 0)
            break;
        frames.Frame(20);
        World().Update(&camera, 0.02f);
    }
    EXPECT_LT(launcher->RocketsLeft(), rockets) << "the west car fired no rocket in " << frame * 20 << " ms";
    EXPECT_GT(gun->bulletsFired, 0) << "the east car fired no bullet in " << frame * 20 << " ms";
    EXPECT_EQ(west->weapon, launcher);
    EXPECT_EQ(east->weapon, gun);
}

} // namespace
