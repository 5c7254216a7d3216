// The homing weapons' sights on the headless device, by their pixels: the
// crosshair 1000 units ahead of the car, turned to the cross-lock while the
// ray touches something, the lock on the locked target, the off-lock held
// to the screen's edge for a target off it, and nothing for one behind the
// camera; none for a car whose driver has no camera. The driving HUD's
// ammunition gauge and the weapon's icon.
#include "engine/physics/dcPhysicsShapes.h"
#include "game/weapons/dcCarAirStrike.h"
#include "game/weapons/dcCarRocket.h"
#include "game/weapons/dcWeaponGive.h"
#include "game/layer/dcEntityCamera.h"
#include "tests/game/SpriteKit.h"
#include "tests/game/vehicles/DriverKit.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using gametest::S;

class WeaponSights : public gametest::SpriteGameTest {
protected:
    void SetUp() override
    {
        SpriteGameTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        saved = dcGetCarServices();
        dcInstallCarWeapons();
        type = dcCarType::Make(S("Cab"));
        ASSERT_TRUE(drivertest::SeatHumanDriver(Scene(), type.get(), &gameCamera, seat));
        seat.car->MoveTo({0.0f, 0.0f, 0.0f});
        strike = dcGiveAirStrike(seat.car);
        ASSERT_NE(strike, nullptr);
    }
    void TearDown() override
    {
        if (seat.driver && Scene()) {
            Scene()->DestroyById(seat.driver->GetInstanceId());
            Scene()->FlushDeletions();
            Scene()->FlushDeletions();
        }
        dcShutdownCarWeapons();
        dcGetCarServices() = saved;
        SpriteGameTest::TearDown();
    }
    // A geometry standing at the point, with no entity.
    dcPhysicsGeom* At(const dcVector3& p)
    {
        targets.push_back(std::make_unique<dcPhysicsBox>(dcVector3{1.0f, 1.0f, 1.0f}));
        targets.back()->SetPosition(p);
        return targets.back().get();
    }
    std::vector<uint32_t> Shoot()
    {
        BeginFrame();
        strike->Render(&camera, dcWeaponLock::kSightPass);
        return EndFrame();
    }
    static uint32_t Channel(uint32_t argb, int32_t shift) { return (argb >> shift) & 0xFF; }

    dcCarServices saved;
    dcEntityCamera gameCamera;
    std::unique_ptr<dcCarType> type;
    drivertest::Seat seat;
    dcCarAirStrike* strike = nullptr;
    std::vector<std::unique_ptr<dcPhysicsBox>> targets;
};

