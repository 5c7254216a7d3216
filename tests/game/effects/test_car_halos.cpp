// The demo car's halos with the game layer's effects on the headless
// device: placed and drawn in render pass 2 only at a detail level above 0
// and while the car lives, through the one car-light renderer of the run;
// the demo's night sky switches the lights on, and the tail lights glow red
// behind the car.
#include "engine/core/dcEngineMessages.h"
#include "engine/render/Texture.h"
#include "engine/render/dcMeshData.h"
#include "game/effects/dcGameEffectsSet.h"
#include "game/vehicles/dcCar.h"
#include "game/vehicles/dcCarDraw.h"
#include "game/vehicles/dcCarEffects.h"
#include "game/services/dcFrontEndServices.h"
#include "game/world/dcSky.h"
#include "game/world/dcWorldMessages.h"
#include "tests/game/vehicles/DemoCarKit.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using gametest::S;

class PlainCar : public dcCar {
public:
    explicit PlainCar(dcCarType* type) { Setup(type); }
};

class CarHalos : public gametest::WorldFileTest {
protected:
    CarHalos() : WorldFileTest(true) {}

    void SetUp() override
    {
        dcSetGameEffectsMaker(dcMakeGameEffects);
        WorldFileTest::SetUp();
        if (HasFatalFailure() || IsSkipped())
            return;
        detail = dcGetConfig().effectsDetail;
        MountDemoData();
        dcMeshData::SetVideo(video.get());
        // The effects load their shaders and textures when the layer is
        // made: after the package.
        game.reset();
        game = std::make_unique<dcGameLayer>(video.get());
        World().SetCamera(&camera);
        dcPlayerCarTypes().clear();
        dcTrafficCarTypes().clear();
        World().SetFileName(S("Maps\\Test.DCW"));
        gametest::LoadDriver driver;
        driver.RunAll(World());
        ASSERT_TRUE(driver.Loaded());
        dcLoadCarTypes();
        dcMeshData::SetVideo(nullptr);
        demo = dcFindCarType(S("DEMO"));
        ASSERT_NE(demo, nullptr);
        ASSERT_FALSE(demo->tailLights.empty());
        ASSERT_FALSE(demo->headLights.empty());
        dcInstallCarEffects();
        car = Spawn(dcGetRoadGraph().Nodes()[0].position);
        ASSERT_NE(car, nullptr);
        lights = Effects().GetCarLightRenderer();
        ASSERT_NE(lights, nullptr);
    }
    void TearDown() override
    {
        for (dcCar* c : cars)
            c->Destroy();
        if (Scene())
            Scene()->FlushDeletions();
        dcGetConfig().effectsDetail = detail;
        dcMeshData::SetVideo(nullptr);
        dcPlayerCarTypes().clear();
        dcTrafficCarTypes().clear();
        WorldFileTest::TearDown();
        dcSetGameEffectsMaker(nullptr);
    }

    dcGameEffectsSet& Effects() { return *static_cast<dcGameEffectsSet*>(game->GetEffects()); }

    dcCar* Spawn(const dcVector3& at)
    {
        auto* c = new PlainCar(demo);
        // The device the program's engine would give it: the halo
        // textures load through it.
        c->video = video.get();
        video->CreateQuery(c);
        if (!c->SpawnAt(0, at, dcQuaternionIdentity, dcVector3Zero))
            return nullptr;
        cars.push_back(c);
        return c;
    }

    std::vector<dcVector3> HaloPositions(const dcCar& c) const
    {
        std::vector<dcVector3> at;
        for (const auto* list : {&c.headHalos, &c.tailHalos, &c.reverseHalos})
            for (const dcParticle* p : *list)
                at.push_back(p->position);
        return at;
    }

    void StepCar(dcCar& c, int32_t steps)
    {
        for (int32_t i = 0; i < steps; ++i) {
            float dt = 1.0f / 75.0f;
            c.HandleMessage(dcMsgUpdate, &dt, sizeof(dt), 0);
        }
    }

