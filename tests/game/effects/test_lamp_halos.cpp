// The street lamps' and traffic lamps' glows as the game layer's effects
// draw them with the world: they fade into the fog with the ground around
// them, and whatever the last pass lays over the whole picture (a level's
// fade to black) covers them too.
#include "engine/core/dcEngineMessages.h"
#include "game/effects/dcGameEffectsSet.h"
#include "game/world/dcDynamicObject.h"
#include "game/services/dcGameServices.h"
#include "game/particles/dcParticle.h"
#include "game/world/dcStreetLight.h"
#include "game/world/dcTrafficLamp.h"
#include "game/world/dcWorldMessages.h"
#include "tests/game/GameTestKit.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace lamphalos {

constexpr uint32_t kWhiteTexel = 0xFFFFFFFFu;

uint32_t Channel(uint32_t argb, int shift)
{
    return (argb >> shift) & 0xFFu;
}

} // namespace lamphalos

// Clears the picture in the pass given, as a screen that covers the world
// (the level's end faded to black) does.
class HaloCurtain : public dcEntity {
    DC_DECLARE_ENTITY(HaloCurtain);

public:
    HaloCurtain() { DC_MESSAGE(dcMsgRender, OnRender); }
    void OnRender(dcRenderParams* params)
    {
        if (params->pass == pass && video)
            video->Clear(ClearFlags::Target, {0.0f, 0.0f, 0.0f, 1.0f}, 1.0f, 0);
    }
    Video* video = nullptr;
    int32_t pass = 31;
};

DC_DEFINE_ENTITY(HaloCurtain, dcEntity)

namespace lamphalos {

class LampHalos : public gametest::GameTest {
protected:
    LampHalos() : GameTest(true) {}
    void SetUp() override
    {
        dcSetGameEffectsMaker(dcMakeGameEffects);
        GameTest::SetUp();
        if (HasFatalFailure() || IsSkipped())
            return;
        ASSERT_TRUE(dir.Write("Textures\\StreetHalo.DCT", gametest::SolidTexture(kWhiteTexel)));
        ASSERT_TRUE(dir.Write("Textures\\Halo02.DCT", gametest::SolidTexture(kWhiteTexel)));
        ASSERT_NE(game->GetEffects(), nullptr);
    }
    void TearDown() override
    {
        GameTest::TearDown();
        dcSetGameEffectsMaker(nullptr);
    }

    // A street light whose one halo shines at the point.
    dcStreetLight* StreetLight(const dcVector3& halo)
    {
        const dcVector3 offset = {0.0f, -8.0f, -4.0f};
        auto prop = std::make_unique<dcDynamicObject>();
        prop->Place(halo - offset, dcQuaternionIdentity);
        auto* light = new dcStreetLight;
        light->AddHalo(offset);
        light->Attach(prop.get());
        World().DynamicObjects().push_back(std::move(prop));
        return light;
    }

    // A traffic lamp whose red bulb shines at the point, alone: the amber
    // and green ones are out.
    dcTrafficLamp* TrafficLamp(const dcVector3& red)
    {
        auto prop = std::make_unique<dcDynamicObject>();
        prop->Place(red - dcVector3{0.0f, 1.3f + 5.5f, -8.0f}, dcQuaternionIdentity);
        auto* lamp = new dcTrafficLamp(prop.get(), nullptr);
        World().DynamicObjects().push_back(std::move(prop));
        for (int32_t bulb : {dcTrafficLamp::kAmberBulb, dcTrafficLamp::kGreenBulb})
            if (dcParticle* p = lamp->GetBulb(bulb))
                p->colour[3] = 0.0f;
        return lamp;
    }

    // A frame of the world's passes 1 to 31 after an update.
    std::vector<uint32_t> Frame()
    {
        World().Update(&camera, 1.0f / 75.0f);
        BeginFrame();
        World().Render(&camera, 1, 31);
        return EndFrame();
    }
};

// Three glows at 49, 92 and 97 units from a camera whose far distance is
// 100: the fog starts at 75. Beside each, at the same distance, a red patch
// of the world fogs towards the white fog: its green channel says how deep
// in the fog that distance is. Each glow keeps what the fog leaves of it
// (the near one all, the far one about a seventh), where it used to shine
// at full strength in front of a fogged-out street.
TEST_F(LampHalos, TheLampsGlowsFadeIntoTheFogAsTheGroundAroundThemDoes)
{
    const int32_t red = AddMaterial("World.DCS", "Red.DCT");
    const int32_t patch = AddMesh({{-6.0f, -6.0f, 6.0f, 6.0f, red, false}});
    struct Glow {
        const char* what;
        dcVector3 at;
        bool traffic;
    };
    const Glow glows[] = {
        {"a street light near by", {-20.0f, 20.0f, -30.0f}, false},
        {"a street light in the fog", {45.0f, 30.0f, -64.0f}, false},
        {"a traffic lamp deep in the fog", {10.0f, -40.0f, -78.1f}, true},
    };
    std::vector<std::pair<int32_t, dcVector3>> patches;
    for (const Glow& g : glows) {
        if (g.traffic)
            TrafficLamp(g.at);
        else
            StreetLight(g.at);
        // Mirrored about the view axis: as far from the camera as the glow.
        patches.push_back({patch, {g.at.x, -g.at.y, g.at.z}});
    }
    AddStatics(patches);
    for (size_t i = 0; i < patches.size(); ++i)
        Grid().AddTested(&Static(i));

    camera.SetFarPlane(100000.0f);
    camera.Update();
    const std::vector<uint32_t> clear = Frame();
    camera.SetFarPlane(100.0f);
    camera.Update();
    const std::vector<uint32_t> fogged = Frame();

    for (size_t i = 0; i < std::size(glows); ++i) {
        SCOPED_TRACE(glows[i].what);
        const dcVector3 mirror = patches[i].second;
        EXPECT_EQ(Channel(At(clear, mirror), 8), 0u) << "no fog without a near far distance";
        const double fog = Channel(At(fogged, mirror), 8) / 255.0;
        const double full = Channel(At(clear, glows[i].at), 16);
        ASSERT_GT(full, 120.0) << "the glow, seen before the fog";
        EXPECT_NEAR(Channel(At(fogged, glows[i].at), 16), full * (1.0 - fog), 10.0) << "fog " << fog;
        if (i == 0)
            EXPECT_EQ(fog, 0.0);
        else
            EXPECT_GT(fog, 0.5);
    }
}

// The level's end lays black over the whole picture in pass 31 (as the HUD
// draws its screens); the lamps' glows are drawn with the world beneath
// it, not over it: the last second of the fade is black, not black with
// the street's lamps still shining.
TEST_F(LampHalos, TheLampsGlowsGoUnderWhatTheLastPassLaysOverThePicture)
{
    StreetLight({-20.0f, 0.0f, -30.0f});
    TrafficLamp({20.0f, 0.0f, -30.0f});
    HaloCurtain curtain;
    curtain.video = video.get();
    Scene()->Add(&curtain);

    curtain.pass = 0; // never drawn: the glows shine
    std::vector<uint32_t> shot = Frame();
    EXPECT_GT(Channel(At(shot, {-20.0f, 0.0f, -30.0f}), 16), 120u);
    EXPECT_GT(Channel(At(shot, {20.0f, 0.0f, -30.0f}), 16), 120u);

    curtain.pass = 31;
    shot = Frame();
    EXPECT_EQ(gametest::GameTest::Count(shot, gametest::kBlack), static_cast<int32_t>(shot.size()));
    Scene()->Remove(&curtain);
}

} // namespace lamphalos
