// The car, driver and remover nodes on the stand-in cars and drivers in a
// game layer's scene: what the makers answer, who drives which car, where a
// car placed on the road ends up, and what happens without car types or when
// an answer names something that is no car.
#include "engine/core/dcScene.h"
#include "game/modes/dcGameScript.h"
#include "game/script/dcActionTriggers.h"
#include "game/script/dcPointTriggers.h"
#include "game/script/dcScriptHooks.h"
#include "game/vehicles/dcCar.h"
#include "game/vehicles/dcCarType.h"
#include "game/vehicles/dcAIDriver.h"
#include "game/vehicles/dcDriver.h"
#include "game/layer/dcEntityCamera.h"
#include "game/world/dcNodeGraph.h"
#include "game/layer/dcPlayer.h"
#include "tests/game/GameTestKit.h"
#include "tests/game/script/ScriptTestKit.h"
#include "tools/fixtures/LogCapture.h"

#include <gtest/gtest.h>

namespace {

using scripttest::Answerer;
using scripttest::FireLog;
using scripttest::Mortal;
using scripttest::Probe;

class TestGame : public dcGameMode {
    DC_DECLARE_ENTITY(TestGame);
};

DC_DEFINE_ENTITY(TestGame, dcEntity)

class VehicleActions : public gametest::GameTest {
protected:
    void SetUp() override
    {
        GameTest::SetUp();
        dcInstallScriptHooks();
        dcPlayerCarTypes().clear();
        dcPlayerCarTypes().push_back(dcCarType::Make(gametest::S("Cab")));
        game->SetCamera(&gameCamera);
        game->SetGame(&mode);
    }
    void TearDown() override
    {
        scripttest::DeleteAll(Scene());
        dcPlayerCarTypes().clear();
        dcGetRoadGraph().Nodes().clear();
        game->SetGame(nullptr);
        game->SetCamera(nullptr);
        GameTest::TearDown();
    }

    template <typename T>
    T* Add(T* e)
    {
        return scripttest::AddTo(Scene(), e);
    }
    static void Fire(dcEntity* e, int32_t sender = 0) { scripttest::FireNode(e, sender); }
    static std::vector<int32_t> Answer(dcEntity* e)
    {
        std::vector<int32_t> ids = {-1};
        e->HandleMessage(dcMsgGetTriggerTarget, &ids, 1, 0);
        return ids;
    }
    dcCar* Car(int32_t id) { return dynamic_cast<dcCar*>(Scene()->Find(id)); }
    dcEntity* DriverOf(int32_t id) { return dcGetScriptHooks().carDriver(Scene()->Find(id)); }
    int32_t Count(int32_t classId)
    {
        int32_t n = 0;
        for (const auto& [id, e] : Scene()->Entities())
            n += e->GetClassId() == classId ? 1 : 0;
        return n;
    }

