// The driving HUD on the headless device with the demo data's pictures: what
// it shows for the car's speed, armour and engine, when it hides, which
// mini-map frame it draws, and the tachometer's pixels.
#include "engine/core/dcEngineMessages.h"
#include "engine/render/D3D9Video.h"
#include "engine/render/Texture.h"
#include "engine/render/dcFont.h"
#include "engine/runtime/dcEngine.h"
#include "game/vehicles/dcCar.h"
#include "game/vehicles/dcCharacter.h"
#include "game/vehicles/dcDriver.h"
#include "game/layer/dcEntityCamera.h"
#include "game/layer/dcGameLayer.h"
#include "game/services/dcGameMode.h"
#include "game/layer/dcPlayer.h"
#include "game/world/dcWorldMessages.h"
#include "tests/game/SpriteKit.h"
#include "tests/game/vehicles/DriverKit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace {

using gametest::S;

class HudMode : public dcGameMode {
    DC_DECLARE_ENTITY(HudMode);
};
DC_DEFINE_ENTITY(HudMode, dcEntity)

std::string Str(const dcString& s)
{
    return std::string(s.c_str(), s.Length());
}

class DrivingHud : public gametest::SpriteGameTest {
protected:
    void SetUp() override
    {
        SpriteGameTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        for (const char* name : {"MapMask.DCT", "Map.DCT", "MapBorder.DCT", "MapArrow.DCT"})
            maps.emplace_back(video->GetTexture(S(name)));
        mode.mapMaskTexture = maps[0].get();
        mode.mapTexture = maps[1].get();
        mode.mapBorderTexture = maps[2].get();
        mode.mapArrowTexture = maps[3].get();
        game->SetGame(&mode);
        game->SetCamera(&gameCamera);
        type = dcCarType::Make(S("Cab"));
        drivertest::Seat seat;
        ASSERT_TRUE(drivertest::SeatHumanDriver(Scene(), type.get(), &gameCamera, seat));
        car = seat.car;
        player = seat.player;
        driver = seat.driver;
    }
    void TearDown() override
    {
        dcGetCarServices().weaponShowsHud = nullptr;
        dcGetCarServices().weaponAmmo = nullptr;
        dcGetCarServices().weaponIcon = nullptr;
        // The driver takes its player along, the player its car, the car its
        // skid marks and trails.
        if (driver && Scene()) {
            Scene()->DestroyById(driver->GetInstanceId());
            Scene()->FlushDeletions();
            Scene()->FlushDeletions();
        }
        if (game) {
            game->SetGame(nullptr);
            game->SetCamera(nullptr);
        }
        maps.clear();
        SpriteGameTest::TearDown();
    }

    std::vector<dcHudItem> Items()
    {
        std::vector<dcHudItem> items;
        driver->BuildHud(&gameCamera, items);
        return items;
    }
    // The text items in order.
    std::vector<std::string> Texts()
    {
        std::vector<std::string> texts;
        for (const dcHudItem& item : Items())
            if (item.kind == dcHudItem::kText)
                texts.push_back(Str(item.text));
        return texts;
    }
    const dcHudItem* ItemOf(const std::vector<dcHudItem>& items, Texture* texture)
    {
        for (const dcHudItem& item : items)
            if (item.texture == texture)
                return &item;
        return nullptr;
    }

    HudMode mode;
    dcEntityCamera gameCamera;
    std::vector<std::unique_ptr<Texture>> maps;
    std::unique_ptr<dcCarType> type;
    drivertest::TestCar* car = nullptr;
    dcPlayer* player = nullptr;
    dcHumanDriver* driver = nullptr;
};