    // The car's part of render pass 2 over black; returns the picture.
    std::vector<uint32_t> Pass2(dcCar& c)
    {
        BeginFrame();
        dcRenderParams params = {&camera, 2, dcPassBit(2)};
        c.HandleMessage(dcMsgRender, &params, sizeof(params), 0);
        return EndFrame();
    }

    static int32_t Reddish(const std::vector<uint32_t>& shot)
    {
        int32_t n = 0;
        for (uint32_t p : shot) {
            const uint32_t r = (p >> 16) & 255u, g = (p >> 8) & 255u, b = p & 255u;
            n += r > 60 && r > 2 * g && r > 2 * b ? 1 : 0;
        }
        return n;
    }

    // Behind the car (its front is -z), looking along -z at it.
    void LookFromBehind(const dcCar& c)
    {
        camera.SetPosition(c.GetPosition() + dcVector3{0.0f, 10.0f, 100.0f});
        camera.SetOrientation(dcQuaternionIdentity);
        camera.SetFieldOfView(0.5f);
        camera.SetFarPlane(2000.0f);
        camera.Update();
    }

    dcCarType* demo = nullptr;
    dcCar* car = nullptr;
    std::vector<dcCar*> cars;
    dcParticleRenderer* lights = nullptr;
    int32_t detail = 2;
};

TEST_F(CarHalos, HalosArePlacedAndDrawnOnlyAtADetailAboveZeroAndWhileTheCarLives)
{
    LookFromBehind(*car);
    const size_t halos = car->headHalos.size() + car->tailHalos.size() + car->reverseHalos.size();
    struct Case {
        int32_t detail;
        bool alive;
        bool placed;
    };
    for (const Case& c : {Case{0, true, false}, Case{2, false, false}, Case{1, true, true}, Case{3, true, true}}) {
        SCOPED_TRACE(testing::Message() << "detail " << c.detail << " alive " << c.alive);
        dcGetConfig().effectsDetail = c.detail;
        car->health = c.alive ? car->maxHealth : 0.0f;
        // Halos that stand nowhere near the car.
        for (dcParticle* p : car->haloEmitter->GetActive())
            p->position = {-1.0e4f, 0.0f, 0.0f};
        // The driving steps size the halos but never place them.
        StepCar(*car, 3);
        for (const dcVector3& at : HaloPositions(*car))
            EXPECT_FLOAT_EQ(at.x, -1.0e4f) << "moved by a driving step";
        const int32_t builds = lights->builds;
        Pass2(*car);
        const std::vector<dcVector3> at = HaloPositions(*car);
        for (const dcVector3& p : at)
            EXPECT_EQ(p.x != -1.0e4f, c.placed);
        EXPECT_EQ(lights->builds - builds, c.placed ? 1 : 0);
        if (c.placed) {
            EXPECT_EQ(lights->lastQuads, static_cast<int32_t>(halos));
            // Each at its light point, turned and moved with the chassis.
            const dcMatrix r = dcQuatToMatrix(car->GetChassis()->GetQuaternion());
            const dcVector3 tail = car->GetChassis()->GetPosition() + dcVec3TransformNormal(demo->tailLights[0].position, r);
            EXPECT_NEAR((car->tailHalos[0]->position - tail).Length(), 0.0f, 1e-3f);
        }
    }
}

