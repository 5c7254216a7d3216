// The speed camera: which passing cars it fines and when, and the white
// flash it draws in pass 30.
#include "engine/core/dcEngineMessages.h"
#include "engine/render/dcSpriteBatch.h"
#include "game/layer/dcCameraSlot.h"
#include "game/world/dcFlitsPaal.h"
#include "game/layer/dcPlayer.h"
#include "game/world/dcWorldCar.h"
#include "tests/game/GameTestKit.h"
#include "tests/game/SpriteKit.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// Position, velocity and cash are plain fields served through the dcWorldCar interface, so a test
// sets them directly and reads the fine back from cash.
class Car : public dcEntity, public dcWorldCar {
    DC_DECLARE_ENTITY(Car);

public:
    dcEntity* GetEntity() override { return this; }
    dcVector3& GetPosition(dcVector3& out) const override { return out = position; }
    void MoveTo(const dcVector3& p) override { position = p; }
    dcVector3 GetLinearVelocity() const override { return velocity; }
    // Returns the field itself, so an amount taken through the interface shows up in cash.
    int32_t& Cash() override { return cash; }
    void FillBoost() override {}
    dcString GetCarTypeName() const override { return dcString::FromChars("Cab"); }
    dcCameraSlot* GetCameraSlot(int32_t) override { return nullptr; }

    dcVector3 position = {0.0f, 0.0f, 0.0f};
    dcVector3 velocity = {0.0f, 0.0f, 0.0f};
    int32_t cash = 1000;
};
DC_DEFINE_ENTITY(Car, dcEntity)

// The timed fare mission, as the camera knows it: by its class id.
class FareMission : public dcGameMode {
    DC_DECLARE_ENTITY(FareMission);
};
// Registered under the name "dcVurnGame" instead of its C++ name, which is what makes the camera
// take it for the fare mission. Cruising keeps its own name and is ignored.
DC_DEFINE_ENTITY_AS(FareMission, dcEntity, "dcVurnGame")

class Cruising : public dcGameMode {
    DC_DECLARE_ENTITY(Cruising);
};
DC_DEFINE_ENTITY(Cruising, dcEntity)

class SpeedCamera : public gametest::GameTest {
protected:
    void SetUp() override
    {
        GameTest::SetUp();
        World().SetWorldBox({{0, 0, 0}, {1000, 100, 1000}});
        World().CreateDynamicSpace();
        // The prop stands at the origin, so the distance passed to Drive is also the car's
        // distance from the camera.
        prop = std::make_unique<dcDynamicObject>();
        prop->Place({0.0f, 0.0f, 0.0f}, dcQuaternionIdentity);
        game->SetGame(&mission);
    }
    void TearDown() override
    {
        // The game holds raw pointers to the mission and the players, and the scene to the cars.
        // All are taken out before the fixture's members are destroyed, and before the base class
        // tears down the game.
        game->SetGame(nullptr);
        game->Players().clear();
        for (auto& car : cars)
            Scene()->Remove(car.get());
        prop.reset();
        GameTest::TearDown();
    }

    // A player driving a car at the distance along X, at the speed along Z.
    Car* Drive(float distance, float speed, int32_t cash = 1000)
    {
        // The vector owns the cars through pointers, so the returned Car* stays valid when a later
        // call makes the vector grow.
        cars.push_back(std::make_unique<Car>());
        Car* car = cars.back().get();
        car->position = {distance, 0.0f, 0.0f};
        car->velocity = {0.0f, 0.0f, speed};
        car->cash = cash;
        Scene()->Add(car);
        players.push_back(std::make_unique<dcPlayer>());
        // The player refers to its car by instance id, not by pointer.
        players.back()->SetCarId(car->GetInstanceId());
        game->Players().push_back(players.back().get());
        return car;
    }

    void Step(dcFlitsPaal& camera, float dt) { camera.HandleMessage(dcMsgUpdate, &dt, 4, 0); }

    std::unique_ptr<dcDynamicObject> prop;
    FareMission mission;
    std::vector<std::unique_ptr<Car>> cars;
    std::vector<std::unique_ptr<dcPlayer>> players;
};