TEST_F(DrivingHud, SpeedArmourAndBoostTexts)
{
    std::vector<dcHudItem> items = Items();
    ASSERT_GE(items.size(), 3u);
    // Standing: "0", and "km/h" right after it in the large font.
    const dcHudItem& speed = items[1];
    const dcHudItem& unit = items[2];
    ASSERT_EQ(speed.kind, dcHudItem::kText);
    EXPECT_EQ(Str(speed.text), "0");
    EXPECT_EQ(Str(unit.text), "km/h");
    const float h = static_cast<float>(dcGetEngine()->ViewportHeight());
    EXPECT_FLOAT_EQ(speed.at.y, h - 120.0f);
    EXPECT_FLOAT_EQ(unit.at.x, 5.0f + (speed.font ? speed.font->GetTextWidth(S("0")) : 0.0f));
    EXPECT_FLOAT_EQ(unit.at.y, h - 78.0f);

    const struct {
        float speed;
        float health;
        float boost;
        std::vector<std::string> texts;
    } cases[] = {
        {0.0f, 1000.0f, 0.0f, {"0", "km/h", "Armor:", "100%", "Boost:", "0%"}},
        {100.0f, 999.0f, 0.5f, {"24", "km/h", "Armor:", "99%", "Boost:", "50%"}},
        {100.0f, 0.0f, 1.0f, {"24", "km/h", "Armor:", "0%", "Boost:", "100%"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.speed);
        car->SetVelocity({0.0f, 0.0f, c.speed});
        car->health = c.health;
        car->GetBoost()->amount = c.boost;
        EXPECT_EQ(Texts(), c.texts);
    }
}

// The armour gauge reads the body the player is in: the car's health in
// the car, the figure's on foot (none without a figure).
TEST_F(DrivingHud, OnFootTheArmourIsTheFiguresHealth)
{
    auto* figure = new dcCharacter;
    ASSERT_TRUE(Scene()->Add(figure));
    const struct {
        const char* what;
        uint8_t inCar;
        bool hasFigure;
        float carHealth;
        float figureHealth;
        const char* armour;
    } cases[] = {
        {"in the car", 1, true, 500.0f, 40.0f, "50%"},
        {"on foot", 0, true, 500.0f, 40.0f, "40%"},
        {"on foot, hurt more", 0, true, 1000.0f, 99.9f, "99%"},
        {"on foot, car wrecked", 0, true, 0.0f, 100.0f, "100%"},
        {"back in", 1, true, 0.0f, 100.0f, "0%"},
        {"on foot without a figure", 0, false, 1000.0f, 100.0f, "0%"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        player->inCar = c.inCar;
        player->SetCharacterId(c.hasFigure ? figure->GetInstanceId() : 0);
        car->health = c.carHealth;
        figure->health = c.figureHealth;
        const std::vector<std::string> texts = Texts();
        const auto label = std::find(texts.begin(), texts.end(), "Armor:");
        ASSERT_NE(label, texts.end());
        ASSERT_NE(label + 1, texts.end());
        EXPECT_EQ(*(label + 1), c.armour);
    }
    player->inCar = 1;
    player->SetCharacterId(0);
    car->health = car->maxHealth;
    Scene()->DestroyById(figure->GetInstanceId());
    Scene()->FlushDeletions();
}

// A car's health or boost that is not finite or far beyond its range (a
// host's damaged snapshot, a fault) prints as a figure, never as the
// -2147483648 of an undefined conversion.
TEST_F(DrivingHud, HealthAndBoostThatAreNotFiniteOrHugePrintAsFigures)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const struct {
        const char* name;
        float health;
        float boost;
        const char* armour;
        const char* boostText;
    } cases[] = {
        {"NaN", nan, nan, "0%", "0%"},
        {"infinite", inf, -inf, "0%", "0%"},
        {"huge", 1e30f, -1e30f, "1000000000%", "-1000000000%"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        car->SetVelocity({0.0f, 0.0f, 0.0f});
        car->health = c.health;
        car->GetBoost()->amount = c.boost;
        const std::vector<std::string> texts = Texts();
        ASSERT_GE(texts.size(), 6u);
        EXPECT_EQ(texts[3], c.armour);
        EXPECT_EQ(texts[5], c.boostText);
    }
}

TEST_F(DrivingHud, TheTachometerFillsWithTheSquareOfTheRpmAndNoWeaponHasNoGauge)
{
    Texture* tacho = driver->HudTexture(dcHumanDriver::kHudTachometer);
    ASSERT_TRUE(tacho);
    const float th = tacho->ImageHeight();
    car->rpm = 0.5f;
    std::vector<dcHudItem> items = Items();
    const dcHudItem* gauge = ItemOf(items, tacho);
    ASSERT_TRUE(gauge);
    EXPECT_FLOAT_EQ(gauge->source.minY, th * 0.75f);
    EXPECT_FLOAT_EQ(gauge->source.maxY, th);
    EXPECT_EQ(ItemOf(items, driver->HudTexture(dcHumanDriver::kHudAmmometer)), nullptr);
    EXPECT_EQ(ItemOf(items, driver->HudTexture(dcHumanDriver::kHudXM8)), nullptr);
    car->rpm = 0.0f;
    EXPECT_EQ(ItemOf(Items(), tacho), nullptr);

    // A weapon fills the ammunition gauge and shows its icon at (173, -4).
    Texture* ammo = driver->HudTexture(dcHumanDriver::kHudAmmometer);
    Texture* icon = driver->HudTexture(dcHumanDriver::kHudXM8);
    static Texture* s_icon = icon;
    dcGetCarServices().weaponAmmo = [](dcCarWeapon*) { return 0.5f; };
    dcGetCarServices().weaponIcon = [](dcCarWeapon*) { return s_icon; };
    car->weapon = reinterpret_cast<dcCarWeapon*>(car); // never used through
    items = Items();
    car->weapon = nullptr;
    const dcHudItem* gaugeItem = ItemOf(items, ammo);
    ASSERT_TRUE(gaugeItem);
    EXPECT_FLOAT_EQ(gaugeItem->source.minY, ammo->ImageHeight() * 0.5f);
    const dcHudItem* iconItem = ItemOf(items, icon);
    ASSERT_TRUE(iconItem);
    EXPECT_FLOAT_EQ(iconItem->at.x, 173.0f);
    EXPECT_FLOAT_EQ(iconItem->at.y + icon->ImageHeight(), dcGetEngine()->ViewportHeight() - 4.0f);
}

TEST_F(DrivingHud, AWeaponThatHidesTheHudHidesAllOfIt)
{
    EXPECT_FALSE(Items().empty());
    dcGetCarServices().weaponShowsHud = [](dcCarWeapon*) { return false; };
    EXPECT_FALSE(Items().empty()) << "no weapon: the HUD shows";
    car->weapon = reinterpret_cast<dcCarWeapon*>(car); // never used through
    EXPECT_TRUE(Items().empty());
    car->weapon = nullptr;
    // The game mode's flag hides it as well.
    mode.hud = 0;
    EXPECT_TRUE(Items().empty());
}

TEST_F(DrivingHud, TheArrowShowsOnlyInTheFrameItsTargetWasSet)
{
    mode.guideTarget[0] = 500.0f;
    mode.guideFrame = dcGetEngine()->GetFrameCount();
    std::vector<dcHudItem> items = Items();
    EXPECT_TRUE(ItemOf(items, mode.mapArrowTexture));
    EXPECT_FALSE(ItemOf(items, mode.mapBorderTexture));
    mode.guideFrame = dcGetEngine()->GetFrameCount() - 1;
    items = Items();
    EXPECT_FALSE(ItemOf(items, mode.mapArrowTexture));
    const dcHudItem* border = ItemOf(items, mode.mapBorderTexture);
    ASSERT_TRUE(border);
    // Centred in the bottom-right corner by half the arrow's size.
    EXPECT_FLOAT_EQ(border->at.x, dcGetEngine()->ViewportWidth() - mode.mapArrowTexture->ImageWidth() / 2.0f);
    // The player's dot ends the HUD: black, 3 by 3.
    EXPECT_EQ(items.back().kind, dcHudItem::kRect);
    EXPECT_FLOAT_EQ(items.back().rect.maxX - items.back().rect.minX, 3.0f);
    EXPECT_FLOAT_EQ(items.back().colour.r, 0.0f);
}

// The map lies under the dots: the texel that pictures a world point (the
// map covering the world box, north up) is drawn where the game layer puts
// that point's dot, wherever the camera stands and however it is turned.
TEST_F(DrivingHud, TheMapsTexelsLieUnderTheDotsOfTheirPoints)
{
    game->GetWorld().SetWorldBox({{100.0f, 0.0f, -200.0f}, {2000.0f, 400.0f, 1000.0f}});
    const float mw = static_cast<float>(mode.mapTexture->ImageWidth());
    const float mh = static_cast<float>(mode.mapTexture->ImageHeight());
    const struct {
        dcVector3 camera;
        float yaw;
    } views[] = {{{700.0f, 50.0f, 300.0f}, 0.0f}, {{-1500.0f, 0.0f, -900.0f}, 0.6f}, {{100.0f, 0.0f, -200.0f}, -2.5f}};
    for (const auto& view : views) {
        gameCamera.SetPosition(view.camera);
        dcQuaternion turn = dcQuaternionIdentity;
        dcQuatRotateY(turn, view.yaw);
        gameCamera.SetOrientation(turn);
        const std::vector<dcHudItem> items = Items();
        const dcHudItem* map = ItemOf(items, mode.mapTexture);
        ASSERT_TRUE(map);
        for (const dcVector3& point : {dcVector3{1100.0f, 0.0f, -50.0f}, view.camera, dcVector3{-1800.0f, 0.0f, 700.0f}}) {
            const float ox = (point.x - 100.0f) / 2000.0f * mw / 2.0f;
            const float oy = -(point.z + 200.0f) / 1000.0f * mh / 2.0f;
            const dcVector2 texel = {map->at.x + ox * map->turn.m00 + oy * map->turn.m10,
                                     map->at.y + ox * map->turn.m01 + oy * map->turn.m11};
            const dcVector2 dot = game->WorldToScreen(point);
            EXPECT_NEAR(texel.x, dot.x, 0.5f) << point.x << "," << point.z << " yaw " << view.yaw;
            EXPECT_NEAR(texel.y, dot.y, 0.5f) << point.x << "," << point.z << " yaw " << view.yaw;
        }
    }
}

// Pixels: at rpm 0.5 the tachometer's strip at the left edge is lit in its
// lowest quarter (its texture is taller than the screen, so the lit rows
// are the bottom quarter of the texture's height) and dark above.
TEST_F(DrivingHud, TheTachometersPixelsOnTheDevice)
{
    Texture* tacho = driver->HudTexture(dcHumanDriver::kHudTachometer);
    ASSERT_TRUE(tacho);
    car->rpm = 0.5f;
    // On this small screen the corner's mini-map would cover the gauge.
    mode.mapMaskTexture = mode.mapTexture = mode.mapBorderTexture = mode.mapArrowTexture = nullptr;
    BeginFrame();
    dcRenderParams render{&gameCamera, 30, dcPassBit(30)};
    driver->HandleMessage(dcMsgRender, &render, sizeof(render), 0);
    const std::vector<uint32_t> pixels = EndFrame();
    EXPECT_GT(drawCalls, 0);
    const int32_t lit = static_cast<int32_t>(tacho->ImageHeight() * 0.25f);
    auto red = [&](int32_t x, int32_t y) { return (pixels[static_cast<size_t>(y * kSize + x)] >> 16) & 0xFF; };
    // Rows of the gauge's stripes that are whole (every eighth is dimmer).
    EXPECT_GT(red(4, kSize - 2), 200u);
    EXPECT_GT(red(4, kSize - lit + 2), 200u);
    EXPECT_LT(red(4, kSize - lit - 3), 100u);
}

} // namespace