    dcEntityCamera gameCamera;
    TestGame mode;
};

TEST_F(VehicleActions, ACarMakerAnswersItsCarsNewestLastAndADriverMakerFiredByItDrivesTheNewest)
{
    auto* carMaker = Add(new dcCreateCar);
    auto* driverMaker = Add(new dcCreateAIDriver);
    carMaker->carType = gametest::S("cab");
    carMaker->position = {10.0f, 5.0f, 0.0f};
    carMaker->velocity = {0.0f, 0.0f, 100.0f};
    carMaker->targets = {driverMaker->GetInstanceId()};

    Fire(carMaker);
    Fire(carMaker);
    const std::vector<int32_t> cars = Answer(carMaker);
    ASSERT_EQ(cars.size(), 2u);
    EXPECT_LT(cars[0], cars[1]);
    for (int32_t id : cars) {
        dcCar* car = Car(id);
        ASSERT_TRUE(car);
        EXPECT_EQ(car->GetCarType(), dcPlayerCarTypes()[0].get());
        // The velocity in the car's axes, scaled by -0.36.
        EXPECT_NEAR(car->GetLinearVelocity().z, -36.0f, 1e-3f);
    }
    // Each firing's driver went into the car just made.
    auto* first = dynamic_cast<dcAIDriver*>(DriverOf(cars[0]));
    auto* second = dynamic_cast<dcAIDriver*>(DriverOf(cars[1]));
    ASSERT_TRUE(first && second);
    EXPECT_NE(first, second);
    EXPECT_EQ(second->GetCar(), Car(cars[1]));
    EXPECT_EQ(second->mode, 0);
    EXPECT_EQ(second->GetPlayer()->GetCarId(), cars[1]);
    EXPECT_EQ(Answer(driverMaker), cars);

    // The maker's end takes the drivers with it, each driver the player it
    // made and each player its car: a script reload leaves no car behind.
    uint8_t byte = 0;
    carMaker->HandleMessage(dcMsgTriggerDestroy, &byte, 1, 0);
    Scene()->FlushDeletions();
    Scene()->FlushDeletions();
    EXPECT_EQ(Count(dcAIDriver::s_classInfo.id), 0);
    EXPECT_EQ(Count(dcPlayer::s_classInfo.id), 0);
    EXPECT_EQ(Car(cars[0]), nullptr);
    EXPECT_EQ(Car(cars[1]), nullptr);
}

TEST_F(VehicleActions, ADriverMakerAimedAtADrivenCarReplacesItsDriver)
{
    auto* carMaker = Add(new dcCreateCar);
    Fire(carMaker);
    const int32_t car = Answer(carMaker).back();
    auto* driverMaker = Add(new dcCreateAIDriver);
    driverMaker->carSource = carMaker->GetInstanceId();
    Fire(driverMaker);
    dcEntity* old = DriverOf(car);
    ASSERT_TRUE(old);
    const int32_t oldId = old->GetInstanceId();
    Fire(driverMaker);
    dcEntity* now = DriverOf(car);
    ASSERT_TRUE(now);
    EXPECT_NE(now->GetInstanceId(), oldId);
    EXPECT_EQ(Scene()->Find(oldId), nullptr) << "the old driver is gone";
    Scene()->FlushDeletions();
    EXPECT_EQ(Count(dcAIDriver::s_classInfo.id), 1);
    EXPECT_EQ(Count(dcPlayer::s_classInfo.id), 1);

    // The driver remover that releases leaves the car in the scene without
    // a driver.
    auto* remover = Add(new dcDestroyAIDriver);
    remover->releaseFromCar = true;
    remover->targets = {carMaker->GetInstanceId()};
    Fire(remover);
    EXPECT_EQ(DriverOf(car), nullptr);
    EXPECT_EQ(Car(car)->driver, nullptr);
    EXPECT_TRUE(Car(car));
    // Once the driver and its player are gone, the released car is still there.
    Scene()->FlushDeletions();
    Scene()->FlushDeletions();
    EXPECT_EQ(Count(dcAIDriver::s_classInfo.id), 0);
    EXPECT_TRUE(Car(car)) << "a released car stays when its driver's player goes";
}

// The last id of an answer is checked to be a car before a driver is put in
// or taken out.
TEST_F(VehicleActions, AnAnswerThatNamesNoCarGetsNoDriver)
{
    fixtures::LogCapture log(1);
    FireLog fired;
    auto* figure = Add(new Mortal);
    auto* source = Add(new Answerer({figure->GetInstanceId()}));
    auto* probe = Add(new Probe(&fired, "P"));
    auto* driverMaker = Add(new dcCreateAIDriver);
    driverMaker->carSource = source->GetInstanceId();
    driverMaker->targets = {probe->GetInstanceId()};
    Fire(driverMaker);
    EXPECT_EQ(Count(dcAIDriver::s_classInfo.id), 0);
    EXPECT_EQ(fired.Names(), "P") << "it still fires";
    auto* remover = Add(new dcDestroyAIDriver);
    remover->targets = {source->GetInstanceId()};
    Fire(remover);
    EXPECT_TRUE(Scene()->Find(figure->GetInstanceId()));
    EXPECT_GE(log.Lines().size(), 2u);
}

// The removers ask all their targets into one growing array: an id answered
// early is not gone over again for every later target (which made a long
// target list quadratic), so a figure answered among cars is reported once.
TEST_F(VehicleActions, ARemoverDealsWithEachAnsweredIdOnce)
{
    auto* figure = Add(new Mortal);
    std::vector<int32_t> points;
    for (int32_t i = 0; i < 3; ++i)
        points.push_back(Add(new dcTriggerTarget)->GetInstanceId());
    auto* carMaker = Add(new dcCreateCar);
    auto* driverMaker = Add(new dcCreateAIDriver);
    carMaker->targets = {driverMaker->GetInstanceId()};
    Fire(carMaker);
    const int32_t car = Answer(carMaker).back();
    ASSERT_NE(DriverOf(car), nullptr);

    fixtures::LogCapture log(1);
    auto* remover = Add(new dcDestroyAIDriver);
    auto* figureSource = Add(new Answerer({figure->GetInstanceId(), car}));
    // The points answer by appending themselves; the source replaces the
    // array with the figure and the car.
    remover->targets = {points[0], figureSource->GetInstanceId(), points[1], points[2]};
    Fire(remover);
    EXPECT_EQ(DriverOf(car), nullptr);
    // One line for each id that is no car: the three points and the figure.
    EXPECT_EQ(log.Lines().size(), 4u);
    for (const std::string& line : log.Lines())
        EXPECT_NE(line.find("not a car; its driver is left alone"), std::string::npos) << line;

    // The entity remover ends each answered id once and all of them.
    auto* ender = Add(new dcDestroyEntity);
    ender->targets = {points[0], figureSource->GetInstanceId(), points[1], points[2], points[0]};
    Fire(ender);
    for (int32_t id : {points[0], points[1], points[2], figure->GetInstanceId(), car})
        EXPECT_EQ(Scene()->Find(id), nullptr) << id;
}

// With no player car types the maker makes nothing, says so and fires
// nothing; no type is picked at random from an empty list.
TEST_F(VehicleActions, WithoutPlayerCarTypesTheCarMakerMakesNothing)
{
    dcPlayerCarTypes().clear();
    fixtures::LogCapture log(1);
    FireLog fired;
    auto* probe = Add(new Probe(&fired, "P"));
    auto* carMaker = Add(new dcCreateCar);
    carMaker->targets = {probe->GetInstanceId()};
    Fire(carMaker);
    EXPECT_TRUE(carMaker->madeCars.empty());
    EXPECT_TRUE(fired.fired.empty());
    EXPECT_TRUE(log.Contains("No player car types; no car  is made")) << (log.Lines().empty() ? "" : log.Lines()[0]);
}

TEST_F(VehicleActions, PlaceOnRoadTakesARoadNodeWithinAThousandUnitsOrTheOrigin)
{
    const struct {
        dcVector3 node;
        dcVector3 expected;
    } cases[] = {
        {{300.0f, 0.0f, 400.0f}, {300.0f, 10.0f, 400.0f}},
        {{900.0f, 0.0f, 500.0f}, {0.0f, 10.0f, 0.0f}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.node.x);
        dcGetRoadGraph().Nodes().assign(1, dcGraphNode());
        dcGetRoadGraph().Nodes()[0].position = c.node;
        gameCamera.SetPosition({0.0f, 50.0f, 0.0f});
        auto* carMaker = Add(new dcCreateCar);
        carMaker->position = {-500.0f, 3.0f, -500.0f};
        auto* driverMaker = Add(new dcCreateAIDriver);
        driverMaker->placeOnRoad = true;
        carMaker->targets = {driverMaker->GetInstanceId()};
        Fire(carMaker);
        dcVector3 at;
        Car(Answer(carMaker).back())->GetPosition(at);
        EXPECT_NEAR(at.x, c.expected.x, 1e-3f);
        EXPECT_NEAR(at.y, c.expected.y, 1e-3f);
        EXPECT_NEAR(at.z, c.expected.z, 1e-3f);
    }
}

TEST_F(VehicleActions, AHumanDriverMakerFiredByACarMakerMakesTheLocalPlayersCar)
{
    auto* carMaker = Add(new dcCreateCar);
    auto* human = Add(new dcCreateHumanDriver);
    carMaker->targets = {human->GetInstanceId()};
    Fire(carMaker);
    const int32_t car = Answer(carMaker).back();
    ASSERT_TRUE(mode.localPlayer);
    EXPECT_EQ(mode.localPlayer->GetCarId(), car);
    EXPECT_EQ(mode.localPlayer->GetCharacterId(), 0);
    EXPECT_EQ(mode.localPlayer->inCar, 1);
    EXPECT_TRUE(dynamic_cast<dcHumanDriver*>(DriverOf(car)));
    EXPECT_EQ(gameCamera.followId, mode.localPlayer->GetInstanceId());
    std::vector<int32_t> ids;
    human->HandleMessage(dcMsgGetTriggerTarget, &ids, 1, 0);
    EXPECT_EQ(ids, std::vector<int32_t>{mode.localPlayer->GetInstanceId()});

    // The entity remover ends whatever the maker answers.
    auto* remover = Add(new dcDestroyEntity);
    remover->targets = {carMaker->GetInstanceId()};
    Fire(remover);
    EXPECT_EQ(Scene()->Find(car), nullptr);
    // A player that goes is no longer the game's.
    Scene()->DestroyById(mode.localPlayer->GetInstanceId());
    Scene()->FlushDeletions();
    EXPECT_EQ(mode.localPlayer, nullptr);
}

} // namespace