TEST_F(CarHalos, TheTailLightsGlowRedBehindTheCarThroughTheOneRendererOfTheRun)
{
    dcGetConfig().effectsDetail = 2;
    LookFromBehind(*car);
    // The brake glow comes up to its resting size.
    for (int32_t i = 0; i < 20; ++i)
        dcUpdateCarHalos(*car, camera, 0.05f);
    const std::vector<uint32_t> shot = Pass2(*car);
    EXPECT_GT(Reddish(shot), 10) << "the tail lights, added over black";
    const int32_t builds = lights->builds;

    // A second car and a car that left the scene and came back draw
    // through the same renderer, made once with the effects.
    dcCar* other = Spawn(car->GetPosition() + dcVector3{40.0f, 0.0f, 0.0f});
    ASSERT_NE(other, nullptr);
    const dcVector3 at = car->GetPosition();
    car->RemoveFromScene(&World().GetPhysicsWorld());
    car->RemoveSelf();
    ASSERT_TRUE(car->SpawnAt(0, at, dcQuaternionIdentity, dcVector3Zero));
    LookFromBehind(*car);
    for (dcCar* c : {car, other})
        for (int32_t i = 0; i < 20; ++i)
            dcUpdateCarHalos(*c, camera, 0.05f);
    Pass2(*other);
    const std::vector<uint32_t> again = Pass2(*car);
    EXPECT_EQ(Effects().GetCarLightRenderer(), lights);
    EXPECT_EQ(lights->builds - builds, 2);
    EXPECT_GT(Reddish(again), 10);
    EXPECT_EQ(lights->quadsDropped, 0);
}

// Between the effects' BeginPass and EndPass the cars' lights wait and are
// drawn together: one draw per light texture for both cars (each car keeps
// its own handles on the shared textures), the picture of the cars drawn
// one by one.
TEST_F(CarHalos, APassDrawsEveryCarsLightsOncePerTextureOnTheSamePixels)
{
    dcGetConfig().effectsDetail = 2;
    dcCar* other = Spawn(car->GetPosition() + dcVector3{0.0f, 0.0f, -110.0f});
    ASSERT_NE(other, nullptr);
    LookFromBehind(*car);
    for (dcCar* c : {car, other}) {
        c->flags |= dcCar::kLightsOn;
        for (int32_t i = 0; i < 20; ++i)
            dcUpdateCarHalos(*c, camera, 0.05f);
    }
    auto pass2 = [&](bool gathered) {
        const int32_t draws = lights->draws;
        BeginFrame();
        dcRenderParams params = {&camera, 2, dcPassBit(2)};
        if (gathered)
            Effects().BeginPass(2);
        for (dcCar* c : {car, other})
            c->HandleMessage(dcMsgRender, &params, sizeof(params), 0);
        if (gathered)
            Effects().EndPass(&camera, 2);
        const std::vector<uint32_t> shot = EndFrame();
        return std::make_pair(shot, lights->draws - draws);
    };
    const auto [oneByOne, oneByOneDraws] = pass2(false);
    const auto [together, togetherDraws] = pass2(true);
    EXPECT_GT(Reddish(oneByOne), 10);
    // The light textures one car's halos draw with.
    std::vector<Texture*> kinds;
    for (const dcParticle* p : car->haloEmitter->GetActive()) {
        bool known = false;
        for (Texture* k : kinds)
            known = known || Texture::DrawAlike(k, p->texture);
        if (!known)
            kinds.push_back(p->texture);
    }
    ASSERT_GT(kinds.size(), 1u);
    EXPECT_GE(oneByOneDraws, 2 * static_cast<int32_t>(kinds.size()));
    EXPECT_EQ(togetherDraws, static_cast<int32_t>(kinds.size()));
    EXPECT_EQ(together, oneByOne);
    EXPECT_FALSE(lights->Gathering());
}

TEST_F(CarHalos, TheDemosNightSkySwitchesTheLightsOnAndTheDaySkyOff)
{
    World().SetSky(std::make_unique<dcSky>(S("Skies\\Night"), &World()));
    ASSERT_EQ(World().GetSky()->carLights, 1) << "CarLights.MCS is in the night's folder";
    dcCar* night = Spawn(car->GetPosition() + dcVector3{40.0f, 0.0f, 0.0f});
    ASSERT_NE(night, nullptr);
    EXPECT_NE(night->flags & dcCar::kLightsOn, 0u);
    World().SetSky(std::make_unique<dcSky>(S("Skies\\Day"), &World()));
    EXPECT_EQ(World().GetSky()->carLights, 0);
    dcCar* day = Spawn(car->GetPosition() + dcVector3{-40.0f, 0.0f, 0.0f});
    ASSERT_NE(day, nullptr);
    EXPECT_EQ(day->flags & dcCar::kLightsOn, 0u);
}

} // namespace