TEST_F(SpeedCamera, FinesFastCarsWithinReachOnlyInAFareMission)
{
    const struct {
        const char* what;
        // The reach is exclusive: 99.9 is fined and exactly 100 is not.
        float distance;
        // The limit is inclusive: 250 is fined and 249.9 is not.
        float speed;
        int32_t cash;
        bool fareMission;
        // The fine is 50 but never takes cash below zero, so a player with 30 ends at 0.
        int32_t left;
    } cases[] = {
        {"fast and near", 99.9f, 300.0f, 1000, true, 950},
        {"at exactly 250", 50.0f, 250.0f, 1000, true, 950},
        {"just below 250", 50.0f, 249.9f, 1000, true, 1000},
        {"at exactly 100 units", 100.0f, 400.0f, 1000, true, 1000},
        {"30 cash", 10.0f, 400.0f, 30, true, 0},
        {"cruising", 10.0f, 400.0f, 1000, false, 1000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Cruising cruising;
        game->SetGame(c.fareMission ? static_cast<dcGameMode*>(&mission) : &cruising);
        // A new camera for each case starts with no flash, so a fine in one case can't block the
        // next.
        dcFlitsPaal camera(prop.get());
        Car* car = Drive(c.distance, c.speed, c.cash);
        Step(camera, 0.01f);
        EXPECT_EQ(car->cash, c.left);
        // The flash is exactly 1 after the update that fines: it does not begin to fade until the
        // next one.
        EXPECT_FLOAT_EQ(camera.flash, c.left != c.cash ? 1.0f : 0.0f);
        // The car of this case stays in the scene, but without its player it is not fined again in
        // the next case.
        game->Players().clear();
        // cruising dies at the end of the iteration, so the game must not keep its pointer.
        game->SetGame(&mission);
    }
}

TEST_F(SpeedCamera, OneFlashCatchesEveryCarOfItsUpdateThenNoneUntilItHasFaded)
{
    dcFlitsPaal camera(prop.get());
    Car* first = Drive(20.0f, 300.0f);
    // On the other side of the prop, where a test of the signed x alone would go wrong.
    Car* second = Drive(-30.0f, 280.0f);
    Step(camera, 0.01f);
    EXPECT_EQ(first->cash, 950);
    EXPECT_EQ(second->cash, 950);
    EXPECT_FLOAT_EQ(camera.flash, 1.0f);

    Car* third = Drive(10.0f, 500.0f);
    Step(camera, 1.0f);
    EXPECT_EQ(third->cash, 1000) << "still flashing";
    // The flash fades by 0.25 a second, so it takes four seconds to reach 0.
    EXPECT_FLOAT_EQ(camera.flash, 0.75f);
    for (int32_t i = 0; i < 3; ++i)
        Step(camera, 1.0f);
    EXPECT_FLOAT_EQ(camera.flash, 0.0f);
    // The update that brings the flash to 0 does not fine yet; the next one does.
    EXPECT_EQ(third->cash, 1000);
    Step(camera, 0.01f);
    EXPECT_EQ(third->cash, 950) << "the flash has faded";
    // A car still fast and near is fined again by each new flash: 1000, 950, 900.
    EXPECT_EQ(first->cash, 900);

    // A player without a car is passed over.
    players.push_back(std::make_unique<dcPlayer>());
    // Put at the front, so the camera has to get past it to reach the cars behind.
    game->Players().insert(game->Players().begin(), players.back().get());
    camera.flash = 0.0f;
    Step(camera, 0.01f);
    EXPECT_EQ(third->cash, 900);
}

// The engine's batcher draws the flash.
class SpeedCameraOnDevice : public gametest::SpriteGameTest {};

TEST_F(SpeedCameraOnDevice, FlashesWhiteInPassThirty)
{
    dcDynamicObject prop;
    dcFlitsPaal flits(&prop);
    const struct {
        // Brightness drops far faster than the flash value: 1.0 gives 127, while 0.9 leaves only
        // 9.
        float flash;
        int32_t pass;
        uint32_t grey;
    } cases[] = {{1.0f, 30, 0x7F}, {1.0f, 29, 0}, {0.0f, 30, 0}, {0.9f, 30, 9}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.flash << " in pass " << c.pass);
        flits.flash = c.flash;
        BeginFrame();
        dcRenderParams params = {&camera, c.pass, dcPassBit(c.pass)};
        flits.HandleMessage(dcMsgRender, &params, sizeof(params), 0);
        const std::vector<uint32_t> shot = EndFrame();
        ASSERT_EQ(shot.size(), static_cast<size_t>(kSize * kSize));
        // Two opposite corners and the centre, to show that the flash covers the whole picture.
        for (uint32_t pixel : {shot[0], shot[kSize * kSize / 2 + kSize / 2], shot.back()}) {
            // A tolerance of 2 levels leaves room for rounding in the blend.
            EXPECT_NEAR(static_cast<int32_t>(pixel & 0xFF), static_cast<int32_t>(c.grey), 2);
            EXPECT_EQ(pixel & 0xFF, (pixel >> 16) & 0xFF) << "white, not coloured";
        }
    }
}

} // namespace