TEST_F(WeaponSights, EachSightIsDrawnWhereItBelongs)
{
    enum Colour { kWhite, kRed, kGreen, kYellow };
    struct Case {
        const char* name;
        bool inRay;
        bool locked;
        dcVector3 target;
        dcWeaponLock::Sight sight;
        float x, y;         // the sight's centre
        int32_t px, py;     // a pixel of its picture
        Colour colour;
    };
    // The camera is at (0, 0, 10) looking down -Z on a 64 x 64 screen (world
    // -X to the right); the car stands at the origin facing -Z. The pictures are 32 x 32: the
    // crosshair's arms run along row 15, the lock's corners fill (1, 1), the
    // off-lock's diamond passes (3, 15).
    const Case cases[] = {
        {"crosshair", false, false, {}, dcWeaponLock::kCrosshair, 32, 32, 32 - 16 + 24, 32 - 16 + 15, kWhite},
        {"cross-lock", true, false, {}, dcWeaponLock::kCrossLock, 32, 32, 32 - 16 + 24, 32 - 16 + 15, kRed},
        {"lock", false, true, {0.0f, 0.0f, -20.0f}, dcWeaponLock::kLock, 32, 32, 32 - 16 + 1, 32 - 16 + 1, kGreen},
        {"off-lock", false, true, {-200.0f, 0.0f, -20.0f}, dcWeaponLock::kOffLock, 64, 32, 64 - 16 + 3, 32 - 16 + 15,
         kYellow},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        strike->Lock().Attach(seat.car);
        if (c.inRay) {
            strike->Lock().Ray().current = dcWeaponTarget::Of(At({5.0f, 0.0f, -50.0f}));
            strike->Lock().Ray().sinceTouch = 0.0f;
        }
        if (c.locked)
            strike->Lock().SetLocked(At(c.target));
        const std::vector<uint32_t> pixels = Shoot();
        EXPECT_EQ(strike->Lock().LastSight(), c.sight);
        EXPECT_NEAR(strike->Lock().LastSightAt().x, c.x, 0.5f);
        EXPECT_NEAR(strike->Lock().LastSightAt().y, c.y, 0.5f);
        const uint32_t p = pixels[static_cast<size_t>(c.py * kSize + c.px)];
        const uint32_t r = Channel(p, 16), g = Channel(p, 8), b = Channel(p, 0);
        switch (c.colour) {
        case kWhite:
            EXPECT_TRUE(r > 200 && g > 200 && b > 200) << std::hex << p;
            break;
        case kRed:
            EXPECT_TRUE(r > 200 && g < 100 && b < 100) << std::hex << p;
            break;
        case kGreen:
            EXPECT_TRUE(r < 100 && g > 200 && b < 100) << std::hex << p;
            break;
        case kYellow:
            EXPECT_TRUE(r > 200 && g > 180 && b < 100) << std::hex << p;
            break;
        }
        // Away from the sight the screen stays black.
        EXPECT_EQ(pixels[static_cast<size_t>(2 * kSize + (c.x > 40 ? 2 : 60))] & 0xFFFFFF, 0u);
    }
}

TEST_F(WeaponSights, NothingForATargetBehindTheCameraOrADriverWithoutOne)
{
    strike->Lock().SetLocked(At({0.0f, 0.0f, 50.0f}));
    for (const uint32_t p : Shoot())
        ASSERT_EQ(p & 0xFFFFFF, 0u);
    EXPECT_EQ(strike->Lock().LastSight(), dcWeaponLock::kNoSight);
    strike->Lock().SetLocked(nullptr);
    seat.driver->Attach(nullptr, nullptr);
    seat.car->driver = nullptr;
    for (const uint32_t p : Shoot())
        ASSERT_EQ(p & 0xFFFFFF, 0u);
    EXPECT_EQ(strike->Lock().LastSight(), dcWeaponLock::kNoSight);
}

TEST_F(WeaponSights, TheDrivingHudShowsTheWeaponsAmmunitionAndIcon)
{
    dcCarRocket* launcher = dcGiveRocketLauncher(seat.car);
    ASSERT_EQ(seat.car->weapon, launcher);
    ASSERT_NE(launcher->GetHudIcon(), nullptr) << "Hud_Rocket.DCT";
    Texture* gauge = seat.driver->HudTexture(dcHumanDriver::kHudAmmometer);
    ASSERT_NE(gauge, nullptr);
    for (const float left : {1.0f, 0.5f}) {
        std::vector<dcHudItem> items;
        seat.driver->BuildHud(&camera, items);
        const dcHudItem* bar = nullptr;
        const dcHudItem* icon = nullptr;
        for (const dcHudItem& item : items) {
            if (item.texture == gauge)
                bar = &item;
            if (item.texture == launcher->GetHudIcon())
                icon = &item;
        }
        ASSERT_NE(bar, nullptr);
        ASSERT_NE(icon, nullptr);
        EXPECT_FLOAT_EQ(bar->source.minY, gauge->ImageHeight() * (1.0f - left));
        // A salvo: half the rockets left.
        launcher->Fire();
        EXPECT_FLOAT_EQ(launcher->AmmoFraction(), left - 0.5f);
    }
}

} // namespace
