// The demo city's street lights and traffic lamps lay their pools of light
// additively on the ground: seen from a driver's height in daylight, the
// ground under them must still show the road's texture, lifted by the
// light, never washed out to white. Under the evening's and the night's
// skies the windows light up and the pools brighten the darker streets.
#include "game/effects/dcDecalRenderer.h"
#include "game/particles/dcDecal.h"
#include "game/world/dcSky.h"
#include "game/world/dcStreetLight.h"
#include "game/world/dcTLGroup.h"
#include "tests/game/world/WorldFileKit.h"
#include "tools/dcmkdata/DemoCityPlan.h"
#include "tools/dcmkdata/DemoLevels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

using gametest::S;

struct Rgb {
    int32_t c[3];
    int32_t Least() const { return std::min({c[0], c[1], c[2]}); }
};

Rgb Channels(uint32_t p)
{
    return {{static_cast<int32_t>((p >> 16) & 0xFF), static_cast<int32_t>((p >> 8) & 0xFF),
             static_cast<int32_t>(p & 0xFF)}};
}

// The mean of each channel over the pixels.
std::array<double, 3> Mean(const std::vector<uint32_t>& pixels)
{
    std::array<double, 3> mean = {0, 0, 0};
    for (uint32_t p : pixels)
        for (int32_t k = 0; k < 3; ++k)
            mean[static_cast<size_t>(k)] += Channels(p).c[k];
    for (double& m : mean)
        m /= static_cast<double>(std::max<size_t>(1, pixels.size()));
    return mean;
}

double Brightness(const std::array<double, 3>& mean)
{
    return (mean[0] + mean[1] + mean[2]) / 3.0;
}

class DemoCityLight : public gametest::WorldFileTest {
protected:
    DemoCityLight() : WorldFileTest(true) {}
    void SetUp() override
    {
        WorldFileTest::SetUp();
        if (IsSkipped())
            return;
        // The pools draw with the demo's own shader, not the kit's.
        std::filesystem::remove(dir.Path() + "/Shaders/dcDecal_Add.DCS");
        MountDemoData();
        if (HasFatalFailure())
            return;
        dcDecalBatch::Clear();
        // The lamps take their pools' sets from the renderer while the
        // city loads.
        auto owned = std::make_unique<dcDecalRenderer>(video.get());
        decals = owned.get();
        decals->SetParent(&World());
        World().SetDecalRenderer(std::move(owned));
        World().SetSky(std::make_unique<dcSky>(S("Skies\\Day"), &World()));
        World().SetFileName(S("Maps\\Test.DCW"));
        gametest::LoadDriver driver;
        driver.RunAll(World());
        ASSERT_TRUE(driver.Loaded());
        camera.SetFarPlane(4000.0f);
        camera.SetNearPlane(1.0f);
    }

    // The camera at the point, turned by the yaw about the vertical (0
    // looks down -Z) and pitched down by the pitch, in radians.
    void Look(const dcVector3& at, float yaw, float pitch)
    {
        const dcQuaternion down = {std::sin(pitch * 0.5f), 0.0f, 0.0f, std::cos(pitch * 0.5f)};
        const dcQuaternion turn = {0.0f, std::sin(yaw * 0.5f), 0.0f, std::cos(yaw * 0.5f)};
        camera.SetPosition(at);
        camera.SetOrientation(dcQuatMultiply(turn, down));
        camera.Update();
    }

    // A frame of the world's passes with the lamps drawn at the effects
    // detail given.
    std::vector<uint32_t> Frame(int32_t detail)
    {
        dcGetConfig().effectsDetail.value = detail;
        decals->BeginFrame(&camera, 0.02f);
        Update();
        BeginFrame();
        World().Render(&camera, 1, 31);
        const std::vector<uint32_t> shot = EndFrame();
        if (shot.size() != static_cast<size_t>(kSize * kSize))
            return {};
        return shot;
    }
    // The bottom third of the frame: the ground nearest the camera.
    std::vector<uint32_t> Shoot(int32_t detail)
    {
        const std::vector<uint32_t> shot = Frame(detail);
        if (shot.empty())
            return {};
        return std::vector<uint32_t>(shot.begin() + kSize * (kSize * 2 / 3), shot.end());
    }
    void UseSky(const char* name)
    {
        World().SetSky(std::make_unique<dcSky>(S(std::string("Skies\\") + name), &World()));
    }

    dcDecalRenderer* decals = nullptr;
};

