// The demo's traffic with the game layer's effects on the headless device,
// through the hooks the effects install: the rear lights glow red behind a
// traffic car under the night sky, and not by day, for a wreck or while its
// query saw nothing; a burning car's fire comes from the shared fire maker
// and a destroyed car's explosion from the weapons.
#include "engine/core/dcEngineMessages.h"
#include "engine/render/dcMeshData.h"
#include "game/effects/dcGameEffectsSet.h"
#include "game/population/dcTrafficCar.h"
#include "game/weapons/dcExplosion.h"
#include "game/services/dcDamageMessage.h"
#include "game/world/dcSky.h"
#include "game/world/dcWorldMessages.h"
#include "tests/game/vehicles/DemoCarKit.h"

#include <gtest/gtest.h>

#include <cmath>

#include <vector>

namespace {

using gametest::S;

class TrafficHalos : public gametest::WorldFileTest {
protected:
    TrafficHalos() : WorldFileTest(true) {}

    void SetUp() override
    {
        dcSetGameEffectsMaker(dcMakeGameEffects);
        WorldFileTest::SetUp();
        if (HasFatalFailure() || IsSkipped())
            return;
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
        const int32_t cab = dcTrafficCarTypeIndexByName(S("CABBY"), false);
        ASSERT_GE(cab, 0);
        // A southbound lane: the car heads for -z along its lane.
        const auto& nodes = dcGetRoadGraph().Nodes();
        for (size_t i = 0; i + 1 < nodes.size() && !from; ++i) {
            const dcGraphNode& n = nodes[i];
            if (!n.links.empty() && n.links[0]->position.z < n.position.z - 50.0f &&
                std::fabs(n.links[0]->position.x - n.position.x) < 0.5f)
                from = const_cast<dcGraphNode*>(&n);
        }
        ASSERT_NE(from, nullptr);
        car = new dcTrafficCar_S(dcTrafficCarTypes()[static_cast<size_t>(cab)].get());
        car->Place(from, 1, static_cast<int32_t>(Scene()->NextId()));
        lights = static_cast<dcGameEffectsSet*>(game->GetEffects())->GetCarLightRenderer();
        ASSERT_NE(lights, nullptr);
        // Behind the car, looking along -z at its rear.
        camera.SetPosition(car->GetPosition() + dcVector3{0.0f, 10.0f, 100.0f});
        camera.SetOrientation(dcQuaternionIdentity);
        camera.SetFieldOfView(0.5f);
        camera.SetFarPlane(2000.0f);
        camera.Update();
    }
    void TearDown() override
    {
        delete car;
        car = nullptr;
        dcExplosion::ReleaseAll();
        dcMeshData::SetVideo(nullptr);
        dcPlayerCarTypes().clear();
        dcTrafficCarTypes().clear();
        WorldFileTest::TearDown();
        dcSetGameEffectsMaker(nullptr);
    }

    void Sky(const char* folder)
    {
        World().SetSky(std::make_unique<dcSky>(S(folder), &World()));
    }
    // The car's part of render pass 2 over black; returns the picture.
    std::vector<uint32_t> Pass2()
    {
        BeginFrame();
        dcRenderParams params = {&camera, 2, dcPassBit(2)};
        car->HandleMessage(dcMsgRender, &params, sizeof(params), 0);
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

    dcGraphNode* from = nullptr;
    dcTrafficCar_S* car = nullptr;
    dcParticleRenderer* lights = nullptr;
};

TEST_F(TrafficHalos, TheRearLightsGlowRedAtNightForAWholeCarThatWasSeen)
{
    Sky("Skies\\Night");
    ASSERT_EQ(World().GetSky()->carLights, 1);
    const int32_t builds = lights->builds;
    EXPECT_GT(Reddish(Pass2()), 10) << "the rear lights, added over black";
    EXPECT_EQ(lights->builds - builds, 1);
    EXPECT_EQ(lights->lastQuads, static_cast<int32_t>(car->frontHalos.size() + car->rearHalos.size()));
    // Each rear halo at its light point, turned with the car.
    const dcMatrix r = dcQuatToMatrix(car->GetRotation());
    const dcVector3 tail = car->GetPosition() + dcVec3TransformNormal(car->rearHalos[0].light->position, r);
    EXPECT_NEAR((car->rearHalos[0].particle->position - tail).Length(), 0.0f, 1e-3f);

    const struct {
        const char* what;
        const char* sky;
        float health;
        bool hidden;
    } cases[] = {{"by day", "Skies\\Day", 500.0f, false},
                 {"a wreck", "Skies\\Night", 0.0f, false},
                 {"not seen by its query", "Skies\\Night", 500.0f, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Sky(c.sky);
        car->health = c.health;
        car->hidden = c.hidden;
        const int32_t before = lights->builds;
        EXPECT_EQ(Reddish(Pass2()), 0);
        EXPECT_EQ(lights->builds, before);
    }
}

TEST_F(TrafficHalos, ABurningCarFeedsTheFireMakerAndADestroyedOneExplodes)
{
    auto& effects = *static_cast<dcGameEffectsSet*>(game->GetEffects());
    const size_t fire = effects.GetFire().GetActive().size();
    car->visible = 1;
    car->health = 100.0f;
    dcPhysicsWorld& physics = World().GetPhysicsWorld();
    for (int32_t i = 0; i < 10; ++i)
        physics.Step(1.0f / 75.0f);
    EXPECT_GE(effects.GetFire().GetActive().size(), fire + 12) << "a hundred a second";
    const int32_t explosions = dcExplosion::LiveCount();
    dcSendDamage(car, {nullptr, nullptr, 10000.0f, dcDamageMessage::kExplosion, 3});
    EXPECT_EQ(car->state, dcTrafficCar::kDestroyed);
    EXPECT_EQ(dcExplosion::LiveCount(), explosions + 1);
}

} // namespace