TEST_F(DemoCityLight, TheGroundUnderTheLampsKeepsItsTexture)
{
    ASSERT_FALSE(State().streetLights.empty());
    for (dcStreetLight* light : State().streetLights)
        ASSERT_TRUE(light->HasPool());
    ASSERT_FALSE(State().trafficGroups.empty());

    struct View {
        const char* where;
        dcVector3 at;
        float yaw;
    };
    constexpr float kQuarterTurn = 1.5707963f;
    const View views[] = {
        // Along Main Street towards a pair of street lights, from behind
        // where a car would stand.
        {"between street lights", {240.0f, 12.0f, 0.0f}, -kQuarterTurn},
        // From the middle of the junction of Main Street and Harbour Lane
        // toward its south arm, where the pools of its traffic lamps
        // overlap, red and green ones alike before the lamps first fade.
        {"at the junction", {kDemoGrid[4], 12.0f, kDemoGrid[4] - 0.75f * kDemoStreetHalf}, 0.0f},
    };
    for (const View& v : views) {
        SCOPED_TRACE(v.where);
        Look(v.at, v.yaw, 0.35f);
        const std::vector<uint32_t> dark = Shoot(0);
        const std::vector<uint32_t> lit = Shoot(2);
        ASSERT_EQ(dark.size(), lit.size());
        ASSERT_FALSE(lit.empty());
        const std::array<double, 3> darkMean = Mean(dark);
        const std::array<double, 3> litMean = Mean(lit);
        ASSERT_GT(Brightness(darkMean), 20.0) << "the ground draws";
        EXPECT_GT(Brightness(litMean), Brightness(darkMean) + 2.0) << "the pools light the ground";
        EXPECT_LT(Brightness(litMean), Brightness(darkMean) + 50.0) << "the pools lift the ground, not flood it";
        for (size_t k = 0; k < 3; ++k)
            EXPECT_LT(litMean[k], 200.0) << "channel " << k;
        // Road markings may shine white under the light; the road may not.
        int32_t washed = 0;
        for (size_t i = 0; i < lit.size(); ++i)
            washed += Channels(dark[i]).Least() < 200 && Channels(lit[i]).Least() >= 235 ? 1 : 0;
        EXPECT_LE(washed, static_cast<int32_t>(lit.size() / 100)) << "ground pixels washed out to white";
    }
}

double Brightness(uint32_t p)
{
    const Rgb c = Channels(p);
    return (c.c[0] + c.c[1] + c.c[2]) / 3.0;
}

// Under the sky of Anna's evening and of free cruising at night, seen from
// the middle of Main Street: the facades' windows shine brighter than by
// day and well above the walls around them, and the pools of the street
// lights and of the traffic lamps lift the darker ground by more than they
// lift it by day.
TEST_F(DemoCityLight, AfterDarkTheWindowsAndThePoolsShine)
{
    constexpr float kHalfTurn = 3.1415927f;
    constexpr float kQuarterTurn = 1.5707963f;
    struct Ground {
        const char* where;
        dcVector3 at;
        float yaw;
    };
    const Ground grounds[] = {
        {"between street lights", {240.0f, 12.0f, 0.0f}, -kQuarterTurn},
        {"at the junction", {kDemoGrid[4], 12.0f, kDemoGrid[4] - 0.75f * kDemoStreetHalf}, 0.0f},
    };
    // Up at the facades on the street's north side.
    const dcVector3 street = {400.0f, 30.0f, 0.0f};
    UseSky(kDemoCabLevelSky);
    Look(street, kHalfTurn, -0.2f);
    const std::vector<uint32_t> byDay = Frame(2);
    ASSERT_EQ(byDay.size(), static_cast<size_t>(kSize * kSize));
    std::vector<double> dayLift;
    for (const Ground& g : grounds) {
        Look(g.at, g.yaw, 0.35f);
        dayLift.push_back(Brightness(Mean(Shoot(2))) / Brightness(Mean(Shoot(0))));
    }

    const struct {
        const char* sky;
        // Of the frame's pixels, the lit windows' least share, and how many
        // times the walls' mean brightness they reach at least.
        double windows;
        double windowOverWall;
        // How many times the unlit ground's brightness the lit ground
        // reaches at least.
        double pools;
    } skies[] = {{kDemoAnnaLevelSky, 0.05, 1.3, 1.15}, {kDemoCruisingSky, 0.05, 2.0, 2.0}};
    for (const auto& c : skies) {
        SCOPED_TRACE(c.sky);
        UseSky(c.sky);
        Look(street, kHalfTurn, -0.2f);
        const std::vector<uint32_t> shot = Frame(2);
        ASSERT_EQ(shot.size(), byDay.size());
        double lit = 0.0, wall = 0.0;
        int32_t litCount = 0, wallCount = 0;
        for (size_t i = 0; i < shot.size(); ++i) {
            // Nothing drawn there (the sky is not among the passes).
            if ((byDay[i] & 0xFFFFFFu) == 0)
                continue;
            if (Brightness(shot[i]) > Brightness(byDay[i]) + 20.0) {
                lit += Brightness(shot[i]);
                ++litCount;
            } else {
                wall += Brightness(shot[i]);
                ++wallCount;
            }
        }
        ASSERT_GT(wallCount, 0);
        EXPECT_GE(litCount, static_cast<int32_t>(c.windows * kSize * kSize)) << "windows lit";
        if (litCount > 0) {
            EXPECT_GT(lit / litCount, c.windowOverWall * wall / wallCount) << "the windows outshine the walls";
        }

        for (size_t k = 0; k < std::size(grounds); ++k) {
            SCOPED_TRACE(grounds[k].where);
            Look(grounds[k].at, grounds[k].yaw, 0.35f);
            const double dark = Brightness(Mean(Shoot(0)));
            const double pooled = Brightness(Mean(Shoot(2)));
            ASSERT_GT(dark, 2.0) << "the ground draws";
            EXPECT_GT(pooled, c.pools * dark) << pooled << " over " << dark;
            EXPECT_GT(pooled / dark, dayLift[k]) << "a darker sky, brighter pools";
        }
    }
}

} // namespace
